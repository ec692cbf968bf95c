/*
 * Implements the system calls the engine uses, namely object creation, thread window enumeration,
 * visibility and activation, on top of the local script-host code, and routes platform messages to
 * a replaceable handler or to stderr.
 */
#include "platform/platform.h"

#include "platform/cdp/combinedmanager.h"
#include "platform/local/hostwindows.h"
#include "platform/local/machinedebugmanager.h"

#include <cstdio>

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    // Only the machine debug manager class can be created, and only when some CLSCTX_ALL context
    // bit is requested; everything else reads as unregistered.
    if (!(rclsid == CLSID_MachineDebugManager) || (dwClsContext & CLSCTX_ALL) == 0)
        return REGDB_E_CLASSNOTREG;
    ComPtr<orval::platform::MachineDebugManager> manager;
    QString why;
    const HRESULT hr = orval::platform::MachineDebugManager::Create(&manager, &why);
    if (FAILED(hr)) {
        // The status alone cannot say which directory is unusable, or why.
        ReportPlatformMessage(QStringLiteral("The machine debug manager is not available: %1").arg(why));
        return hr;
    }
    // Node.js processes and pages are listed beside the local script hosts.
    ComPtr<orval::platform::cdp::CombinedDebugManager> combined;
    const HRESULT combinedHr = orval::platform::cdp::CombinedDebugManager::Create(manager.get(), &combined);
    // Unlike the manager's failure, this one returns its status without a message.
    if (FAILED(combinedHr))
        return combinedHr;
    // The caller gets its interface from the combined manager, never from the local manager
    // directly.
    return combined->QueryInterface(riid, ppv);
}

bool EnumThreadWindows(DWORD dwThreadId, const std::function<bool(HWND)>& callback)
{
    return orval::platform::EnumHostThreadWindows(dwThreadId, callback);
}

bool IsWindowVisible(HWND hwnd)
{
    return orval::platform::IsHostWindowVisible(hwnd);
}

bool SetForegroundWindow(HWND hwnd)
{
    return orval::platform::ActivateHostWindow(hwnd);
}

namespace {
PlatformMessageHandler& PlatformMessageSink()
{
    static PlatformMessageHandler handler;
    return handler;
}
} // namespace

PlatformMessageHandler SetPlatformMessageHandler(PlatformMessageHandler handler)
{
    // The previous handler is handed back so a caller can restore it later.
    PlatformMessageHandler previous = std::move(PlatformMessageSink());
    PlatformMessageSink() = std::move(handler);
    return previous;
}

void ReportPlatformMessage(const QString& message)
{
    if (const PlatformMessageHandler& handler = PlatformMessageSink()) {
        handler(message);
        return;
    }
    // With no handler set the message goes to stderr, flushed at once so it is not lost if the
    // process ends.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}
