// An expression evaluated in a frame of a stopped debuggee. Start sends the request and
// returns; onComplete runs from the event loop when the reply is delivered, or at once
// when the connection is lost.
//
// A runtime that evaluates does not read further requests, so nothing sent can stop an
// endless evaluation. Every evaluation therefore carries a time bound that the runtime
// enforces itself; Abort completes the expression at once as aborted, and the runtime
// ends it when its bound passes.
#pragma once

#include "platform/cdp/cdptarget.h"

namespace orval::platform::cdp {

class CdpExpression : public ComObject<IDebugExpression, IDebugExpressionTimeOut> {
public:
    CdpExpression(std::shared_ptr<CdpTarget> target, QString callFrameId, QString text, DWORD flags);
    ~CdpExpression() override;

    HRESULT Start(IDebugExpressionCallBack* pdecb) override;
    HRESULT Abort() override;
    HRESULT QueryIsComplete() override;
    HRESULT GetResultAsString(HRESULT* phrResult, QString* pbstrResult) override;
    HRESULT GetResultAsDebugProperty(HRESULT* phrResult, ComPtr<IDebugProperty>* ppdp) override;
    // The debugger's own bound for this evaluation; the default bound when never told.
    HRESULT SetTimeOut(DWORD dwMilliseconds) override;

    void completeLocally(HRESULT hr, const QString& message);

    // The bound the runtime puts on an evaluation the debugger did not give its own; the
    // debugger's default evaluation time-out.
    static void setEvaluationBound(int ms);
    static int evaluationBound();

    // The runtime's refusal of a side effect, in the words the debugger uses for it.
    static QString SideEffectText(const QString& expression);

private:
    void finish(HRESULT hr, const QJsonObject& value, const QString& error);

    enum class State { Idle, Running, Done };
    std::shared_ptr<CdpTarget> target_;
    quint64 generation_;
    QString callFrameId_;
    QString text_;
    DWORD flags_;
    int boundMs_ = -1;
    State state_ = State::Idle;
    ComPtr<IDebugExpressionCallBack> callback_;
    HRESULT resultHr_ = S_OK;
    QJsonObject value_;
    QString error_;
};

} // namespace orval::platform::cdp
