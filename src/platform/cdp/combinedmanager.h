// The machine debug manager the debugger creates: the local one (script hosts of this
// machine) together with the debuggees reached over the DevTools protocol. It lists both
// and sends the events of both through one connection point.
#pragma once

#include "platform/local/connectionpoint.h"

#include <functional>

namespace orval::platform::cdp {

class CombinedDebugManager : public ComObject<IMachineDebugManager, IConnectionPointContainer> {
public:
    // `local` is the manager of the local platform; its events are forwarded.
    static HRESULT Create(IMachineDebugManager* local, ComPtr<CombinedDebugManager>* out);
    ~CombinedDebugManager() override;

    HRESULT EnumApplications(ComPtr<IEnumRemoteDebugApplications>* ppeda) override;
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override;

    void forward(IRemoteDebugApplication* app, bool added, DWORD cookie);

private:
    CombinedDebugManager() = default;

    ComPtr<IMachineDebugManager> local_;
    ComPtr<IConnectionPoint> localPoint_;
    DWORD localCookie_ = 0;
    ComPtr<IUnknown> forwarder_;
    std::function<void()> detachForwarder_;
    int registryListener_ = 0;
    ComPtr<ConnectionPoint> events_ = MakeCom<ConnectionPoint>(IID_IMachineDebugManagerEvents);
};

} // namespace orval::platform::cdp
