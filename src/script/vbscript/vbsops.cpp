/*
 * Carries out VBScript's operators and conversions on Variant values: arithmetic, division, `\`,
 * Mod, `^`, `&`, negation, Not, the logic operators, comparison, and conversion to Integer, Byte,
 * Currency, Date and Single. Most operands are first reduced by numOf to a Num, a kind plus either
 * an integer or a double. Results are then shaped back into a Variant by fitIntegral,
 * checkedDouble or fromCurrency. Object operands are replaced by their default value through
 * scalarOf. Operands that are both Integer or Long take fast paths before the general code.
 * Failures throw ScriptError with VBScript's error numbers.
 */
#include "script/vbscript/vbsops.h"

#include "script/runtime/scripterror.h"
#include "script/runtime/variantformat.h"

#include <cmath>

namespace orval::script::vbs {

namespace {

[[noreturn]] void typeMismatch() { throw ScriptError(13, QStringLiteral("Type mismatch")); }
[[noreturn]] void overflow() { throw ScriptError(6, QStringLiteral("Overflow")); }
[[noreturn]] void divisionByZero() { throw ScriptError(11, QStringLiteral("Division by zero")); }

// Numeric kinds in promotion order for the integral ones.
enum Kind { KByte, KInteger, KLong, KSingle, KDouble, KCurrency, KDate };

// The kind says which field holds the value. Currency sits in i scaled by 10000, so 1.5 is stored
// as 15000.
struct Num {
    Kind kind;
    int64_t i = 0;  // integral kinds and Currency (scaled)
    double d = 0;   // Single, Double, Date
};

// Empty becomes Integer 0 and True becomes Integer -1. A numeric string becomes Double, so `"2" +
// 3` yields Double 5. An object is replaced by its default value. Any other type, Null included,
// is a type mismatch, so callers that let Null through must test for it first.
Num numOf(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty: return {KInteger, 0, 0};
    case VarType::Boolean: return {KInteger, v.rawBool() ? -1 : 0, 0};
    case VarType::Byte: return {KByte, v.rawByte(), 0};
    case VarType::Integer: return {KInteger, v.rawInteger(), 0};
    case VarType::Long: return {KLong, v.rawLong(), 0};
    case VarType::Single: return {KSingle, 0, v.rawSingle()};
    case VarType::Double: return {KDouble, 0, v.rawDouble()};
    case VarType::Currency: return {KCurrency, v.rawCurrency(), 0};
    case VarType::Date: return {KDate, 0, v.rawDate()};
    case VarType::String: {
        auto d = parseNumber(v.rawString());
        if (!d)
            typeMismatch();
        return {KDouble, 0, *d};
    }
    case VarType::Object: return numOf(scalarOf(v));
    default: typeMismatch();
    }
}

double asDouble(const Num& n)
{
    switch (n.kind) {
    case KByte: case KInteger: case KLong: return double(n.i);
    case KCurrency: return double(n.i) / 10000.0;
    default: return n.d;
    }
}

// Returns the narrowest type at least as wide as k that holds r. Byte 200 + Byte 100 = 300 becomes
// Integer, Integer 32767 + 1 becomes Long, and Long 100000 * 100000 becomes Double.
Variant fitIntegral(int64_t r, Kind k)
{
    if (k == KByte && r >= 0 && r <= 255)
        return Variant::byte(uint8_t(r));
    if (k <= KInteger && r >= -32768 && r <= 32767)
        return Variant(int16_t(r));
    if (r >= INT32_MIN && r <= INT32_MAX)
        return Variant(int32_t(r));
    return Variant(double(r));
}

// An infinite result raises Overflow (6), and a NaN result raises error 5.
Variant checkedDouble(double r)
{
    if (std::isinf(r))
        overflow();
    if (std::isnan(r))
        throw ScriptError(5, QStringLiteral("Invalid procedure call or argument"));
    return Variant(r);
}

// The value is already scaled by 10000. NaN fails both comparisons and so also raises Overflow.
Variant fromCurrency(double scaledValue)
{
    if (!(scaledValue >= -9.2233720368547e18 && scaledValue <= 9.2233720368547e18))
        overflow();
    return Variant::currency(int64_t(std::nearbyint(scaledValue)));
}

enum class Arith { Add, Sub, Mul };

// The checks run in order: Integer/Long pairs, then Null, then string addition, then Date, then
// Currency, then Single/Double, and last the remaining integral kinds.
Variant arith(Arith op, const Variant& a, const Variant& b)
{
    // The common case first: whole numbers of the two small kinds.
    const VarType ta = a.type(), tb = b.type();
    // Products of two 32-bit values fit in int64, so r is exact before fitIntegral widens it. For
    // example, Long 2147483647 + 1 gives Double 2147483648.
    if ((ta == VarType::Long || ta == VarType::Integer) && (tb == VarType::Long || tb == VarType::Integer)) {
        const int64_t x = ta == VarType::Long ? a.rawLong() : a.rawInteger();
        const int64_t y = tb == VarType::Long ? b.rawLong() : b.rawInteger();
        const int64_t r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
        const Kind k = (ta == VarType::Long || tb == VarType::Long) ? KLong : KInteger;
        return fitIntegral(r, k);
    }
    if (ta == VarType::Null || tb == VarType::Null)
        return Variant::null();
    // `+` joins text only when both sides are String or Empty and at least one is a String, so
    // `"a" + Empty` gives "a". A String with a number falls through to numeric addition.
    if (op == Arith::Add && (ta == VarType::String || ta == VarType::Empty) && (tb == VarType::String || tb == VarType::Empty) &&
        (ta == VarType::String || tb == VarType::String)) {
        return Variant(a.isEmpty() ? b.rawString() : b.isEmpty() ? a.rawString() : a.rawString() + b.rawString());
    }
    const Num x = numOf(a), y = numOf(b);
    if (x.kind == KDate || y.kind == KDate) {
        const double r = op == Arith::Add ? asDouble(x) + asDouble(y)
                       : op == Arith::Sub ? asDouble(x) - asDouble(y) : asDouble(x) * asDouble(y);
        // Date - Date and any product give a Double. Date plus or minus a number stays a Date and
        // must fall in the range checked below.
        if (op == Arith::Mul || (op == Arith::Sub && x.kind == KDate && y.kind == KDate))
            return checkedDouble(r);
        if (std::isinf(r) || r < -657434.0 || r > 2958465.999999)
            overflow();
        return Variant::date(r);
    }
    if (x.kind == KCurrency || y.kind == KCurrency) {
        if (x.kind == KSingle || x.kind == KDouble || y.kind == KSingle || y.kind == KDouble) {
            const double r = op == Arith::Add ? asDouble(x) + asDouble(y)
                           : op == Arith::Sub ? asDouble(x) - asDouble(y) : asDouble(x) * asDouble(y);
            return checkedDouble(r);
        }
        // Integral operands are scaled into Currency units. A product is divided once by 10000 to
        // keep that scale: 1.5 (15000) * 2 (20000) gives 30000, which is 3.
        const double sx = x.kind == KCurrency ? double(x.i) : double(x.i) * 10000.0;
        const double sy = y.kind == KCurrency ? double(y.i) : double(y.i) * 10000.0;
        if (op == Arith::Mul)
            return fromCurrency(sx * sy / 10000.0);
        return fromCurrency(op == Arith::Add ? sx + sy : sx - sy);
    }
    if (x.kind >= KSingle || y.kind >= KSingle) {
        const double r = op == Arith::Add ? asDouble(x) + asDouble(y)
                       : op == Arith::Sub ? asDouble(x) - asDouble(y) : asDouble(x) * asDouble(y);
        // The result stays Single only when the other side is Byte, Integer or Single. Single 1.5
        // + Integer 2 gives Single 3.5, while Single + Long gives Double. A Single result beyond
        // the float range becomes Double.
        const bool single = (x.kind == KSingle || y.kind == KSingle) && x.kind != KDouble && y.kind != KDouble &&
                            x.kind != KLong && y.kind != KLong;
        if (single && std::fabs(r) <= 3.402823466e38)
            return Variant(float(r));
        return checkedDouble(r);
    }
    // Only Byte, Integer and Long reach this point, with Empty and Boolean already read as
    // Integer. So Byte 5 + True gives Integer 4.
    const int64_t r = op == Arith::Add ? x.i + y.i : op == Arith::Sub ? x.i - y.i : x.i * y.i;
    return fitIntegral(r, std::max(x.kind, y.kind));
}

// Operands of \ and Mod: rounded to whole numbers; Byte, Integer or Long by their kinds.
int64_t integralOperand(const Variant& v, Kind& kind)
{
    // kind collects the widest integral kind among the operands, and callers start it at KByte.
    // Any non-integral operand forces Long, after being rounded with roundBankers and checked
    // against the Long range.
    const Num n = numOf(v);
    if (n.kind <= KLong) {
        kind = std::max(kind, n.kind);
        return n.i;
    }
    kind = KLong;
    const double d = roundBankers(asDouble(n));
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        overflow();
    return int64_t(d);
}

Variant bitwise(Op op, const Variant& a, const Variant& b)
{
    Kind k = KByte;
    // Empty acts as Integer 0, so Empty And Byte gives an Integer. The result is cut to the
    // collected kind: Byte 12 And Byte 10 gives Byte 8, and Integer 0 Eqv Integer 0 gives -1.
    const int64_t x = integralOperand(a.isEmpty() ? Variant(int16_t(0)) : a, k);
    const int64_t y = integralOperand(b.isEmpty() ? Variant(int16_t(0)) : b, k);
    int64_t r = 0;
    switch (op) {
    case Op::And: r = x & y; break;
    case Op::Or: r = x | y; break;
    case Op::Xor: r = x ^ y; break;
    case Op::Eqv: r = ~(x ^ y); break;
    case Op::Imp: r = (~x) | y; break;
    default: break;
    }
    if (k == KByte)
        return Variant::byte(uint8_t(r));
    if (k == KInteger)
        return Variant(int16_t(r));
    return Variant(int32_t(r));
}

// Booleans and strings "True"/"False" take part as booleans in logic operators.
bool boolOperand(const Variant& v, bool& out)
{
    // out is written only when this returns true, so callers must check the return value first.
    if (v.type() == VarType::Boolean) {
        out = v.rawBool();
        return true;
    }
    return false;
}

// Empty, Boolean and Date count as numbers when comparing. String, Null and Object do not.
bool isNumericKind(VarType t)
{
    switch (t) {
    case VarType::Empty: case VarType::Boolean: case VarType::Byte: case VarType::Integer:
    case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
    case VarType::Date:
        return true;
    default:
        return false;
    }
}

int cmpNum(const Variant& a, const Variant& b)
{
    const VarType ta = a.type(), tb = b.type();
    if ((ta == VarType::Long || ta == VarType::Integer) && (tb == VarType::Long || tb == VarType::Integer)) {
        const int32_t x = ta == VarType::Long ? a.rawLong() : a.rawInteger();
        const int32_t y = tb == VarType::Long ? b.rawLong() : b.rawInteger();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const Num nx = numOf(a), ny = numOf(b);
    // Two Currency values are compared as scaled integers, which is exact. Every other mix is
    // compared as doubles.
    if (nx.kind == KCurrency && ny.kind == KCurrency)
        return nx.i < ny.i ? -1 : nx.i > ny.i ? 1 : 0;
    const double x = asDouble(nx), y = asDouble(ny);
    return x < y ? -1 : x > y ? 1 : 0;
}

int cmpStr(const QString& a, const QString& b, bool text)
{
    // Text compare ignores case and binary compare does not. The result is folded to -1, 0 or 1.
    const int c = text ? a.compare(b, Qt::CaseInsensitive) : a.compare(b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

Variant scalarOf(const Variant& v)
{
    // A non-object value is returned unchanged. A null Dispatch is Nothing, which raises error 91.
    // Otherwise the default member, named by an empty string, is called with no arguments,
    // repeating while the result is still an object.
    if (!v.isObject())
        return v;
    Dispatch* obj = v.rawObject();
    if (!obj)
        throw ScriptError(91, QStringLiteral("Object variable not set"));
    std::vector<Variant> args;
    Variant r = obj->invoke(QString(), InvokeMethod | InvokePropertyGet, args);
    if (r.isObject())
        return scalarOf(r);
    return r;
}

Variant opAdd(const Variant& a, const Variant& b) { return arith(Arith::Add, a, b); }
Variant opSub(const Variant& a, const Variant& b) { return arith(Arith::Sub, a, b); }
Variant opMul(const Variant& a, const Variant& b) { return arith(Arith::Mul, a, b); }

Variant opDiv(const Variant& a, const Variant& b)
{
    // The result is always floating point: Integer 7 / Integer 2 gives Double 3.5. A zero divisor
    // raises Overflow when the dividend is also zero and Division by zero otherwise.
    if (a.isNull() || b.isNull())
        return Variant::null();
    const Num nx = numOf(a), ny = numOf(b);
    const double y = asDouble(ny);
    const double x = asDouble(nx);
    if (y == 0) {
        if (x == 0)
            overflow();
        divisionByZero();
    }
    // Single stays Single unless the other side needs more precision.
    const bool single = (nx.kind == KSingle || ny.kind == KSingle) && nx.kind != KDouble && ny.kind != KDouble &&
                        nx.kind != KLong && ny.kind != KLong && nx.kind != KCurrency && ny.kind != KCurrency &&
                        nx.kind != KDate && ny.kind != KDate && !a.isString() && !b.isString();
    if (single)
        return Variant(float(x / y));
    return checkedDouble(x / y);
}

Variant opIntDiv(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    Kind k = KByte;
    const int64_t x = integralOperand(a.isEmpty() ? Variant(int16_t(0)) : a, k);
    const int64_t y = integralOperand(b.isEmpty() ? Variant(int16_t(0)) : b, k);
    if (y == 0)
        divisionByZero();
    return fitIntegral(x / y, k);
}

Variant opMod(const Variant& a, const Variant& b)
{
    const VarType ta = a.type(), tb = b.type();
    // The Integer/Long fast path runs before the Null test because neither side can be Null here.
    if ((ta == VarType::Long || ta == VarType::Integer) && (tb == VarType::Long || tb == VarType::Integer)) {
        const int32_t x = ta == VarType::Long ? a.rawLong() : a.rawInteger();
        const int32_t y = tb == VarType::Long ? b.rawLong() : b.rawInteger();
        if (y == 0)
            divisionByZero();
        // A divisor of -1 always leaves 0. Returning that directly avoids INT32_MIN % -1, which
        // C++ does not define.
        if (y == -1)
            return fitIntegral(0, (ta == VarType::Long || tb == VarType::Long) ? KLong : KInteger);
        return fitIntegral(x % y, (ta == VarType::Long || tb == VarType::Long) ? KLong : KInteger);
    }
    if (a.isNull() || b.isNull())
        return Variant::null();
    Kind k = KByte;
    const int64_t x = integralOperand(a.isEmpty() ? Variant(int16_t(0)) : a, k);
    const int64_t y = integralOperand(b.isEmpty() ? Variant(int16_t(0)) : b, k);
    if (y == 0)
        divisionByZero();
    // The result takes the dividend's sign: -7 Mod 3 gives -1.
    return fitIntegral(x % y, k);
}

Variant opPow(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    // Both operands become doubles, so 2 ^ 10 gives Double 1024. Zero to a negative power raises
    // Division by zero. A NaN result, such as a negative base with a fractional power, raises
    // error 5 through checkedDouble.
    const double x = asDouble(numOf(a)), y = asDouble(numOf(b));
    if (x == 0 && y < 0)
        divisionByZero();
    return checkedDouble(std::pow(x, y));
}

Variant opConcat(const Variant& a, const Variant& b)
{
    // The result is Null only when both sides are Null. A single Null acts as an empty string, so
    // `"a" & Null` gives "a".
    if (a.isNull() && b.isNull())
        return Variant::null();
    if (a.isString() && b.isString()) {
        // Both paths check the joined length against kMaxStringLength before building the string,
        // and raise error 14 if it is too long.
        if (a.rawString().size() + b.rawString().size() > kMaxStringLength)
            throw ScriptError(14, QStringLiteral("Out of string space"));
        return Variant(a.rawString() + b.rawString());
    }
    QString s = a.isNull() ? QString() : a.toString();
    const QString t = b.isNull() ? QString() : b.toString();
    if (s.size() + t.size() > kMaxStringLength)
        throw ScriptError(14, QStringLiteral("Out of string space"));
    s += t;
    return Variant(std::move(s));
}

Variant opNeg(const Variant& a)
{
    switch (a.type()) {
    case VarType::Null: return Variant::null();
    // Empty negates to Integer 0. A Date stays a Date.
    case VarType::Empty: return Variant(int16_t(0));
    case VarType::Date: return Variant::date(-a.rawDate());
    default: break;
    }
    const Num n = numOf(a);
    switch (n.kind) {
    case KByte:
    case KInteger:
    // A negated Byte becomes an Integer, because Byte cannot hold a negative value. Integer -32768
    // negates to Long 32768, and True negates to Integer 1.
    case KLong: return fitIntegral(-n.i, n.kind == KByte ? KInteger : n.kind);
    case KSingle: return Variant(float(-n.d));
    case KCurrency: return Variant::currency(-n.i);
    default: return Variant(-n.d);
    }
}

Variant opNot(const Variant& a)
{
    // Boolean is inverted as a logical value. Byte and Integer keep their type, so Not Integer 0
    // gives -1. Empty gives Integer -1.
    switch (a.type()) {
    case VarType::Null: return Variant::null();
    case VarType::Boolean: return Variant(!a.rawBool());
    case VarType::Empty: return Variant(int16_t(-1));
    case VarType::Byte: return Variant::byte(uint8_t(~a.rawByte()));
    case VarType::Integer: return Variant(int16_t(~a.rawInteger()));
    case VarType::String:
        // A string that is not a number goes through toBool. A numeric string, like Long and every
        // other kind, falls to integralOperand and yields a Long: Not Long 5 gives Long -6.
        if (!parseNumber(a.rawString()))
            return Variant(!a.toBool());
        break;
    default: break;
    }
    Kind k = KByte;
    const int64_t x = integralOperand(a, k);
    return Variant(int32_t(~x));
}

Variant opLogic(Op op, const Variant& a, const Variant& b)
{
    bool x = false, y = false;
    const bool bx = boolOperand(a, x), by = boolOperand(b, y);
    // Null means unknown: False And Null gives False, 0 And Null gives Integer 0, True Or Null
    // gives True, and False Imp Null or Null Imp True gives True. Xor and Eqv with any Null give
    // Null, as do all other cases.
    if (a.isNull() || b.isNull()) {
        // Null is "unknown": a known operand can still decide the result.
        const bool an = a.isNull(), bn = b.isNull();
        if (op == Op::And) {
            if ((!an && bx && !x) || (!bn && by && !y))
                return Variant(false);
            if (!an && !bx && a.toLong() == 0)
                return Variant(int16_t(0));
            if (!bn && !by && b.toLong() == 0)
                return Variant(int16_t(0));
        } else if (op == Op::Or) {
            if ((!an && bx && x) || (!bn && by && y))
                return Variant(true);
        } else if (op == Op::Imp) {
            if ((!an && bx && !x) || (!bn && by && y))
                return Variant(true);
        }
        return Variant::null();
    }
    // Only two Booleans give a Boolean result. Any other mix is worked bit by bit.
    if (bx && by) {
        switch (op) {
        case Op::And: return Variant(x && y);
        case Op::Or: return Variant(x || y);
        case Op::Xor: return Variant(x != y);
        case Op::Eqv: return Variant(x == y);
        case Op::Imp: return Variant(!x || y);
        default: break;
        }
    }
    return bitwise(op, a, b);
}

int compareValues(const Variant& a0, const Variant& b0, bool textCompare)
{
    // Objects are first reduced to their default values, and the comparison is then run again on
    // the results.
    if (a0.isObject() || b0.isObject()) {
        return compareValues(a0.isObject() ? scalarOf(a0) : a0, b0.isObject() ? scalarOf(b0) : b0, textCompare);
    }
    const Variant& a = a0;
    const Variant& b = b0;
    const VarType ta = a.type(), tb = b.type();
    if (ta == VarType::String && tb == VarType::String)
        return cmpStr(a.rawString(), b.rawString(), textCompare);
    // Empty against a String compares as an empty string, so Empty = "" is true.
    if (ta == VarType::String && tb == VarType::Empty)
        return cmpStr(a.rawString(), QString(), textCompare);
    if (ta == VarType::Empty && tb == VarType::String)
        return cmpStr(QString(), b.rawString(), textCompare);
    if (isNumericKind(ta) && isNumericKind(tb)) {
        // A Single against a Double compares at Single precision: CSng(0.001 * 0.001) = 0.000001.
        if ((ta == VarType::Single && tb == VarType::Double) || (ta == VarType::Double && tb == VarType::Single)) {
            const float x = float(a.toDouble()), y = float(b.toDouble());
            return x < y ? -1 : x > y ? 1 : 0;
        }
        return cmpNum(a, b);
    }
    // Any number compares less than any string. Null and other types fall through to the type
    // mismatch, so callers must handle Null before calling this.
    if (ta == VarType::String && isNumericKind(tb))
        return 1; // a number is less than any string
    if (isNumericKind(ta) && tb == VarType::String)
        return -1;
    typeMismatch();
}

bool valuesEqual(const Variant& a, const Variant& b)
{
    // Null never equals anything, not even Null.
    if (a.isNull() || b.isNull())
        return false;
    return compareValues(a, b) == 0;
}

Variant opCompare(Op op, const Variant& a, const Variant& b)
{
    int c;
    const VarType ta = a.type(), tb = b.type();
    if ((ta == VarType::Long || ta == VarType::Integer) && (tb == VarType::Long || tb == VarType::Integer)) {
        const int32_t x = ta == VarType::Long ? a.rawLong() : a.rawInteger();
        const int32_t y = tb == VarType::Long ? b.rawLong() : b.rawInteger();
        c = x < y ? -1 : x > y ? 1 : 0;
    } else {
        // Unlike valuesEqual, a comparison with Null gives Null rather than False.
        if (a.isNull() || b.isNull())
            return Variant::null();
        c = compareValues(a, b);
    }
    switch (op) {
    case Op::Eq: return Variant(c == 0);
    case Op::Ne: return Variant(c != 0);
    case Op::Lt: return Variant(c < 0);
    case Op::Gt: return Variant(c > 0);
    case Op::Le: return Variant(c <= 0);
    case Op::Ge: return Variant(c >= 0);
    default: return Variant(false);
    }
}

int16_t toInteger(const Variant& v)
{
    if (v.type() == VarType::Integer)
        return v.rawInteger();
    // Other kinds are rounded with roundBankers, and anything outside -32768..32767 raises
    // Overflow.
    const double d = roundBankers(v.toDouble());
    if (!(d >= -32768 && d <= 32767))
        overflow();
    return int16_t(d);
}

uint8_t toByte(const Variant& v)
{
    // True is all bits set, which as a byte is 255.
    if (v.type() == VarType::Boolean)
        return v.rawBool() ? 255 : 0;
    // A value outside 0..255 after rounding raises Overflow, negative values included.
    const double d = roundBankers(v.toDouble());
    if (!(d >= 0 && d <= 255))
        overflow();
    return uint8_t(d);
}

int64_t toCurrencyScaled(const Variant& v)
{
    if (v.type() == VarType::Currency)
        return v.rawCurrency();
    // Returns the value scaled by 10000, so 2.5 gives 25000.
    const double d = std::nearbyint(v.toDouble() * 10000.0);
    if (!(d >= -9.2233720368547e18 && d <= 9.2233720368547e18))
        overflow();
    return int64_t(d);
}

double toDate(const Variant& v)
{
    switch (v.type()) {
    case VarType::Date: return v.rawDate();
    case VarType::String: {
        // A string is tried as a date first and then as a number, and neither result is
        // range-checked. Other kinds must fall in the range below, whose upper end is excluded.
        if (auto d = parseDate(v.rawString()))
            return *d;
        if (auto n = parseNumber(v.rawString()))
            return *n;
        typeMismatch();
    }
    case VarType::Null: throw ScriptError(94, QStringLiteral("Invalid use of Null"));
    default: {
        const double d = v.toDouble();
        if (!(d >= -657434.0 && d < 2958466.0))
            overflow();
        return d;
    }
    }
}

float toSingle(const Variant& v)
{
    const double d = v.toDouble();
    // A magnitude above the float maximum raises Overflow. Smaller values just lose precision in
    // the cast.
    if (std::fabs(d) > 3.402823466e38)
        overflow();
    return float(d);
}

Variant toNumber(const Variant& v)
{
    // A string becomes Double, an object its default value, and Empty becomes Integer 0. Every
    // other value, Null and Boolean included, is returned unchanged.
    switch (v.type()) {
    case VarType::String: {
        auto d = parseNumber(v.rawString());
        if (!d)
            typeMismatch();
        return Variant(*d);
    }
    case VarType::Object: return toNumber(scalarOf(v));
    case VarType::Empty: return Variant(int16_t(0));
    default: return v;
    }
}

} // namespace orval::script::vbs
