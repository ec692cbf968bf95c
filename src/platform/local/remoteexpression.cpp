/*
 * Runs one asynchronous evaluation as a small state machine. Start moves Idle or Done to Running,
 * and finish moves Running to Done, whether from the host's completion via complete or locally via
 * completeLocally. The session holds a registration only while Running. Results can be read only
 * in Done, and the callback is called at most once per run and then released.
 */
#include "platform/local/remoteexpression.h"

#include "platform/protocol/status.h"

namespace orval::platform {

RemoteExpression::RemoteExpression(std::shared_ptr<Session> session, qint64 id)
    : session_(std::move(session))
    , id_(id)
{
}

RemoteExpression::~RemoteExpression()
{
    session_->forgetExpression(id_, this);
}

HRESULT RemoteExpression::Start(IDebugExpressionCallBack* pdecb)
{
    // A second Start while running is refused; starting again from Done begins a new run.
    if (state_ == State::Running)
        return E_UNEXPECTED;
    state_ = State::Running;
    callback_ = pdecb;
    // Registered before the request: the completion may be queued behind its reply.
    session_->registerExpression(id_, this);
    const CallResult r = session_->call(QStringLiteral("expr.start"), { { "expr", double(id_) } });
    // The rollback happens only if the expression is still running. If finish already ran during
    // the call, the Done state and its result are kept.
    if (!r.ok() && state_ == State::Running) {
        session_->forgetExpression(id_, this);
        state_ = State::Idle;
        callback_ = nullptr;
    }
    return r.hr;
}

HRESULT RemoteExpression::Abort()
{
    if (state_ != State::Running)
        return S_FALSE;
    const CallResult r = session_->call(QStringLiteral("expr.abort"), { { "expr", double(id_) } });
    // When the connection is gone, the run is ended here with E_ABORT.
    if (!session_->isOpen())
        completeLocally(E_ABORT, StatusMessage(E_ABORT));
    return r.hr;
}

HRESULT RemoteExpression::QueryIsComplete()
{
    return state_ == State::Done ? S_OK : S_FALSE;
}

HRESULT RemoteExpression::GetResultAsString(HRESULT* phrResult, QString* pbstrResult)
{
    if (state_ != State::Done)
        return E_UNEXPECTED;
    if (phrResult)
        *phrResult = resultHr_;
    if (pbstrResult)
        *pbstrResult = result_.value;
    return S_OK;
}

HRESULT RemoteExpression::GetResultAsDebugProperty(HRESULT* phrResult, ComPtr<IDebugProperty>* ppdp)
{
    if (!ppdp)
        return E_POINTER;
    *ppdp = nullptr;
    if (state_ != State::Done)
        return E_UNEXPECTED;
    if (phrResult)
        *phrResult = resultHr_;
    // A live remote property is handed out only when the host gave a handle and the session is
    // open. Otherwise a read-only copy of the stored record is used.
    if (result_.handle && session_->isOpen())
        *ppdp = MakeCom<RemoteProperty>(session_, result_.handle).get();
    else
        *ppdp = MakeCom<LocalProperty>(result_).get();
    return S_OK;
}

void RemoteExpression::complete(const QJsonObject& args)
{
    qint64 st = 0;
    // A missing status counts as success.
    const HRESULT hr = protocol::readInt(args, "status", &st) ? HRESULT(st) : S_OK;
    PropertyRecord rec = PropertyRecord::fromJson(args.value(QStringLiteral("property")).toObject());
    finish(hr, rec);
}

void RemoteExpression::completeLocally(HRESULT hr, const QString& message)
{
    PropertyRecord rec;
    rec.type = QStringLiteral("Error");
    rec.value = message;
    finish(hr, rec);
}

void RemoteExpression::finish(HRESULT hr, const PropertyRecord& result)
{
    // Later completions or aborts after the first are ignored.
    if (state_ != State::Running)
        return;
    // Unregistering and the callback may drop the last outside reference; this keeps the object
    // alive until return.
    ComPtr<RemoteExpression> keep(this);
    state_ = State::Done;
    resultHr_ = hr;
    result_ = result;
    session_->forgetExpression(id_, this);
    // The callback leaves the member before it is called, so onComplete may call Start again
    // without having its new callback cleared.
    ComPtr<IDebugExpressionCallBack> cb = std::move(callback_);
    callback_ = nullptr;
    if (cb)
        cb->onComplete();
}

} // namespace orval::platform
