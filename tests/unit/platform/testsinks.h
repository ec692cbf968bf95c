// Event sinks of the debugger's side that record what reached them, for the tests.
#pragma once

#include "platform/activdbg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>

// Runs the event loop until pred holds or ms pass.
inline bool WaitUntil(const std::function<bool()>& pred, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    // pred is checked before each 10 ms round of event processing. A predicate that already holds
    // returns true without processing any events; otherwise the wait gives up once more than ms
    // milliseconds have passed.
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Records debug output and each breakpoint, including whether it arrived on the application's main
// thread. onBreak, if set, runs after the entry is stored.
class RecordingDebugger : public ComObject<IApplicationDebugger, IApplicationDebuggerUI> {
public:
    struct Break {
        ComPtr<IRemoteDebugApplicationThread> thread;
        BREAKREASON reason;
        ComPtr<IActiveScriptErrorDebug> error;
        bool onMainThread;
    };
    QList<Break> breaks;
    QStringList output;
    std::function<void(const Break&)> onBreak;

    HRESULT QueryAlive() override { return S_OK; }
    // Refuses remote instance creation with E_NOTIMPL; the other callbacks just return S_OK.
    HRESULT CreateInstanceAtDebugger(REFCLSID, IUnknown*, DWORD, REFIID, ComPtr<IUnknown>*) override { return E_NOTIMPL; }
    HRESULT onDebugOutput(const QString& s) override
    {
        output << s;
        return S_OK;
    }
    HRESULT onHandleBreakPoint(IRemoteDebugApplicationThread* t, BREAKREASON br, IActiveScriptErrorDebug* e) override
    {
        // The main-thread check compares against QCoreApplication::instance(), so a
        // QCoreApplication must exist before a break arrives.
        breaks.append({ ComPtr<IRemoteDebugApplicationThread>(t), br, ComPtr<IActiveScriptErrorDebug>(e),
                        QThread::currentThread() == QCoreApplication::instance()->thread() });
        // The hook receives the entry already stored in breaks, not a temporary.
        if (onBreak)
            onBreak(breaks.last());
        return S_OK;
    }
    HRESULT onClose() override { return S_OK; }
    HRESULT onDebuggerEvent(REFIID, IUnknown*) override { return S_OK; }
    HRESULT BringDocumentToTop(IDebugDocumentText*) override { return S_OK; }
    HRESULT BringDocumentContextToTop(IDebugDocumentContext*) override { return S_OK; }
};

// Holds a reference to every added and removed application, so tests can inspect them after the
// callbacks return; onAdd runs after the add is stored.
class RecordingMdmSink : public ComObject<IMachineDebugManagerEvents> {
public:
    QList<ComPtr<IRemoteDebugApplication>> added, removed;
    std::function<void(IRemoteDebugApplication*)> onAdd;
    HRESULT onAddApplication(IRemoteDebugApplication* app, DWORD) override
    {
        added.append(ComPtr<IRemoteDebugApplication>(app));
        if (onAdd)
            onAdd(app);
        return S_OK;
    }
    HRESULT onRemoveApplication(IRemoteDebugApplication* app, DWORD) override
    {
        removed.append(ComPtr<IRemoteDebugApplication>(app));
        return S_OK;
    }
};

class RecordingNodeSink : public ComObject<IDebugApplicationNodeEvents> {
public:
    QStringList log;
    HRESULT onAddChild(IDebugApplicationNode* n) override
    {
        QString name;
        // The GetName result is not checked; if it fails, name stays empty and the log line reads
        // "add ".
        n->GetName(DOCUMENTNAMETYPE_APPNODE, &name);
        log << "add " + name;
        return S_OK;
    }
    HRESULT onRemoveChild(IDebugApplicationNode*) override
    {
        log << "remove";
        return S_OK;
    }
    HRESULT onDetach() override { return S_OK; }
    HRESULT onAttach(IDebugApplicationNode*) override { return S_OK; }
};

class RecordingTextSink : public ComObject<IDebugDocumentTextEvents> {
public:
    QStringList log;
    HRESULT onDestroy() override { return S_OK; }
    HRESULT onInsertText(ULONG p, ULONG n) override { return note("insert", p, n); }
    HRESULT onRemoveText(ULONG p, ULONG n) override { return note("remove", p, n); }
    HRESULT onReplaceText(ULONG p, ULONG n) override { return note("replace", p, n); }
    HRESULT onUpdateTextAttributes(ULONG, ULONG) override { return S_OK; }
    HRESULT onUpdateDocumentAttributes(TEXT_DOC_ATTR) override { return S_OK; }

private:
    // Formats entries such as "insert 3 2", meaning position 3 and count 2.
    HRESULT note(const char* what, ULONG p, ULONG n)
    {
        log << QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(p).arg(n);
        return S_OK;
    }
};

class CompletionFlag : public ComObject<IDebugExpressionCallBack> {
public:
    int completions = 0;
    // Tests read completions to learn how many times an expression evaluation finished.
    HRESULT onComplete() override
    {
        ++completions;
        return S_OK;
    }
};

// Connects a sink to an object's connection point; returns the cookie (0 on failure).
template <class Events>
DWORD AdviseOn(IUnknown* source, IUnknown* sink, ComPtr<IConnectionPoint>* cpOut = nullptr)
{
    // Each failing step returns 0, as does a successful Advise that hands back cookie 0. cpOut is
    // filled only on full success, giving callers the point to Unadvise on later.
    ComPtr<IConnectionPointContainer> cpc;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, cpc.putVoid())))
        return 0;
    ComPtr<IConnectionPoint> cp;
    if (FAILED(cpc->FindConnectionPoint(Events::iid, &cp)))
        return 0;
    DWORD cookie = 0;
    if (FAILED(cp->Advise(sink, &cookie)))
        return 0;
    if (cpOut)
        *cpOut = cp;
    return cookie;
}
