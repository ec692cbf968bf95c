// A connection point for one events interface: keeps the advised sinks by cookie and
// calls them in the order they were advised.
#pragma once

#include "platform/activdbg.h"

#include <QList>

#include <functional>

namespace orval::platform {

class ConnectionPoint : public ComObject<IConnectionPoint> {
public:
    explicit ConnectionPoint(const IID& iid)
        : iid_(iid)
    {
    }

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;

    bool hasSinks() const { return !sinks_.isEmpty(); }

    // Calls fn for every sink advised when the call starts. A sink that unadvises during
    // the round is still called in it; an exception from a sink does not stop the others.
    template <class Sink>
    void forEach(const std::function<void(Sink*)>& fn)
    {
        const QList<Entry> snapshot = sinks_;
        for (const Entry& e : snapshot) {
            try {
                fn(static_cast<Sink*>(e.sink.get()));
            } catch (...) {
            }
        }
    }

    // Drops every sink (the object that owns the point goes away).
    void clear() { sinks_.clear(); }

private:
    struct Entry {
        DWORD cookie;
        ComPtr<IUnknown> sink; // the sink queried for iid_
    };
    IID iid_;
    QList<Entry> sinks_;
    DWORD nextCookie_ = 1;
};

} // namespace orval::platform
