#pragma once
// The callback an evaluation hands to the script engine: on completion it reads the
// result's type, value and property into a fresh evaluation result and wakes the wait.

#include "engine/EvalResult.h"

#include <QPointer>

class QEventLoop;

class TDebugExpressionCallBack : public TUnknownObject<IDebugExpressionCallBack> {
public:
    explicit TDebugExpressionCallBack(IDebugExpression* expression);

    HRESULT onComplete() override;

    bool Completed() const { return m_completed; }
    // Whether onComplete was called at all (also for an evaluation that failed or was
    // aborted, whose result cannot be read).
    bool Notified() const { return m_notified; }
    const ComPtr<IkyEvalResult>& Result() const { return m_result; }
    IDebugExpression* Expression() const { return m_expression.get(); }
    // The platform may keep the callback after an abandoned evaluation; dropping the
    // expression breaks the cycle between the two.
    void ReleaseExpression() { m_expression = nullptr; }
    // The event loop the evaluation waits in; quit when the result arrives.
    void SetWaitLoop(QEventLoop* loop);

protected:
    ~TDebugExpressionCallBack() override;

private:
    ComPtr<IDebugExpression> m_expression;
    ComPtr<IkyEvalResult> m_result;
    bool m_completed = false;
    bool m_notified = false;
    QPointer<QEventLoop> m_waitLoop;
};
