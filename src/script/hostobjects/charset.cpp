/*
 * Converts between QString and bytes in a named character set through iconv, always going through
 * UTF-16LE, which is the layout of QString's own storage. resolve maps a script's charset name to
 * an iconv name and checks it by opening a converter. encode and decode each open their own
 * converter per call and convert in fixed-size chunks. They repair a failure in place, so one bad
 * character never stops the conversion.
 */
#include "script/hostobjects/charset.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace orval::script::host::charset {

namespace {

// Owns one iconv descriptor and closes it only when iconv_open succeeded; iconv_open reports
// failure as (iconv_t)-1, which valid tests.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    bool valid() const { return cd_ != iconv_t(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

const char kUtf16[] = "UTF-16LE";

} // namespace

QByteArray resolve(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    QByteArray iconvName;
    if (lower == QLatin1String("unicode") || lower == QLatin1String("utf-16"))
        iconvName = kUtf16;
    else if (lower == QLatin1String("unicodefffe") || lower == QLatin1String("utf-16be"))
        iconvName = "UTF-16BE";
    else if (lower == QLatin1String("ascii") || lower == QLatin1String("us-ascii"))
        iconvName = "US-ASCII";
    else
        iconvName = lower.toLatin1();
    if (iconvName.isEmpty())
        return {};
    // The probe opens a converter from UTF-16LE, the direction encode uses, so a name iconv cannot
    // handle comes back empty; "utf-8", for example, comes back unchanged.
    Converter probe(iconvName.constData(), kUtf16);
    return probe.valid() ? iconvName : QByteArray();
}

QByteArray encode(const QString& text, const QByteArray& iconvName)
{
    Converter cv(iconvName.constData(), kUtf16);
    if (!cv.valid())
        return {};
    QByteArray out;
    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    char buffer[4096];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // E2BIG only means the 4096-byte buffer is full; what was converted is appended and the
        // loop goes on with the rest of the input.
        const size_t r = iconv(cv.get(), const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
        out.append(buffer, qsizetype(sizeof buffer - dstLeft));
        if (r == size_t(-1) && errno != E2BIG) {
            // A character the set cannot hold (or a lone surrogate): "?" in its place.
            const char16_t unit = *reinterpret_cast<const char16_t*>(in);
            // A high surrogate whose partner is still ahead is skipped as a pair (4 bytes),
            // anything else as one unit, so one unconvertible character gives one "?".
            const size_t skip = (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) ? 4 : 2;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            char q[8];
            // The "?" goes through the same converter as one UTF-16LE unit, so it comes out in the
            // target set's own encoding, for example as two bytes for UTF-16BE.
            const char* qin = "?\0";
            size_t qinLeft = 2;
            char* qdst = q;
            size_t qLeft = sizeof q;
            iconv(cv.get(), const_cast<char**>(&qin), &qinLeft, &qdst, &qLeft);
            out.append(q, qsizetype(sizeof q - qLeft));
        }
    }
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    // A null input flushes any shift state the target set still holds, so stateful encodings end
    // properly.
    iconv(cv.get(), nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, qsizetype(sizeof buffer - dstLeft));
    return out;
}

QString decode(const QByteArray& bytes, const QByteArray& iconvName)
{
    Converter cv(kUtf16, iconvName.constData());
    if (!cv.valid())
        return {};
    QString out;
    const char* in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    char16_t buffer[2048];
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(buffer);
        size_t dstLeft = sizeof buffer;
        const size_t r = iconv(cv.get(), const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
        out.append(QStringView(buffer, qsizetype((sizeof buffer - dstLeft) / 2)));
        if (r == size_t(-1) && errno != E2BIG) {
            // Not valid in the set, or cut off at the end: one replacement per byte skipped.
            out.append(QChar(0xFFFD));
            ++in;
            --inLeft;
            // Resets the converter after the bad byte is skipped, so the next byte starts a fresh
            // sequence; a sequence cut off at the end gives one U+FFFD for each remaining byte.
            iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

QByteArray byteOrderMark(const QByteArray& iconvName)
{
    if (iconvName == kUtf16)
        return QByteArray("\xFF\xFE", 2);
    if (iconvName == "UTF-16BE")
        return QByteArray("\xFE\xFF", 2);
    if (iconvName == "utf-8" || iconvName == "utf8")
        return QByteArray("\xEF\xBB\xBF", 3);
    return {};
}

} // namespace orval::script::host::charset
