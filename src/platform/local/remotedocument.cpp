/*
 * Proxies a host script document through the session. Each query (names, attributes, size, line
 * and position mapping, text) is a fresh session call keyed by the document's id. Nothing is
 * cached, and a failed call's HRESULT is returned unchanged. Text is fetched in chunks after the
 * session admits the requested size. Document contexts are built locally from a position and a
 * length without asking the host. Text-change notifications reach the sinks of the connection
 * point through fireTextChanged, and the destructor tells the session to forget this proxy.
 */
#include "platform/local/remotedocument.h"

#include "platform/local/remotecontexts.h"

namespace orval::platform {

namespace {
// Characters per doc.text request: well inside the frame limit even when every
// character needs a six-byte JSON escape.
constexpr ULONG kTextChunk = 1u << 20;
} // namespace

RemoteDocument::RemoteDocument(std::shared_ptr<Session> session, qint64 id)
    : session_(std::move(session))
    , id_(id)
    , events_(MakeCom<ConnectionPoint>(IID_IDebugDocumentTextEvents))
{
}

RemoteDocument::~RemoteDocument()
{
    // Each proxy built for this id unregisters itself here when its last reference goes; the
    // session gets the pointer as well as the id.
    session_->forgetDocument(id_, this);
}

HRESULT RemoteDocument::GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName)
{
    if (!pbstrName)
        return E_POINTER;
    // Only four name kinds map to a key of the reply's names object. Any other kind is refused
    // before any host call is made.
    const char* key = nullptr;
    switch (dnt) {
    case DOCUMENTNAMETYPE_APPNODE: key = "appnode"; break;
    case DOCUMENTNAMETYPE_TITLE: key = "title"; break;
    case DOCUMENTNAMETYPE_FILE_TAIL: key = "fileTail"; break;
    case DOCUMENTNAMETYPE_URL: key = "url"; break;
    default: return E_INVALIDARG;
    }
    // doc.info is asked afresh on every call. If names lacks the key, toString yields an empty
    // name and S_OK is still returned.
    const CallResult r = session_->call(QStringLiteral("doc.info"), { { "doc", double(id_) } });
    if (!r.ok())
        return r.hr;
    *pbstrName = r.result.value(QStringLiteral("names")).toObject().value(QLatin1String(key)).toString();
    return S_OK;
}

HRESULT RemoteDocument::GetDocumentClassId(CLSID* pclsidDocument)
{
    // No host call: the class id is always GUID_NULL.
    if (!pclsidDocument)
        return E_POINTER;
    *pclsidDocument = GUID_NULL;
    return S_OK;
}

HRESULT RemoteDocument::GetDocumentAttributes(TEXT_DOC_ATTR* ptextdocattr)
{
    if (!ptextdocattr)
        return E_POINTER;
    // A missing or non-boolean readOnly counts as read-only because toBool defaults to true here.
    // Only an explicit false gives attribute 0.
    const CallResult r = session_->call(QStringLiteral("doc.info"), { { "doc", double(id_) } });
    if (!r.ok())
        return r.hr;
    *ptextdocattr = r.result.value(QStringLiteral("readOnly")).toBool(true) ? TEXT_DOC_ATTR_READONLY : 0;
    return S_OK;
}

HRESULT RemoteDocument::GetSize(ULONG* pcNumLines, ULONG* pcNumChars)
{
    const CallResult r = session_->call(QStringLiteral("doc.info"), { { "doc", double(id_) } });
    if (!r.ok())
        return r.hr;
    quint32 lines = 0, chars = 0;
    // Both fields must read as 32-bit unsigned values, or nothing is written and E_FAIL is
    // returned. Either out pointer may be null.
    if (!protocol::readUInt32(r.result, "lines", &lines) || !protocol::readUInt32(r.result, "chars", &chars))
        return E_FAIL;
    if (pcNumLines)
        *pcNumLines = lines;
    if (pcNumChars)
        *pcNumChars = chars;
    return S_OK;
}

HRESULT RemoteDocument::GetPositionOfLine(ULONG cLineNumber, ULONG* pcCharacterPosition)
{
    if (!pcCharacterPosition)
        return E_POINTER;
    const CallResult r = session_->call(QStringLiteral("doc.positionOfLine"),
                                        { { "doc", double(id_) }, { "line", double(cLineNumber) } });
    if (!r.ok())
        return r.hr;
    quint32 pos = 0;
    if (!protocol::readUInt32(r.result, "position", &pos))
        return E_FAIL;
    *pcCharacterPosition = pos;
    return S_OK;
}

