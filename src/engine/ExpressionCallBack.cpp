/*
 * Completion side of an evaluation. The engine calls onComplete when the expression ends, and the
 * callback reads the result's type, value and property into the result made at construction.
 * Completed turns true only when that read succeeds. In every case the event loop the caller
 * registered through SetWaitLoop is quit.
 */
#include "engine/ExpressionCallBack.h"

#include <QEventLoop>

TDebugExpressionCallBack::TDebugExpressionCallBack(IDebugExpression* expression)
    : m_expression(expression)
    , m_result(NewEvalResult())
{
}

TDebugExpressionCallBack::~TDebugExpressionCallBack()
{
    Destroying = true;
}

void TDebugExpressionCallBack::SetWaitLoop(QEventLoop* loop)
{
    m_waitLoop = loop;
}

HRESULT TDebugExpressionCallBack::onComplete()
{
    // Holds a reference for the whole call, so the object stays alive even if the waiter drops its
    // last reference once the loop quits.
    ComPtr<TDebugExpressionCallBack> keepAlive(this);
    // Set before the read, so a failed or aborted evaluation still counts as notified, and the
    // abort grace wait can end.
    m_notified = true;
    try {
        CheckInterface(m_expression.get());
        HRESULT evaluationStatus = S_OK;
        ComPtr<IDebugProperty> property;
        m_expression->GetResultAsDebugProperty(&evaluationStatus, &property);
        DebugPropertyInfo info;
        OleCheck(CheckInterface(property.get())
                     ->GetPropertyInfo(DBGPROP_INFO_TYPE | DBGPROP_INFO_VALUE | DBGPROP_INFO_DEBUGPROP, 10, &info));
        m_result->AssignPropertyInfo(info);
        m_completed = true;
    } catch (const std::exception& e) {
        // Left incomplete: the waiting evaluation ends by its time-out.
        TraceException(QStringLiteral("TDebugExpressionCallBack.onComplete"), e);
    }
    if (m_waitLoop)
        m_waitLoop->quit();
    return S_OK;
}
