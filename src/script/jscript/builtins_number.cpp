// Number, Boolean and Math.
#include "script/jscript/builtins.h"

#include <charconv>
#include <random>

namespace orval::script::js {

namespace {

// A primitive number is used directly; anything else must be a Number wrapper, checked by thisAs
// with code 5001 and "Number expected".
double thisNumber(Interp& I, const Value& thisv)
{
    if (thisv.isNumber())
        return thisv.asNumber();
    return thisAs<JsPrimitiveObject>(I, thisv, ObjClass::Number, 5001, "Number expected")->primitive.asNumber();
}

JS_NATIVE(numberCtor)
{
    // No argument gives 0; without new the primitive is returned, with new a wrapper whose
    // prototype is numberProto.
    double d = args.argc ? I.toNumber(args[0]) : 0;
    if (!construct)
        return Value(d);
    return Value(makeRef<JsPrimitiveObject>(I.numberProto.get(), ObjClass::Number, Value(d)));
}

JS_NATIVE(numberProtoToString)
{
    double d = thisNumber(I, thisv);
    // An undefined radix means 10; any other is converted with toInteger and must fall in 2..36,
    // else RangeError.
    double radix = args[0].isUndefined() ? 10 : toInteger(I.toNumber(args[0]));
    if (radix < 2 || radix > 36)
        I.throwError(ErrorType::RangeError, 5031, QStringLiteral("Invalid radix: the number base must be from 2 to 36"));
    return Value(numberToRadixString(d, int(radix)));
}

JS_NATIVE(numberValueOf) { return Value(thisNumber(I, thisv)); }

// The exact decimal digits of |d| (every double has a finite expansion) and how many of
// them are before the point.
void exactDigits(double d, std::string& digits, int& pointPos)
{
    // 1100 fractional digits cover every double exactly, since the smallest, 2^-1074, has 1074 of
    // them; the buffer also holds up to 309 integer digits, and thread_local keeps this large
    // buffer off the stack.
    static thread_local char buf[1600];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::fixed, 1100);
    std::string s(buf, r.ptr);
    size_t dot = s.find('.');
    // The point is dropped and its position kept, and the sign was removed by fabs: 12.5 gives
    // digits "125000…" and pointPos 2.
    digits = s.substr(0, dot) + (dot == std::string::npos ? std::string() : s.substr(dot + 1));
    pointPos = int(dot == std::string::npos ? s.size() : dot);
}

// Keeps `keep` digits, rounding half up as the language rounds (ties go to the larger
// value); returns true when a carry added a digit in front.
bool roundDigits(std::string& digits, int keep)
{
    // A negative keep leaves "0" with no carry.
    if (keep < 0) {
        digits = "0";
        return false;
    }
    // Too few digits: pad with zeros, nothing to round.
    if (size_t(keep) >= digits.size()) {
        digits.append(size_t(keep) - digits.size(), '0');
        return false;
    }
    // Only the first dropped digit decides: "1249" with keep 2 gives "12", "1250" gives "13".
    bool up = digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (!up)
        return false;
    // The carry runs through nines: "9996" with keep 3 becomes "000" and then "1000", and true is
    // returned.
    for (int i = keep - 1; i >= 0; --i) {
        if (digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
        } else {
            ++digits[size_t(i)];
            return false;
        }
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// toFixed rounds the shortest decimal form of the number, as JScript does: (0.95).toFixed(1)
// is "1.0" although the double is slightly below 0.95.
void shortestDigits(double d, std::string& digits, int& pointPos)
{
    char buf[400];
    // Shortest round-trip digits in fixed form; the longest text, for 5e-324, is "0." plus 324
    // digits, which fits in 400.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::fixed);
    std::string s(buf, r.ptr);
    size_t dot = s.find('.');
    digits = s.substr(0, dot) + (dot == std::string::npos ? std::string() : s.substr(dot + 1));
    pointPos = int(dot == std::string::npos ? s.size() : dot);
}

QString fixedText(double d, int f)
{
    std::string digits;
    int point;
    shortestDigits(d, digits, point);
    // Keeps the integer digits plus f decimals, and a carry moves the point: 9.96 with f = 1 gives
    // digits "100", point 2, and so "10.0".
    if (roundDigits(digits, point + f))
        ++point;
    std::string out = digits.substr(0, size_t(point));
    if (out.empty())
        out = "0";
    // Leading zeros go, leaving "0" if nothing else remains: 0.05 with f = 1 has integer part "0"
    // and gives "0.1".
    size_t nz = out.find_first_not_of('0');
    out = nz == std::string::npos ? "0" : out.substr(nz);
    if (f > 0)
        out += "." + digits.substr(size_t(point), size_t(f));
    // A minus sign is written only for a nonzero result, so (-0.04).toFixed(1) is "0.0".
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    return QString::fromLatin1(((d < 0 && !zero) ? "-" : "") + out);
}

// Mantissa digits (p of them) and decimal exponent of d, rounded half up.
void scientificDigits(double d, int p, std::string& mant, int& exp10)
{
    std::string digits;
    int point;
    exactDigits(d, digits, point);
    // Leading zeros are skipped to find the first significant digit: 0.0625 gives point 1, first 2
    // and exp10 -2, and 123.4 gives exp10 2.
    size_t first = digits.find_first_not_of('0');
    // Zero gives p zeros with exponent 0.
    if (first == std::string::npos) {
        mant = std::string(size_t(p), '0');
        exp10 = 0;
        return;
    }
    mant = digits.substr(first);
    exp10 = point - int(first) - 1;
    // A carry makes p + 1 digits, so they are cut back to p and the exponent goes up: 9.99 with p
    // = 2 gives "10", exponent 1.
    if (roundDigits(mant, p)) {
        mant.resize(size_t(p));
        ++exp10;
    }
}

// One digit before the point, the rest after it, and a signed exponent with no padding: mant "125"
// with exp10 2 gives "1.25e+2".
QString expText(double d, const std::string& mant, int exp10)
{
    std::string out = d < 0 ? "-" : "";
    out += mant.substr(0, 1);
    if (mant.size() > 1)
        out += "." + mant.substr(1);
    out += exp10 < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exp10));
    return QString::fromLatin1(out);
}

// "1.5e+02" from the C form: JScript writes the exponent without leading zeros.
QString tidyExponent(QString s)
{
    // to_chars writes "1.5e+02"; leading exponent zeros are removed but one digit is always kept,
    // so "e+00" becomes "e+0".
    qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    QChar sign = exp[0];
    exp = exp.mid(1);
    while (exp.size() > 1 && exp[0] == '0')
        exp.remove(0, 1);
    return mant + QLatin1Char('e') + sign + exp;
}

JS_NATIVE(numberToFixed)
{
    double d = thisNumber(I, thisv);
    // The range is checked before NaN is handled, so NaN.toFixed(25) still throws.
    double f = intArg(I, args, 0);
    if (f < 0 || f > 20)
        I.throwError(ErrorType::RangeError, 5026, QStringLiteral("The number of fractional digits is out of range"));
    if (std::isnan(d))
        return Value(QStringLiteral("NaN"));
    // Includes negative numbers through fabs, and infinities, which numberToString formats.
    if (std::fabs(d) >= 1e21)
        return Value(numberToString(d));
    return Value(fixedText(d, int(f)));
}

JS_NATIVE(numberToExponential)
{
    double d = thisNumber(I, thisv);
    if (std::isnan(d) || std::isinf(d))
        return Value(numberToString(d));
    // With no argument, the shortest round-trip digits are used: 123.456 gives "1.23456e+2".
    if (args[0].isUndefined()) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
        return Value(tidyExponent(QString::fromLatin1(buf, int(r.ptr - buf))));
    }
    double f = intArg(I, args, 0);
    if (f < 0 || f > 20)
        I.throwError(ErrorType::RangeError, 5026, QStringLiteral("The number of fractional digits is out of range"));
    std::string mant;
    int e;
    // f fractional digits means f + 1 mantissa digits.
    scientificDigits(d, int(f) + 1, mant, e);
    return Value(expText(d, mant, e));
}

