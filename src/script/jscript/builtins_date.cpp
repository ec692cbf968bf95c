// Date: ECMAScript's time arithmetic on UTC milliseconds, local time from the C library.
#include "script/jscript/builtins.h"

#include <QDateTime>
#include <QRegularExpression>

#include <ctime>

namespace orval::script::js {

namespace {

// Every time value is a count of UTC milliseconds since 1970-01-01.
constexpr double msPerDay = 86400000.0;

// Floor division, so times before 1970 fall on negative days: t = -1 is day -1.
double day(double t) { return std::floor(t / msPerDay); }
// fmod keeps the sign of t, so negative remainders are moved up by a day. t = -1 gives 86,399,999,
// the last millisecond of 1969-12-31.
double timeWithinDay(double t) { double r = std::fmod(t, msPerDay); return r < 0 ? r + msPerDay : r; }
// Gregorian leap rule: 2024 has 366 days, 1900 has 365 (divisible by 100 but not by 400) and 2000
// has 366.
double daysInYear(double y) { return (std::fmod(y, 4) != 0) ? 365 : (std::fmod(y, 100) != 0) ? 366 : (std::fmod(y, 400) != 0) ? 365 : 366; }
// Days from 1970-01-01 to January 1 of year y, counting the leap days between. 1971 gives 365 and
// 1973 gives 365 * 3 + 1 = 1096.
double dayFromYear(double y) { return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400); }
double timeFromYear(double y) { return msPerDay * dayFromYear(y); }
double yearFromTime(double t)
{
    // Starts from an estimate based on the mean Gregorian year and corrects it by whole years in
    // either direction. The result is the y with timeFromYear(y) <= t < timeFromYear(y + 1).
    double y = std::floor(t / (msPerDay * 365.2425)) + 1970;
    while (timeFromYear(y) > t) --y;
    while (timeFromYear(y + 1) <= t) ++y;
    return y;
}
bool inLeapYear(double t) { return daysInYear(yearFromTime(t)) == 366; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
// Days before the start of each month, first row for common years and second for leap years. The
// thirteenth entry is the year length.
const int cumDays[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                            {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
double monthFromTime(double t)
{
    double d = dayWithinYear(t);
    int leap = inLeapYear(t) ? 1 : 0;
    int m = 0;
    while (m < 11 && d >= cumDays[leap][m + 1]) ++m;
    return m;
}
// 1-based: day 59 of a common year gives 59 - 59 + 1 = 1, March 1.
double dateFromTime(double t) { return dayWithinYear(t) - cumDays[inLeapYear(t) ? 1 : 0][int(monthFromTime(t))] + 1; }
// Day 0 was a Thursday, hence the + 4. t = 0 gives 4, and 0 stands for Sunday as in dayNames.
double weekDay(double t) { double r = std::fmod(day(t) + 4, 7); return r < 0 ? r + 7 : r; }
double hourFromTime(double t) { return std::floor(timeWithinDay(t) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::fmod(timeWithinDay(t), 1000); }

// Any non-finite part gives NaN. Each part is truncated toward zero and none is range-checked, so
// 25 hours add up to a day and an hour.
double makeTime(double h, double m, double s, double ms)
{
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms))
        return NAN;
    return toInteger(h) * 3600000.0 + toInteger(m) * 60000.0 + toInteger(s) * 1000.0 + toInteger(ms);
}
double makeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return NAN;
    double y = toInteger(year), m = toInteger(month), dt = toInteger(date);
    // Months outside 0..11 carry into the year. Month 13 of 2023 is month 1 of 2024, and month -1
    // of 2024 is month 11 of 2023.
    double ym = y + std::floor(m / 12);
    double mn = std::fmod(m, 12);
    if (mn < 0) mn += 12;
    // Years beyond 400,000 either way give NaN, which keeps the arithmetic below far from
    // overflow. timeClip narrows the range further.
    if (std::fabs(ym) > 400000)
        return NAN;
    double t = timeFromYear(ym);
    int leap = daysInYear(ym) == 366 ? 1 : 0;
    // The date is not checked against the month length, so January 32 counts on to February 1.
    return day(t) + cumDays[leap][int(mn)] + dt - 1;
}
double makeDate(double d, double t) { return (!std::isfinite(d) || !std::isfinite(t)) ? NAN : d * msPerDay + t; }
double timeClip(double t) { return (!std::isfinite(t) || std::fabs(t) > 8.64e15) ? NAN : toInteger(t) + 0.0; }

// Offset of local time from UTC at UTC time t, in ms (daylight saving included).
double offsetAt(double t)
{
    // Non-finite times, and times localtime_r cannot convert, count as UTC with offset 0.
    if (!std::isfinite(t))
        return 0;
    double secs = std::floor(t / 1000.0);
    // Outside time_t's comfortable range, use the offset of a year with the same calendar.
    secs = std::clamp(secs, -2147483648.0 * 8, 2147483647.0 * 8);
    time_t tt = time_t(secs);
    struct tm local;
    if (!localtime_r(&tt, &local))
        return 0;
    // tm_gmtoff is the offset east of UTC in seconds, daylight saving included, as the C library's
    // zone data gives it.
    return double(local.tm_gmtoff) * 1000.0;
}

const char* dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* longDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* longMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August",
                            "September", "October", "November", "December"};

// Truncates to int and zero-pads to two digits: 7 gives "07".
QString two(double v) { return QStringLiteral("%1").arg(int(v), 2, 10, QLatin1Char('0')); }

QString zoneText(double t)
{
    // The offset at UTC time t in whole minutes, printed as a sign, hours and minutes. -300 gives
    // "UTC-0500", 330 gives "UTC+0530" and 0 gives "UTC".
    int off = int(offsetAt(t) / 60000.0);
    if (off == 0)
        return QStringLiteral("UTC");
    return QStringLiteral("UTC%1%2%3").arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(two(std::abs(off) / 60)).arg(two(std::abs(off) % 60));
}

// Years up to 0 print without a year zero: 0 is "1 B.C." and -43 is "44 B.C.".
QString yearText(double y) { return y < 0 ? QStringLiteral("%1 B.C.").arg(int(1 - y)) : QString::number(int(y)); }

QString dateString(double t) // t in UTC
{
    if (std::isnan(t))
        return QStringLiteral("NaN");
    // Fields come from the local time but the zone text from the UTC instant. t = 0 with a zero
    // offset gives "Thu Jan 1 00:00:00 UTC 1970".
    double l = utcToLocal(t);
    return QStringLiteral("%1 %2 %3 %4:%5:%6 %7 %8")
        .arg(dayNames[int(weekDay(l))], monthNames[int(monthFromTime(l))])
        .arg(int(dateFromTime(l)))
        .arg(two(hourFromTime(l)), two(minFromTime(l)), two(secFromTime(l)), zoneText(t), yearText(yearFromTime(l)));
}

QString utcString(double t)
{
    if (std::isnan(t))
        return QStringLiteral("NaN");
    // All fields come from t itself with no local conversion: t = 0 gives "Thu, 1 Jan 1970
    // 00:00:00 UTC".
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 UTC")
        .arg(dayNames[int(weekDay(t))])
        .arg(int(dateFromTime(t)))
        .arg(monthNames[int(monthFromTime(t))], yearText(yearFromTime(t)), two(hourFromTime(t)), two(minFromTime(t)), two(secFromTime(t)));
}

double parseDate(const QString& text)
{
    QString s = text.trimmed();
    // ISO form: 2024-05-06, 2024-05-06T07:08:09.123Z, with an optional offset
    static const QRegularExpression iso(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d{2})(?:-(\d{2}))?(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3})\d*)?)?)?\s*(Z|[+-]\d{2}:?\d{2})?$)"));
    // Tried first. Text that does not match falls through to the free-form reader below.
    auto im = iso.match(s);
    if (im.hasMatch()) {
        // The month is 1-based in the text and 0-based for makeDay. A missing day means the first
        // of the month.
        double y = im.captured(1).toDouble(), mo = im.captured(2).toDouble() - 1;
        double d = im.captured(3).isEmpty() ? 1 : im.captured(3).toDouble();
        double h = im.captured(4).toDouble(), mi = im.captured(5).toDouble(), se = im.captured(6).toDouble();
        QString msText = im.captured(7);
        // Fraction digits are padded to three, so ".5" gives 500 ms and ".12" gives 120. Digits
        // after the third are matched but dropped.
        double ms = msText.isEmpty() ? 0 : (msText + QStringLiteral("00")).left(3).toDouble();
        double t = makeDate(makeDay(y, mo, d), makeTime(h, mi, se, ms));
        QString z = im.captured(8);
        // A time with no zone is local time, while a date alone with no zone is taken as UTC
        // midnight.
        if (z.isEmpty() && !im.captured(4).isEmpty())
            return timeClip(localToUtc(t));
        if (!z.isEmpty() && z != QLatin1String("Z")) {
            // "+05:30" and "+0530" both give 5 * 60 + 30 = 330 minutes, which are subtracted to
            // reach UTC. A '-' sign adds them instead.
            QString digits = z.mid(1).remove(QLatin1Char(':'));
            double off = digits.left(2).toDouble() * 60 + digits.mid(2).toDouble();
            t -= (z[0] == '-' ? -off : off) * 60000.0;
        }
        return timeClip(t);
    }
    // Free form: words for months and zones, numbers for the rest.
    double year = NAN, month = NAN, date = NAN, h = 0, mi = 0, se = 0;
    bool utc = false, pm = false, am = false, haveOffset = false, bc = false, sawTime = false;
    double offset = 0;
    // Numbers not followed by ':' or '/'. They are given to date and year only after the scan,
    // once the month is known wherever it appeared.
    std::vector<double> loose;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto readNum = [&](qsizetype& k) {
        qsizetype st = k;
        while (k < n && s[k].isDigit()) ++k;
        return s.mid(st, k - st).toDouble();
    };
    while (i < n) {
        QChar c = s[i];
        if (c.isSpace() || c == ',') { ++i; continue; }
        if (c.isLetter()) {
            qsizetype st = i;
            while (i < n && (s[i].isLetter() || s[i] == '.')) ++i;
            QString w = s.mid(st, i - st).toLower().remove(QLatin1Char('.'));
            if (w == QLatin1String("am")) am = true;
            else if (w == QLatin1String("pm")) pm = true;
            else if (w == QLatin1String("utc") || w == QLatin1String("gmt") || w == QLatin1String("z")) utc = true;
            else if (w == QLatin1String("bc")) bc = true;
            else if (w == QLatin1String("ad")) {}
            else if (w.size() >= 2) { // two letters name a month already ("Ju" is June)
                // Two or more letters are matched as a prefix of the month names in calendar
                // order, so "ma" is March, not May. Day names are accepted and ignored.
                bool found = false;
                for (int k = 0; k < 12; ++k)
                    if (QString::fromLatin1(longMonths[k]).toLower().startsWith(w)) { month = k; found = true; break; }
                if (!found) {
                    bool isDay = false;
                    for (auto d : longDays)
                        if (QString::fromLatin1(d).toLower().startsWith(w)) isDay = true;
                    // Offsets in minutes for these zone abbreviations. A match acts like a written
                    // offset.
                    static const char* zones[][2] = {{"est", "-300"}, {"edt", "-240"}, {"cst", "-360"}, {"cdt", "-300"},
                                                     {"mst", "-420"}, {"mdt", "-360"}, {"pst", "-480"}, {"pdt", "-420"}};
                    bool zone = false;
                    for (auto& z : zones)
                        if (w == QLatin1String(z[0])) { utc = true; haveOffset = true; offset = QString::fromLatin1(z[1]).toDouble(); zone = true; }
                    // Any other word makes the whole text unreadable.
                    if (!isDay && !zone)
                        return NAN;
                }
            } else {
                // A single letter other than "z" is rejected.
                return NAN;
            }
            continue;
        }
        // A zone offset: after UTC/GMT, or a sign with four digits after a time ("+0400").
        const bool fourDigits = i + 4 < n && s[i + 1].isDigit() && s[i + 2].isDigit() && s[i + 3].isDigit() &&
                                s[i + 4].isDigit() && (i + 5 >= n || !s[i + 5].isDigit());
        // A sign starts an offset only after a zone word, or after a time when exactly four digits
        // follow it. Otherwise it is skipped below as a separator.
        if ((c == '+' || c == '-') && i + 1 < n && s[i + 1].isDigit() && (utc || (sawTime && fourDigits))) {
            utc = true;
            ++i;
            double v = readNum(i);
            // Below 24 the number is hours, otherwise hhmm: "+5" is 300 minutes and "+0530" is 5 *
            // 60 + 30 = 330. With a colon, "+05:30" also gives 330.
            double mins = v < 24 ? v * 60 : std::floor(v / 100) * 60 + std::fmod(v, 100);
            if (i < n && s[i] == ':') { ++i; mins = v * 60 + readNum(i); }
            offset = c == '-' ? -mins : mins;
            haveOffset = true;
            continue;
        }
        if (c.isDigit()) {
            double v = readNum(i);
            // "h:m" or "h:m:s". Seconds default to 0, and no fraction is read.
            if (i < n && s[i] == ':') {
                sawTime = true;
                h = v; ++i;
                mi = readNum(i);
                if (i < n && s[i] == ':') { ++i; se = readNum(i); }
                continue;
            }
            if (i < n && s[i] == '/') {
                ++i;
                const double second = readNum(i);
                double third = NAN;
                if (i < n && s[i] == '/') { ++i; third = readNum(i); }
                // With slashes, the first number decides the order: above 31 it is year/month/day,
                // otherwise month/day/year. "5/6" leaves the year NaN for a loose number to fill.
                if (v > 31) { // 1970/01/01: year first
                    year = v; month = second - 1; date = std::isnan(third) ? 1 : third;
                } else {
                    month = v - 1; date = second; year = third;
                }
                continue;
            }
            loose.push_back(v);
            continue;
        }
        // These separators are skipped when they are not part of a number form.
        if (c == '-' || c == '/' || c == '(' || c == ')') { ++i; continue; }
        return NAN;
    }
    // With the month known, the first loose number up to 31 is the date. "Jan 5 2024" gives date 5
    // and year 2024, and "2024 Jan 5" gives year 2024 and date 5. A number left over makes the
    // text unreadable.
    for (double v : loose) {
        if (std::isnan(date) && v <= 31 && !std::isnan(month)) date = v;
        else if (std::isnan(year)) year = v;
        else if (std::isnan(date)) date = v;
        else return NAN;
    }
    if (std::isnan(year) || std::isnan(month) || std::isnan(date))
        return NAN;
    // Years below 100 mean the 1900s, so "1/2/99" is 1999. A BC year counts back with no year
    // zero: 44 BC becomes -43.
    if (year < 100 && !bc)
        year += 1900;
    if (bc)
        year = 1 - year;
    // 12-hour clock: 1 pm becomes 13, 12 am becomes 0 and 12 pm stays 12.
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;
    double t = makeDate(makeDay(year, month, date), makeTime(h, mi, se, 0));
    // A zone word without an offset means UTC. An offset in minutes is subtracted, so EST's -300
    // adds five hours. Without any zone, the fields are local time.
    if (utc)
        return timeClip(t - (haveOffset ? offset : 0) * 60000.0);
    return timeClip(localToUtc(t));
}

