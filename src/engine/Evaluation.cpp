#include "engine/Evaluation.h"

#include "engine/ExpressionCallBack.h"
#include "engine/FormatSuffix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int AbortGraceMs = 1000;

// Waits in the event loop until the callback was called or the bound passes.
void WaitUntilNotified(TDebugExpressionCallBack* callBack, int boundMs)
{
    if (!QCoreApplication::instance())
        return;
    QElapsedTimer clock;
    clock.start();
    while (!callBack->Notified() && clock.elapsed() < boundMs) {
        QEventLoop loop;
        callBack->SetWaitLoop(&loop);
        QTimer::singleShot(int(boundMs - clock.elapsed()) + 1, &loop, &QEventLoop::quit);
        if (!callBack->Notified())
            loop.exec();
        callBack->SetWaitLoop(nullptr);
    }
}

}  // namespace

ComPtr<IkyEvalResult> EvaluateInFrame(IDebugStackFrame* frame, const QString& text, int timeoutMs,
                                      bool noSideEffects, bool isCondition)
{
    QString expression = text;
    int digits = 0;
    ParseFormatSuffix(expression, digits);

    ComPtr<IDebugStackFrame> keepFrame(frame);
    ComPtr<IDebugExpressionContext> context;
    if (!frame || FAILED(frame->QueryInterface(IID_IDebugExpressionContext, context.putVoid())) || !context)
        throw EEngineError(QStringLiteral("Can't get expression context"));

    DWORD flags = DEBUG_TEXT_ISEXPRESSION | DEBUG_TEXT_RETURNVALUE;
    if (noSideEffects)
        flags |= DEBUG_TEXT_NOSIDEEFFECTS;
    if (isCondition)
        flags |= DEBUG_TEXT_CONDITION;
    ComPtr<IDebugExpression> parsed;
    OleCheck(context->ParseLanguageText(expression, 10, QString(), flags, &parsed));
    if (!parsed)
        throw EEngineError(QStringLiteral("Can't parse expression"));

    // A runtime that cannot be interrupted while it evaluates ends the evaluation itself
    // when the caller stops waiting; otherwise it would keep the next request waiting.
    ComPtr<IDebugExpressionTimeOut> bound;
    if (SUCCEEDED(parsed->QueryInterface(IID_IDebugExpressionTimeOut, bound.putVoid())) && bound)
        bound->SetTimeOut(DWORD(std::max(timeoutMs, 1)));

    ComPtr<TDebugExpressionCallBack> callBack(new TDebugExpressionCallBack(parsed.get()));
    OleCheck(parsed->Start(callBack.get()));

    // The wait sleeps in the event loop instead of spinning; every pass re-checks the
    // clock, so the time-out holds however the loop was woken.
    QElapsedTimer clock;
    clock.start();
    while (!callBack->Completed()) {
        const qint64 elapsed = clock.elapsed();
        if (elapsed > timeoutMs) {
            parsed->Abort();
            QCoreApplication::processEvents();
            // The engine refuses a new evaluation while the aborted one is still winding
            // down; a short, bounded wait for its end keeps the next one from failing.
            WaitUntilNotified(callBack.get(), AbortGraceMs);
            callBack->ReleaseExpression();
            throw EEngineError(EvaluateTimeoutText);
        }
        if (!QCoreApplication::instance()) {
            // No event loop to wait in: only the clock can end the wait.
            continue;
        }
        QEventLoop loop;
        callBack->SetWaitLoop(&loop);
        const qint64 remaining = qint64(timeoutMs) - elapsed + 1;
        QTimer::singleShot(int(std::min<qint64>(remaining, 1 << 30)), &loop, &QEventLoop::quit);
        if (!callBack->Completed())
            loop.exec();
        callBack->SetWaitLoop(nullptr);
    }
    ComPtr<IkyEvalResult> result = callBack->Result();
    callBack->ReleaseExpression();
    return result;
}
