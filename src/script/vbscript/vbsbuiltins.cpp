// The language's built-in functions and constants.

#include "script/vbscript/vbsdebug.h"
#include "script/runtime/objectfactory.h"
#include "script/runtime/scriptengine.h"
#include "script/runtime/variantformat.h"
#include "script/vbscript/vbsinterp.h"
#include "script/vbscript/vbsops.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace orval::script::vbs {

namespace {

using B = Variant (*)(Interp&, Args&);

// Raises run-time error 5 with its standard text; being noreturn lets the value-returning helpers
// below end on it when no case matched.
[[noreturn]] void invalidCall() { throw ScriptError(5, errorText(5)); }

// Whether argument i was really supplied: an index past the count is absent, and so is an Error
// value carrying this one code, which stands for an argument the caller left out. Any other value,
// Null and Empty included, counts as present.
bool has(Args& a, int i)
{
    if (i >= a.count)
        return false;
    const Variant& v = a.value(i);
    return !(v.type() == VarType::Error && uint32_t(v.rawError()) == 0x80020004u);
}

// Accessors used by every built-in. Each conversion below goes through the Variant's own rules, so
// a value that does not convert raises the same errors it would in an expression.
Variant& arg(Args& a, int i) { return a.value(i); }

QString str(Args& a, int i) { return arg(a, i).toString(); }
int32_t lng(Args& a, int i) { return arg(a, i).toLong(); }
double dbl(Args& a, int i) { return arg(a, i).toDouble(); }
// A compare argument: binary (0) or text (1); Null is 94 and anything else 5.
bool textCompareArg(Args& a, int i)
{
    if (!has(a, i))
        return false;
    if (arg(a, i).isNull())
        throw ScriptError(94, errorText(94));
    const int32_t mode = lng(a, i);
    if (mode < 0 || mode > 1)
        throw ScriptError(5, errorText(5));
    return mode == 1;
}

// Now as an OA date to whole seconds; the milliseconds of the clock are dropped, so two calls
// within one second give equal values.
double nowOa()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return makeOaDate(d.year(), d.month(), d.day()) + makeOaTime(t.hour(), t.minute(), t.second());
}

struct DateParts {
    int y, mo, d, h, mi, s;
};
// Converts through toDate first, so strings and numbers are split with the same rules CDate uses.
DateParts partsOf(const Variant& v)
{
    DateParts p;
    splitOaDate(toDate(v), p.y, p.mo, p.d, p.h, p.mi, p.s);
    return p;
}

// Refuses any date outside this fixed span with error 5. The test is written negated so that NaN
// also fails it.
Variant dateResult(double d)
{
    if (!(d >= -657434.0 && d < 2958466.0))
        invalidCall();
    return Variant::date(d);
}

int weekdayOf(double oa, int firstDay)
{
    // 1899-12-30 was a Saturday (vbSaturday = 7).
    const long long days = (long long)std::floor(oa);
    int wd = int(((days + 6) % 7 + 7) % 7) + 1; // 1 = Sunday
    if (firstDay < 1 || firstDay > 7)
        firstDay = 1;
    return (wd - firstDay + 7) % 7 + 1;
}

// English names regardless of the machine's locale, indexed from 0 (January, Sunday).
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Inserts a comma wherever a multiple of three digits remains to the right; "1234567" becomes
// "1,234,567". It expects only digits: callers pass the whole part of an unsigned, already rounded
// number.
QString groupDigits(const QString& whole)
{
    QString out;
    int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        out += whole[i];
        int left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out += u',';
    }
    return out;
}

// FormatNumber and friends: fixed decimals, optional grouping, leading zero, parentheses.
QString formatFixed(double v, int digits, int leadingDigit, int parens, int group)
{
    // A negative count, including the -1 default, becomes two decimals.
    if (digits < 0)
        digits = 2;
    // Caps the decimal count at 99; pow and QString::number are given nothing larger.
    if (digits > 99)
        invalidCall();
    const double scale = std::pow(10.0, digits);
    double r = std::round(std::fabs(v) * scale) / scale; // away from zero, as the formatter does
    QString s = QString::number(r, 'f', digits);
    QString whole = s, frac;
    int dot = int(s.indexOf(u'.'));
    if (dot >= 0) {
        whole = s.left(dot);
        frac = s.mid(dot);
    }
    if (group != 0)
        whole = groupDigits(whole);
    // With the leading digit turned off, 0.5 formats as ".50"; a bare "0" with no fraction is kept
    // so the result is never empty.
    if (whole == u"0" && leadingDigit == 0 && !frac.isEmpty())
        whole.clear();
    QString body = whole + frac;
    const bool negative = v < 0 && r != 0;
    if (negative)
        return parens == -1 ? u'(' + body + u')' : u'-' + body;
    return body;
}

// Reads a tristate argument, or def when it was left out.
int triState(Args& a, int i, int def) { return has(a, i) ? lng(a, i) : def; }

// TypeName() answers with the same texts the debugger shows as a value's type.
QString typeNameOf(const Variant& v) { return valueTypeText(v); }

// Every array built-in first passes through here: anything that is not an array, or an array
// variable with no storage, raises 13 (type mismatch).
SafeArray* arrayArg(Args& a, int i)
{
    const Variant& v = arg(a, i);
    if (!v.isArray() || !v.rawArray())
        throw ScriptError(13, errorText(13));
    return v.rawArray();
}

// Builds a one-dimensional, zero-based array of Strings; an empty list gives zero elements, for
// which UBound answers -1.
Variant stringArray(const QStringList& items)
{
    auto arr = makeRef<SafeArray>(std::vector<SafeArray::Bound>{{0, int32_t(items.size())}});
    for (int i = 0; i < items.size(); ++i)
        arr->data()[size_t(i)] = Variant(items[i]);
    return Variant(arr);
}

int dimArg(Args& a, int i, SafeArray* arr)
{
    const int d = has(a, i) ? lng(a, i) : 1;
    if (d < 1 || d > arr->rank())
        throw ScriptError(9, errorText(9));
    return d - 1;
}

// Integral-preserving helpers for Int, Fix, Abs.
template <class F>
Variant mapNumeric(const Variant& v0, F f)
{
    if (v0.isNull())
        return Variant::null();
    const Variant v = toNumber(v0);
    switch (v.type()) {
    case VarType::Integer: case VarType::Long: case VarType::Byte:
        return v;
    case VarType::Empty:
        return Variant(int16_t(0));
    case VarType::Boolean:
        return Variant(int16_t(v.rawBool() ? -1 : 0));
    case VarType::Single: return Variant(float(f(v.rawSingle())));
    case VarType::Currency: return Variant::currency(int64_t(f(double(v.rawCurrency()) / 10000.0) * 10000.0));
    case VarType::Date: return Variant::date(f(v.rawDate()));
    default: return Variant(f(v.toDouble()));
    }
}

