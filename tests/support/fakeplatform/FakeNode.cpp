/*
 * A document-tree node that tests build by hand. AddChild and RemoveChild change Children and
 * Parent, then notify the sinks advised through the node's own event source. The platform-facing
 * getters read those same fields, so a test can reshape the tree and fire the matching events in
 * one call.
 */
#include "FakeNode.h"

#include "FakeEnumerators.h"

namespace fake {

FakeNode::FakeNode(FakeLogPtr log, QString name, IDebugDocument* document)
    : Name(std::move(name))
    , Document(document)
    , m_log(log)
    , m_events(IID_IDebugApplicationNodeEvents, log, QStringLiteral("node:") + Name)
{
}

void FakeNode::AddChild(FakeNode* child, bool notify)
{
    // Children holds each child through a ComPtr while Parent is a plain back pointer, so
    // ownership runs only downward.
    Children.append(ComPtr<FakeNode>(child));
    child->Parent = this;
    if (notify)
        NodeEvents()->ForEach<IDebugApplicationNodeEvents>(
            [&](IDebugApplicationNodeEvents* sink) { sink->onAddChild(child); });
}

void FakeNode::RemoveChild(FakeNode* child, bool drop)
{
    // The ComPtr keeps the child referenced while sinks react and while it is taken out of
    // Children.
    ComPtr<FakeNode> keep(child);
    NodeEvents()->ForEach<IDebugApplicationNodeEvents>(
        [&](IDebugApplicationNodeEvents* sink) { sink->onRemoveChild(child); });
    // Without drop the sinks are told of the removal, but EnumChildren still lists the child and
    // its Parent stays set.
    if (drop) {
        Children.removeOne(keep);
        child->Parent = nullptr;
    }
}

void FakeNode::FireDetach()
{
    // Holding a reference to this node keeps it alive while sinks handle onDetach.
    ComPtr<FakeNode> keep(this);
    NodeEvents()->ForEach<IDebugApplicationNodeEvents>([](IDebugApplicationNodeEvents* sink) { sink->onDetach(); });
}

HRESULT FakeNode::GetName(DOCUMENTNAMETYPE, QString* pbstrName)
{
    *pbstrName = Name;
    return S_OK;
}

HRESULT FakeNode::GetDocumentClassId(CLSID* pclsidDocument)
{
    *pclsidDocument = GUID_NULL;
    return S_OK;
}

HRESULT FakeNode::GetDocument(ComPtr<IDebugDocument>* ppssd)
{
    *ppssd = Document;
    // A node without a document, such as the root, sets the output to null and answers E_NOTIMPL.
    return Document ? S_OK : E_NOTIMPL;
}

HRESULT FakeNode::EnumChildren(ComPtr<IEnumDebugApplicationNodes>* pperddp)
{
    if (FailEnumChildren)
        return E_FAIL;
    QList<ComPtr<IDebugApplicationNode>> children;
    for (const ComPtr<FakeNode>& child : Children)
        children.append(ComPtr<IDebugApplicationNode>(child.get()));
    *pperddp = new FakeEnum<IEnumDebugApplicationNodes, ComPtr<IDebugApplicationNode>>(children);
    return S_OK;
}

HRESULT FakeNode::GetParent(ComPtr<IDebugApplicationNode>* pprddp)
{
    *pprddp = Parent;
    return Parent ? S_OK : E_FAIL;
}

}  // namespace fake
