/*
 * Implements the value layer behind jsvalue.h. Wrapping an object pointer turns a null pointer
 * into Null. A string's array-index status is computed once and cached on the JsString. intern
 * hands out one JsString per text from a process-wide table guarded by a mutex. The remaining
 * functions convert between numbers and text following ECMAScript's rules, and truncate or wrap
 * doubles to integers. The inline toUint32 and toInt32 in the header handle in-range doubles
 * themselves and fall back to toUint32Slow here for everything else.
 */
#include "script/jscript/jsvalue.h"

#include "script/jscript/jsobject.h"

#include <QHash>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

namespace orval::script::js {

// A null pointer yields a Null value with a zeroed payload, so an Object-tagged value never holds
// null. Otherwise the value takes its own reference, which drop() gives back when the value is
// destroyed or overwritten.
Value::Value(JsObject* o) noexcept : tag_(Tag::Object)
{
    if (!o) {
        tag_ = Tag::Null;
        u_.n = 0;
        return;
    }
    static_assert(sizeof(JsObject*) == sizeof(RefCounted*));
    u_.r = o;
    o->addRef();
}

// Accepts only canonical decimal text below 2^32-1. "0" and "42" give 0 and 42, while "", "042",
// "4a" and "4294967295" give -1. The answer stays in indexCache after the first call.
int64_t JsString::arrayIndex() const
{
    if (indexCache != -2)
        return indexCache;
    // Set before the checks so that every early return below leaves -1 cached and the text is
    // never scanned twice.
    indexCache = -1;
    const qsizetype n = str.size();
    if (n == 0 || n > 10 || (n > 1 && str[0] == '0'))
        return -1;
    int64_t v = 0;
    for (QChar c : str) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    // Ten digits reach at most 9999999999, which fits int64_t, so v cannot overflow before this
    // test.
    if (v >= 4294967295LL)
        return -1;
    indexCache = v;
    return v;
}

namespace {
QHash<QString, JsString*>& internTable()
{
    // Interned strings live as long as the process: script objects on any engine may hold them.
    static QHash<QString, JsString*> table;
    return table;
}
} // namespace

// Lookup and insertion happen under one lock, so two threads interning the same text get the same
// object.
JsString* intern(const QString& s)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    auto& t = internTable();
    auto it = t.constFind(s);
    if (it != t.cend())
        return *it;
    auto* js = new JsString(s);
    // This reference belongs to the table and is never released, and with interned set destroy()
    // never deletes the string. The returned pointer carries no further reference;
    // Value(JsString*) adds its own.
    js->addRef();
    js->interned = true;
    t.insert(s, js);
    return js;
}

JsString* intern(const char* latin1) { return intern(QString::fromLatin1(latin1)); }

// ---- numbers ------------------------------------------------------------------------

QString numberToString(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    // Also catches -0, which prints as "0".
    if (d == 0)
        return QStringLiteral("0");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Whole numbers below 1e15 in magnitude convert exactly to long long and print as plain
    // integers, e.g. -42.0 gives "-42".
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, (long long)d);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    // Shortest digits that read back the same, then laid out as ECMAScript says.
    char buf[64];
    // Without a precision, scientific to_chars gives the shortest digits that read back the same.
    // For example, 123.456 gives "1.23456e+02": digits "123456" (k = 6) and exp10 2, so n = 3 and
    // the second branch yields "123.456".
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    int exp10 = std::atoi(sci.c_str() + e + 1);
    const int k = int(digits.size());
    // n is where the decimal point falls after the first n digits. 1e20 gives digits "1" with n =
    // 21, printed as 1 and twenty zeros. 0.000001 gives n = -5, printed "0.000001". 1.5e21 gives n
    // = 22, printed "1.5e+21".
    const int n = exp10 + 1;
    std::string out = d < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits + std::string(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1)
            out += "." + digits.substr(1);
        out += "e";
        out += (n - 1 >= 0 ? "+" : "-");
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), int(out.size()));
}

