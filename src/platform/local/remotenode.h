// Proxy of a node of an application's document tree; sends IDebugApplicationNodeEvents
// through its connection point.
#pragma once

#include "platform/local/connectionpoint.h"
#include "platform/local/session.h"

namespace orval::platform {

class RemoteNode : public ComObject<IDebugApplicationNode, IConnectionPointContainer> {
public:
    RemoteNode(std::shared_ptr<Session> session, qint64 id);
    ~RemoteNode() override;

    HRESULT GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName) override;
    HRESULT GetDocumentClassId(CLSID* pclsidDocument) override;
    HRESULT GetDocument(ComPtr<IDebugDocument>* ppssd) override;
    HRESULT EnumChildren(ComPtr<IEnumDebugApplicationNodes>* pperddp) override;
    HRESULT GetParent(ComPtr<IDebugApplicationNode>* pprddp) override;
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override;

    void fireAddChild(IDebugApplicationNode* child);
    void fireRemoveChild(IDebugApplicationNode* child);

private:
    // Fills the four cached fields below with one node.info call; returns false and sets hr on
    // failure.
    bool loadInfo(HRESULT* hr);

    std::shared_ptr<Session> session_;
    qint64 id_;
    // Until this is true, parent_, document_ and name_ hold only their defaults.
    bool infoLoaded_ = false;
    // 0 means no parent, and the same holds for document_.
    qint64 parent_ = 0;
    qint64 document_ = 0;
    QString name_;
    // Created in the constructor for IDebugApplicationNodeEvents only.
    ComPtr<ConnectionPoint> events_;
};

} // namespace orval::platform
