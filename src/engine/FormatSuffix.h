#pragma once
// Display-format suffix of an expression: ",H" asks for hexadecimal display, ",F" or ",F<n>"
// for floating-point display. Evaluation removes it before the script engine sees the text;
// the watch list keeps the kind to format values itself.

#include <QString>

enum TFormatSuffixKind : int {
    fsNone = 0,
    fsHex = 1,
    fsFloat = 2,
};

// Digits used by ",F" without a count.
inline constexpr int DefaultFloatDigits = 11;

// Returns the kind of the suffix at the end of `text` and removes the suffix when there is
// one; `digits` receives the digit count of a float suffix (0 otherwise).
int ParseFormatSuffix(QString& text, int& digits);