double now()
{
    // Milliseconds since 1970 in UTC, from Qt's clock.
    return double(QDateTime::currentMSecsSinceEpoch());
}

JsDate* thisDate(Interp& I, const Value& thisv)
{
    // Any this that is not a Date throws TypeError 5006.
    return thisAs<JsDate>(I, thisv, ObjClass::Date, 5006, "Date object expected");
}

double timeFromArgs(Interp& I, CallArgs args)
{
    // Missing fields default to month 0, day 1 and zero time.
    double y = I.toNumber(args[0]);
    double m = args.argc > 1 ? I.toNumber(args[1]) : 0;
    double d = args.argc > 2 ? I.toNumber(args[2]) : 1;
    double h = args.argc > 3 ? I.toNumber(args[3]) : 0;
    double mi = args.argc > 4 ? I.toNumber(args[4]) : 0;
    double s = args.argc > 5 ? I.toNumber(args[5]) : 0;
    double ms = args.argc > 6 ? I.toNumber(args[6]) : 0;
    // Years 0 to 99 mean 1900 to 1999: Date(99, 0) is January 1999.
    if (std::isfinite(y) && toInteger(y) >= 0 && toInteger(y) <= 99)
        y = 1900 + toInteger(y);
    return makeDate(makeDay(y, m, d), makeTime(h, mi, s, ms));
}