QString numberToRadixString(double d, int radix)
{
    if (radix == 10 || std::isnan(d) || std::isinf(d))
        return numberToString(d);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    bool neg = d < 0;
    d = std::fabs(d);
    double ip = std::floor(d), fp = d - ip;
    std::string intPart;
    if (ip == 0)
        intPart = "0";
    while (ip > 0) {
        // Dividing doubles keeps this working for integer parts beyond any integer type. The clamp
        // keeps a rounding slip from indexing past the radix's digits.
        double q = std::floor(ip / radix);
        int digit = int(ip - q * radix);
        intPart.insert(intPart.begin(), digits[std::clamp(digit, 0, radix - 1)]);
        ip = q;
    }
    std::string frac;
    // At most 52 fractional digits, one per step. For example, 0.5 in radix 2 gives fp 1.0 and
    // digit 1, then stops with "0.1".
    for (int i = 0; fp > 0 && i < 52; ++i) {
        fp *= radix;
        int digit = int(fp);
        frac += digits[digit];
        fp -= digit;
    }
    std::string out = (neg ? "-" : "") + intPart + (frac.empty() ? "" : "." + frac);
    return QString::fromLatin1(out.data(), int(out.size()));
}

// Unlike the lexer's isSpace, this counts line terminators as space, since they may surround a
// numeric string.
static bool isJsSpace(QChar c)
{
    ushort u = c.unicode();
    return u == 9 || u == 10 || u == 11 || u == 12 || u == 13 || u == 32 || u == 0xA0 || u == 0x2028 ||
           u == 0x2029 || u == 0xFEFF || c.category() == QChar::Separator_Space;
}

double stringToNumber(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isJsSpace(s[a]))
        ++a;
    while (b > a && isJsSpace(s[b - 1]))
        --b;
    // Empty or all-space text converts to 0.
    if (a == b)
        return 0;
    QString t = s.mid(a, b - a);
    // Hex takes no sign and needs at least one digit. "0x" alone and "-0x10" both fall through to
    // the decimal checks and give NaN.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        double v = 0;
        for (qsizetype i = 2; i < t.size(); ++i) {
            int h = t[i].isDigit() ? t[i].unicode() - '0'
                  : (t[i] >= 'a' && t[i] <= 'f') ? t[i].unicode() - 'a' + 10
                  : (t[i] >= 'A' && t[i] <= 'F') ? t[i].unicode() - 'A' + 10 : -1;
            if (h < 0)
                return NAN;
            v = v * 16 + h;
        }
        return v;
    }
    qsizetype i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        i = 1;
    }
    if (t.mid(i) == QLatin1String("Infinity"))
        return neg ? -INFINITY : INFINITY;
    // Only a plain decimal literal is allowed: digits, one point, an exponent.
    bool digitsSeen = false;
    qsizetype j = i;
    while (j < t.size() && t[j].isDigit() && t[j].unicode() < 128) ++j, digitsSeen = true;
    if (j < t.size() && t[j] == '.') {
        ++j;
        while (j < t.size() && t[j].unicode() >= '0' && t[j].unicode() <= '9') ++j, digitsSeen = true;
    }
    if (!digitsSeen)
        return NAN;
    if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
        ++j;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        qsizetype expStart = j;
        while (j < t.size() && t[j].unicode() >= '0' && t[j].unicode() <= '9') ++j;
        if (j == expStart)
            return NAN;
    }
    if (j != t.size())
        return NAN;
    // The sign is left out because from_chars rejects a leading '+'; it is applied at the end.
    QByteArray latin = t.mid(i).toLatin1();
    double v = 0;
    auto r = std::from_chars(latin.data(), latin.data() + latin.size(), v);
    // from_chars reports overflow and underflow alike as out of range. With an exponent, strtod
    // supplies the saturated or tiny result. Plain digits can only have overflowed, e.g. 400
    // digits give Infinity.
    if (r.ec == std::errc::result_out_of_range)
        v = latin.contains('e') || latin.contains('E') ? (std::strtod(latin.constData(), nullptr)) : INFINITY;
    return neg ? -v : v;
}

// Truncates toward zero: -2.7 gives -2, NaN gives 0 and infinities pass through.
double toInteger(double d)
{
    if (std::isnan(d))
        return 0;
    if (std::isinf(d))
        return d;
    return d < 0 ? -std::floor(-d) : std::floor(d);
}

uint32_t toUint32Slow(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return 0;
    if (d >= 0 && d <= 4294967295.0)
        return uint32_t(d);
    // Wraps modulo 2^32. For example, -1 gives fmod -1, plus 4294967296, so 4294967295, and
    // 4294967297 gives 1.
    double m = std::fmod(toInteger(d), 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return uint32_t(m);
}

} // namespace orval::script::js
