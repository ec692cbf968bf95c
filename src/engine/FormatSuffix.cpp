/*
 * Recognises a display suffix after the last comma and cuts it off the expression. Only ",H"
 * exactly, or ",F" optionally followed by a signed whole number, is taken. Anything else leaves
 * the text as it was and returns fsNone.
 */
#include "engine/FormatSuffix.h"

namespace {

// A whole number as the program's number parser reads one: an optional sign and decimal
// digits, nothing else, within 32 bits.
bool ParseWholeNumber(const QString& text, int& value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    bool ok = false;
    // The digit check cannot catch values beyond 32 bits, such as "99999999999"; toInt reports
    // those.
    const int v = text.toInt(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

}  // namespace

int ParseFormatSuffix(QString& text, int& digits)
{
    digits = 0;
    int kind = fsNone;
    const qsizetype comma = text.lastIndexOf(u',');
    if (comma < 0)
        return fsNone;
    // n counts the comma and all that follows it: in "x,F3" the comma is at 1 and n is 3, so
    // digits becomes 3 and the text becomes "x".
    const qsizetype n = text.size() - comma;
    if (n < 2)
        return fsNone;
    const QChar c = text[comma + 1].toUpper();
    if (c == u'F') {
        if (n == 2) {
            digits = DefaultFloatDigits;
            kind = fsFloat;
        } else {
            int count = 0;
            if (ParseWholeNumber(text.mid(comma + 2), count)) {
                digits = count;
                kind = fsFloat;
            }
        }
    } else if (c == u'H' && n == 2) {
        kind = fsHex;
    }
    if (kind != fsNone)
        text.truncate(comma);
    return kind;
}
