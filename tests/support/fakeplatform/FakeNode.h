#pragma once
// A node of an application's document tree; the root node has no document.

#include "FakeConnectionPoint.h"
#include "FakeDocument.h"

namespace fake {

class FakeNode : public ComObject<IDebugApplicationNode, IConnectionPointContainer> {
public:
    FakeNode(FakeLogPtr log, QString name, IDebugDocument* document);

    // Appends a child and, with notify, tells the advised sinks (onAddChild).
    void AddChild(FakeNode* child, bool notify = true);
    // Tells the advised sinks (onRemoveChild) and, with drop, removes the child.
    void RemoveChild(FakeNode* child, bool drop = true);
    // Tells the advised sinks that this node was detached from its parent.
    void FireDetach();

    HRESULT GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName) override;
    HRESULT GetDocumentClassId(CLSID* pclsidDocument) override;
    HRESULT GetDocument(ComPtr<IDebugDocument>* ppssd) override;
    HRESULT EnumChildren(ComPtr<IEnumDebugApplicationNodes>* pperddp) override;
    HRESULT GetParent(ComPtr<IDebugApplicationNode>* pprddp) override;
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override { return m_events.Find(riid, ppCP); }

    QString Name;
    ComPtr<IDebugDocument> Document;
    QList<ComPtr<FakeNode>> Children;
    FakeNode* Parent = nullptr;
    bool FailEnumChildren = false;
    FakeConnectionPoint* NodeEvents() const { return m_events.Events.get(); }
    FakeEventSource& EventSource() { return m_events; }

private:
    FakeLogPtr m_log;
    FakeEventSource m_events;
};

}  // namespace fake
