/*
 * A node of a target's document tree: either the root (id kRootNode) or a node whose id the target
 * maps through scriptOfNode to a script and its document. Nodes keep only the target and their id,
 * and ask the target for names, documents and children on every call. The root lists the script
 * nodes in scriptOrder and has no parent. Every other node has no children and the root as its
 * parent. fireAddChild forwards an addition to sinks connected through the one connection point.
 */
#include "platform/cdp/cdpnode.h"

#include "platform/cdp/cdpdocument.h"
#include "platform/local/enumerators.h"

namespace orval::platform::cdp {

CdpNode::CdpNode(std::shared_ptr<CdpTarget> target, qint64 id)
    : target_(std::move(target))
    , id_(id)
    , events_(MakeCom<ConnectionPoint>(IID_IDebugApplicationNodeEvents))
{
}

CdpNode::~CdpNode()
{
    target_->forgetNode(id_, this);
}

HRESULT CdpNode::GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName)
{
    if (!pbstrName)
        return E_POINTER;
    // The root is named after the target. Other nodes take the name of their script's document and
    // fail when the target has none for it.
    if (id_ == CdpTarget::kRootNode) {
        *pbstrName = target_->name;
        return S_OK;
    }
    ComPtr<CdpDocument> doc = target_->document(target_->scriptOfNode(id_));
    if (!doc)
        return E_FAIL;
    return doc->GetName(dnt, pbstrName);
}

HRESULT CdpNode::GetDocumentClassId(CLSID* pclsidDocument)
{
    if (!pclsidDocument)
        return E_POINTER;
    *pclsidDocument = GUID_NULL;
    return S_OK;
}

HRESULT CdpNode::GetDocument(ComPtr<IDebugDocument>* ppssd)
{
    if (!ppssd)
        return E_POINTER;
    *ppssd = nullptr;
    // The root stands for the application and has no document.
    if (id_ == CdpTarget::kRootNode)
        return E_FAIL;
    ComPtr<CdpDocument> doc = target_->document(target_->scriptOfNode(id_));
    if (!doc)
        return E_FAIL;
    *ppssd = doc.get();
    return S_OK;
}

HRESULT CdpNode::EnumChildren(ComPtr<IEnumDebugApplicationNodes>* pperddp)
{
    if (!pperddp)
        return E_POINTER;
    QList<ComPtr<IDebugApplicationNode>> children;
    // Only the root has children; every other node returns an empty enumerator.
    if (id_ == CdpTarget::kRootNode) {
        for (const QString& id : std::as_const(target_->scriptOrder))
            children.append(ComPtr<IDebugApplicationNode>(target_->node(target_->scripts.value(id).node).get()));
    }
    *pperddp = MakeCom<NodeEnumerator>(children).get();
    return S_OK;
}

HRESULT CdpNode::GetParent(ComPtr<IDebugApplicationNode>* pprddp)
{
    if (!pprddp)
        return E_POINTER;
    *pprddp = nullptr;
    if (id_ == CdpTarget::kRootNode)
        return E_FAIL;
    *pprddp = target_->node(CdpTarget::kRootNode).get();
    return S_OK;
}

HRESULT CdpNode::FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    // Only IDebugApplicationNodeEvents can be connected; any other interface gets
    // CONNECT_E_NOCONNECTION.
    if (!(riid == IID_IDebugApplicationNodeEvents))
        return CONNECT_E_NOCONNECTION;
    *ppCP = events_.get();
    return S_OK;
}

void CdpNode::fireAddChild(IDebugApplicationNode* child)
{
    events_->forEach<IDebugApplicationNodeEvents>([child](IDebugApplicationNodeEvents* s) { s->onAddChild(child); });
}

} // namespace orval::platform::cdp
