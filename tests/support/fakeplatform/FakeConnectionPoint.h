#pragma once
// A connection point that keeps the advised sinks and lets the fakes fire events at them.

#include "FakeLog.h"
#include "platform/activdbg.h"

#include <QMap>

#include <functional>

namespace fake {

class FakeConnectionPoint : public ComObject<IConnectionPoint> {
public:
    FakeConnectionPoint(const IID& events, FakeLogPtr log, QString owner);

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;

    int SinkCount() const { return int(m_sinks.size()); }
    // Calls f on every advised sink (a copy of the list: sinks may unadvise meanwhile).
    template <class I>
    void ForEach(const std::function<void(I*)>& f)
    {
        const QList<ComPtr<IUnknown>> sinks = m_sinks.values();
        for (const ComPtr<IUnknown>& sink : sinks)
            f(static_cast<I*>(sink.get()));
    }

    bool FailAdvise = false;
    bool FailUnadvise = false;

private:
    IID m_events;
    FakeLogPtr m_log;
    QString m_owner;
    QMap<DWORD, ComPtr<IUnknown>> m_sinks;
    DWORD m_nextCookie = 1;
};

// The IConnectionPointContainer part of a fake with one events interface.
class FakeEventSource {
public:
    FakeEventSource(const IID& events, FakeLogPtr log, const QString& owner);
    HRESULT Find(REFIID riid, ComPtr<IConnectionPoint>* ppCP);

    ComPtr<FakeConnectionPoint> Events;
    // False plays an object that sends no events (its search fails).
    bool EventsAvailable = true;

private:
    IID m_events;
};

}  // namespace fake