HRESULT RemoteDocument::GetLineOfPosition(ULONG cCharacterPosition, ULONG* pcLineNumber, ULONG* pcCharacterOffsetInLine)
{
    const CallResult r = session_->call(QStringLiteral("doc.lineOfPosition"),
                                        { { "doc", double(id_) }, { "position", double(cCharacterPosition) } });
    if (!r.ok())
        return r.hr;
    quint32 line = 0, offset = 0;
    // Line and offset are both required; the two out pointers are optional.
    if (!protocol::readUInt32(r.result, "line", &line) || !protocol::readUInt32(r.result, "offset", &offset))
        return E_FAIL;
    if (pcLineNumber)
        *pcLineNumber = line;
    if (pcCharacterOffsetInLine)
        *pcCharacterOffsetInLine = offset;
    return S_OK;
}

HRESULT RemoteDocument::GetText(ULONG cCharacterPosition, QString* pcharText, QList<SOURCE_TEXT_ATTR>* pstaTextAttr,
                                ULONG* pcNumChars, ULONG cMaxChars)
{
    // The outputs are cleared first, so any failure below leaves empty text, no attributes and a
    // count of zero.
    if (!pcharText || !pcNumChars)
        return E_POINTER;
    pcharText->clear();
    if (pstaTextAttr)
        pstaTextAttr->clear();
    *pcNumChars = 0;
    // Asked for more than the debugger takes from one document (a host may claim any
    // size): refused before anything is read.
    if (!session_->admitsDocumentText(cMaxChars))
        return E_ORVAL_LIMIT;
    // For cMaxChars = 2,500,000 the loop asks for 1,048,576, then 1,048,576, then 402,848
    // characters, each from the position just past the previous chunk.
    ULONG pos = cCharacterPosition;
    ULONG left = cMaxChars;
    // With cMaxChars 0 no request is sent and S_OK comes back with empty text.
    while (left > 0) {
        const ULONG ask = qMin(left, kTextChunk);
        const CallResult r = session_->call(QStringLiteral("doc.text"), { { "doc", double(id_) },
                                                                          { "position", double(pos) },
                                                                          { "max", double(ask) },
                                                                          { "attrs", pstaTextAttr != nullptr } });
        if (!r.ok())
            return r.hr;
        const QString text = r.result.value(QStringLiteral("text")).toString();
        // Never more than asked for, whatever the host sends.
        const ULONG got = qMin(ULONG(text.size()), ask);
        pcharText->append(QStringView(text).left(qsizetype(got)));
        // Attributes are padded with 0 where the host's array is shorter, so there is exactly one
        // entry per character kept. Attributes past the kept characters are dropped.
        if (pstaTextAttr) {
            const QJsonArray attrs = r.result.value(QStringLiteral("attrs")).toArray();
            for (ULONG i = 0; i < got; ++i)
                pstaTextAttr->append(SOURCE_TEXT_ATTR(i < ULONG(attrs.size()) ? attrs[qsizetype(i)].toInt() : 0));
        }
        pos += got;
        left -= got;
        // A short chunk is taken as the end of the host's text, so no further request is made. The
        // reported count is the total length appended.
        if (got < ask)
            break;
    }
    *pcNumChars = ULONG(pcharText->size());
    return S_OK;
}

HRESULT RemoteDocument::GetPositionOfContext(IDebugDocumentContext* psc, ULONG* pcCharacterPosition, ULONG* cNumChars)
{
    // Only contexts of this class that refer to this very document are accepted, and no host call
    // is made.
    auto* ctx = dynamic_cast<RemoteDocumentContext*>(psc);
    if (!ctx)
        return E_INVALIDARG;
    if (ctx->document() != this)
        return E_INVALIDARG;
    if (pcCharacterPosition)
        *pcCharacterPosition = ctx->position();
    if (cNumChars)
        *cNumChars = ctx->length();
    return S_OK;
}

HRESULT RemoteDocument::GetContextOfPosition(ULONG cCharacterPosition, ULONG cNumChars, ComPtr<IDebugDocumentContext>* ppsc)
{
    if (!ppsc)
        return E_POINTER;
    *ppsc = MakeCom<RemoteDocumentContext>(ComPtr<RemoteDocument>(this), cCharacterPosition, cNumChars).get();
    return S_OK;
}

HRESULT RemoteDocument::FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    // Only text events are offered; any other interface id gets no connection point.
    if (!(riid == IID_IDebugDocumentTextEvents))
        return CONNECT_E_NOCONNECTION;
    *ppCP = events_.get();
    return S_OK;
}

void RemoteDocument::fireTextChanged(const QString& change, ULONG position, ULONG length)
{
    // Change kinds other than these three reach no sink, although the sinks are still walked.
    events_->forEach<IDebugDocumentTextEvents>([&](IDebugDocumentTextEvents* s) {
        if (change == QLatin1String("insert"))
            s->onInsertText(position, length);
        else if (change == QLatin1String("remove"))
            s->onRemoveText(position, length);
        else if (change == QLatin1String("replace"))
            s->onReplaceText(position, length);
    });
}

} // namespace orval::platform
