#include "platform/platform.h"

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    if (!(rclsid == CLSID_MachineDebugManager) || (dwClsContext & CLSCTX_ALL) == 0)
        return REGDB_E_CLASSNOTREG;
    (void)riid;
    // The local machine debug manager is not built yet.
    return REGDB_E_CLASSNOTREG;
}

bool EnumThreadWindows(DWORD, const std::function<bool(HWND)>&)
{
    return false;
}

bool IsWindowVisible(HWND)
{
    return false;
}

bool SetForegroundWindow(HWND)
{
    return false;
}
