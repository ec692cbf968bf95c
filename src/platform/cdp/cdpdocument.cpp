/*
 * Exposes a script of a CdpTarget as a read-only text document, with two kinds of context over it.
 * CdpDocument holds only the target and a script id and looks the script up again on each call, so
 * a script the target no longer has yields E_ORVAL_STALE; the text is loaded on demand through
 * loadedScript. A CdpDocumentContext is a character range in one document, and EnumCodeContexts
 * turns it into line and column bounds and asks where execution can stop, giving CdpCodeContexts.
 * A CdpCodeContext is a script id with a line and column; it maps back to a one-character document
 * context and sets breakpoints through the target.
 */
#include "platform/cdp/cdpdocument.h"

#include "platform/cdp/cdppage.h"
#include "platform/local/enumerators.h"

#include <QUrl>

namespace orval::platform::cdp {

CdpDocument::CdpDocument(std::shared_ptr<CdpTarget> target, QString scriptId)
    : target_(std::move(target))
    , scriptId_(std::move(scriptId))
    , events_(MakeCom<ConnectionPoint>(IID_IDebugDocumentTextEvents))
{
}

CdpDocument::~CdpDocument()
{
    // Tells the target that this document for the script id is going away.
    target_->forgetDocument(scriptId_, this);
}

CdpScript* CdpDocument::loadedScript(HRESULT* hr)
{
    // Looked up by id on every call instead of being kept, because the target may no longer hold
    // the script.
    CdpScript* s = target_->script(scriptId_);
    if (!s) {
        *hr = E_ORVAL_STALE;
        return nullptr;
    }
    // When loading fails, loadText is left to set the status in *hr.
    return target_->loadText(s, hr) ? s : nullptr;
}

HRESULT CdpDocument::GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName)
{
    if (!pbstrName)
        return E_POINTER;
    CdpScript* s = target_->script(scriptId_);
    if (!s)
        return E_ORVAL_STALE;
    if (dnt == DOCUMENTNAMETYPE_URL) {
        *pbstrName = s->url;
        return S_OK;
    }
    const QString tail = QUrl(s->url).fileName();
    *pbstrName = tail.isEmpty() ? s->url : tail;
    return S_OK;
}

HRESULT CdpDocument::GetDocumentClassId(CLSID* pclsidDocument)
{
    if (!pclsidDocument)
        return E_POINTER;
    *pclsidDocument = GUID_NULL;
    return S_OK;
}

HRESULT CdpDocument::GetDocumentAttributes(TEXT_DOC_ATTR* ptextdocattr)
{
    if (!ptextdocattr)
        return E_POINTER;
    *ptextdocattr = TEXT_DOC_ATTR_READONLY;
    return S_OK;
}

HRESULT CdpDocument::GetSize(ULONG* pcNumLines, ULONG* pcNumChars)
{
    HRESULT hr = S_OK;
    CdpScript* s = loadedScript(&hr);
    if (!s)
        return hr;
    // Both outputs are optional; the line count is the size of the line-start table built with the
    // loaded text.
    if (pcNumLines)
        *pcNumLines = ULONG(s->lineStarts.size());
    if (pcNumChars)
        *pcNumChars = ULONG(s->text.size());
    return S_OK;
}

HRESULT CdpDocument::GetPositionOfLine(ULONG cLineNumber, ULONG* pcCharacterPosition)
{
    if (!pcCharacterPosition)
        return E_POINTER;
    HRESULT hr = S_OK;
    CdpScript* s = loadedScript(&hr);
    if (!s)
        return hr;
    // The line is capped at 2^30 so the cast to int cannot turn a huge ULONG negative; a negative
    // result from positionOf means there is no such line.
    const qsizetype pos = CdpTarget::positionOf(*s, int(qMin<ULONG>(cLineNumber, 1u << 30)), 0);
    if (pos < 0)
        return E_INVALIDARG;
    *pcCharacterPosition = ULONG(pos);
    return S_OK;
}

