// The error types and the global functions.
#include "script/jscript/builtins.h"

namespace orval::script::js {

namespace {

// Indexed by error type: entry 0 is the base Error, and installErrorsAndGlobals uses the same
// index for this table, for errorProtos and for each constructor's data, so the order here decides
// which name goes with which prototype.
const char* errorNames[] = {"Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError", "RegExpError"};

// new Error(message) as ECMAScript has it, and JScript's new Error(number, description).
JS_NATIVE(errorCtor)
{
    // The type index stored in the constructor's data at install time picks the prototype, so this
    // one native serves every error constructor.
    int type = int(static_cast<JsFunction*>(callee)->data.asNumber());
    auto e = makeRef<JsObject>(I.errorProtos[type].get(), ObjClass::Error);
    double number = 0;
    QString message;
    // A lone numeric argument, or any two arguments, takes the (number, description) form: new
    // Error(5, "x") gives number 5 and message "x", while new Error("x") goes to the branch below
    // and keeps number 0.
    if (args.argc >= 2 || (args.argc == 1 && args[0].isNumber())) {
        number = I.toNumber(args[0]);
        // With one numeric argument, or an undefined second one, the message stays empty.
        message = args.argc >= 2 && !args[1].isUndefined() ? I.toString(args[1]) : QString();
    } else if (args.argc == 1 && !args[0].isUndefined()) {
        message = I.toString(args[0]);
    }
    // description and message get the same text, so scripts reading either name see it; all three
    // are DontEnum and so stay out of for-in loops.
    e->defineOwn(I.a.number, Value(number), DontEnum);
    e->defineOwn(I.a.description, Value(message), DontEnum);
    e->defineOwn(I.a.message, Value(message), DontEnum);
    return Value(e);
}

// Installed only on the base Error prototype (t == 0), from which every other error type inherits
// it.
JS_NATIVE(errorToString)
{
    // JScript's errors all print as "[object Error]"; name and message are read separately.
    return Value(QStringLiteral("[object Error]"));
}

JS_NATIVE(globalEval)
{
    // Reached only for indirect calls (a direct call compiles in the caller's scope).
    if (args.argc == 0 || !args[0].isString())
        return args[0];
    // Runs in the global environment with the global object as this, not in the caller's scope.
    return I.evalCode(args[0].str(), I.globalEnv.get(), Value(I.global), false);
}

JS_NATIVE(globalParseInt)
{
    // Surrounding whitespace is trimmed and one leading sign consumed, so " -12" gives -12; with
    // no sign the result is positive.
    QString s = strArg(I, args, 0).trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    // A radix of 0 means the radix comes from the text; any other value outside 2..36 returns NaN.
    double r = intArg(I, args, 1);
    int radix = int(toInt32(r));
    if (radix != 0 && (radix < 2 || radix > 36))
        return Value(NAN);
    // The "0x" prefix is skipped only when the radix is 0 or 16: parseInt("0x1F") is 31, while
    // parseInt("0x1F", 10) stops at the x and gives 0.
    if ((radix == 0 || radix == 16) && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        radix = 16;
    } else if (radix == 0 && i + 1 < s.size() && s[i] == '0') {
        radix = 8; // JScript reads a leading zero as octal
    }
    if (radix == 0)
        radix = 10;
    double v = 0;
    qsizetype start = i;
    for (; i < s.size(); ++i) {
        ushort c = s[i].unicode();
        // Letters of either case map to 10..35 and anything else to 99; since the radix is at most
        // 36, any non-digit ends the scan.
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : (c >= 'A' && c <= 'Z') ? c - 'A' + 10 : 99;
        if (d >= radix)
            break;
        v = v * radix + d;
    }
    // No digit was read: parseInt("-") and parseInt("z", 10) both give NaN.
    if (i == start)
        return Value(NAN);
    if (radix == 10 && i - start > 15)
        v = s.mid(start, i - start).toDouble();
    return Value(neg ? -v : v);
}

JS_NATIVE(globalParseFloat)
{
    QString s = strArg(I, args, 0).trimmed();
    qsizetype i = 0;
    // The sign is only stepped over here; the slice passed to stringToNumber at the end starts at
    // 0 and so keeps it.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Any text after "Infinity" is ignored, so "-Infinityx" gives -Infinity.
    if (s.mid(i).startsWith(QLatin1String("Infinity")))
        return Value(s[0] == '-' ? -INFINITY : INFINITY);
    qsizetype j = i;
    bool digits = false;
    while (j < s.size() && s[j].isDigit()) ++j, digits = true;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && s[j].isDigit()) ++j, digits = true;
    }
    if (!digits)
        return Value(NAN);
    // The exponent is included only when digits follow it, so "1e" and "1e+" stop before the e and
    // give 1.
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        qsizetype k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        if (k < s.size() && s[k].isDigit()) {
            while (k < s.size() && s[k].isDigit()) ++k;
            j = k;
        }
    }
    // For "-2.5abc" this converts "-2.5".
    return Value(stringToNumber(s.left(j)));
}

