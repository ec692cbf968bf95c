/*
 * Turns URL-encoded text back into text and derives file paths from file: addresses. decode makes
 * one pass, collecting runs of %XX bytes and converting each run when a plain character, a "%%" or
 * the end is reached. HTTPDecode reads the bytes as UTF-8 first and repeats the pass in Latin-1
 * mode only when a run was not valid UTF-8. The file-name helpers decode first, then strip the
 * scheme and set the separators.
 */
#include "util/html_util.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

// Gives the value of one hex digit of either case and -1 for anything else, so callers test both
// digits with one sign check.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// One pass over the text. Runs of escaped bytes are read as UTF-8 (the usual case) or, when
// `latin1` is set, each byte as the character of that code; everything else is copied as it
// stands, so characters outside the escapes are never re-encoded.
QString decode(const QString& text, bool latin1, bool* validUtf8)
{
    QString result;
    result.reserve(text.size());
    QByteArray pending;
    // A run must be converted as a whole, because a UTF-8 character split over escapes such as
    // "%C3%A9" only decodes when its bytes reach the decoder together. validUtf8 is touched only
    // in UTF-8 mode, so the Latin-1 pass may pass null.
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        if (latin1) {
            result.append(QString::fromLatin1(pending));
        } else {
            QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            result.append(QString(toUtf16(pending)));
            if (toUtf16.hasError())
                *validUtf8 = false;
        }
        pending.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('%')) {
                flush();
                result.append(QLatin1Char('%'));
                ++i;
                continue;
            }
            // Two more characters must follow the "%". With "%4" at the end, i + 2 equals n and
            // the text is refused.
            if (i + 2 >= n)
                throw EznValidation(
                    QStringLiteral("znHtmlUtil.HTTPDecode: incomplete URL-encoded character"));
            const int hi = hexValue(text.at(i + 1));
            const int lo = hexValue(text.at(i + 2));
            if (hi < 0 || lo < 0)
                throw EznValidation(
                    QStringLiteral("znHtmlUtil.HTTPDecode: incomplete URL-encoded character: '%1'")
                        .arg(text.mid(i, 3)));
            // hi and lo are each 0..15, so the byte is 0..255; for example "%41" gives 4 * 16 + 1
            // = 65.
            pending.append(char(hi * 16 + lo));
            i += 2;
            continue;
        }
        flush();
        result.append(c == QLatin1Char('+') ? QChar(QLatin1Char(' ')) : c);
    }
    flush();
    return result;
}

} // namespace

QString HTTPDecode(const QString& text)
{
    bool valid = true;
    QString result = decode(text, false, &valid);
    if (valid)
        return result;
    return decode(text, true, nullptr);
}

QString UrlToFileName(const QString& url)
{
    QString result = HTTPDecode(url);
    bool isFile = false;
    if (result.startsWith(QStringLiteral("file:///"))) {
        result.remove(0, 8);
        isFile = true;
    } else if (result.startsWith(QStringLiteral("file://"))) {
        result.remove(0, 7);
        isFile = true;
    }
    if (isFile)
        result.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return result;
}

QString UrlToNativeFileName(const QString& url)
{
#ifdef Q_OS_WIN
    return UrlToFileName(url);
#else
    QString result = HTTPDecode(url);
    if (result.startsWith(QStringLiteral("file:///")))
        result.remove(0, 7);
    else if (result.startsWith(QStringLiteral("file://")))
        result.replace(0, 7, QStringLiteral("//"));
    return result;
#endif
}
