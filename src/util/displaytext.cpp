/*
 * Shortens text for display, line by line: NeedsCutForDisplay scans the text and reports the first
 * line that is too long or the line count that goes over the limit, and CutForDisplay returns the
 * text unchanged unless that scan says otherwise. The cut keeps each line's break as it was, cuts
 * long lines at a point that never splits a surrogate pair, and ends with a mark once the line
 * limit is reached.
 */
#include "util/displaytext.h"

namespace {

// Where a cut at `limit` characters from `from` may fall without splitting a surrogate pair.
qsizetype CutPoint(const QString& text, qsizetype from, qsizetype limit)
{
    qsizetype cut = from + limit;
    // Moving back one character keeps a high surrogate together with its low surrogate: with limit
    // 200 and a low surrogate at index 200, the cut falls at 199.
    if (cut > from && cut < text.size() && text.at(cut).isLowSurrogate())
        --cut;
    return cut;
}

} // namespace

QString DisplayCutMark(qsizetype wholeLength)
{
    return QStringLiteral("... (%1 characters)").arg(wholeLength);
}

bool NeedsCutForDisplay(const QString& text, int lineLimit, int linesLimit)
{
    int lines = 1;
    qsizetype lineStart = 0;
    // The loop runs up to i == size, so that a final line without a break is checked too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == u'\n') {
            const qsizetype end = (i > lineStart && text.at(i - 1) == u'\r') ? i - 1 : i;
            if (end - lineStart > lineLimit)
                return true;
            // A break at the very end still counts, so the text needs a cut when there is more to
            // show after the linesLimit-th line, even an empty last line.
            if (i < text.size() && ++lines > linesLimit)
                return true;
            lineStart = i + 1;
        }
    }
    return false;
}

QString CutForDisplay(const QString& text, int lineLimit, int linesLimit)
{
    if (!NeedsCutForDisplay(text, lineLimit, linesLimit))
        return text;
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), qsizetype(lineLimit + 40) * linesLimit));
    int lines = 0;
    qsizetype lineStart = 0;
    // Using <= lets an empty line after a trailing break reach the limit check, matching how
    // NeedsCutForDisplay counts lines.
    while (lineStart <= text.size()) {
        qsizetype next = text.indexOf(u'\n', lineStart);
        const bool last = next < 0;
        if (last)
            next = text.size();
        qsizetype end = (next > lineStart && text.at(next - 1) == u'\r') ? next - 1 : next;
        if (lines == linesLimit) {
            // the rest is left out; the mark counts the whole value
            out += DisplayCutMark(text.size());
            break;
        }
        if (end - lineStart > lineLimit) {
            out += QStringView(text).mid(lineStart, CutPoint(text, lineStart, lineLimit) - lineStart);
            // A cut line's mark gives that line's length; the final mark gives the whole text's
            // length.
            out += DisplayCutMark(end - lineStart);
        } else {
            out += QStringView(text).mid(lineStart, end - lineStart);
        }
        ++lines;
        if (last)
            break;
        out += QStringView(text).mid(end, next + 1 - end);   // the line break as it was
        lineStart = next + 1;
    }
    return out;
}
