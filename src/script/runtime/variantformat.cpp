/*
 * Turns variant numbers and dates into VBScript-style text, and parses text back into numbers and
 * day counts. A date is days counted from Julian day kJulianOfOaZero, converted through QDate.
 * splitOaDate breaks a date into calendar and clock fields, which formatDatePart prints as
 * m/d/yyyy and formatTimePart as h:mm:ss AM/PM. parseNumber reads decimal, exponent and &H/&O
 * forms. parseDate tries a date alone, then a time alone, then a date and time split at a blank.
 */
#include "script/runtime/variantformat.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace orval::script {

namespace {

constexpr int64_t kJulianOfOaZero = 2415019; // 1899-12-30

QString formatGeneral(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    // Zero is caught here so that negative zero prints as 0, not -0.
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // %G uses 15 significant digits for Double and 7 for Single, switching to exponent form once
    // the exponent reaches that count: 0.1 prints as 0.1, 1e20 as 1E+20.
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    return QString::fromLatin1(buf);
}

const char* const kMonthNames[] = {"january", "february", "march", "april", "may", "june", "july",
                                   "august", "september", "october", "november", "december"};

int monthFromName(const QString& word)
{
    const QString w = word.toLower();
    // Fewer than three letters match nothing. Otherwise any prefix of a month name counts, so
    // "sep" and "sept" both give 9.
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const QString full = QString::fromLatin1(kMonthNames[i]);
        if (full.startsWith(w))
            return i + 1;
    }
    return 0;
}

} // namespace

QString formatDouble(double value) { return formatGeneral(value, 15); }
QString formatSingle(float value) { return formatGeneral(double(value), 7); }

QString formatCurrency(int64_t scaled)
{
    const bool neg = scaled < 0;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing.
    uint64_t mag = neg ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    QString s = QString::number(mag / 10000);
    uint64_t frac = mag % 10000;
    // Trailing zeros of the four fraction digits are dropped: 15000 gives "1.5", -12345 gives
    // "-1.2345", 20000 gives "2".
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return neg ? u'-' + s : s;
}

double roundBankers(double value)
{
    // Under that mode 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(value); // default rounding mode is to nearest, ties to even
    return r;
}

double makeOaDate(int year, int month, int day)
{
    // Month overflow moves the year; day overflow moves through the calendar.
    int m0 = month - 1;
    // Month 13 moves into January of the next year. Month 0 gives m0 = -1, so y is year - 1 and m
    // is 11, December of the year before.
    int y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    int m = ((m0 % 12) + 12) % 12;
    QDate first(y, m + 1, 1);
    // A year QDate cannot represent yields 0.
    if (!first.isValid())
        return 0;
    // Days past the first are added as plain days, so day 32 of January lands on 1 February and
    // day 0 on the last day of the month before.
    return double(first.toJulianDay() - kJulianOfOaZero + (day - 1));
}

double makeOaTime(int hour, int minute, int second)
{
    return (double(hour) * 3600 + double(minute) * 60 + second) / 86400.0;
}

void splitOaDate(double oaDate, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    double whole = std::trunc(oaDate);
    double frac = std::fabs(oaDate - whole);
    // The time comes from the fraction's magnitude, so -1.25 is six o'clock on the day of whole
    // part -1.
    long long secs = std::llround(frac * 86400.0);
    // Rounding up to a full day carries into the date: 1.999999999 gives second 0 of day 2 rather
    // than 24:00:00.
    if (secs >= 86400) {
        secs -= 86400;
        whole += oaDate < 0 ? -1 : 1;
    }
    QDate d = QDate::fromJulianDay(kJulianOfOaZero + (long long)whole);
    year = d.year();
    month = d.month();
    day = d.day();
    hour = int(secs / 3600);
    minute = int(secs / 60 % 60);
    second = int(secs % 60);
}

QString formatDatePart(double oaDate)
{
    int y, mo, d, h, mi, s;
    splitOaDate(oaDate, y, mo, d, h, mi, s);
    return QStringLiteral("%1/%2/%3").arg(mo).arg(d).arg(y);
}

