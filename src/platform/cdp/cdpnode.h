// Nodes of a debuggee's document tree: the root (the application) and one child per
// script the user wrote. Sends IDebugApplicationNodeEvents when scripts are parsed.
#pragma once

#include "platform/cdp/cdptarget.h"
#include "platform/local/connectionpoint.h"

namespace orval::platform::cdp {

class CdpNode : public ComObject<IDebugApplicationNode, IConnectionPointContainer> {
public:
    CdpNode(std::shared_ptr<CdpTarget> target, qint64 id);
    ~CdpNode() override;

    HRESULT GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName) override;
    HRESULT GetDocumentClassId(CLSID* pclsidDocument) override;
    HRESULT GetDocument(ComPtr<IDebugDocument>* ppssd) override;
    HRESULT EnumChildren(ComPtr<IEnumDebugApplicationNodes>* pperddp) override;
    HRESULT GetParent(ComPtr<IDebugApplicationNode>* pprddp) override;
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override;

    void fireAddChild(IDebugApplicationNode* child);

private:
    std::shared_ptr<CdpTarget> target_;
    qint64 id_;
    ComPtr<ConnectionPoint> events_;
};

} // namespace orval::platform::cdp
