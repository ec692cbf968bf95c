// Proxy of an expression being evaluated in a frame of a stopped thread. Start returns
// at once; onComplete of the callback runs on the UI thread when the host reports the
// end (or at once when the connection is lost).
#pragma once

#include "platform/local/remoteproperty.h"
#include "platform/local/session.h"

namespace orval::platform {

class RemoteExpression : public ComObject<IDebugExpression> {
public:
    RemoteExpression(std::shared_ptr<Session> session, qint64 id);
    ~RemoteExpression() override;

    HRESULT Start(IDebugExpressionCallBack* pdecb) override;
    HRESULT Abort() override;
    HRESULT QueryIsComplete() override;
    HRESULT GetResultAsString(HRESULT* phrResult, QString* pbstrResult) override;
    HRESULT GetResultAsDebugProperty(HRESULT* phrResult, ComPtr<IDebugProperty>* ppdp) override;

    // From the session: the host's expr.complete event, or a local end (lost host).
    void complete(const QJsonObject& args);
    void completeLocally(HRESULT hr, const QString& message);

private:
    void finish(HRESULT hr, const PropertyRecord& result);

    enum class State { Idle, Running, Done };
    std::shared_ptr<Session> session_;
    qint64 id_;
    State state_ = State::Idle;
    ComPtr<IDebugExpressionCallBack> callback_;
    HRESULT resultHr_ = S_OK;
    PropertyRecord result_;
};

} // namespace orval::platform