JS_NATIVE(dateCtor)
{
    // Called without new, Date ignores its arguments and returns the current time as text.
    if (!construct)
        return Value(dateString(now()));
    double t;
    if (args.argc == 0) {
        t = now();
    } else if (args.argc == 1) {
        // A Date argument is copied by its time value. Other values go through toPrimitive, then
        // strings are parsed and the rest converted to numbers.
        Value v = I.toPrimitive(args[0]);
        if (args[0].isObject() && args[0].asObject()->cls == ObjClass::Date)
            v = Value(static_cast<JsDate*>(args[0].asObject())->time);
        t = v.isString() ? parseDate(v.str()) : timeClip(I.toNumber(v));
    } else {
        // Two or more arguments are local date fields, converted to UTC.
        t = timeClip(localToUtc(timeFromArgs(I, args)));
    }
    return Value(makeRef<JsDate>(I.dateProto.get(), t));
}

JS_NATIVE(dateParse) { return Value(parseDate(strArg(I, args, 0))); }
// The same fields as the constructor, but read as UTC with no local conversion.
JS_NATIVE(dateUTC) { return Value(timeClip(timeFromArgs(I, args))); }

// Getters: data = field * 2 + (utc ? 1 : 0)
JS_NATIVE(dateGet)
{
    // The function's data holds field * 2 + utc, set in installDate. getUTCHours has 4 * 2 + 1 = 9
    // and getYear has 16.
    int selector = int(static_cast<JsFunction*>(callee)->data.asNumber());
    double t = thisDate(I, thisv)->time;
    if (std::isnan(t))
        return Value(NAN);
    // An even selector reads local fields.
    if (!(selector & 1))
        t = utcToLocal(t);
    switch (selector >> 1) {
    case 0: return Value(yearFromTime(t));
    case 1: return Value(monthFromTime(t));
    case 2: return Value(dateFromTime(t));
    case 3: return Value(weekDay(t));
    case 4: return Value(hourFromTime(t));
    case 5: return Value(minFromTime(t));
    case 6: return Value(secFromTime(t));
    case 7: return Value(msFromTime(t));
    // getYear returns years 1900 to 1999 as 0 to 99 and others in full: 1999 gives 99 and 2024
    // gives 2024.
    case 8: { double y = yearFromTime(t); return Value(y >= 1900 && y <= 1999 ? y - 1900 : y); }
    }
    return Value(NAN);
}

