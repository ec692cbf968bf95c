#pragma once
// Number and date texts as VBScript writes and reads them. Shared by Variant's conversions,
// the VBScript built-ins and the debugger's value texts. Locale: the en-US forms
// (M/D/YYYY, h:mm:ss AM/PM, "." as the decimal point) whatever the machine's locale is,
// so a script's output does not depend on where it runs.

#include <QString>
#include <cstdint>
#include <optional>

namespace orval::script {

// Doubles with up to 15 significant digits, Singles with 7; exponent form "1.5E+20" /
// "1E-07" outside the range where the plain form is exact enough.
QString formatDouble(double value);
QString formatSingle(float value);
QString formatCurrency(int64_t scaled);
// The date part only when there is no time, the time only when the date is 1899-12-30.
QString formatDate(double oaDate);
QString formatDatePart(double oaDate);  // "12/31/2024"
QString formatTimePart(double oaDate);  // "3:04:05 PM"

// A number written in a string: optional sign, digits, decimal point, exponent, &H/&O
// forms, surrounding blanks. Empty result when the text is not numeric.
std::optional<double> parseNumber(const QString& text);
// Dates and times in the forms the language accepts from strings ("12/31/2024",
// "2024-12-31", "December 31, 2024", "31 Dec 2024", "10:30", "10:30:15 PM", and a date
// followed by a time).
std::optional<double> parseDate(const QString& text);

// Calendar helpers on OA dates (days since 1899-12-30, fraction = time of day).
double makeOaDate(int year, int month, int day); // normalises month/day overflow
double makeOaTime(int hour, int minute, int second);
void splitOaDate(double oaDate, int& year, int& month, int& day, int& hour, int& minute, int& second);

// Round half to even, as the language's conversions to whole numbers do.
double roundBankers(double value);

} // namespace orval::script
