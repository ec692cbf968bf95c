#pragma once
// Evaluating an expression in a stack frame: the script engine works asynchronously, and
// the caller waits in the UI thread's event loop (timers, posted events and further
// platform callbacks keep running) until the result arrives or the time-out passes.

#include "engine/EvalResult.h"

inline const QString EvaluateTimeoutText = QStringLiteral("Evaluate timeout. Script engine is not responding");

// Removes a display suffix, evaluates the text in the frame and returns its result. Fails
// when the frame has no expression context, the text cannot be parsed or started, or the
// evaluation does not complete within timeoutMs (it is aborted then).
ComPtr<IkyEvalResult> EvaluateInFrame(IDebugStackFrame* frame, const QString& text, int timeoutMs,
                                      bool noSideEffects, bool isCondition = false);