// A procedure wrapped as an object, which is what GetRef hands to the script. It holds the
// procedure's compiled unit for as long as it lives. The shared pointer to the interpreter lets it
// notice that the interpreter has gone: invoking then raises 438, and the destructor skips
// releasing the code.
class FunctionRef : public Dispatch {
public:
    FunctionRef(Proc* p, std::shared_ptr<Interp*> in) : proc(p), interp(std::move(in)) { Interp::holdCode(p->unit); }
    ~FunctionRef() override
    {
        if (interp && *interp)
            (*interp)->releaseCode(proc->unit);
    }
    QString typeName() const override { return QStringLiteral("Object"); }
    // Only the default member (an empty name) can be called; any named member raises 438. Each
    // argument slot is pointed at the caller's own vector element instead of a copy, and the
    // procedure is called with no Me.
    Variant invoke(const QString& name, unsigned, std::vector<Variant>& args) override
    {
        Interp* in = interp ? *interp : nullptr;
        if (!in || !name.isEmpty())
            throw ScriptError(438, errorText(438));
        Args a;
        a.reserve(int(args.size()));
        for (size_t i = 0; i < args.size(); ++i)
            a.refs[i] = &args[i];
        return in->callProc(proc, nullptr, a);
    }
    Proc* proc;
    std::shared_ptr<Interp*> interp;
};

// Letters and digits below 128 and the seven marks in keep are copied; every other character below
// 256 becomes %XX and anything above becomes %uXXXX, both in upper-case hex. "a b" gives "a%20b"
// and the character with code 233 gives "%E9".
QString escapeText(const QString& s)
{
    static const QString keep = QStringLiteral("@*_+-./");
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if ((u < 128 && (c.isLetterOrNumber())) || keep.contains(c))
            out += c;
        else if (u < 256)
            out += QStringLiteral("%%1").arg(u, 2, 16, QChar(u'0')).toUpper();
        else
            out += QStringLiteral("%u%1").arg(u, 4, 16, QChar(u'0')).toUpper();
    }
    return out;
}

