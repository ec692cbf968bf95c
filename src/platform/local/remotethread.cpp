/*
 * Proxies one host script thread by its handle, turning each interface call into a synchronous
 * session call ("thread.info", "thread.frames" or "thread.windows") and converting the JSON reply.
 * The only state kept locally is the system thread id, fetched on first request and then cached.
 * Description and state are asked afresh on every call. The session's thread cache holds a raw
 * pointer to this proxy, so the destructor must remove it.
 */
#include "platform/local/remotethread.h"

#include "platform/local/enumerators.h"
#include "platform/local/remoteapplication.h"
#include "platform/local/remoteframe.h"

namespace orval::platform {

RemoteThread::RemoteThread(std::shared_ptr<Session> session, qint64 id)
    : session_(std::move(session))
    , id_(id)
{
}

RemoteThread::~RemoteThread()
{
    // forgetThread removes the entry only if it still points at this proxy, so a newer proxy for
    // the same id is left in place.
    session_->forgetThread(id_, this);
}

HRESULT RemoteThread::GetSystemThreadId(DWORD* dwThreadId)
{
    if (!dwThreadId)
        return E_POINTER;
    // Zero means not fetched yet, so a host that reports 0 is asked again on every call.
    if (!systemId_) {
        const CallResult r = session_->call(QStringLiteral("thread.info"), { { "thread", double(id_) } });
        if (!r.ok())
            return r.hr;
        quint32 sid = 0;
        if (!protocol::readUInt32(r.result, "systemId", &sid))
            return E_FAIL;
        systemId_ = sid;
    }
    *dwThreadId = systemId_;
    return S_OK;
}

HRESULT RemoteThread::GetApplication(ComPtr<IRemoteDebugApplication>* pprda)
{
    if (!pprda)
        return E_POINTER;
    *pprda = session_->application;
    // The out pointer is assigned even when the application pointer is null; callers get null
    // together with E_FAIL.
    return session_->application ? S_OK : E_FAIL;
}

HRESULT RemoteThread::EnumStackFrames(ComPtr<IEnumDebugStackFrames>* ppedsf)
{
    if (!ppedsf)
        return E_POINTER;
    *ppedsf = nullptr;
    const CallResult r = session_->call(QStringLiteral("thread.frames"), { { "thread", double(id_) } });
    if (!r.ok())
        return r.hr;
    QList<DebugStackFrameDescriptor> frames;
    const QJsonArray list = r.result.value(QStringLiteral("frames")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject f = v.toObject();
        const qint64 frameId = handleOf(f, "frame");
        // handleOf yields 0 for a missing or non-positive handle, so such frames are skipped
        // rather than failing the whole list.
        if (!frameId)
            continue;
        DebugStackFrameDescriptor d;
        d.pdsf = MakeCom<RemoteFrame>(session_, frameId, id_, f.value(QStringLiteral("description")).toString(),
                                      f.value(QStringLiteral("language")).toString(), handleOf(f, "code"))
                     .get();
        d.fFinal = false;
        frames.append(d);
    }
    *ppedsf = MakeCom<StackFrameEnumerator>(frames).get();
    return S_OK;
}

HRESULT RemoteThread::GetDescription(QString* pbstrDescription, QString* pbstrState)
{
    const CallResult r = session_->call(QStringLiteral("thread.info"), { { "thread", double(id_) } });
    if (!r.ok())
        return r.hr;
    if (pbstrDescription)
        *pbstrDescription = r.result.value(QStringLiteral("description")).toString();
    if (pbstrState) {
        // Any value other than THREAD_STATE_SUSPENDED, including a missing field read as 0, is
        // reported as "Running".
        const int state = r.result.value(QStringLiteral("state")).toInt();
        *pbstrState = state == int(THREAD_STATE_SUSPENDED) ? QStringLiteral("Suspended") : QStringLiteral("Running");
    }
    return S_OK;
}

HRESULT RemoteThread::GetState(DWORD* pState)
{
    if (!pState)
        return E_POINTER;
    const CallResult r = session_->call(QStringLiteral("thread.info"), { { "thread", double(id_) } });
    if (!r.ok())
        return r.hr;
    quint32 state = 0;
    // A missing or malformed state gives E_FAIL instead of a made-up 0.
    if (!protocol::readUInt32(r.result, "state", &state))
        return E_FAIL;
    *pState = state;
    return S_OK;
}

HRESULT RemoteThread::windows(QList<Window>* out)
{
    const CallResult r = session_->call(QStringLiteral("thread.windows"), { { "thread", double(id_) } });
    if (!r.ok())
        return r.hr;
    // The list is cleared only after the call succeeds, so on failure out keeps its old contents;
    // out must be non-null.
    out->clear();
    const QJsonArray list = r.result.value(QStringLiteral("windows")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject w = v.toObject();
        // Entries without a positive window handle are dropped.
        if (const qint64 id = handleOf(w, "window"))
            out->append({ id, w.value(QStringLiteral("visible")).toBool() });
    }
    return S_OK;
}

} // namespace orval::platform