HRESULT CdpDocument::GetLineOfPosition(ULONG cCharacterPosition, ULONG* pcLineNumber, ULONG* pcCharacterOffsetInLine)
{
    HRESULT hr = S_OK;
    CdpScript* s = loadedScript(&hr);
    if (!s)
        return hr;
    // A position equal to the text length is still accepted.
    if (cCharacterPosition > ULONG(s->text.size()))
        return E_INVALIDARG;
    int line = 0, column = 0;
    CdpTarget::lineColumnOf(*s, cCharacterPosition, &line, &column);
    if (pcLineNumber)
        *pcLineNumber = ULONG(line);
    if (pcCharacterOffsetInLine)
        *pcCharacterOffsetInLine = ULONG(column);
    return S_OK;
}

HRESULT CdpDocument::GetText(ULONG cCharacterPosition, QString* pcharText, QList<SOURCE_TEXT_ATTR>* pstaTextAttr,
                             ULONG* pcNumChars, ULONG cMaxChars)
{
    if (!pcharText || !pcNumChars)
        return E_POINTER;
    HRESULT hr = S_OK;
    CdpScript* s = loadedScript(&hr);
    if (!s)
        return hr;
    // A start past the end is clamped, so the call returns empty text and a count of 0 instead of
    // failing. With 100 characters, position 90 and cMaxChars 50 give 10 characters.
    const qsizetype from = qMin(qsizetype(cCharacterPosition), s->text.size());
    *pcharText = s->text.mid(from, qsizetype(cMaxChars));
    *pcNumChars = ULONG(pcharText->size());
    // When asked for, one zero attribute is returned for each character.
    if (pstaTextAttr)
        *pstaTextAttr = QList<SOURCE_TEXT_ATTR>(pcharText->size(), SOURCE_TEXT_ATTR(0));
    return S_OK;
}

HRESULT CdpDocument::GetPositionOfContext(IDebugDocumentContext* psc, ULONG* pcCharacterPosition, ULONG* cNumChars)
{
    // Only a context made by this class for this very document is accepted; any other context gets
    // E_INVALIDARG.
    auto* ctx = dynamic_cast<CdpDocumentContext*>(psc);
    if (!ctx || ctx->document() != this)
        return E_INVALIDARG;
    if (pcCharacterPosition)
        *pcCharacterPosition = ctx->position();
    if (cNumChars)
        *cNumChars = ctx->length();
    return S_OK;
}

HRESULT CdpDocument::GetContextOfPosition(ULONG cCharacterPosition, ULONG cNumChars, ComPtr<IDebugDocumentContext>* ppsc)
{
    if (!ppsc)
        return E_POINTER;
    *ppsc = MakeCom<CdpDocumentContext>(ComPtr<CdpDocument>(this), cCharacterPosition, cNumChars).get();
    return S_OK;
}

HRESULT CdpDocument::FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    // Only the text-events interface has a connection point; any other id leaves the output null.
    if (!(riid == IID_IDebugDocumentTextEvents))
        return CONNECT_E_NOCONNECTION;
    // Scripts never change their text; a page's text may, once, when it finished loading.
    *ppCP = events_.get();
    return S_OK;
}

void CdpDocument::fireReplaced(ULONG oldChars)
{
    // Reports a replacement of the whole old text, starting at 0, to every connected sink.
    events_->forEach<IDebugDocumentTextEvents>([oldChars](IDebugDocumentTextEvents* s) { s->onReplaceText(0, oldChars); });
}

CdpDocumentContext::CdpDocumentContext(ComPtr<CdpDocument> document, ULONG position, ULONG length)
    : document_(std::move(document))
    , position_(position)
    , length_(length)
{
}

HRESULT CdpDocumentContext::GetDocument(ComPtr<IDebugDocument>* ppsd)
{
    if (!ppsd)
        return E_POINTER;
    *ppsd = document_.get();
    return document_ ? S_OK : E_FAIL;
}

