// The debugger's proxy of one debuggee reached over the DevTools protocol: a Node.js
// process or a page.
#pragma once

#include "platform/cdp/cdptarget.h"

namespace orval::platform::cdp {

// A COM object over a shared CdpTarget; threads made here share that target too.
class CdpApplication : public ComObject<IRemoteDebugApplication> {
public:
    explicit CdpApplication(std::shared_ptr<CdpTarget> target);
    ~CdpApplication() override;

    HRESULT ResumeFromBreakPoint(IRemoteDebugApplicationThread* prptFocus, BREAKRESUMEACTION bra,
                                 ERRORRESUMEACTION era) override;
    HRESULT CauseBreak() override;
    HRESULT ConnectDebugger(IApplicationDebugger* pad) override;
    HRESULT DisconnectDebugger() override;
    HRESULT GetDebugger(ComPtr<IApplicationDebugger>* pad) override;
    HRESULT QueryAlive() override;
    HRESULT EnumThreads(ComPtr<IEnumRemoteDebugApplicationThreads>* pperdat) override;
    HRESULT GetName(QString* pbstrName) override;
    HRESULT GetRootNode(ComPtr<IDebugApplicationNode>* ppdanRoot) override;

    // The target is shared, so callers may keep it past this object's life.
    const std::shared_ptr<CdpTarget>& target() const { return target_; }

private:
    // Must not be null, since the constructor and destructor dereference it without a check.
    std::shared_ptr<CdpTarget> target_;
};

} // namespace orval::platform::cdp
