/*
 * Proxies one node of an application's document tree. Parent, document and name come from a single
 * node.info call on first need and are then cached. Children are asked for again on every
 * enumeration. Name kinds other than the node's own are answered by the node's document proxy.
 * Child add and remove notifications reach the connection point's sinks.
 */
#include "platform/local/remotenode.h"

#include "platform/local/enumerators.h"
#include "platform/local/remotedocument.h"

namespace orval::platform {

RemoteNode::RemoteNode(std::shared_ptr<Session> session, qint64 id)
    : session_(std::move(session))
    , id_(id)
    , events_(MakeCom<ConnectionPoint>(IID_IDebugApplicationNodeEvents))
{
}

RemoteNode::~RemoteNode()
{
    session_->forgetNode(id_, this);
}

// The cache is filled only on success. After a failure, hr is set and the next call asks the host
// again.
bool RemoteNode::loadInfo(HRESULT* hr)
{
    if (infoLoaded_)
        return true;
    const CallResult r = session_->call(QStringLiteral("node.info"), { { "node", double(id_) } });
    if (!r.ok()) {
        *hr = r.hr;
        return false;
    }
    parent_ = handleOf(r.result, "parent");
    document_ = handleOf(r.result, "document");
    name_ = r.result.value(QStringLiteral("name")).toString();
    infoLoaded_ = true;
    return true;
}

HRESULT RemoteNode::GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName)
{
    if (!pbstrName)
        return E_POINTER;
    HRESULT hr = S_OK;
    if (!loadInfo(&hr))
        return hr;
    // A node without a document answers every name kind with its own name.
    if (dnt == DOCUMENTNAMETYPE_APPNODE || !document_) {
        *pbstrName = name_;
        return S_OK;
    }
    // The other kinds of name belong to the node's document.
    return session_->document(document_)->GetName(dnt, pbstrName);
}

HRESULT RemoteNode::GetDocumentClassId(CLSID* pclsidDocument)
{
    if (!pclsidDocument)
        return E_POINTER;
    *pclsidDocument = GUID_NULL;
    return S_OK;
}

HRESULT RemoteNode::GetDocument(ComPtr<IDebugDocument>* ppssd)
{
    if (!ppssd)
        return E_POINTER;
    *ppssd = nullptr;
    HRESULT hr = S_OK;
    if (!loadInfo(&hr))
        return hr;
    if (!document_)
        return E_FAIL;
    *ppssd = session_->document(document_).get();
    return S_OK;
}

HRESULT RemoteNode::EnumChildren(ComPtr<IEnumDebugApplicationNodes>* pperddp)
{
    if (!pperddp)
        return E_POINTER;
    *pperddp = nullptr;
    const CallResult r = session_->call(QStringLiteral("node.children"), { { "node", double(id_) } });
    if (!r.ok())
        return r.hr;
    QList<ComPtr<IDebugApplicationNode>> children;
    const QJsonArray list = r.result.value(QStringLiteral("children")).toArray();
    for (const QJsonValue& v : list) {
        // Only whole positive numbers are kept. For example, 3.5 truncates to 3, and since 3.0
        // differs from 3.5 it is skipped; -1 and non-numbers are skipped as well.
        const qint64 id = v.isDouble() ? qint64(v.toDouble()) : 0;
        if (id <= 0 || double(id) != v.toDouble())
            continue;
        ComPtr<RemoteNode> child = session_->node(id);
        // The enumerator still gets the children gathered so far, and S_OK is returned.
        if (!child)
            break; // past what the debugger takes from one application
        children.append(ComPtr<IDebugApplicationNode>(child.get()));
    }
    *pperddp = MakeCom<NodeEnumerator>(children).get();
    return S_OK;
}

HRESULT RemoteNode::GetParent(ComPtr<IDebugApplicationNode>* pprddp)
{
    if (!pprddp)
        return E_POINTER;
    *pprddp = nullptr;
    HRESULT hr = S_OK;
    if (!loadInfo(&hr))
        return hr;
    // A parent handle of 0 marks a root node.
    if (!parent_)
        return E_FAIL;
    *pprddp = session_->node(parent_).get();
    // The session gave no node for the handle.
    return *pprddp ? S_OK : E_ORVAL_LIMIT;
}

HRESULT RemoteNode::FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    if (!(riid == IID_IDebugApplicationNodeEvents))
        return CONNECT_E_NOCONNECTION;
    *ppCP = events_.get();
    return S_OK;
}

void RemoteNode::fireAddChild(IDebugApplicationNode* child)
{
    // Each sink receives the same child pointer.
    events_->forEach<IDebugApplicationNodeEvents>([child](IDebugApplicationNodeEvents* s) { s->onAddChild(child); });
}

void RemoteNode::fireRemoveChild(IDebugApplicationNode* child)
{
    events_->forEach<IDebugApplicationNodeEvents>([child](IDebugApplicationNodeEvents* s) { s->onRemoveChild(child); });
}

} // namespace orval::platform