// Setters: data = firstField * 2 + utc; fields 0 year, 1 month, 2 date, 4 hours ... 7 ms
JS_NATIVE(dateSet)
{
    int selector = int(static_cast<JsFunction*>(callee)->data.asNumber());
    JsDate* d = thisDate(I, thisv);
    bool utc = selector & 1;
    int field = selector >> 1;
    double t = d->time;
    // On an invalid date only the full-year setters proceed, starting from time 0. The others
    // leave the time NaN and return NaN.
    if (std::isnan(t)) {
        if (field != 0)
            return Value(NAN);
        t = 0;
    } else if (!utc) {
        t = utcToLocal(t);
    }
    // f[3] is the weekday slot, which no setter writes and makeDay does not read. It keeps setter
    // field numbers equal to the getters'.
    double f[8] = {yearFromTime(t), monthFromTime(t), dateFromTime(t), 0,
                   hourFromTime(t), minFromTime(t), secFromTime(t), msFromTime(t)};
    // How many arguments the setter reads from its first field on. setFullYear takes year, month
    // and date, setHours takes hours through ms (8 - 4 = 4) and setMilliseconds takes one. Extra
    // arguments are ignored.
    const int maxArgs = field == 0 ? 3 : field == 1 ? 2 : field == 2 ? 1 : 8 - field;
    // A setter called with no argument makes the date invalid.
    if (args.argc == 0) {
        d->time = NAN;
        return Value(NAN);
    }
    // setHours(10, 30) writes f[4] = 10 and f[5] = 30 and keeps the current seconds and
    // milliseconds.
    for (int i = 0; i < maxArgs && i < args.argc; ++i)
        f[field + i] = I.toNumber(args.argv[i]);
    double nt = makeDate(makeDay(f[0], f[1], f[2]), makeTime(f[4], f[5], f[6], f[7]));
    // A local setter's fields are local time, so they are converted back to UTC before clipping.
    d->time = timeClip(utc ? nt : localToUtc(nt));
    return Value(d->time);
}