HRESULT CdpDocumentContext::EnumCodeContexts(ComPtr<IEnumDebugCodeContexts>* ppescc)
{
    if (!ppescc)
        return E_POINTER;
    *ppescc = nullptr;
    HRESULT hr = S_OK;
    CdpScript* s = document_->loadedScript(&hr);
    if (!s)
        return hr;
    const auto& target = document_->target();
    const QString scriptId = s->id;
    int startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
    // Both ends are clamped to the text length. With 100 characters, position 90 and length 50
    // query from the line and column of 90 to those of 100.
    const qsizetype end = qMin(qsizetype(position_) + qsizetype(length_), s->text.size());
    CdpTarget::lineColumnOf(*s, qMin(qsizetype(position_), s->text.size()), &startLine, &startColumn);
    CdpTarget::lineColumnOf(*s, end, &endLine, &endColumn);
    // In a page document, each place PageLocations finds carries its own script id, under the same
    // cap.
    if (s->isPage) {
        QList<PageLocation> places;
        hr = PageLocations(*target, *s, startLine, startColumn, endLine, endColumn, kMaxLocations, &places);
        if (FAILED(hr))
            return hr;
        QList<ComPtr<IDebugCodeContext>> items;
        for (const PageLocation& p : std::as_const(places))
            items.append(ComPtr<IDebugCodeContext>(MakeCom<CdpCodeContext>(target, p.scriptId, p.line, p.column).get()));
        *ppescc = MakeCom<CodeContextEnumerator>(items).get();
        return S_OK;
    }
    // Asks the runtime for every place it can stop between the two bounds of this script.
    const CdpResult r = target->session()->call(
        QStringLiteral("Debugger.getPossibleBreakpoints"),
        { { "start", QJsonObject { { "scriptId", scriptId }, { "lineNumber", startLine }, { "columnNumber", startColumn } } },
          { "end", QJsonObject { { "scriptId", scriptId }, { "lineNumber", endLine }, { "columnNumber", endColumn } } } });
    if (!r.ok())
        return r.hr;
    QList<ComPtr<IDebugCodeContext>> items;
    const QJsonArray list = r.result.value(QStringLiteral("locations")).toArray();
    // The cap counts places kept, not places reported.
    for (qsizetype i = 0; i < list.size() && items.size() < kMaxLocations; ++i) {
        const QJsonObject l = list[i].toObject();
        // Places reported for another script are skipped, as are those without a line or with a
        // negative column; a missing column counts as 0.
        if (l.value(QStringLiteral("scriptId")).toString() != scriptId)
            continue;
        const int line = l.value(QStringLiteral("lineNumber")).toInt(-1);
        const int column = l.value(QStringLiteral("columnNumber")).toInt(0);
        if (line < 0 || column < 0)
            continue;
        items.append(ComPtr<IDebugCodeContext>(MakeCom<CdpCodeContext>(target, scriptId, line, column).get()));
    }
    *ppescc = MakeCom<CodeContextEnumerator>(items).get();
    return S_OK;
}

CdpCodeContext::CdpCodeContext(std::shared_ptr<CdpTarget> target, QString scriptId, int line, int column)
    : target_(std::move(target))
    , scriptId_(std::move(scriptId))
    , line_(line)
    , column_(column)
{
}

HRESULT CdpCodeContext::GetDocumentContext(ComPtr<IDebugDocumentContext>* ppsc)
{
    if (!ppsc)
        return E_POINTER;
    *ppsc = nullptr;
    ComPtr<CdpDocument> doc = target_->document(scriptId_);
    if (!doc)
        return E_FAIL;
    if (!target_->script(scriptId_)->shown) {
        // No unit shows the runtime's own scripts: their text is not worth fetching.
        *ppsc = MakeCom<CdpDocumentContext>(doc, 0, 0).get();
        return S_OK;
    }
    HRESULT hr = S_OK;
    CdpScript* s = doc->loadedScript(&hr);
    if (!s)
        return hr;
    // positionOf turns the line and column into a character offset; a place outside the loaded
    // text gives E_FAIL instead of a context.
    const qsizetype pos = CdpTarget::positionOf(*s, line_, column_);
    if (pos < 0)
        return E_FAIL;
    *ppsc = MakeCom<CdpDocumentContext>(doc, ULONG(pos), 1).get();
    return S_OK;
}

HRESULT CdpCodeContext::SetBreakPoint(BREAKPOINT_STATE bps)
{
    // States above enabled are rejected; every accepted state other than enabled, deleted or
    // disabled, passes false to clear the breakpoint at this line and column.
    if (bps > BREAKPOINT_ENABLED)
        return E_INVALIDARG;
    return target_->setBreakpoint(scriptId_, line_, column_, bps == BREAKPOINT_ENABLED);
}

} // namespace orval::platform::cdp
