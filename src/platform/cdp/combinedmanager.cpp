/*
 * CombinedDebugManager merges the local manager with the CdpRegistry. Create subscribes a
 * Forwarder to the local manager's event connection point and registers a listener with the
 * registry. Both paths call forward(), which replays each event to the sinks advised on events_.
 * EnumApplications lists the local applications first, then the registry's. The destructor undoes
 * these steps in turn: it removes the registry listener, cuts the Forwarder loose, unadvises it,
 * and finally drops every sink.
 */
#include "platform/cdp/combinedmanager.h"

#include "platform/cdp/cdpregistry.h"
#include "platform/local/enumerators.h"

namespace orval::platform::cdp {

namespace {

// Passes the local manager's events on; holds its owner weakly (the owner unadvises it).
class Forwarder : public ComObject<IMachineDebugManagerEvents> {
public:
    // A raw back-pointer that the manager sets to null before unadvising, so an event arriving
    // late is ignored instead of reaching a dead manager.
    CombinedDebugManager* owner = nullptr;
    HRESULT onAddApplication(IRemoteDebugApplication* pda, DWORD cookie) override
    {
        if (owner)
            owner->forward(pda, true, cookie);
        return S_OK;
    }
    HRESULT onRemoveApplication(IRemoteDebugApplication* pda, DWORD cookie) override
    {
        if (owner)
            owner->forward(pda, false, cookie);
        return S_OK;
    }
};

} // namespace

HRESULT CombinedDebugManager::Create(IMachineDebugManager* local, ComPtr<CombinedDebugManager>* out)
{
    if (!local || !out)
        return E_POINTER;
    // The constructor is private and the count starts at 0; this ComPtr takes the first reference.
    ComPtr<CombinedDebugManager> m(new CombinedDebugManager);
    m->local_ = local;
    ComPtr<IConnectionPointContainer> container;
    // A local manager without a connection point is still accepted; its applications are listed
    // but its events are not forwarded.
    if (SUCCEEDED(m->local_.As(&container)) && container) {
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(container->FindConnectionPoint(IID_IMachineDebugManagerEvents, &point)) && point) {
            auto forwarder = MakeCom<Forwarder>();
            forwarder->owner = m.get();
            // The point, the Forwarder and the detach step are stored only when Advise succeeds;
            // on failure the Forwarder is released when it goes out of scope.
            if (SUCCEEDED(point->Advise(forwarder.get(), &m->localCookie_))) {
                m->localPoint_ = point;
                m->forwarder_ = ComPtr<IUnknown>(forwarder.get());
                Forwarder* f = forwarder.get();
                // The raw pointer stays valid because forwarder_ holds a reference for as long as
                // the manager lives.
                m->detachForwarder_ = [f] { f->owner = nullptr; };
            }
        }
    }
    CombinedDebugManager* raw = m.get();
    // The lambda captures a raw pointer and takes no reference, so the destructor must remove this
    // listener before anything else.
    m->registryListener_ = CdpRegistry::instance().addListener(
        [raw](IRemoteDebugApplication* app, bool added, DWORD cookie) { raw->forward(app, added, cookie); });
    *out = m;
    return S_OK;
}

CombinedDebugManager::~CombinedDebugManager()
{
    CdpRegistry::instance().removeListener(registryListener_);
    if (detachForwarder_)
        detachForwarder_();
    if (localPoint_)
        localPoint_->Unadvise(localCookie_);
    events_->clear();
}

void CombinedDebugManager::forward(IRemoteDebugApplication* app, bool added, DWORD cookie)
{
    // Holding a reference keeps the manager alive if a sink drops the last outside reference while
    // events_ is being iterated.
    ComPtr<CombinedDebugManager> keep(this);
    events_->forEach<IMachineDebugManagerEvents>([&](IMachineDebugManagerEvents* s) {
        if (added)
            s->onAddApplication(app, cookie);
        else
            s->onRemoveApplication(app, cookie);
    });
}

HRESULT CombinedDebugManager::EnumApplications(ComPtr<IEnumRemoteDebugApplications>* ppeda)
{
    if (!ppeda)
        return E_POINTER;
    *ppeda = nullptr;
    QList<ComPtr<IRemoteDebugApplication>> items;
    ComPtr<IEnumRemoteDebugApplications> local;
    // If the local enumeration fails, the whole call fails and no registry applications are listed
    // either.
    const HRESULT hr = local_->EnumApplications(&local);
    if (FAILED(hr))
        return hr;
    if (local) {
        // The cap of one million items ends the loop even if an enumerator never reports its end.
        for (int i = 0; i < 1000000; ++i) {
            ComPtr<IRemoteDebugApplication> app;
            ULONG fetched = 0;
            // Any result other than S_OK, including S_FALSE, or a fetch of zero items, ends the
            // local list.
            if (local->Next(1, &app, &fetched) != S_OK || fetched == 0)
                break;
            items.append(app);
        }
    }
    // Debuggees found at the endpoints come as events, a moment after this refresh.
    CdpRegistry::instance().discover();
    for (const ComPtr<CdpApplication>& app : CdpRegistry::instance().applications())
        items.append(ComPtr<IRemoteDebugApplication>(app.get()));
    *ppeda = MakeCom<ApplicationEnumerator>(items).get();
    return S_OK;
}

HRESULT CombinedDebugManager::FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    // Only the machine-manager event id has a connection point here; any other id gets
    // CONNECT_E_NOCONNECTION.
    if (!(riid == IID_IMachineDebugManagerEvents))
        return CONNECT_E_NOCONNECTION;
    *ppCP = events_.get();
    return S_OK;
}

} // namespace orval::platform::cdp