JS_NATIVE(globalIsNaN) { return Value(std::isnan(numArg(I, args, 0))); }
JS_NATIVE(globalIsFinite) { return Value(std::isfinite(numArg(I, args, 0))); }

// Kept as-is by encodeURI but escaped by encodeURIComponent.
const char* uriReserved = ";/?:@&=+$,#";
// Kept as-is by both encoders, along with ASCII letters and digits.
const char* uriUnescaped = "-_.!~*'()";

// Linear scan of a NUL-terminated ASCII set, so a character above 127 never matches.
bool inSet(ushort c, const char* set)
{
    for (const char* p = set; *p; ++p)
        if (ushort(*p) == c)
            return true;
    return false;
}

QString encode(Interp& I, const QString& s, bool component)
{
    QString out;
    for (qsizetype k = 0; k < s.size(); ++k) {
        I.checkStringLength(out.size());
        ushort c = s[k].unicode();
        if ((c < 128 && (isalnum(c) || inSet(c, uriUnescaped))) || (!component && c < 128 && inSet(c, uriReserved))) {
            out += QChar(c);
            continue;
        }
        uint cp = c;
        // A low surrogate with no high surrogate before it throws URIError.
        if (c >= 0xDC00 && c <= 0xDFFF)
            I.throwError(ErrorType::URIError, 5024, QStringLiteral("The URI to be encoded contains an invalid character"));
        // A high surrogate must be followed by a low one; the pair becomes one code point and k
        // steps past both.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (k + 1 >= s.size() || s[k + 1].unicode() < 0xDC00 || s[k + 1].unicode() > 0xDFFF)
                I.throwError(ErrorType::URIError, 5024, QStringLiteral("The URI to be encoded contains an invalid character"));
            cp = QChar::surrogateToUcs4(c, s[k + 1].unicode());
            ++k;
        }
        // The code point goes through UTF-8 and each byte becomes % plus two uppercase hex digits:
        // U+00E9 gives "%C3%A9", the pair D83D DE00 gives "%F0%9F%98%80".
        QByteArray utf8 = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toUtf8();
        for (char b : utf8)
            out += QStringLiteral("%%1").arg(uint(uint8_t(b)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString decode(Interp& I, const QString& s, bool component)
{
    QString out;
    // Every malformed input throws URIError through this lambda.
    auto bad = [&]() { I.throwError(ErrorType::URIError, 5025, QStringLiteral("The URI to be decoded is not a valid encoding")); };
    for (qsizetype k = 0; k < s.size(); ++k) {
        if (s[k] != '%') {
            out += s[k];
            continue;
        }
        QByteArray bytes;
        qsizetype start = k;
        // Reads the two characters after the '%' at position at; -1 when fewer than two remain or
        // they are not hex.
        auto hexByte = [&](qsizetype at) -> int {
            if (at + 2 >= s.size())
                return -1;
            bool ok;
            int v = s.mid(at + 1, 2).toInt(&ok, 16);
            return ok && s.mid(at + 1, 2).size() == 2 ? v : -1;
        };
        int b = hexByte(k);
        if (b < 0)
            bad();
        // k now sits on the second hex digit; the loop's ++k moves past it.
        k += 2;
        if (b < 0x80) {
            QChar ch = QChar(ushort(b));
            // decodeURI leaves an escaped reserved character escaped: "%2F" stays "%2F", while
            // decodeURIComponent gives "/".
            if (!component && inSet(ushort(b), uriReserved))
                out += s.mid(start, 3);
            else
                out += ch;
            continue;
        }
        // The lead byte gives the sequence length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4; a
        // continuation byte or any other pattern in lead position throws.
        int n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0)
            bad();
        bytes.append(char(b));
        for (int j = 1; j < n; ++j) {
            // Each continuation byte must be its own %XX right after the previous one, with top
            // bits 10.
            if (k + 1 >= s.size() || s[k + 1] != '%')
                bad();
            int c = hexByte(k + 1);
            if (c < 0 || (c & 0xC0) != 0x80)
                bad();
            bytes.append(char(c));
            // From the '%' at k + 1, moving three places lands on this escape's second hex digit.
            k += 3;
        }
        QString dec = QString::fromUtf8(bytes);
        // fromUtf8 puts U+FFFD where the bytes do not form valid UTF-8, so its presence rejects
        // the sequence.
        if (dec.contains(QChar(0xFFFD)))
            bad();
        out += dec;
    }
    return out;
}

JS_NATIVE(globalEncodeURI) { return Value(encode(I, strArg(I, args, 0), false)); }
JS_NATIVE(globalEncodeURIComponent) { return Value(encode(I, strArg(I, args, 0), true)); }
JS_NATIVE(globalDecodeURI) { return Value(decode(I, strArg(I, args, 0), false)); }
JS_NATIVE(globalDecodeURIComponent) { return Value(decode(I, strArg(I, args, 0), true)); }

JS_NATIVE(globalEscape)
{
    QString s = strArg(I, args, 0), out;
    for (QChar ch : s) {
        I.checkStringLength(out.size());
        ushort c = ch.unicode();
        // ASCII letters, digits and @*_+-./ pass through; other characters below 256 become %XX
        // and the rest %uXXXX: " " gives "%20", "é" gives "%E9", U+20AC gives "%u20AC".
        if (c < 128 && (isalnum(c) || inSet(c, "@*_+-./")))
            out += ch;
        else if (c < 256)
            out += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%u") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return Value(out);
}

JS_NATIVE(globalUnescape)
{
    QString s = strArg(I, args, 0), out;
    for (qsizetype k = 0; k < s.size(); ++k) {
        bool ok = false;
        // %uXXXX is tried first and needs four hex digits; failing that, %XX is tried, and failing
        // both the '%' is copied literally, so "%zz" stays "%zz".
        if (s[k] == '%' && k + 1 < s.size() && s[k + 1] == 'u') {
            uint v = s.mid(k + 2, 4).toUInt(&ok, 16);
            if (ok && s.mid(k + 2, 4).size() == 4) {
                out += QChar(ushort(v));
                // k lands on the last hex digit; the loop's ++k steps past it.
                k += 5;
                continue;
            }
        }
        if (s[k] == '%') {
            uint v = s.mid(k + 1, 2).toUInt(&ok, 16);
            if (ok && s.mid(k + 1, 2).size() == 2) {
                out += QChar(ushort(v));
                k += 2;
                continue;
            }
        }
        out += s[k];
    }
    return Value(out);
}

// The engine-version natives return fixed values, and CollectGarbage does nothing but return
// undefined.
JS_NATIVE(scriptEngine) { return Value(QStringLiteral("JScript")); }
JS_NATIVE(scriptEngineMajor) { return Value(5); }
JS_NATIVE(scriptEngineMinor) { return Value(8); }
JS_NATIVE(scriptEngineBuild) { return Value(18702); }
JS_NATIVE(collectGarbage) { return Value(); }

} // namespace

void installErrorsAndGlobals(Interp& I)
{
    // Type 0 must come first, because every later prototype inherits from errorProtos[0];
    // objectProto and global must already exist.
    for (int t = 0; t < int(ErrorType::Count); ++t) {
        JsObject* base = t == 0 ? I.objectProto.get() : I.errorProtos[0].get();
        auto proto = makeRef<JsObject>(base, ObjClass::Object);
        I.errorProtos[t] = proto;
        // constructs lets the function be used with new, and data carries the index that errorCtor
        // reads back.
        auto ctor = I.newNative(errorNames[t], errorCtor, 1);
        ctor->constructs = true;
        ctor->data = Value(t);
        ctor->defineOwn(I.a.prototype, Value(proto), ReadOnly | DontEnum | DontDelete);
        proto->defineOwn(I.a.constructor, Value(ctor), DontEnum);
        proto->defineOwn(I.a.name, Value(QString::fromLatin1(errorNames[t])), DontEnum);
        // These are prototype defaults; errorCtor still gives each instance its own message.
        proto->defineOwn(I.a.message, Value(I.a.empty), DontEnum);
        if (t == 0)
            I.defineNative(proto.get(), "toString", errorToString, 0);
        I.global->defineOwn(intern(errorNames[t]), Value(ctor), DontEnum);
    }
    JsObject* g = I.global.get();
    // NaN, Infinity and undefined are DontEnum and DontDelete but not ReadOnly.
    const uint8_t fixed = DontEnum | DontDelete;
    g->defineOwn(intern("NaN"), Value(NAN), fixed);
    g->defineOwn(intern("Infinity"), Value(INFINITY), fixed);
    g->defineOwn(I.a.undefined, Value(), fixed);
    I.defineNative(g, "eval", globalEval, 1);
    I.defineNative(g, "parseInt", globalParseInt, 2);
    I.defineNative(g, "parseFloat", globalParseFloat, 1);
    I.defineNative(g, "isNaN", globalIsNaN, 1);
    I.defineNative(g, "isFinite", globalIsFinite, 1);
    I.defineNative(g, "encodeURI", globalEncodeURI, 1);
    I.defineNative(g, "encodeURIComponent", globalEncodeURIComponent, 1);
    I.defineNative(g, "decodeURI", globalDecodeURI, 1);
    I.defineNative(g, "decodeURIComponent", globalDecodeURIComponent, 1);
    I.defineNative(g, "escape", globalEscape, 1);
    I.defineNative(g, "unescape", globalUnescape, 1);
    I.defineNative(g, "ScriptEngine", scriptEngine, 0);
    I.defineNative(g, "ScriptEngineMajorVersion", scriptEngineMajor, 0);
    I.defineNative(g, "ScriptEngineMinorVersion", scriptEngineMinor, 0);
    I.defineNative(g, "ScriptEngineBuildVersion", scriptEngineBuild, 0);
    I.defineNative(g, "CollectGarbage", collectGarbage, 0);
}

} // namespace orval::script::js
