#pragma once
// What the platform benchmarks share: a debugger sink that counts breaks, a debug manager sink
// that connects to the first application and breaks it, and a waiter.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

// A cscript host run with debugging on, under a debug manager directory and settings file of
// its own, attached by a BenchDebugger and stopped at its first statement.
struct BenchHost {
    QTemporaryDir tmp;
    ComPtr<IMachineDebugManager> mdm;
    ComPtr<BenchDebugger> dbg = MakeCom<BenchDebugger>();
    ComPtr<BenchEvents> events = MakeCom<BenchEvents>();
    ComPtr<IConnectionPoint> cp;
    DWORD cookie = 0;
    QProcess host;

    // Null once the host stands at its first statement, else what went wrong.
    const char* start(const QString& cscript, const QString& fileName, const QByteArray& source)
    {
        qputenv("ORVAL_MDM_DIR", QFile::encodeName(tmp.filePath("mdm")));
        qputenv("ORVAL_REGISTRY_FILE", QFile::encodeName(tmp.filePath("registry")));
        if (FAILED(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &mdm)))
            return "no machine debug manager";
        events->dbg = dbg.get();
        mdm.query<IConnectionPointContainer>()->FindConnectionPoint(IID_IMachineDebugManagerEvents, &cp);
        cp->Advise(events->identity(), &cookie);
        const QString script = tmp.filePath(fileName);
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly) || f.write(source) != source.size())
            return "the script could not be written";
        f.close();
        host.start(cscript, { "//D", "//Nologo", script });
        if (!host.waitForStarted() || !benchWaitFor([this] { return dbg->breaks == 1; }, 10000))
            return "the host did not stop at its first statement";
        return nullptr;
    }
};
