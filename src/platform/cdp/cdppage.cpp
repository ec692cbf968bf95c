#include "platform/cdp/cdppage.h"

#include "platform/cdp/cdpdocument.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace orval::platform::cdp {

namespace {

constexpr int kMaxFrames = 1000;
constexpr int kMaxAssembledLines = 1 << 20;
constexpr int kMaxAssembledColumn = 1 << 16;

// The frame of the target that shows this address, searched breadth-first over a
// bounded number of frames.
QString FrameShowing(CdpTarget& target, const QString& url)
{
    const CdpResult r = target.session()->call(QStringLiteral("Page.getFrameTree"));
    if (!r.ok())
        return {};
    QList<QJsonObject> queue { r.result.value(QStringLiteral("frameTree")).toObject() };
    for (qsizetype i = 0; i < queue.size() && i < kMaxFrames; ++i) {
        const QJsonObject frame = queue[i].value(QStringLiteral("frame")).toObject();
        if (frame.value(QStringLiteral("url")).toString() == url)
            return frame.value(QStringLiteral("id")).toString().left(256);
        const QJsonArray children = queue[i].value(QStringLiteral("childFrames")).toArray();
        for (qsizetype c = 0; c < children.size() && queue.size() < kMaxFrames; ++c)
            queue.append(children[c].toObject());
    }
    return {};
}

bool PiecesStandIn(CdpTarget& target, const CdpScript& page, const QString& text)
{
    // One line-start table for the candidate text.
    CdpScript probe;
    probe.text = text;
    probe.lineStarts = { 0 };
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\n'))
            probe.lineStarts.append(i + 1);
    for (const QString& id : page.pieces) {
        CdpScript* piece = target.script(id);
        HRESULT hr = S_OK;
        if (!piece || !target.loadText(piece, &hr))
            continue;
        const qsizetype at = CdpTarget::positionOf(probe, piece->startLine, piece->startColumn);
        if (at < 0 || QStringView(text).mid(at, piece->text.size()) != piece->text)
            return false;
    }
    return true;
}

QString Assemble(CdpTarget& target, const CdpScript& page)
{
    // Each script at its line and column; what lies between them is not known and left blank.
    QStringList lines;
    qsizetype total = 0;
    for (const QString& id : page.pieces) {
        CdpScript* piece = target.script(id);
        HRESULT hr = S_OK;
        if (!piece || !target.loadText(piece, &hr))
            continue;
        // Places come from the peer: one far off would make the text huge.
        if (piece->startLine > kMaxAssembledLines || piece->startColumn > kMaxAssembledColumn)
            continue;
        const QStringList own = piece->text.split(QLatin1Char('\n'));
        for (qsizetype k = 0; k < own.size() && total < CdpTarget::kMaxScriptChars
             && piece->startLine + k <= kMaxAssembledLines; ++k) {
            const qsizetype line = piece->startLine + k;
            while (lines.size() <= line)
                lines.append(QString());
            QString& target = lines[line];
            const qsizetype column = k == 0 ? piece->startColumn : 0;
            if (target.size() < column)
                target.append(QString(column - target.size(), QLatin1Char(' ')));
            target = target.left(column) + own[k];
            total += own[k].size() + 1;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

bool Before(int line, int column, int otherLine, int otherColumn)
{
    return line < otherLine || (line == otherLine && column < otherColumn);
}

// The character ranges of the page's <script> elements that hold their code inline.
QList<std::pair<qsizetype, qsizetype>> InlineScriptRanges(const QString& text)
{
    constexpr int kMaxBlocks = 10000;
    static const QRegularExpression source(QStringLiteral("\\bsrc\\s*="), QRegularExpression::CaseInsensitiveOption);
    QList<std::pair<qsizetype, qsizetype>> ranges;
    qsizetype at = 0;
    while (ranges.size() < kMaxBlocks) {
        const qsizetype open = text.indexOf(QLatin1String("<script"), at, Qt::CaseInsensitive);
        if (open < 0)
            break;
        const qsizetype tagEnd = text.indexOf(QLatin1Char('>'), open);
        if (tagEnd < 0)
            break;
        qsizetype close = text.indexOf(QLatin1String("</script"), tagEnd, Qt::CaseInsensitive);
        if (close < 0)
            close = text.size();
        if (!source.match(QStringView(text).mid(open, tagEnd - open)).hasMatch())
            ranges.append({ tagEnd + 1, close });
        at = close;
    }
    return ranges;
}

} // namespace

QString PageEntryId(const QString& url)
{
    // Script ids of the runtime are numbers; this one cannot be taken for one.
    return QStringLiteral("page:") + url;
}

bool LoadPageText(CdpTarget& target, CdpScript* page, HRESULT* hr)
{
    QString text;
    bool assembled = true;
    // While the page loads the browser holds back its text until the load ends, which a
    // page stopped at a statement never does.
    const QString frame = target.pageLoading ? QString() : FrameShowing(target, page->url);
    if (target.pageLoading && !target.openedAddress.isEmpty() && page->url == target.openedAddress) {
        QFile file(QUrl(page->url).toLocalFile());
        if (file.open(QIODevice::ReadOnly) && file.size() <= CdpTarget::kMaxScriptChars) {
            text = QString::fromUtf8(file.readAll());
            assembled = !PiecesStandIn(target, *page, text);
        }
    } else if (!frame.isEmpty()) {
        const CdpResult r = target.session()->call(QStringLiteral("Page.getResourceContent"),
                                                   { { "frameId", frame }, { "url", page->url } });
        if (r.ok() && !r.result.value(QStringLiteral("base64Encoded")).toBool()) {
            text = r.result.value(QStringLiteral("content")).toString().left(CdpTarget::kMaxScriptChars);
            // A page that changed since it was loaded (or a document written by a script)
            // would put the breakpoints on the wrong lines.
            assembled = !PiecesStandIn(target, *page, text);
        }
    }
    if (assembled)
        text = Assemble(target, *page);
    if (text.isNull() && page->pieces.isEmpty()) {
        *hr = E_FAIL;
        return false;
    }
    // The page entry may have moved while its scripts were loaded.
    CdpScript* entry = target.script(page->id);
    if (!entry) {
        *hr = E_ORVAL_STALE;
        return false;
    }
    target.setText(entry, text);
    entry->textAssembled = assembled;
    return true;
}

void RefreshPageText(CdpTarget& target, const QString& id)
{
    CdpScript* page = target.script(id);
    if (!page || !page->textLoaded || !page->textAssembled)
        return;
    const QString before = page->text;
    page->textLoaded = false;
    HRESULT hr = S_OK;
    if (!LoadPageText(target, page, &hr))
        return;
    page = target.script(id);
    if (page && page->text != before)
        if (ComPtr<CdpDocument> doc = target.liveDocument(id))
            doc->fireReplaced(ULONG(before.size()));
}

void RefreshPageTexts(CdpTarget& target)
{
    QStringList stale;
    for (const CdpScript& s : std::as_const(target.scripts))
        if (s.isPage && s.textLoaded && s.textAssembled)
            stale.append(s.id);
    for (const QString& id : stale)
        RefreshPageText(target, id);
}

HRESULT PageLocations(CdpTarget& target, const CdpScript& page, int startLine, int startColumn, int endLine,
                      int endColumn, qsizetype max, QList<PageLocation>* out)
{
    QList<PageLocation> found;
    const QStringList pieces = page.pieces;
    for (const QString& id : pieces) {
        const CdpScript* piece = target.script(id);
        if (!piece)
            continue;
        // Only the part of the range that lies in this script.
        if (!Before(startLine, startColumn, piece->endLine, piece->endColumn + 1)
            || Before(endLine, endColumn, piece->startLine, piece->startColumn))
            continue;
        int fromLine = startLine, fromColumn = startColumn, toLine = endLine, toColumn = endColumn;
        if (Before(fromLine, fromColumn, piece->startLine, piece->startColumn)) {
            fromLine = piece->startLine;
            fromColumn = piece->startColumn;
        }
        if (Before(piece->endLine, piece->endColumn, toLine, toColumn)) {
            toLine = piece->endLine;
            toColumn = piece->endColumn + 1;
        }
        const CdpResult r = target.session()->call(
            QStringLiteral("Debugger.getPossibleBreakpoints"),
            { { "start", QJsonObject { { "scriptId", id }, { "lineNumber", fromLine }, { "columnNumber", fromColumn } } },
              { "end", QJsonObject { { "scriptId", id }, { "lineNumber", toLine }, { "columnNumber", toColumn } } } });
        // A script of an earlier load of the page is gone; the others still answer.
        if (!r.ok())
            continue;
        const QJsonArray list = r.result.value(QStringLiteral("locations")).toArray();
        for (qsizetype i = 0; i < list.size() && found.size() < max; ++i) {
            const QJsonObject l = list[i].toObject();
            if (l.value(QStringLiteral("scriptId")).toString() != id)
                continue;
            const int line = l.value(QStringLiteral("lineNumber")).toInt(-1);
            const int column = l.value(QStringLiteral("columnNumber")).toInt(0);
            if (line < 0 || column < 0)
                continue;
            found.append({ id, line, column });
        }
    }
    // Lines of <script> blocks the page has not run yet: the breakpoint is set by the
    // page's address and line, and the runtime places it when the block is parsed. Only
    // in the page's own text; a text put together from the scripts has no such blocks.
    if (page.textLoaded && !page.textAssembled) {
        auto covered = [&](int line) {
            for (const QString& id : pieces)
                if (const CdpScript* piece = target.script(id); piece && piece->startLine <= line && line <= piece->endLine)
                    return true;
            return false;
        };
        const auto ranges = InlineScriptRanges(page.text);
        for (int line = startLine; line <= endLine && found.size() < max; ++line) {
            if (line >= page.lineStarts.size() || covered(line))
                continue;
            const qsizetype lineStart = page.lineStarts[line];
            const qsizetype lineEnd = line + 1 < page.lineStarts.size() ? page.lineStarts[line + 1] : page.text.size();
            for (const auto& [from, to] : ranges) {
                const qsizetype a = qMax(from, lineStart);
                const qsizetype b = qMin(to, lineEnd);
                qsizetype first = a;
                while (first < b && page.text[first].isSpace())
                    ++first;
                if (first < b) {
                    found.append({ page.id, line, int(first - lineStart) });
                    break;
                }
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const PageLocation& a, const PageLocation& b) {
        return Before(a.line, a.column, b.line, b.column);
    });
    *out = found;
    return S_OK;
}

} // namespace orval::platform::cdp
