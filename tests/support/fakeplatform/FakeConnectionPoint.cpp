/*
 * Keeps advised sinks under cookies for one events interface, and answers a container's search for
 * that interface only.
 */
#include "FakeConnectionPoint.h"

namespace fake {

FakeConnectionPoint::FakeConnectionPoint(const IID& events, FakeLogPtr log, QString owner)
    : m_events(events)
    , m_log(std::move(log))
    , m_owner(std::move(owner))
{
}

HRESULT FakeConnectionPoint::GetConnectionInterface(IID* pIID)
{
    *pIID = m_events;
    return S_OK;
}

HRESULT FakeConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie)
{
    // Logged before the checks, so refused attempts also show in the log.
    m_log->Add(QStringLiteral("Advise(%1)").arg(m_owner));
    if (FailAdvise || !pUnkSink)
        return CONNECT_E_CANNOTCONNECT;
    void* sink = nullptr;
    // Sinks without the events interface are refused; the reference QueryInterface added is
    // adopted rather than added again, and cookies count up from 1 without reuse.
    if (FAILED(pUnkSink->QueryInterface(m_events, &sink)) || !sink)
        return CONNECT_E_CANNOTCONNECT;
    const DWORD cookie = m_nextCookie++;
    m_sinks.insert(cookie, ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(sink)));
    *pdwCookie = cookie;
    return S_OK;
}

HRESULT FakeConnectionPoint::Unadvise(DWORD dwCookie)
{
    m_log->Add(QStringLiteral("Unadvise(%1)").arg(m_owner));
    if (FailUnadvise)
        return E_FAIL;
    // An unknown or already removed cookie gives CONNECT_E_NOCONNECTION.
    return m_sinks.remove(dwCookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

FakeEventSource::FakeEventSource(const IID& events, FakeLogPtr log, const QString& owner)
    : Events(new FakeConnectionPoint(events, std::move(log), owner))
    , m_events(events)
{
}

HRESULT FakeEventSource::Find(REFIID riid, ComPtr<IConnectionPoint>* ppCP)
{
    if (!EventsAvailable || !(riid == m_events))
        return CONNECT_E_NOCONNECTION;
    *ppCP = Events.get();
    return S_OK;
}

}  // namespace fake