JS_NATIVE(dateSetYear)
{
    JsDate* d = thisDate(I, thisv);
    double y = I.toNumber(args[0]);
    if (std::isnan(y)) {
        d->time = NAN;
        return Value(NAN);
    }
    y = toInteger(y);
    // The reverse of getYear: setYear(99) means 1999, and setYear(2024) is kept.
    if (y >= 0 && y <= 99)
        y += 1900;
    // Keeps the local month, date and time of day. An invalid date starts from time 0.
    double t = std::isnan(d->time) ? 0 : utcToLocal(d->time);
    double nt = makeDate(makeDay(y, monthFromTime(t), dateFromTime(t)), timeWithinDay(t));
    d->time = timeClip(localToUtc(nt));
    return Value(d->time);
}

JS_NATIVE(dateSetTime)
{
    JsDate* d = thisDate(I, thisv);
    // The number is clipped, so NaN or an out-of-range value makes the date invalid.
    d->time = timeClip(I.toNumber(args[0]));
    return Value(d->time);
}

JS_NATIVE(dateGetTime) { return Value(thisDate(I, thisv)->time); }

JS_NATIVE(dateGetTimezoneOffset)
{
    double t = thisDate(I, thisv)->time;
    if (std::isnan(t))
        return Value(NAN);
    // Minutes to add to local time to reach UTC, hence the negation: an offset of UTC-5 gives 300.
    return Value(-offsetAt(t) / 60000.0);
}

