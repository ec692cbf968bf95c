/*
 * Implements code and document contexts as handles into a host session. A document context is a
 * document plus a position and length, and asks the host for the code contexts in that range. A
 * code context is a host id that asks the host for its document range or sets a breakpoint on
 * itself.
 */
#include "platform/local/remotecontexts.h"

#include "platform/local/enumerators.h"
#include "platform/local/remotedocument.h"

namespace orval::platform {

RemoteDocumentContext::RemoteDocumentContext(ComPtr<RemoteDocument> document, ULONG position, ULONG length)
    : document_(std::move(document))
    , position_(position)
    , length_(length)
{
}

HRESULT RemoteDocumentContext::GetDocument(ComPtr<IDebugDocument>* ppsd)
{
    if (!ppsd)
        return E_POINTER;
    *ppsd = document_.get();
    // *ppsd is set even when the document is null, and E_FAIL then tells the caller.
    return document_ ? S_OK : E_FAIL;
}

HRESULT RemoteDocumentContext::EnumCodeContexts(ComPtr<IEnumDebugCodeContexts>* ppescc)
{
    if (!ppescc)
        return E_POINTER;
    *ppescc = nullptr;
    const auto& session = document_->session();
    const CallResult r = session->call(QStringLiteral("doc.codeContexts"), { { "doc", double(document_->id()) },
                                                                             { "position", double(position_) },
                                                                             { "length", double(length_) } });
    if (!r.ok())
        return r.hr;
    QList<ComPtr<IDebugCodeContext>> items;
    const QJsonArray list = r.result.value(QStringLiteral("contexts")).toArray();
    for (const QJsonValue& v : list) {
        const double d = v.toDouble();
        // Only whole numbers of at least 1 become code contexts; entries such as 0, 2.5 or a
        // string are skipped without failing the call.
        if (v.isDouble() && d >= 1 && d == qint64(d))
            items.append(ComPtr<IDebugCodeContext>(MakeCom<RemoteCodeContext>(session, qint64(d)).get()));
    }
    *ppescc = MakeCom<CodeContextEnumerator>(items).get();
    return S_OK;
}

RemoteCodeContext::RemoteCodeContext(std::shared_ptr<Session> session, qint64 id)
    : session_(std::move(session))
    , id_(id)
{
}

HRESULT RemoteCodeContext::GetDocumentContext(ComPtr<IDebugDocumentContext>* ppsc)
{
    if (!ppsc)
        return E_POINTER;
    *ppsc = nullptr;
    const CallResult r = session_->call(QStringLiteral("code.info"), { { "code", double(id_) } });
    if (!r.ok())
        return r.hr;
    quint32 pos = 0, len = 0;
    const qint64 doc = handleOf(r.result, "doc");
    // The reply needs a nonzero doc handle, and a position and length that read as unsigned 32-bit
    // values; otherwise the result is E_FAIL.
    if (!doc || !protocol::readUInt32(r.result, "position", &pos) || !protocol::readUInt32(r.result, "length", &len))
        return E_FAIL;
    *ppsc = MakeCom<RemoteDocumentContext>(session_->document(doc), pos, len).get();
    return S_OK;
}

HRESULT RemoteCodeContext::SetBreakPoint(BREAKPOINT_STATE bps)
{
    // States above BREAKPOINT_ENABLED are refused before anything is sent.
    if (bps > BREAKPOINT_ENABLED)
        return E_INVALIDARG;
    return session_->call(QStringLiteral("code.setBreakPoint"), { { "code", double(id_) }, { "state", double(bps) } }).hr;
}

} // namespace orval::platform