// The reverse of escapeText. A %u form needs four hex digits after the u and is tried first;
// otherwise a two-digit form is tried. A percent sign not followed by valid hex is copied as it
// is, so malformed input never fails.
QString unescapeText(const QString& s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == u'%') {
            bool ok = false;
            if (i + 5 < s.size() + 0 && (s[i + 1] == u'u' || s[i + 1] == u'U')) {
                const ushort v = s.mid(i + 2, 4).toUShort(&ok, 16);
                if (ok) {
                    out += QChar(v);
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < s.size() + 0) {
                const ushort v = s.mid(i + 1, 2).toUShort(&ok, 16);
                if (ok) {
                    out += QChar(v);
                    i += 2;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// Month-based intervals (yyyy, q, m) rebuild the date from its parts and clamp the day to the
// target month, carrying the time of day over; day, week and time intervals are plain arithmetic
// on the OA value. The count is truncated first, so adding 1.9 days adds 1. An unknown interval
// raises 5.
double addInterval(const QString& interval, double number, double date)
{
    const QString iv = interval.toLower();
    int y, mo, d, h, mi, s;
    splitOaDate(date, y, mo, d, h, mi, s);
    // The time of day as a non-negative fraction, also for dates before day 0.
    const double timePart = std::fabs(date - std::trunc(date));
    // makeOaDate normalises month overflow, so the first of the month is built first and split
    // again to learn the real year and month. Adding one month to January 31, 2024 gives
    // clampDay(2024, 2, 31): February 2024 has 29 days, so the result is February 29.
    auto clampDay = [](int yy, int mm, int dd) {
        const double first = makeOaDate(yy, mm, 1);
        int yy2, mm2, d2, h2, mi2, s2;
        splitOaDate(first, yy2, mm2, d2, h2, mi2, s2);
        const int dim = QDate(yy2, mm2, 1).daysInMonth();
        return first + std::min(dd, dim) - 1;
    };
    const int n = int(std::trunc(number));
    if (iv == u"yyyy")
        return clampDay(y + n, mo, d) + timePart;
    if (iv == u"q")
        return clampDay(y, mo + 3 * n, d) + timePart;
    if (iv == u"m")
        return clampDay(y, mo + n, d) + timePart;
    if (iv == u"y" || iv == u"d" || iv == u"w")
        return date + n;
    if (iv == u"ww")
        return date + 7.0 * n;
    if (iv == u"h")
        return date + n / 24.0;
    if (iv == u"n")
        return date + n / 1440.0;
    if (iv == u"s")
        return date + n / 86400.0;
    invalidCall();
}

// Counts boundaries crossed rather than elapsed time: from December 31, 2023 to January 1, 2024 is
// one "yyyy" and one "m". "w" counts whole 7-day spans, while "ww" counts week starts crossed. The
// time units compare whole seconds, rounded to the nearest, then divided. An unknown interval
// raises 5.
long long diffInterval(const QString& interval, double d1, double d2, int firstDay)
{
    const QString iv = interval.toLower();
    int y1, m1, dd1, h1, mi1, s1, y2, m2, dd2, h2, mi2, s2;
    splitOaDate(d1, y1, m1, dd1, h1, mi1, s1);
    splitOaDate(d2, y2, m2, dd2, h2, mi2, s2);
    const long long days1 = (long long)std::floor(d1), days2 = (long long)std::floor(d2);
    if (iv == u"yyyy")
        return y2 - y1;
    // Quarters are numbered continuously as year * 4 + quarter index, so the difference works
    // across year ends.
    if (iv == u"q")
        return (y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3);
    if (iv == u"m")
        return (y2 * 12 + m2) - (y1 * 12 + m1);
    if (iv == u"y" || iv == u"d")
        return days2 - days1;
    if (iv == u"w")
        return (days2 - days1) / 7;
    if (iv == u"ww") {
        // Weeks counted by the first day of the week crossed.
        auto weekStart = [&](long long days) {
            // Moves each day back to the first day of its week under firstDay, so the difference
            // is always a multiple of 7.
            const int wd = weekdayOf(double(days), firstDay);
            return days - (wd - 1);
        };
        return (weekStart(days2) - weekStart(days1)) / 7;
    }
    const long long secs1 = std::llround(d1 * 86400.0), secs2 = std::llround(d2 * 86400.0);
    if (iv == u"h")
        return secs2 / 3600 - secs1 / 3600;
    if (iv == u"n")
        return secs2 / 60 - secs1 / 60;
    if (iv == u"s")
        return secs2 - secs1;
    invalidCall();
}

// ----------------------------------------------------------------------------------------

Variant fnCBool(Interp&, Args& a) { return Variant(arg(a, 0).toBool()); }
// The conversion functions delegate to the same conversions used by expressions, so overflow and
// type-mismatch errors match those of arithmetic.
Variant fnCByte(Interp&, Args& a) { return Variant::byte(toByte(arg(a, 0))); }
Variant fnCCur(Interp&, Args& a) { return Variant::currency(toCurrencyScaled(arg(a, 0))); }
Variant fnCDate(Interp&, Args& a) { return Variant::date(toDate(arg(a, 0))); }
Variant fnCDbl(Interp&, Args& a) { return Variant(arg(a, 0).toDouble()); }
Variant fnCInt(Interp&, Args& a) { return Variant(toInteger(arg(a, 0))); }
Variant fnCLng(Interp&, Args& a) { return Variant(arg(a, 0).toLong()); }
Variant fnCSng(Interp&, Args& a) { return Variant(toSingle(arg(a, 0))); }
Variant fnCStr(Interp&, Args& a) { return Variant(arg(a, 0).toString()); }

// Empty gives "0" and Null stays Null. Integers are reinterpreted as 16 bits, so Hex(-1) is "FFFF"
// for an Integer but "FFFFFFFF" for a Long; Bytes keep 8 bits, and any other type is first
// converted to a Long.
Variant fnHexOct(Args& a, int base)
{
    const Variant& v = arg(a, 0);
    if (v.isNull())
        return Variant::null();
    if (v.isEmpty())
        return Variant(QStringLiteral("0"));
    const Variant n = toNumber(v);
    uint32_t bits;
    if (n.type() == VarType::Integer)
        bits = uint16_t(n.rawInteger());
    else if (n.type() == VarType::Byte)
        bits = n.rawByte();
    else
        bits = uint32_t(n.toLong());
    return Variant(QString::number(bits, base).toUpper());
}
Variant fnHex(Interp&, Args& a) { return fnHexOct(a, 16); }
Variant fnOct(Interp&, Args& a) { return fnHexOct(a, 8); }

Variant fnFix(Interp&, Args& a) { return mapNumeric(arg(a, 0), [](double x) { return std::trunc(x); }); }
Variant fnInt(Interp&, Args& a) { return mapNumeric(arg(a, 0), [](double x) { return std::floor(x); }); }

// Both functions return the first UTF-16 unit as an Integer; an empty string raises 5.
Variant fnAsc(Interp&, Args& a)
{
    const QString s = str(a, 0);
    if (s.isEmpty())
        invalidCall();
    return Variant(int16_t(s[0].unicode()));
}
Variant fnAscW(Interp&, Args& a)
{
    const QString s = str(a, 0);
    if (s.isEmpty())
        invalidCall();
    return Variant(int16_t(s[0].unicode()));
}
// Only 0..255 is allowed here; ChrW below accepts the wider range.
Variant fnChr(Interp&, Args& a)
{
    const int32_t n = lng(a, 0);
    if (n < 0 || n > 255)
        invalidCall();
    return Variant(QString(QChar(char16_t(n))));
}
Variant fnChrW(Interp&, Args& a)
{
    // Negative codes wrap to the unsigned 16-bit value: ChrW(-1) is the same character as
    // ChrW(65535).
    int32_t n = lng(a, 0);
    if (n < -32768 || n > 65535)
        invalidCall();
    if (n < 0)
        n += 65536;
    return Variant(QString(QChar(char16_t(n))));
}

// Null is passed through, whereas any other value is measured through its string form, so Len(123)
// is 3.
Variant fnLen(Interp&, Args& a)
{
    const Variant& v = arg(a, 0);
    if (v.isNull())
        return Variant::null();
    return Variant(int32_t(v.toString().size()));
}

// Null is checked before the count is read. A negative count raises 5, and a count past the end
// returns the whole string.
Variant fnLeft(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    const int32_t n = lng(a, 1);
    if (n < 0)
        invalidCall();
    return Variant(str(a, 0).left(n));
}

Variant fnRight(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    const int32_t n = lng(a, 1);
    if (n < 0)
        invalidCall();
    return Variant(str(a, 0).right(n));
}

Variant fnMid(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    // The start position counts from 1; a start past the end gives an empty string rather than an
    // error.
    const int32_t start = lng(a, 1);
    if (start < 1)
        invalidCall();
    const QString s = str(a, 0);
    if (has(a, 2)) {
        const int32_t n = lng(a, 2);
        if (n < 0)
            invalidCall();
        return Variant(s.mid(start - 1, n));
    }
    return Variant(s.mid(start - 1));
}

// With three or more arguments the first is the start position and the strings shift one place
// right; the compare mode is then the fourth. The result counts from 1, with 0 for no match. An
// empty search string matches at the start position, so InStr(3, "abc", "") is 3.
Variant fnInStr(Interp&, Args& a)
{
    int i = 0;
    int32_t start = 1;
    if (a.count >= 3) {
        start = lng(a, 0); // Null is 94
        if (start < 1)
            invalidCall();
        i = 1;
    }
    if (arg(a, i).isNull() || arg(a, i + 1).isNull())
        return Variant::null();
    const QString s1 = str(a, i), s2 = str(a, i + 1);
    const bool text = a.count >= 4 && textCompareArg(a, 3);
    if (start > s1.size())
        return Variant(int32_t(s2.isEmpty() && start == s1.size() + 1 ? 0 : 0));
    if (s2.isEmpty())
        return Variant(start);
    const qsizetype at = s1.indexOf(s2, start - 1, text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return Variant(int32_t(at + 1));
}

Variant fnInStrRev(Interp&, Args& a)
{
    // A Null start is refused with 94 before the strings are looked at, even when they are Null
    // too.
    if (has(a, 2) && arg(a, 2).isNull())
        throw ScriptError(94, errorText(94));
    textCompareArg(a, 3);
    if (arg(a, 0).isNull() || arg(a, 1).isNull())
        return Variant::null();
    const QString s1 = str(a, 0), s2 = str(a, 1);
    // -1 (the default) means the end of the string; 0 and other negatives raise 5.
    int32_t start = has(a, 2) ? lng(a, 2) : -1;
    if (start == 0 || start < -1)
        invalidCall();
    const bool text = textCompareArg(a, 3);
    if (start == -1)
        start = int32_t(s1.size());
    if (start > s1.size())
        return Variant(int32_t(0));
    if (s2.isEmpty())
        return Variant(start);
    // A match must end at or before the start position, so the search begins at start minus the
    // search length. InStrRev("abcabc", "bc") has start 6 and begins at index 4, finding the match
    // at 4 and answering 5.
    const qsizetype from = start - int32_t(s2.size());
    if (from < 0)
        return Variant(int32_t(0));
    const qsizetype at = s1.lastIndexOf(s2, from, text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return Variant(int32_t(at + 1));
}

// One template serves LCase and UCase: Null passes through and anything else is converted to a
// string first.
template <QString (QString::*F)() const &>
Variant strMap(Args& a)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    return Variant((str(a, 0).*F)());
}
Variant fnLCase(Interp&, Args& a) { return strMap<&QString::toLower>(a); }
Variant fnUCase(Interp&, Args& a) { return strMap<&QString::toUpper>(a); }

// Only the space character is trimmed; tabs and line breaks are kept.
Variant trimImpl(Args& a, bool left, bool right)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    const QString s = str(a, 0);
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && s[b] == u' ')
            ++b;
    if (right)
        while (e > b && s[e - 1] == u' ')
            --e;
    return Variant(s.mid(b, e - b));
}
Variant fnLTrim(Interp&, Args& a) { return trimImpl(a, true, false); }
Variant fnRTrim(Interp&, Args& a) { return trimImpl(a, false, true); }
Variant fnTrim(Interp&, Args& a) { return trimImpl(a, true, true); }

// Counts above 64 Mi characters raise 5, as in String below, before any memory is taken.
Variant fnSpace(Interp&, Args& a)
{
    const int32_t n = lng(a, 0);
    if (n < 0 || n > 64 * 1024 * 1024)
        invalidCall();
    return Variant(QString(n, u' '));
}

Variant fnString(Interp&, Args& a)
{
    const int32_t n = lng(a, 0);
    if (n < 0 || n > 64 * 1024 * 1024)
        invalidCall();
    const Variant& c = arg(a, 1);
    if (c.isNull())
        return Variant::null();
    QChar ch;
    if (c.isString()) {
        if (c.rawString().isEmpty())
            invalidCall();
        ch = c.rawString()[0];
    } else {
        // A non-string character argument is taken as a code and only its low byte is used:
        // String(3, 321) gives "AAA" since 321 & 0xFF is 65.
        ch = QChar(char16_t(c.toLong() & 0xFF));
    }
    return Variant(QString(n, ch));
}

// Always answers -1, 0 or 1 as an Integer, whatever distance QString::compare returns.
Variant fnStrComp(Interp&, Args& a)
{
    if (arg(a, 0).isNull() || arg(a, 1).isNull())
        return Variant::null();
    const int c = str(a, 0).compare(str(a, 1), textCompareArg(a, 2) ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return Variant(int16_t(c < 0 ? -1 : c > 0 ? 1 : 0));
}

Variant fnStrReverse(Interp&, Args& a)
{
    QString s = str(a, 0);
    std::reverse(s.begin(), s.end());
    return Variant(s);
}

// Null in any passed argument raises 94. The returned text starts at the start position, so the
// characters before it are dropped: Replace("abcabc", "b", "X", 3) gives "caXc". A count of -1
// (the default) replaces every match; 0 or an empty search text returns that tail unchanged.
Variant fnReplace(Interp&, Args& a)
{
    for (int i = 0; i < a.count; ++i)
        if (arg(a, i).isNull())
            throw ScriptError(94, errorText(94));
    const QString s = str(a, 0), find = str(a, 1), with = str(a, 2);
    const int32_t start = has(a, 3) ? lng(a, 3) : 1;
    const int32_t count = has(a, 4) ? lng(a, 4) : -1;
    if (start < 1 || count < -1)
        invalidCall();
    const Qt::CaseSensitivity cs = textCompareArg(a, 5) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString src = s.mid(start - 1);
    if (find.isEmpty() || count == 0)
        return Variant(src);
    QString out;
    qsizetype pos = 0;
    int done = 0;
    while (count < 0 || done < count) {
        const qsizetype at = src.indexOf(find, pos, cs);
        if (at < 0)
            break;
        out += QStringView(src).mid(pos, at - pos);
        out += with;
        pos = at + find.size();
        ++done;
    }
    out += QStringView(src).mid(pos);
    return Variant(out);
}

// A count limits the number of parts, and the last part keeps the rest of the text: Split("a,b,c",
// ",", 2) gives "a" and "b,c". An empty text or a count of 0 gives an empty array, and an empty
// delimiter gives the whole text as one element.
Variant fnSplit(Interp&, Args& a)
{
    for (int i = 0; i < a.count; ++i)
        if (arg(a, i).isNull())
            throw ScriptError(94, errorText(94));
    const QString s = str(a, 0);
    const QString delim = has(a, 1) ? str(a, 1) : QStringLiteral(" ");
    const int32_t count = has(a, 2) ? lng(a, 2) : -1;
    const Qt::CaseSensitivity cs = textCompareArg(a, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (count < -1)
        invalidCall();
    QStringList parts;
    if (s.isEmpty() || count == 0)
        return stringArray(parts);
    if (delim.isEmpty())
        return stringArray({s});
    qsizetype pos = 0;
    while (count < 0 || parts.size() + 1 < count) {
        const qsizetype at = s.indexOf(delim, pos, cs);
        if (at < 0)
            break;
        parts << s.mid(pos, at - pos);
        pos = at + delim.size();
    }
    parts << s.mid(pos);
    return stringArray(parts);
}

// Null elements add nothing, but their delimiter is still written, so positions stay visible in
// the output. A multi-dimensional array raises 5.
Variant fnJoin(Interp&, Args& a)
{
    SafeArray* arr = arrayArg(a, 0);
    if (arr->rank() > 1)
        invalidCall();
    const QString delim = has(a, 1) ? str(a, 1) : QStringLiteral(" ");
    QString out;
    for (size_t i = 0; i < arr->data().size(); ++i) {
        if (i)
            out += delim;
        const Variant& e = arr->data()[i];
        if (!e.isNull())
            out += e.toString();
    }
    return Variant(out);
}

// Null elements are compared as empty strings. Elements are kept when containing the value agrees
// with the include flag, so include False keeps the non-matching ones. The result is always a new
// array of Strings.
Variant fnFilter(Interp&, Args& a)
{
    SafeArray* arr = arrayArg(a, 0);
    if (arr->rank() != 1)
        invalidCall();
    const QString value = str(a, 1);
    const bool include = has(a, 2) ? arg(a, 2).toBool() : true;
    const Qt::CaseSensitivity cs = textCompareArg(a, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList out;
    for (auto& e : arr->data()) {
        const QString s = e.isNull() ? QString() : e.toString();
        if (s.contains(value, cs) == include)
            out << s;
    }
    return stringArray(out);
}

// Keeps the argument's type where the magnitude fits: Abs of an Integer -32768 becomes the Long
// 32768, and Abs of the smallest Long becomes a Double. True (-1) gives 1.
Variant fnAbs(Interp&, Args& a)
{
    const Variant& v = arg(a, 0);
    if (v.isNull())
        return Variant::null();
    const Variant n = toNumber(v);
    switch (n.type()) {
    case VarType::Integer: return n.rawInteger() == -32768 ? Variant(int32_t(32768)) : Variant(int16_t(std::abs(n.rawInteger())));
    case VarType::Long: return n.rawLong() == INT32_MIN ? Variant(2147483648.0) : Variant(int32_t(std::abs(n.rawLong())));
    case VarType::Byte: return n;
    case VarType::Empty: return Variant(int16_t(0));
    case VarType::Boolean: return Variant(int16_t(n.rawBool() ? 1 : 0));
    case VarType::Single: return Variant(std::fabs(n.rawSingle()));
    case VarType::Currency: return Variant::currency(n.rawCurrency() < 0 ? -n.rawCurrency() : n.rawCurrency());
    default: return Variant(std::fabs(n.toDouble()));
    }
}

// Shared by the math functions: a NaN result raises 5 and an infinite one raises 6 (overflow), so
// Exp(1000) fails instead of returning infinity. Log rejects zero and negatives, and Sqr rejects
// negatives, before calling.
Variant mathFn(Args& a, double (*f)(double), bool positive = false, bool nonNegative = false)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    const double x = dbl(a, 0);
    if ((positive && x <= 0) || (nonNegative && x < 0))
        invalidCall();
    const double r = f(x);
    if (std::isnan(r))
        invalidCall();
    if (std::isinf(r))
        throw ScriptError(6, errorText(6));
    return Variant(r);
}
Variant fnAtn(Interp&, Args& a) { return mathFn(a, [](double x) { return std::atan(x); }); }
Variant fnCos(Interp&, Args& a) { return mathFn(a, [](double x) { return std::cos(x); }); }
Variant fnSin(Interp&, Args& a) { return mathFn(a, [](double x) { return std::sin(x); }); }
Variant fnTan(Interp&, Args& a) { return mathFn(a, [](double x) { return std::tan(x); }); }
Variant fnExp(Interp&, Args& a) { return mathFn(a, [](double x) { return std::exp(x); }); }
Variant fnLog(Interp&, Args& a) { return mathFn(a, [](double x) { return std::log(x); }, true); }
Variant fnSqr(Interp&, Args& a) { return mathFn(a, [](double x) { return std::sqrt(x); }, false, true); }

// Null raises 94 here instead of passing through.
Variant fnSgn(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        throw ScriptError(94, errorText(94));
    const double x = dbl(a, 0);
    return Variant(int16_t(x > 0 ? 1 : x < 0 ? -1 : 0));
}

// Whole-number types are returned unchanged, and a negative digit count raises 5. Rounding is half
// to even via nearbyint, so Round(2.5) is 2.
Variant fnRound(Interp&, Args& a)
{
    const Variant& v = arg(a, 0);
    if (v.isNull())
        return Variant::null();
    const int32_t digits = has(a, 1) ? lng(a, 1) : 0;
    if (digits < 0)
        invalidCall();
    const Variant n = toNumber(v);
    switch (n.type()) {
    case VarType::Integer: case VarType::Long: case VarType::Byte: return n;
    case VarType::Empty: return Variant(int16_t(0));
    case VarType::Boolean: return n;
    default: break;
    }
    const double x = n.toDouble();
    const double scale = std::pow(10.0, digits);
    // Scaling goes through a decimal text so that 2.675 rounds as the digits read.
    double scaled = QString::number(x * scale, 'g', 15).toDouble();
    double r = std::nearbyint(scaled) / scale;
    // The result keeps the argument's type: Single back to float, and Currency back to its scaled
    // integer form.
    if (n.type() == VarType::Single)
        return Variant(float(r));
    if (n.type() == VarType::Currency)
        return Variant::currency(int64_t(std::nearbyint(r * 10000.0)));
    return Variant(r);
}

float secondsSinceMidnight()
{
    return float(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
}
Variant fnTimer(Interp&, Args&) { return Variant(secondsSinceMidnight()); }

// The generator keeps only its 24-bit state; every result, including Rnd(0)'s repeat, is that
// state over 2^24, so a Randomize between two calls shows in Rnd(0) as the language's does.
Variant fnRnd(Interp& in, Args& a)
{
    if (has(a, 0)) {
        const double x = dbl(a, 0);
        if (x < 0) {
            // A negative argument picks the state from its Single's bits, so the same number
            // always starts the same sequence.
            const float f = float(x);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            in.rndSeed = (bits + (bits >> 24)) & 0xFFFFFFu;
        } else if (x == 0) {
            return Variant(float(in.rndSeed) / 16777216.0f);
        }
    }
    in.rndSeed = (in.rndSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return Variant(float(in.rndSeed) / 16777216.0f);
}

// Randomize mixes the upper half of the number's Double into the middle 16 bits of the state
// and leaves its low byte, so Rnd(-1) followed by Randomize n repeats for the same n.
Variant fnRandomize(Interp& in, Args& a)
{
    const double seed = has(a, 0) ? dbl(a, 0) : double(secondsSinceMidnight());
    uint64_t bits;
    std::memcpy(&bits, &seed, 8);
    uint32_t high = uint32_t(bits >> 32);
    high ^= high >> 16;
    in.rndSeed = (in.rndSeed & 0xFF0000FFu) | ((high & 0xFFFFu) << 8);
    return Variant();
}

Variant fnNow(Interp&, Args&) { return Variant::date(nowOa()); }
// Date keeps the day only and Time keeps the fraction only, both taken from one reading of the
// clock.
Variant fnDate(Interp&, Args&) { return Variant::date(std::floor(nowOa())); }
Variant fnTime(Interp&, Args&) { const double n = nowOa(); return Variant::date(n - std::floor(n)); }

// which indexes the parts in year, month, day, hour, minute, second order. Each part is returned
// as an Integer, and Null passes through.
Variant datePartFn(Args& a, int which)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    const DateParts p = partsOf(arg(a, 0));
    const int v[] = {p.y, p.mo, p.d, p.h, p.mi, p.s};
    return Variant(int16_t(v[which]));
}
Variant fnYear(Interp&, Args& a) { return datePartFn(a, 0); }
Variant fnMonth(Interp&, Args& a) { return datePartFn(a, 1); }
Variant fnDay(Interp&, Args& a) { return datePartFn(a, 2); }
Variant fnHour(Interp&, Args& a) { return datePartFn(a, 3); }
Variant fnMinute(Interp&, Args& a) { return datePartFn(a, 4); }
Variant fnSecond(Interp&, Args& a) { return datePartFn(a, 5); }

Variant fnWeekday(Interp&, Args& a)
{
    // 0 is accepted and treated as Sunday; only values outside 0..7 raise 5. The check happens
    // before the Null test on the date.
    const int32_t first = has(a, 1) ? lng(a, 1) : 1; // Null is 94
    if (first < 0 || first > 7)
        invalidCall();
    if (arg(a, 0).isNull())
        return Variant::null();
    return Variant(int16_t(weekdayOf(toDate(arg(a, 0)), first == 0 ? 1 : first)));
}

Variant fnWeekdayName(Interp&, Args& a)
{
    const int n = lng(a, 0);
    const bool abbrev = has(a, 1) && arg(a, 1).toBool();
    int first = has(a, 2) ? lng(a, 2) : 1;
    if (first == 0)
        first = 1;
    if (n < 1 || n > 7 || first < 1 || first > 7)
        invalidCall();
    // The day n counted from first: WeekdayName(1, , 2) is kDays[1], Monday. Abbreviated names are
    // the first three letters.
    const QString name = QString::fromLatin1(kDays[(n - 1 + first - 1) % 7]);
    return Variant(abbrev ? name.left(3) : name);
}

Variant fnMonthName(Interp&, Args& a)
{
    const int n = lng(a, 0);
    if (n < 1 || n > 12)
        invalidCall();
    const QString name = QString::fromLatin1(kMonths[n - 1]);
    return Variant(has(a, 1) && arg(a, 1).toBool() ? name.left(3) : name);
}

// Null as the date passes through; the result is range-checked, so adding past the calendar's span
// raises 5.
Variant fnDateAdd(Interp&, Args& a)
{
    if (arg(a, 2).isNull())
        return Variant::null();
    return dateResult(addInterval(str(a, 0), dbl(a, 1), toDate(arg(a, 2))));
}

Variant fnDateDiff(Interp&, Args& a)
{
    // The result is a Long when it fits and a Double otherwise. The first-day argument defaults to
    // Sunday.
    const long long r = diffInterval(str(a, 0), toDate(arg(a, 1)), toDate(arg(a, 2)), has(a, 3) ? lng(a, 3) : 1);
    if (r >= INT32_MIN && r <= INT32_MAX)
        return Variant(int32_t(r));
    return Variant(double(r));
}

Variant fnDatePart(Interp&, Args& a)
{
    const QString iv = str(a, 0).toLower();
    const double d = toDate(arg(a, 1));
    const int firstDay = has(a, 2) ? lng(a, 2) : 1;
    int y, mo, dd, h, mi, s;
    splitOaDate(d, y, mo, dd, h, mi, s);
    if (iv == u"yyyy") return Variant(int16_t(y));
    if (iv == u"q") return Variant(int16_t((mo - 1) / 3 + 1));
    if (iv == u"m") return Variant(int16_t(mo));
    // Day of the year: days since January 1 of the same year plus one.
    if (iv == u"y") return Variant(int16_t(std::floor(d) - makeOaDate(y, 1, 1) + 1));
    if (iv == u"d") return Variant(int16_t(dd));
    if (iv == u"w") return Variant(int16_t(weekdayOf(d, firstDay)));
    // Week of the year counted from January 1, shifted by that day's position in the week. In
    // 2024, January 1 is a Monday, so with Sunday first the offset is 1; January 6 is (5 + 1) / 7
    // + 1 = 1 and January 7 is (6 + 1) / 7 + 1 = 2.
    if (iv == u"ww") {
        const double jan1 = makeOaDate(y, 1, 1);
        const int offset = weekdayOf(jan1, firstDay) - 1;
        return Variant(int16_t((int(std::floor(d) - jan1) + offset) / 7 + 1));
    }
    if (iv == u"h") return Variant(int16_t(h));
    if (iv == u"n") return Variant(int16_t(mi));
    if (iv == u"s") return Variant(int16_t(s));
    invalidCall();
}

// Years 0 to 29 become 2000s and 30 to 99 become 1900s; the result must then lie in 100..9999, or
// 5 is raised. Month and day may overflow: DateSerial(2024, 13, 1) is January 1, 2025.
Variant fnDateSerial(Interp&, Args& a)
{
    int y = lng(a, 0);
    if (y >= 0 && y < 30)
        y += 2000;
    else if (y >= 30 && y < 100)
        y += 1900;
    if (y < 100 || y > 9999)
        invalidCall();
    return dateResult(makeOaDate(y, lng(a, 1), lng(a, 2)));
}

Variant fnTimeSerial(Interp&, Args& a)
{
    // The parts may overflow one another; TimeSerial(0, 90, 0) is 1:30.
    const double secs = double(lng(a, 0)) * 3600 + double(lng(a, 1)) * 60 + lng(a, 2);
    double v = secs / 86400.0;
    if (v < 0) {
        // Negative times count back from midnight the way OA dates store them.
        const double days = std::floor(v);
        // A negative time is mirrored into the previous day's form: -6 hours is -0.25, floor -1,
        // giving -1.75, which reads as 6 PM the day before day 0.
        v = days - (v - days);
    }
    return dateResult(v);
}

Variant fnDateValue(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    // trunc rather than floor, so dates before day 0 keep their day.
    return Variant::date(std::trunc(toDate(arg(a, 0))));
}

Variant fnTimeValue(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        return Variant::null();
    const double d = toDate(arg(a, 0));
    return Variant::date(std::fabs(d - std::trunc(d)));
}

Variant fnIsArray(Interp&, Args& a) { return Variant(arg(a, 0).isArray()); }
// Only Date values and strings that parse as dates answer True; numbers, even valid OA values,
// answer False.
Variant fnIsDate(Interp&, Args& a)
{
    const Variant& v = arg(a, 0);
    if (v.type() == VarType::Date)
        return Variant(true);
    if (v.isString())
        return Variant(parseDate(v.rawString()).has_value());
    return Variant(false);
}
Variant fnIsEmpty(Interp&, Args& a) { return Variant(arg(a, 0).isEmpty()); }
Variant fnIsNull(Interp&, Args& a) { return Variant(arg(a, 0).isNull()); }
Variant fnIsObject(Interp&, Args& a) { return Variant(arg(a, 0).isObject()); }
// Empty counts as numeric and Date does not; strings use the same parser as number conversion.
Variant fnIsNumeric(Interp&, Args& a)
{
    const Variant& v = arg(a, 0);
    switch (v.type()) {
    case VarType::Empty: case VarType::Boolean: case VarType::Byte: case VarType::Integer:
    case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
        return Variant(true);
    case VarType::String: return Variant(parseNumber(v.rawString()).has_value());
    default: return Variant(false);
    }
}
Variant fnTypeName(Interp&, Args& a) { return Variant(typeNameOf(arg(a, 0))); }
Variant fnVarType(Interp&, Args& a)
{
    const Variant& v = arg(a, 0);
    return Variant(int16_t(uint16_t(v.type())));
}

// A zero-based one-dimensional array with one element per argument; array arguments are passed
// through Interp::copyArray before being stored, and other values are stored as given.
Variant fnArray(Interp&, Args& a)
{
    auto arr = makeRef<SafeArray>(std::vector<SafeArray::Bound>{{0, a.count}});
    for (int i = 0; i < a.count; ++i) {
        Variant& v = a.value(i);
        arr->data()[size_t(i)] = v.isArray() ? Interp::copyArray(v) : v;
    }
    return Variant(arr);
}

// Rank 0 (Dim a() never sized) raises 9 for LBound, while UBound answers -1 below, so a loop from
// LBound to UBound over an empty split result runs no times.
Variant fnLBound(Interp&, Args& a)
{
    SafeArray* arr = arrayArg(a, 0);
    if (arr->rank() == 0)
        throw ScriptError(9, errorText(9));
    return Variant(arr->bounds()[size_t(dimArg(a, 1, arr))].lower);
}

Variant fnUBound(Interp&, Args& a)
{
    SafeArray* arr = arrayArg(a, 0);
    if (arr->rank() == 0)
        return Variant(int32_t(-1));
    const auto& b = arr->bounds()[size_t(dimArg(a, 1, arr))];
    return Variant(int32_t(b.lower + b.count - 1));
}

// Defaults: two decimals, a leading zero, a minus sign instead of parentheses, and grouping. Null
// raises 94.
Variant fnFormatNumber(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        throw ScriptError(94, errorText(94));
    return Variant(formatFixed(dbl(a, 0), triState(a, 1, -1), triState(a, 2, -1), triState(a, 3, 0), triState(a, 4, -1)));
}

// The absolute value is formatted first, and the sign is decided by whether any non-zero digit
// survived, so -0.001 gives "$0.00". Negatives default to parentheses here, giving "($1.00)"
// unless the fourth argument is 0. Null raises 13, not 94.
Variant fnFormatCurrency(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        throw ScriptError(13, errorText(13));
    const double v = dbl(a, 0);
    QString s = formatFixed(std::fabs(v), triState(a, 1, -1), triState(a, 2, -1), 0, triState(a, 4, -1));
    const bool neg = v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
    s = u'$' + s;
    if (neg)
        return Variant(triState(a, 3, -1) == 0 ? u'-' + s : u'(' + s + u')');
    return Variant(s);
}

Variant fnFormatPercent(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        throw ScriptError(94, errorText(94));
    // The value is scaled by 100 before formatting: 0.256 gives "25.60%".
    return Variant(formatFixed(dbl(a, 0) * 100.0, triState(a, 1, -1), triState(a, 2, -1), triState(a, 3, 0),
                               triState(a, 4, -1)) + u'%');
}

// Formats 0 to 4: general, long date ("Monday, January 1, 2024"), short date, long time, and a
// 24-hour "HH:mm" with zero padding. Any other format raises 5.
Variant fnFormatDateTime(Interp&, Args& a)
{
    if (arg(a, 0).isNull())
        throw ScriptError(94, errorText(94));
    const double d = toDate(arg(a, 0));
    const int fmt = has(a, 1) ? lng(a, 1) : 0;
    int y, mo, dd, h, mi, s;
    splitOaDate(d, y, mo, dd, h, mi, s);
    switch (fmt) {
    case 0: return Variant(formatDate(d));
    case 1:
        return Variant(QStringLiteral("%1, %2 %3, %4")
                           .arg(QString::fromLatin1(kDays[weekdayOf(d, 1) - 1]), QString::fromLatin1(kMonths[mo - 1]))
                           .arg(dd)
                           .arg(y));
    case 2: return Variant(formatDatePart(d));
    case 3: return Variant(formatTimePart(d));
    case 4: return Variant(QStringLiteral("%1:%2").arg(h, 2, 10, QChar(u'0')).arg(mi, 2, 10, QChar(u'0')));
    default: invalidCall();
    }
}

// The prompt goes to the host's output as a line, and the answer is always vbOK, since nothing
// waits for a button.
Variant fnMsgBox(Interp& in, Args& a)
{
    in.requireSideEffects("MsgBox");
    if (in.site)
        in.site->writeOut(str(a, 0) + u'\n');
    return Variant(int16_t(1)); // vbOK
}

// Without a host the answer is an empty string. When the input has ended, the third argument (the
// default text) is returned, or an empty string if it was omitted.
Variant fnInputBox(Interp& in, Args& a)
{
    in.requireSideEffects("InputBox");
    if (!in.site)
        return Variant(QString());
    in.site->writeOut(str(a, 0) + u' ');
    QString line;
    if (!in.site->readLine(line))
        return Variant(has(a, 2) ? str(a, 2) : QString());
    return Variant(line);
}

// The program id is looked up in the process-wide factory; that factory decides which names exist
// and what an unknown one raises.
Variant fnCreateObject(Interp& in, Args& a)
{
    in.requireSideEffects("CreateObject");
    return Variant(ObjectFactory::instance().create(str(a, 0)));
}

// Only the form with a class name (the second argument) creates anything; opening an object from a
// path alone raises 432.
Variant fnGetObject(Interp& in, Args& a)
{
    in.requireSideEffects("GetObject");
    if (has(a, 1))
        return Variant(ObjectFactory::instance().create(str(a, 1)));
    throw ScriptError(432, errorText(432));
}

// Names must belong to a global Sub or Function; variables, classes and unknown names raise 5. The
// wrapper holds the interpreter's self pointer, so a reference that outlives the interpreter fails
// with 438 instead of calling into freed state.
Variant fnGetRef(Interp& in, Args& a)
{
    const QString name = str(a, 0);
    Global* g = in.findGlobal(name.toLower());
    if (!g || !g->proc)
        invalidCall();
    return Variant(Ref<Dispatch>(new FunctionRef(g->proc, in.self)));
}

// Each component is clamped to 255 and negatives raise 5. Red is the low byte, so RGB(255, 0, 0)
// is 255, the same as vbRed.
Variant fnRGB(Interp&, Args& a)
{
    auto c = [&](int i) {
        int32_t v = lng(a, i);
        if (v < 0)
            invalidCall();
        return std::min(v, 255);
    };
    return Variant(int32_t(c(0) | (c(1) << 8) | (c(2) << 16)));
}

Variant fnEscape(Interp&, Args& a) { return arg(a, 0).isNull() ? Variant::null() : Variant(escapeText(str(a, 0))); }
Variant fnUnescape(Interp&, Args& a) { return arg(a, 0).isNull() ? Variant::null() : Variant(unescapeText(str(a, 0))); }
Variant fnScriptEngine(Interp&, Args&) { return Variant(QStringLiteral("VBScript")); }
Variant fnScriptEngineMajorVersion(Interp&, Args&) { return Variant(int32_t(5)); }
Variant fnScriptEngineMinorVersion(Interp&, Args&) { return Variant(int32_t(8)); }
Variant fnScriptEngineBuildVersion(Interp&, Args&) { return Variant(int32_t(1)); }
// Both return the same fixed id, and SetLocale changes nothing, since the formatters never follow
// a locale.
Variant fnGetLocale(Interp&, Args&) { return Variant(int32_t(1033)); }
Variant fnSetLocale(Interp&, Args&) { return Variant(int32_t(1033)); }

// Runs the text through the host's callback, with false for the current scope and true in
// ExecuteGlobal for global scope. Without a callback the call does nothing.
Variant fnExecute(Interp& in, Args& a)
{
    in.requireSideEffects("Execute");
    if (in.execute)
        in.execute(str(a, 0), false);
    return Variant();
}

Variant fnExecuteGlobal(Interp& in, Args& a)
{
    in.requireSideEffects("ExecuteGlobal");
    if (in.execute)
        in.execute(str(a, 0), true);
    return Variant();
}

// Evaluation is handed to the host's callback and its value returned; without one the answer is
// Empty.
Variant fnEval(Interp& in, Args& a)
{
    if (!in.evalText)
        return Variant();
    return in.evalText(str(a, 0));
}

// Each entry gives the lower-case name, the minimum and maximum argument counts, whether the call
// is free of side effects, and the handler. A builtin's id is its index here, so reordering
// changes ids. The byte variants (AscB, LenB, MidB and so on) share the handlers of their
// character forms.
const Builtin kBuiltins[] = {
    {"cbool", 1, 1, true, fnCBool}, {"cbyte", 1, 1, true, fnCByte}, {"ccur", 1, 1, true, fnCCur},
    {"cdate", 1, 1, true, fnCDate}, {"cdbl", 1, 1, true, fnCDbl}, {"cint", 1, 1, true, fnCInt},
    {"clng", 1, 1, true, fnCLng}, {"csng", 1, 1, true, fnCSng}, {"cstr", 1, 1, true, fnCStr},
    {"hex", 1, 1, true, fnHex}, {"oct", 1, 1, true, fnOct}, {"fix", 1, 1, true, fnFix},
    {"int", 1, 1, true, fnInt}, {"asc", 1, 1, true, fnAsc}, {"ascb", 1, 1, true, fnAsc},
    {"ascw", 1, 1, true, fnAscW}, {"chr", 1, 1, true, fnChr}, {"chrb", 1, 1, true, fnChr},
    {"chrw", 1, 1, true, fnChrW}, {"len", 1, 1, true, fnLen}, {"lenb", 1, 1, true, fnLen},
    {"left", 2, 2, true, fnLeft}, {"leftb", 2, 2, true, fnLeft}, {"right", 2, 2, true, fnRight},
    {"rightb", 2, 2, true, fnRight}, {"mid", 2, 3, true, fnMid}, {"midb", 2, 3, true, fnMid},
    {"instr", 2, 4, true, fnInStr}, {"instrb", 2, 4, true, fnInStr}, {"instrrev", 2, 4, true, fnInStrRev},
    {"lcase", 1, 1, true, fnLCase}, {"ucase", 1, 1, true, fnUCase}, {"ltrim", 1, 1, true, fnLTrim},
    {"rtrim", 1, 1, true, fnRTrim}, {"trim", 1, 1, true, fnTrim}, {"space", 1, 1, true, fnSpace},
    {"string", 2, 2, true, fnString}, {"strcomp", 2, 3, true, fnStrComp},
    {"strreverse", 1, 1, true, fnStrReverse}, {"replace", 3, 6, true, fnReplace},
    {"split", 1, 4, true, fnSplit}, {"join", 1, 2, true, fnJoin}, {"filter", 2, 4, true, fnFilter},
    {"abs", 1, 1, true, fnAbs}, {"atn", 1, 1, true, fnAtn}, {"cos", 1, 1, true, fnCos},
    {"exp", 1, 1, true, fnExp}, {"log", 1, 1, true, fnLog}, {"rnd", 0, 1, false, fnRnd},
    {"randomize", 0, 1, false, fnRandomize}, {"round", 1, 2, true, fnRound}, {"sgn", 1, 1, true, fnSgn},
    {"sin", 1, 1, true, fnSin}, {"sqr", 1, 1, true, fnSqr}, {"tan", 1, 1, true, fnTan},
    {"now", 0, 0, true, fnNow}, {"date", 0, 0, true, fnDate}, {"time", 0, 0, true, fnTime},
    {"timer", 0, 0, true, fnTimer}, {"year", 1, 1, true, fnYear}, {"month", 1, 1, true, fnMonth},
    {"day", 1, 1, true, fnDay}, {"hour", 1, 1, true, fnHour}, {"minute", 1, 1, true, fnMinute},
    {"second", 1, 1, true, fnSecond}, {"weekday", 1, 2, true, fnWeekday},
    {"weekdayname", 1, 3, true, fnWeekdayName}, {"monthname", 1, 2, true, fnMonthName},
    {"dateadd", 3, 3, true, fnDateAdd}, {"datediff", 3, 5, true, fnDateDiff},
    {"datepart", 2, 4, true, fnDatePart}, {"dateserial", 3, 3, true, fnDateSerial},
    {"timeserial", 3, 3, true, fnTimeSerial}, {"datevalue", 1, 1, true, fnDateValue},
    {"timevalue", 1, 1, true, fnTimeValue}, {"isarray", 1, 1, true, fnIsArray},
    {"isdate", 1, 1, true, fnIsDate}, {"isempty", 1, 1, true, fnIsEmpty}, {"isnull", 1, 1, true, fnIsNull},
    {"isnumeric", 1, 1, true, fnIsNumeric}, {"isobject", 1, 1, true, fnIsObject},
    {"typename", 1, 1, true, fnTypeName}, {"vartype", 1, 1, true, fnVarType},
    {"array", 0, 1 << 20, true, fnArray}, {"lbound", 1, 2, true, fnLBound}, {"ubound", 1, 2, true, fnUBound},
    {"formatnumber", 1, 5, true, fnFormatNumber}, {"formatcurrency", 1, 5, true, fnFormatCurrency},
    {"formatpercent", 1, 5, true, fnFormatPercent}, {"formatdatetime", 1, 2, true, fnFormatDateTime},
    {"msgbox", 1, 5, false, fnMsgBox}, {"inputbox", 1, 7, false, fnInputBox},
    {"createobject", 1, 2, false, fnCreateObject}, {"getobject", 0, 2, false, fnGetObject},
    {"getref", 1, 1, true, fnGetRef}, {"rgb", 3, 3, true, fnRGB}, {"escape", 1, 1, true, fnEscape},
    {"unescape", 1, 1, true, fnUnescape}, {"scriptengine", 0, 0, true, fnScriptEngine},
    {"scriptenginemajorversion", 0, 0, true, fnScriptEngineMajorVersion},
    {"scriptengineminorversion", 0, 0, true, fnScriptEngineMinorVersion},
    {"scriptenginebuildversion", 0, 0, true, fnScriptEngineBuildVersion},
    {"getlocale", 0, 0, true, fnGetLocale}, {"setlocale", 0, 1, false, fnSetLocale},
    {"execute", 1, 1, false, fnExecute}, {"executeglobal", 1, 1, false, fnExecuteGlobal},
    {"eval", 1, 1, true, fnEval},
};

} // namespace

// The name index is built once on first use and keyed by the lower-case name; an unknown name
// answers -1.
int findBuiltin(const QString& lower)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (size_t i = 0; i < std::size(kBuiltins); ++i)
            h.insert(QString::fromLatin1(kBuiltins[i].name), int(i));
        return h;
    }();
    return index.value(lower, -1);
}

const Builtin& builtin(int id) { return kBuiltins[id]; }

// Every call of a built-in passes through here. A wrong argument count raises 450 naming the
// function, and with noSideEffects set an impure entry is refused with error 5 before its handler
// runs.
Variant Interp::callBuiltin(int id, Args& args)
{
    const Builtin& b = kBuiltins[id];
    if (args.count < b.minArgs || args.count > b.maxArgs)
        raise(450, QString::fromLatin1(b.name));
    if (noSideEffects && !b.pure)
        throw ScriptError(5, QStringLiteral("Evaluation refused: '%1' could have side effects").arg(QString::fromLatin1(b.name)));
    return b.fn(*this, args);
}

// The table is built on first use. L stores Integers where the value fits and Longs otherwise, so
// vbArray (8192) is an Integer while vbMsgBoxSetForeground (65536) is a Long. Long forces a Long
// for the colours and vbObjectError. vbTrue and vbFalse are Integers, not Booleans.
bool findBuiltinConstant(const QString& lower, Variant& out)
{
    static const QHash<QString, Variant> constants = [] {
        QHash<QString, Variant> c;
        // The language's numeric constants are Integers where the value fits one; the
        // colours and vbObjectError are Longs.
        auto L = [&](const char* n, int32_t v) {
            c.insert(QString::fromLatin1(n), v >= -32768 && v <= 32767 ? Variant(int16_t(v)) : Variant(v));
        };
        auto Long = [&](const char* n, int32_t v) { c.insert(QString::fromLatin1(n), Variant(v)); };
        auto S = [&](const char* n, const QString& v) { c.insert(QString::fromLatin1(n), Variant(v)); };
        S("vbcrlf", QStringLiteral("\r\n"));
        S("vbnewline", QStringLiteral("\r\n"));
        S("vbcr", QStringLiteral("\r"));
        S("vblf", QStringLiteral("\n"));
        S("vbtab", QStringLiteral("\t"));
        S("vbnullstring", QString());
        S("vbnullchar", QString(QChar(0)));
        S("vbback", QStringLiteral("\b"));
        S("vbformfeed", QStringLiteral("\f"));
        S("vbverticaltab", QStringLiteral("\v"));
        Long("vbobjecterror", int32_t(0x80040000));
        c.insert(QStringLiteral("vbtrue"), Variant(int16_t(-1)));
        c.insert(QStringLiteral("vbfalse"), Variant(int16_t(0)));
        L("vbusedefault", -2);
        L("vbbinarycompare", 0); L("vbtextcompare", 1); L("vbdatabasecompare", 2);
        L("vbempty", 0); L("vbnull", 1); L("vbinteger", 2); L("vblong", 3); L("vbsingle", 4);
        L("vbdouble", 5); L("vbcurrency", 6); L("vbdate", 7); L("vbstring", 8); L("vbobject", 9);
        L("vberror", 10); L("vbboolean", 11); L("vbvariant", 12); L("vbdataobject", 13);
        L("vbdecimal", 14); L("vbbyte", 17); L("vbarray", 8192);
        L("vbsunday", 1); L("vbmonday", 2); L("vbtuesday", 3); L("vbwednesday", 4);
        L("vbthursday", 5); L("vbfriday", 6); L("vbsaturday", 7); L("vbusesystemdayofweek", 0);
        L("vbusesystem", 0); L("vbfirstjan1", 1); L("vbfirstfourdays", 2); L("vbfirstfullweek", 3);
        L("vbgeneraldate", 0); L("vblongdate", 1); L("vbshortdate", 2); L("vblongtime", 3);
        L("vbshorttime", 4);
        L("vbokonly", 0); L("vbokcancel", 1); L("vbabortretryignore", 2); L("vbyesnocancel", 3);
        L("vbyesno", 4); L("vbretrycancel", 5); L("vbcritical", 16); L("vbquestion", 32);
        L("vbexclamation", 48); L("vbinformation", 64); L("vbdefaultbutton1", 0);
        L("vbdefaultbutton2", 256); L("vbdefaultbutton3", 512); L("vbdefaultbutton4", 768);
        L("vbapplicationmodal", 0); L("vbsystemmodal", 4096); L("vbmsgboxhelpbutton", 16384);
        L("vbmsgboxsetforeground", 65536); L("vbmsgboxright", 524288); L("vbmsgboxrtlreading", 1048576);
        L("vbok", 1); L("vbcancel", 2); L("vbabort", 3); L("vbretry", 4); L("vbignore", 5);
        L("vbyes", 6); L("vbno", 7);
        Long("vbblack", 0); Long("vbred", 255); Long("vbgreen", 65280); Long("vbyellow", 65535);
        Long("vbblue", 16711680); Long("vbmagenta", 16711935); Long("vbcyan", 16776960); Long("vbwhite", 16777215);
        return c;
    }();
    // The name must already be lower-case; on a miss out is left untouched.
    auto it = constants.constFind(lower);
    if (it == constants.cend())
        return false;
    out = *it;
    return true;
}

} // namespace orval::script::vbs