JS_NATIVE(numberToPrecision)
{
    double d = thisNumber(I, thisv);
    if (args[0].isUndefined() || std::isnan(d) || std::isinf(d))
        return Value(numberToString(d));
    double p = intArg(I, args, 0);
    // A missing precision already returned above, so only a given argument is checked against
    // 1..21.
    if (p < 1 || p > 21)
        I.throwError(ErrorType::RangeError, 5027, QStringLiteral("The precision is out of range"));
    // The sign is not written, so -0 gives the same text as 0.
    if (d == 0)
        return Value(p > 1 ? QStringLiteral("0.") + QString(int(p) - 1, QLatin1Char('0')) : QStringLiteral("0"));
    std::string mant;
    int e;
    scientificDigits(d, int(p), mant, e);
    // (123456).toPrecision(2) has e = 5, which is at least p, and gives "1.2e+5".
    if (e < -6 || e >= p)
        return Value(expText(d, mant, e));
    // The first e + 1 digits form the integer part: (123.456).toPrecision(4) gives mant "1235", e
    // = 2, and so "123.5".
    if (e >= 0) {
        std::string out = (d < 0 ? "-" : "") + mant.substr(0, size_t(e + 1));
        if (size_t(e + 1) < mant.size())
            out += "." + mant.substr(size_t(e + 1));
        return Value(QString::fromLatin1(out));
    }
    // Zeros fill the gap after the point: (0.0625).toPrecision(2) has mant "63", e = -2, and gives
    // "0.063".
    return Value(QString::fromLatin1((d < 0 ? "-0." : "0.") + std::string(size_t(-e - 1), '0') + mant));
}