QString formatTimePart(double oaDate)
{
    int y, mo, d, h, mi, s;
    splitOaDate(oaDate, y, mo, d, h, mi, s);
    const bool pm = h >= 12;
    // Hours 0 and 12 both show as 12, with AM and PM telling them apart.
    int h12 = h % 12;
    if (h12 == 0)
        h12 = 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h12)
        .arg(mi, 2, 10, QChar(u'0'))
        .arg(s, 2, 10, QChar(u'0'))
        .arg(pm ? QStringLiteral("PM") : QStringLiteral("AM"));
}

QString formatDate(double oaDate)
{
    const double whole = std::trunc(oaDate);
    // Rounds to whole seconds as splitOaDate does, so under half a second counts as no time.
    const bool hasTime = std::llround(std::fabs(oaDate - whole) * 86400.0) != 0;
    // For example, 0.5 gives "12:00:00 PM" and 0 gives "12:00:00 AM".
    if (whole == 0)
        return formatTimePart(oaDate); // the zero date reads as a time of day
    if (!hasTime)
        return formatDatePart(oaDate);
    return formatDatePart(oaDate) + u' ' + formatTimePart(oaDate);
}

std::optional<double> parseNumber(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // &H and &O need at least one digit after the two-character prefix; any other letter after &
    // is not a number.
    if (t.startsWith(u'&') && t.size() > 2) {
        const QChar kind = t[1].toUpper();
        int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (!base)
            return std::nullopt;
        bool ok = false;
        qulonglong v = t.mid(2).toULongLong(&ok, base);
        // Values above 32 bits fail rather than wrap.
        if (!ok || v > 0xFFFFFFFFull)
            return std::nullopt;
        // &HFFFF is a negative Integer, &HFFFFFFFF a negative Long, as the language reads them.
        if (t.size() - 2 <= 4 && base == 16)
            return double(int16_t(uint16_t(v)));
        // Octal, and hex with five or more digits, read as a 32-bit Long: &H10000 is 65536,
        // &HFFFFFFFF is -1.
        return double(int32_t(uint32_t(v)));
    }
    // The decimal form is rebuilt as ASCII for strtod: one leading sign, digits and at most one
    // point. Commas are skipped once a digit has been seen and before the point, so "1,234.5"
    // becomes "1234.5", while ",5" and "1.2,3" fail.
    std::string s;
    s.reserve(size_t(t.size()));
    int i = 0, n = int(t.size());
    if (t[i] == u'+' || t[i] == u'-')
        s.push_back(char(t[i++].unicode()));
    bool digits = false, point = false;
    for (; i < n; ++i) {
        QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            s.push_back(char(c.unicode()));
            digits = true;
        } else if (c == u',' && !point && digits) {
            continue; // thousands separator
        } else if (c == u'.' && !point) {
            s.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    // E and D both start an exponent, which needs at least one digit: "1D2" is 100, "1E" is not a
    // number.
    if (i < n && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
        std::string e = "e";
        int j = i + 1;
        if (j < n && (t[j] == u'+' || t[j] == u'-'))
            e.push_back(char(t[j++].unicode()));
        bool expDigits = false;
        for (; j < n && t[j].isDigit() && t[j].unicode() < 128; ++j) {
            e.push_back(char(t[j].unicode()));
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
        s += e;
        i = j;
    }
    // Any trailing character makes the whole text not a number.
    if (i != n)
        return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Overflow to infinity is refused, so "1E400" is not a number.
    if (std::isinf(v))
        return std::nullopt;
    return v;
}

namespace {

// Time in "h[:mm[:ss]] [AM|PM]"; returns false if the text is not a time.
bool parseTime(QString t, double& out)
{
    t = t.trimmed();
    bool pm = false, am = false;
    const QString upper = t.toUpper();
    // A trailing AM/PM, or a lone A or P, is stripped and remembered: "5P" is 17:00.
    if (upper.endsWith(QStringLiteral("PM")) || upper.endsWith(QStringLiteral("AM"))) {
        pm = upper.endsWith(QStringLiteral("PM"));
        am = !pm;
        t.chop(2);
        t = t.trimmed();
    } else if (upper.endsWith(u'P') || upper.endsWith(u'A')) {
        pm = upper.endsWith(u'P');
        am = !pm;
        t.chop(1);
        t = t.trimmed();
    }
    const QStringList parts = t.split(u':');
    // A bare number is a time only with AM or PM, so "5" is refused while "5 PM" is a time.
    if (parts.size() < 1 || parts.size() > 3 || (parts.size() == 1 && !am && !pm))
        return false;
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < 0)
            return false;
    }
    // Hours are checked below, against 1 to 12 with AM/PM or 0 to 23 without.
    if (v[1] > 59 || v[2] > 59)
        return false;
    if (am || pm) {
        if (v[0] < 1 || v[0] > 12)
            return false;
        // 12 AM is hour 0 and 12 PM hour 12.
        if (v[0] == 12)
            v[0] = 0;
        if (pm)
            v[0] += 12;
    } else if (v[0] > 23) {
        return false;
    }
    out = makeOaTime(v[0], v[1], v[2]);
    return true;
}

bool validDate(int y, int m, int d)
{
    return QDate(y, m, d).isValid();
}

int fixYear(int y, int width)
{
    // Years of one or two digits pivot at 30: 29 becomes 2029 and 30 becomes 1930. With three or
    // more digits the year is kept, so "029" is year 29.
    if (width <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

bool parseDateOnly(const QString& text, double& out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Numeric forms: m/d/y, y-m-d, m-d-y, m/d (current year), with / - or . separators.
    static const QRegularExpression numeric(QStringLiteral("^(\\d{1,4})[/\\-.](\\d{1,2})(?:[/\\-.](\\d{1,4}))?$"));
    auto m = numeric.match(t);
    if (m.hasMatch()) {
        int a = m.captured(1).toInt(), b = m.captured(2).toInt();
        // Without a year, the first number is the month and the current year is used: "3/4" is 4
        // March of this year.
        if (m.captured(3).isEmpty()) {
            int y = QDate::currentDate().year();
            if (!validDate(y, a, b))
                return false;
            out = makeOaDate(y, a, b);
            return true;
        }
        int c = m.captured(3).toInt();
        int y, mo, d;
        // A first field of three or four digits means year-month-day, as in "2030-01-05".
        if (m.captured(1).size() >= 3) {
            y = a, mo = b, d = c;
        } else {
            mo = a, d = b, y = fixYear(c, int(m.captured(3).size()));
            // m/d/y is tried first. "13/1/99" cannot have month 13, so it is read as 13 January
            // 1999.
            if (!validDate(y, mo, d) && validDate(y, b, a))
                std::swap(mo, d); // d/m/y when m/d/y cannot be a date
        }
        if (!validDate(y, mo, d))
            return false;
        out = makeOaDate(y, mo, d);
        return true;
    }
    // Month names: "December 31, 2024", "31 Dec 2024", "Dec 2024" not accepted.
    QString cleaned = t;
    cleaned.replace(u',', u' ');
    const QStringList words = cleaned.split(u' ', Qt::SkipEmptyParts);
    // Exactly three words are needed once commas become blanks, with the month name first or
    // second.
    if (words.size() == 3) {
        int mo = monthFromName(words[0]);
        bool ok1 = false, ok2 = false;
        if (mo) {
            int d = words[1].toInt(&ok1), y = words[2].toInt(&ok2);
            if (ok1 && ok2 && validDate(fixYear(y, int(words[2].size())), mo, d)) {
                out = makeOaDate(fixYear(y, int(words[2].size())), mo, d);
                return true;
            }
        }
        mo = monthFromName(words[1]);
        if (mo) {
            int d = words[0].toInt(&ok1), y = words[2].toInt(&ok2);
            if (ok1 && ok2 && validDate(fixYear(y, int(words[2].size())), mo, d)) {
                out = makeOaDate(fixYear(y, int(words[2].size())), mo, d);
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::optional<double> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double d = 0, tm = 0;
    if (parseDateOnly(t, d))
        return d;
    if (parseTime(t, tm))
        return tm;
    // A date followed by a time: split at the first blank that leaves a valid time.
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] != u' ')
            continue;
        if (parseDateOnly(t.left(i), d) && parseTime(t.mid(i + 1), tm))
            return d >= 0 ? d + tm : d - tm;
    }
    return std::nullopt;
}

} // namespace orval::script
