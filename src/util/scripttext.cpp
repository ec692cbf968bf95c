/*
 * Turns a script file's bytes into text: DetectScriptEncoding looks for a leading byte-order mark,
 * then tests the whole buffer as UTF-8, and DecodeScriptText decodes according to its answer,
 * dropping the mark first. Unmarked bytes that are not valid UTF-8 go through DecodeWindows1252.
 */
#include "util/scripttext.h"

#include <QStringDecoder>

namespace {

// 0x80 to 0x9F of Windows-1252; 0 where the code page has no character.
const char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

bool IsValidUtf8(const QByteArray& bytes)
{
    // Decodes once only to read the error flag afterwards; the text is discarded. An empty buffer
    // raises no error and so counts as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    Q_UNUSED(ignored);
    return !decoder.hasError();
}

} // namespace

TScriptEncoding DetectScriptEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TScriptEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return TScriptEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TScriptEncoding::Utf16BE;
    return IsValidUtf8(bytes) ? TScriptEncoding::Utf8 : TScriptEncoding::Windows1252;
}

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Only bytes 0x80 to 0x9F consult the table; every other byte, and one whose entry is 0,
        // keeps its own value, so 0xE9 becomes U+00E9.
        const char16_t mapped = (c >= 0x80 && c < 0xA0) ? kHighControls[c - 0x80] : 0;
        out[i] = QChar(mapped ? mapped : char16_t(c));
    }
    return text;
}

QString DecodeScriptText(const QByteArray& bytes)
{
    switch (DetectScriptEncoding(bytes)) {
    case TScriptEncoding::Utf8Bom:
        return QString::fromUtf8(bytes.mid(3));
    case TScriptEncoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    case TScriptEncoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    case TScriptEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TScriptEncoding::Windows1252:
        break;
    }
    return DecodeWindows1252(bytes);
}
