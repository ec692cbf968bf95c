#pragma once
// What the platform benchmarks share: a debugger sink that counts breaks, a debug manager sink
// that connects to the first application and breaks it, and a waiter.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

class BenchDebugger : public ComObject<IApplicationDebugger> {
public:
    int breaks = 0;
    ComPtr<IRemoteDebugApplicationThread> thread;
    HRESULT QueryAlive() override { return S_OK; }
    HRESULT CreateInstanceAtDebugger(REFCLSID, IUnknown*, DWORD, REFIID, ComPtr<IUnknown>*) override { return E_NOTIMPL; }
    HRESULT onDebugOutput(const QString&) override { return S_OK; }
    HRESULT onHandleBreakPoint(IRemoteDebugApplicationThread* t, BREAKREASON, IActiveScriptErrorDebug*) override
    {
        thread = t;
        ++breaks;
        return S_OK;
    }
    HRESULT onClose() override { return S_OK; }
    HRESULT onDebuggerEvent(REFIID, IUnknown*) override { return S_OK; }
};

class BenchEvents : public ComObject<IMachineDebugManagerEvents> {
public:
    ComPtr<IRemoteDebugApplication> app;
    BenchDebugger* dbg = nullptr;
    HRESULT onAddApplication(IRemoteDebugApplication* a, DWORD) override
    {
        app = a;
        a->ConnectDebugger(dbg);
        a->CauseBreak();
        return S_OK;
    }
    HRESULT onRemoveApplication(IRemoteDebugApplication*, DWORD) override { return S_OK; }
};

// Waits the way a UI event loop does: blocked until something arrives, not spinning (a
// spinning waiter would take a core from the host's threads on a small machine).
inline bool benchWaitFor(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(50);
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
