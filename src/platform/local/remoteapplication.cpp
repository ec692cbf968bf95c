/*
 * Implements the proxy of one host application over its Session. Most IRemoteDebugApplication
 * calls become one named session call whose status is returned. The name, root node and thread
 * list come from a single app.info call that loadInfo caches. The constructor registers the proxy
 * as the session's application, and the destructor unregisters it and closes the session. The
 * connected debugger sink is kept in the session.
 */
#include "platform/local/remoteapplication.h"

#include "platform/local/enumerators.h"
#include "platform/local/remotenode.h"
#include "platform/local/remotethread.h"

#include <QCoreApplication>

namespace orval::platform {

RemoteApplication::RemoteApplication(std::shared_ptr<Session> session)
    : session_(std::move(session))
{
    session_->application = this;
}

RemoteApplication::~RemoteApplication()
{
    // Cleared only when the slot still holds this proxy, so a later proxy registered on the same
    // session keeps its place.
    if (session_->application == this)
        session_->application = nullptr;
    // Nobody holds the application any more: end the debugging connection, so the host
    // runs on undebugged even when other proxies of it are still referenced somewhere
    // (a sink that keeps a thread of the last break would otherwise keep the session,
    // and through it the sink, alive for ever).
    session_->debugger = nullptr;
    session_->close();
}

qint64 RemoteApplication::processId() const
{
    return session_->hostPid();
}

bool RemoteApplication::launchedByAnotherDebugger() const
{
    const qint64 by = session_->launchedBy();
    // A value of 0 or less means no launching debugger was recorded; a positive value other than
    // this process's pid is another debugger.
    return by > 0 && by != QCoreApplication::applicationPid();
}

bool RemoteApplication::waitingForDebugger() const
{
    // The host is asked on every call, with nothing cached; a failed call counts as false, here
    // and in debuggedByAnother.
    const CallResult r = session_->call(QStringLiteral("app.debuggerState"));
    return r.ok() && r.result.value(QStringLiteral("waiting")).toBool();
}

bool RemoteApplication::debuggedByAnother() const
{
    const CallResult r = session_->call(QStringLiteral("app.debuggerState"));
    return r.ok() && r.result.value(QStringLiteral("connected")).toBool() && !r.result.value(QStringLiteral("mine")).toBool();
}

HRESULT RemoteApplication::releaseWaiting()
{
    return session_->call(QStringLiteral("app.release")).hr;
}

bool RemoteApplication::loadInfo(HRESULT* hr)
{
    // Only a successful answer is cached, so after a failure the next caller asks again. Thread
    // entries whose handle is 0 are skipped.
    if (infoLoaded_)
        return true;
    const CallResult r = session_->call(QStringLiteral("app.info"));
    if (!r.ok()) {
        *hr = r.hr;
        return false;
    }
    name_ = r.result.value(QStringLiteral("name")).toString();
    rootNode_ = handleOf(r.result, "rootNode");
    threads_.clear();
    const QJsonArray threads = r.result.value(QStringLiteral("threads")).toArray();
    for (const QJsonValue& t : threads) {
        if (const qint64 id = handleOf(t.toObject(), "thread"))
            threads_.append(id);
    }
    infoLoaded_ = true;
    return true;
}

HRESULT RemoteApplication::ResumeFromBreakPoint(IRemoteDebugApplicationThread* prptFocus, BREAKRESUMEACTION bra,
                                                ERRORRESUMEACTION era)
{
    if (bra > BREAKRESUMEACTION_IGNORE || era > ERRORRESUMEACTION_SkipErrorStatement)
        return E_INVALIDARG;
    // Without a focus thread, the thread of the session's last break is resumed, and 0 there gives
    // E_ORVAL_NOTSTOPPED. Only a RemoteThread is accepted as focus.
    qint64 threadId = session_->lastBreakThread;
    if (prptFocus) {
        auto* t = dynamic_cast<RemoteThread*>(prptFocus);
        if (!t)
            return E_INVALIDARG;
        threadId = t->id();
    }
    if (!threadId)
        return E_ORVAL_NOTSTOPPED;
    return session_->call(QStringLiteral("app.resume"),
                          { { "thread", double(threadId) }, { "action", double(bra) }, { "errorAction", double(era) } })
        .hr;
}

HRESULT RemoteApplication::CauseBreak()
{
    return session_->call(QStringLiteral("app.causeBreak")).hr;
}

HRESULT RemoteApplication::ConnectDebugger(IApplicationDebugger* pad)
{
    if (!pad)
        return E_POINTER;
    const CallResult r = session_->call(QStringLiteral("app.connectDebugger"));
    // The sink is stored only after the host accepts, so a refused connection leaves any earlier
    // debugger in place.
    if (r.ok())
        session_->debugger = pad;
    return r.hr;
}

HRESULT RemoteApplication::DisconnectDebugger()
{
    // Forget the sink whatever the host says: after this call no break may reach it.
    session_->debugger = nullptr;
    return session_->call(QStringLiteral("app.disconnectDebugger")).hr;
}

HRESULT RemoteApplication::GetDebugger(ComPtr<IApplicationDebugger>* pad)
{
    if (!pad)
        return E_POINTER;
    *pad = nullptr;
    // A debugger of another process cannot be handed out as an object here.
    if (!session_->debugger)
        return E_FAIL;
    *pad = session_->debugger;
    return S_OK;
}

HRESULT RemoteApplication::QueryAlive()
{
    return session_->call(QStringLiteral("app.queryAlive")).hr;
}

HRESULT RemoteApplication::EnumThreads(ComPtr<IEnumRemoteDebugApplicationThreads>* pperdat)
{
    if (!pperdat)
        return E_POINTER;
    *pperdat = nullptr;
    HRESULT hr = S_OK;
    if (!loadInfo(&hr))
        return hr;
    QList<ComPtr<IRemoteDebugApplicationThread>> items;
    // Uses the thread ids cached by the first successful loadInfo; this call does not ask the host
    // again.
    for (qint64 id : std::as_const(threads_))
        items.append(ComPtr<IRemoteDebugApplicationThread>(session_->thread(id).get()));
    *pperdat = MakeCom<ThreadEnumerator>(items).get();
    return S_OK;
}

HRESULT RemoteApplication::GetName(QString* pbstrName)
{
    if (!pbstrName)
        return E_POINTER;
    HRESULT hr = S_OK;
    if (!loadInfo(&hr))
        return hr;
    *pbstrName = name_;
    return S_OK;
}

HRESULT RemoteApplication::GetRootNode(ComPtr<IDebugApplicationNode>* ppdanRoot)
{
    if (!ppdanRoot)
        return E_POINTER;
    *ppdanRoot = nullptr;
    HRESULT hr = S_OK;
    if (!loadInfo(&hr))
        return hr;
    // A missing root handle gives E_FAIL; a handle the session cannot turn into a node gives
    // E_ORVAL_LIMIT.
    if (!rootNode_)
        return E_FAIL;
    *ppdanRoot = session_->node(rootNode_).get();
    return *ppdanRoot ? S_OK : E_ORVAL_LIMIT;
}

} // namespace orval::platform