JS_NATIVE(booleanCtor)
{
    bool b = I.toBoolean(args[0]);
    if (!construct)
        return Value(b);
    // With new, a Boolean wrapper whose prototype is booleanProto.
    return Value(makeRef<JsPrimitiveObject>(I.booleanProto.get(), ObjClass::Boolean, Value(b)));
}

bool thisBoolean(Interp& I, const Value& thisv)
{
    if (thisv.isBool())
        return thisv.asBool();
    // Same rule as thisNumber, with code 5010.
    return thisAs<JsPrimitiveObject>(I, thisv, ObjClass::Boolean, 5010, "Boolean expected")->primitive.asBool();
}

JS_NATIVE(booleanToString) { return Value(thisBoolean(I, thisv) ? QStringLiteral("true") : QStringLiteral("false")); }
JS_NATIVE(booleanValueOf) { return Value(thisBoolean(I, thisv)); }

template <double (*F)(double)>
JS_NATIVE(math1)
{
    // numArg converts the first argument before F is applied.
    return Value(F(numArg(I, args, 0)));
}

double roundJs(double x)
{
    if (std::isnan(x) || std::isinf(x))
        return x;
    // Halves round up, so round(2.5) is 3 and round(-2.5) is -2; values from -0.5 up to 0 give -0,
    // which keeps the sign.
    if (x < 0 && x >= -0.5)
        return -0.0;
    return std::floor(x + 0.5);
}

JS_NATIVE(mathMax)
{
    // Starts at -Infinity, so max() with no arguments returns -Infinity.
    double r = -INFINITY;
    for (int i = 0; i < args.argc; ++i) {
        double d = I.toNumber(args.argv[i]);
        // The first NaN returns at once, and later arguments are not converted.
        if (std::isnan(d))
            return Value(NAN);
        // The zero test lets +0 replace -0, so max(-0, 0) is +0.
        if (d > r || (d == 0 && r == 0 && !std::signbit(d)))
            r = d;
    }
    return Value(r);
}

JS_NATIVE(mathMin)
{
    // Mirrors mathMax: min() returns Infinity, and -0 replaces +0.
    double r = INFINITY;
    for (int i = 0; i < args.argc; ++i) {
        double d = I.toNumber(args.argv[i]);
        if (std::isnan(d))
            return Value(NAN);
        if (d < r || (d == 0 && r == 0 && std::signbit(d)))
            r = d;
    }
    return Value(r);
}

JS_NATIVE(mathPow) { return Value(std::pow(numArg(I, args, 0), numArg(I, args, 1))); }
JS_NATIVE(mathAtan2) { return Value(std::atan2(numArg(I, args, 0), numArg(I, args, 1))); }

JS_NATIVE(mathRandom)
{
    // One generator per thread, seeded once from random_device; results lie in [0, 1).
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return Value(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
}

// Plain, non-overloaded double(double) functions, so each can be passed as math1's
// function-pointer template argument.
double fabsD(double x) { return std::fabs(x); }
double floorD(double x) { return std::floor(x); }
double ceilD(double x) { return std::ceil(x); }
double sqrtD(double x) { return std::sqrt(x); }
double sinD(double x) { return std::sin(x); }
double cosD(double x) { return std::cos(x); }
double tanD(double x) { return std::tan(x); }
double asinD(double x) { return std::asin(x); }
double acosD(double x) { return std::acos(x); }
double atanD(double x) { return std::atan(x); }
double expD(double x) { return std::exp(x); }
double logD(double x) { return std::log(x); }

} // namespace

