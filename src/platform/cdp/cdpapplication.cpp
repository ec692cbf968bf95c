/*
 * Adapts one CdpTarget to the IRemoteDebugApplication interface, and each method forwards to that
 * shared target. The constructor registers this object as the target's application. The destructor
 * unregisters it only while it is still the registered one, so a later application on the same
 * target stays linked. Methods that take an output pointer return E_POINTER when it is null,
 * before they touch the target.
 */
#include "platform/cdp/cdpapplication.h"

#include "platform/cdp/cdpnode.h"
#include "platform/cdp/cdpthread.h"
#include "platform/local/enumerators.h"

namespace orval::platform::cdp {

CdpApplication::CdpApplication(std::shared_ptr<CdpTarget> target)
    : target_(std::move(target))
{
    // The target keeps only a raw back pointer, so the destructor must clear it again.
    target_->application = this;
}

CdpApplication::~CdpApplication()
{
    if (target_->application == this)
        target_->application = nullptr;
    // The debugger is cleared even when another application has taken the target over.
    target_->debugger = nullptr;
}

HRESULT CdpApplication::ResumeFromBreakPoint(IRemoteDebugApplicationThread*, BREAKRESUMEACTION bra, ERRORRESUMEACTION era)
{
    // Values past the last enumerator are rejected, and only the break action reaches the target.
    if (bra > BREAKRESUMEACTION_IGNORE || era > ERRORRESUMEACTION_SkipErrorStatement)
        return E_INVALIDARG;
    return target_->resume(bra);
}

HRESULT CdpApplication::CauseBreak()
{
    return target_->causeBreak();
}

HRESULT CdpApplication::ConnectDebugger(IApplicationDebugger* pad)
{
    return target_->connectDebugger(pad);
}

HRESULT CdpApplication::DisconnectDebugger()
{
    return target_->disconnectDebugger();
}

HRESULT CdpApplication::GetDebugger(ComPtr<IApplicationDebugger>* pad)
{
    if (!pad)
        return E_POINTER;
    *pad = target_->debugger;
    // The output is written even when no debugger is connected, as null, and E_FAIL then tells the
    // caller.
    return target_->debugger ? S_OK : E_FAIL;
}

HRESULT CdpApplication::QueryAlive()
{
    return target_->isOpen() ? S_OK : E_ORVAL_DISCONNECTED;
}

HRESULT CdpApplication::EnumThreads(ComPtr<IEnumRemoteDebugApplicationThreads>* pperdat)
{
    if (!pperdat)
        return E_POINTER;
    QList<ComPtr<IRemoteDebugApplicationThread>> items;
    // Exactly one thread is listed, built on the same shared target.
    items.append(ComPtr<IRemoteDebugApplicationThread>(MakeCom<CdpThread>(target_).get()));
    *pperdat = MakeCom<ThreadEnumerator>(items).get();
    return S_OK;
}

HRESULT CdpApplication::GetName(QString* pbstrName)
{
    if (!pbstrName)
        return E_POINTER;
    *pbstrName = target_->name;
    return S_OK;
}

HRESULT CdpApplication::GetRootNode(ComPtr<IDebugApplicationNode>* ppdanRoot)
{
    if (!ppdanRoot)
        return E_POINTER;
    *ppdanRoot = target_->node(CdpTarget::kRootNode).get();
    return S_OK;
}

} // namespace orval::platform::cdp