JS_NATIVE(dateToString) { return Value(dateString(thisDate(I, thisv)->time)); }
JS_NATIVE(dateToUTCString) { return Value(utcString(thisDate(I, thisv)->time)); }

JS_NATIVE(dateToDateString)
{
    double t = thisDate(I, thisv)->time;
    if (std::isnan(t))
        return Value(QStringLiteral("NaN"));
    double l = utcToLocal(t);
    return Value(QStringLiteral("%1 %2 %3 %4").arg(dayNames[int(weekDay(l))], monthNames[int(monthFromTime(l))])
                     .arg(int(dateFromTime(l))).arg(yearText(yearFromTime(l))));
}

JS_NATIVE(dateToTimeString)
{
    double t = thisDate(I, thisv)->time;
    if (std::isnan(t))
        return Value(QStringLiteral("NaN"));
    double l = utcToLocal(t);
    return Value(QStringLiteral("%1:%2:%3 %4").arg(two(hourFromTime(l)), two(minFromTime(l)), two(secFromTime(l)), zoneText(t)));
}

JS_NATIVE(dateToLocaleString)
{
    double t = thisDate(I, thisv)->time;
    if (std::isnan(t))
        return Value(QStringLiteral("NaN"));
    double l = utcToLocal(t);
    return Value(QStringLiteral("%1, %2 %3, %4 %5:%6:%7")
                     .arg(longDays[int(weekDay(l))], longMonths[int(monthFromTime(l))])
                     .arg(int(dateFromTime(l)))
                     .arg(yearText(yearFromTime(l)), two(hourFromTime(l)), two(minFromTime(l)), two(secFromTime(l))));
}

JS_NATIVE(dateToLocaleDateString)
{
    double t = thisDate(I, thisv)->time;
    if (std::isnan(t))
        return Value(QStringLiteral("NaN"));
    double l = utcToLocal(t);
    return Value(QStringLiteral("%1, %2 %3, %4").arg(longDays[int(weekDay(l))], longMonths[int(monthFromTime(l))])
                     .arg(int(dateFromTime(l))).arg(yearText(yearFromTime(l))));
}

