// Entry points of the local debugging platform that are not methods of an interface:
// object creation and the few window services the debugger uses on a stopped host.
#pragma once

#include "platform/activdbg.h"

#include <functional>

// Creates an object of a registered class. The one class known here is the machine debug
// manager (CLSID_MachineDebugManager): each call gives a new manager object of this
// process, watching the per-user directory of debuggable applications. Aggregation is
// not supported (pUnkOuter must be null). Must be called on the thread that runs the Qt
// event loop (the UI thread): the manager delivers its events there.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);

template <class T>
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, ComPtr<T>* out)
{
    if (!out)
        return E_POINTER;
    return CoCreateInstance(rclsid, pUnkOuter, dwClsContext, T::iid, out->putVoid());
}

// A top-level window of a debugged host, as a handle the functions below understand.
using HWND = quint64;

// Calls callback for each top-level window of the host thread with the given system
// thread id (as GetSystemThreadId reports it) until the callback returns false. A thread
// without windows (a console host) gives no call and true. Returns false only when the
// thread is not known to any application of this process's debug manager.
bool EnumThreadWindows(DWORD dwThreadId, const std::function<bool(HWND)>& callback);
bool IsWindowVisible(HWND hwnd);
// Asks the host to raise and activate its window; false when it could not.
bool SetForegroundWindow(HWND hwnd);

// Where the platform says what the user should know and no status can carry: the debug
// manager cannot start, an application was cut off, does not answer, or sent more than
// the debugger takes from one application. The default writes the line to standard
// error; a program may show it elsewhere. Returns the handler installed before.
using PlatformMessageHandler = std::function<void(const QString& message)>;
PlatformMessageHandler SetPlatformMessageHandler(PlatformMessageHandler handler);
void ReportPlatformMessage(const QString& message);
