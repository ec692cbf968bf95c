/*
 * Implements the IConnectionPoint calls of ConnectionPoint. Advise queries each sink for the
 * point's interface and stores it under a fresh cookie, counting up from 1. Unadvise removes a
 * sink by its cookie, and forEach in the header walks a copy of the stored list.
 */
#include "platform/local/connectionpoint.h"

namespace orval::platform {

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID)
{
    if (!pIID)
        return E_POINTER;
    *pIID = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie)
{
    if (!pdwCookie)
        return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink)
        return E_POINTER;
    ComPtr<IUnknown> sink;
    // A sink that lacks the interface is refused, and *pdwCookie stays 0.
    if (FAILED(pUnkSink->QueryInterface(iid_, sink.putVoid())) || !sink)
        return CONNECT_E_CANNOTCONNECT;
    const DWORD cookie = nextCookie_++;
    sinks_.append({ cookie, sink });
    *pdwCookie = cookie;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie)
{
    for (qsizetype i = 0; i < sinks_.size(); ++i) {
        if (sinks_[i].cookie == dwCookie) {
            // Release after removal: the sink's destructor may call back into us.
            ComPtr<IUnknown> keep = sinks_[i].sink;
            sinks_.removeAt(i);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

} // namespace orval::platform