JS_NATIVE(dateToLocaleTimeString)
{
    double t = thisDate(I, thisv)->time;
    if (std::isnan(t))
        return Value(QStringLiteral("NaN"));
    double l = utcToLocal(t);
    return Value(QStringLiteral("%1:%2:%3").arg(two(hourFromTime(l)), two(minFromTime(l)), two(secFromTime(l))));
}

JS_NATIVE(dateValueOf) { return Value(thisDate(I, thisv)->time); }

} // namespace

double localTZA(double t) { return offsetAt(t); }
double utcToLocal(double t) { return t + offsetAt(t); }
double localToUtc(double t)
{
    // The offset that applies at the UTC instant this local time stands for.
    double guess = t - offsetAt(t);
    // The first guess reads the local time as if it were UTC, and the offset at that guess is
    // used. Away from daylight-saving changes both offsets agree. At a change, the result depends
    // on which side of it the guess falls.
    return t - offsetAt(guess);
}

void installDate(Interp& I)
{
    // The prototype is itself a date, at time 0.
    auto proto = makeRef<JsDate>(I.objectProto.get(), 0);
    I.dateProto = proto;
    auto ctor = I.newNative("Date", dateCtor, 7);
    ctor->constructs = true;
    ctor->defineOwn(I.a.prototype, Value(proto), ReadOnly | DontEnum | DontDelete);
    proto->defineOwn(I.a.constructor, Value(ctor), DontEnum);
    I.global->defineOwn(intern("Date"), Value(ctor), DontEnum);
    I.defineNative(ctor.get(), "parse", dateParse, 1);
    I.defineNative(ctor.get(), "UTC", dateUTC, 7);
    JsObject* p = proto.get();
    // Indices 0 to 7 in this order are the field numbers dateGet's switch and dateSet's f array
    // decode, so the order must match them.
    const char* fields[] = {"FullYear", "Month", "Date", "Day", "Hours", "Minutes", "Seconds", "Milliseconds"};
    for (int f = 0; f < 8; ++f) {
        I.defineNative(p, ("get" + std::string(fields[f])).c_str(), dateGet, 0)->data = Value(f * 2);
        I.defineNative(p, ("getUTC" + std::string(fields[f])).c_str(), dateGet, 0)->data = Value(f * 2 + 1);
        // The weekday has getters but no setters.
        if (f == 3)
            continue;
        // Must equal maxArgs in dateSet, so a setter's declared length matches how many arguments
        // it reads.
        int len = f == 0 ? 3 : f == 1 ? 2 : f == 2 ? 1 : 8 - f;
        I.defineNative(p, ("set" + std::string(fields[f])).c_str(), dateSet, len)->data = Value(f * 2);
        I.defineNative(p, ("setUTC" + std::string(fields[f])).c_str(), dateSet, len)->data = Value(f * 2 + 1);
    }
    // 16 is field 8 in local time, the getYear case of dateGet.
    I.defineNative(p, "getYear", dateGet, 0)->data = Value(16);
    I.defineNative(p, "setYear", dateSetYear, 1);
    I.defineNative(p, "getTime", dateGetTime, 0);
    I.defineNative(p, "setTime", dateSetTime, 1);
    I.defineNative(p, "getTimezoneOffset", dateGetTimezoneOffset, 0);
    I.defineNative(p, "valueOf", dateValueOf, 0);
    I.defineNative(p, "toString", dateToString, 0);
    I.defineNative(p, "toUTCString", dateToUTCString, 0);
    // toGMTString is another name for the same function as toUTCString.
    I.defineNative(p, "toGMTString", dateToUTCString, 0);
    I.defineNative(p, "toDateString", dateToDateString, 0);
    I.defineNative(p, "toTimeString", dateToTimeString, 0);
    I.defineNative(p, "toLocaleString", dateToLocaleString, 0);
    I.defineNative(p, "toLocaleDateString", dateToLocaleDateString, 0);
    I.defineNative(p, "toLocaleTimeString", dateToLocaleTimeString, 0);
}

} // namespace orval::script::js