void installNumberBooleanMath(Interp& I)
{
    // Number.prototype is itself a Number wrapper holding 0, so thisNumber accepts it and
    // Number.prototype.valueOf() returns 0.
    auto nproto = makeRef<JsPrimitiveObject>(I.objectProto.get(), ObjClass::Number, Value(0));
    I.numberProto = nproto;
    auto nctor = I.newNative("Number", numberCtor, 1);
    nctor->constructs = true;
    nctor->defineOwn(I.a.prototype, Value(nproto), ReadOnly | DontEnum | DontDelete);
    nproto->defineOwn(I.a.constructor, Value(nctor), DontEnum);
    I.global->defineOwn(intern("Number"), Value(nctor), DontEnum);
    const uint8_t fixed = ReadOnly | DontEnum | DontDelete;
    nctor->defineOwn(intern("MAX_VALUE"), Value(1.7976931348623157e308), fixed);
    nctor->defineOwn(intern("MIN_VALUE"), Value(5e-324), fixed);
    nctor->defineOwn(intern("NaN"), Value(NAN), fixed);
    nctor->defineOwn(intern("NEGATIVE_INFINITY"), Value(-INFINITY), fixed);
    nctor->defineOwn(intern("POSITIVE_INFINITY"), Value(INFINITY), fixed);
    JsObject* np = nproto.get();
    I.defineNative(np, "toString", numberProtoToString, 1);
    // The function is registered with numberValueOf, and then its native is replaced by the
    // lambda, so toLocaleString returns the numberToString text.
    I.defineNative(np, "toLocaleString", numberValueOf, 0)->native = [](Interp& I, const Value& t, CallArgs, bool, JsObject*) {
        return Value(numberToString(thisNumber(I, t)));
    };
    I.defineNative(np, "valueOf", numberValueOf, 0);
    I.defineNative(np, "toFixed", numberToFixed, 1);
    I.defineNative(np, "toExponential", numberToExponential, 1);
    I.defineNative(np, "toPrecision", numberToPrecision, 1);

    // Boolean.prototype is a Boolean wrapper holding false.
    auto bproto = makeRef<JsPrimitiveObject>(I.objectProto.get(), ObjClass::Boolean, Value(false));
    I.booleanProto = bproto;
    auto bctor = I.newNative("Boolean", booleanCtor, 1);
    bctor->constructs = true;
    bctor->defineOwn(I.a.prototype, Value(bproto), ReadOnly | DontEnum | DontDelete);
    bproto->defineOwn(I.a.constructor, Value(bctor), DontEnum);
    I.global->defineOwn(intern("Boolean"), Value(bctor), DontEnum);
    I.defineNative(bproto.get(), "toString", booleanToString, 0);
    I.defineNative(bproto.get(), "valueOf", booleanValueOf, 0);

    // Math is a plain object with no constructor; its constants below are read-only.
    auto math = makeRef<JsObject>(I.objectProto.get(), ObjClass::Math);
    I.global->defineOwn(intern("Math"), Value(math), DontEnum);
    JsObject* m = math.get();
    m->defineOwn(intern("E"), Value(M_E), fixed);
    m->defineOwn(intern("LN10"), Value(M_LN10), fixed);
    m->defineOwn(intern("LN2"), Value(M_LN2), fixed);
    m->defineOwn(intern("LOG2E"), Value(M_LOG2E), fixed);
    m->defineOwn(intern("LOG10E"), Value(M_LOG10E), fixed);
    m->defineOwn(intern("PI"), Value(M_PI), fixed);
    m->defineOwn(intern("SQRT1_2"), Value(M_SQRT1_2), fixed);
    m->defineOwn(intern("SQRT2"), Value(M_SQRT2), fixed);
    I.defineNative(m, "abs", math1<fabsD>, 1);
    I.defineNative(m, "floor", math1<floorD>, 1);
    I.defineNative(m, "ceil", math1<ceilD>, 1);
    I.defineNative(m, "round", math1<roundJs>, 1);
    I.defineNative(m, "sqrt", math1<sqrtD>, 1);
    I.defineNative(m, "sin", math1<sinD>, 1);
    I.defineNative(m, "cos", math1<cosD>, 1);
    I.defineNative(m, "tan", math1<tanD>, 1);
    I.defineNative(m, "asin", math1<asinD>, 1);
    I.defineNative(m, "acos", math1<acosD>, 1);
    I.defineNative(m, "atan", math1<atanD>, 1);
    I.defineNative(m, "exp", math1<expD>, 1);
    I.defineNative(m, "log", math1<logD>, 1);
    I.defineNative(m, "max", mathMax, 2);
    I.defineNative(m, "min", mathMin, 2);
    I.defineNative(m, "pow", mathPow, 2);
    I.defineNative(m, "atan2", mathAtan2, 2);
    I.defineNative(m, "random", mathRandom, 0);
}

} // namespace orval::script::js
