/*
 * Decides, statement by statement, whether the interpreter stops for the debugger. Requests from
 * other threads set an atomic flag and raise trap_ at once, while updateTrap() recomputes trap_
 * from the listener, those flags and the evaluation count. onStatement(), onReturn(),
 * languageBreak() and errorBreak() pick a BreakReason and go through stopAt(). stopAt() calls the
 * listener, records any step action with the depth it was given at, and throws ScriptAbort on
 * Abort.
 */
#include "script/runtime/debugcontroller.h"

namespace orval::script {

void DebugController::setListener(DebugListener* listener)
{
    listener_ = listener;
    // Recomputed so that clearing the listener lets trap_ fall again unless a request or an
    // evaluation is still pending.
    updateTrap();
}

void DebugController::updateTrap()
{
    // With a listener every statement takes the slow path: breakpoints live on the
    // statements themselves, so checking one costs a load, and the debug server may set
    // one at any moment without having to wake the interpreter.
    trap_.store(listener_ != nullptr || breakRequested_.load() || abortRequested_.load() ||
                    stopRequested_.load() || evaluating_ > 0,
                std::memory_order_relaxed);
}

void DebugController::causeBreak()
{
    breakRequested_.store(true);
    // trap_ is raised directly rather than through updateTrap(), which reads listener_ and
    // evaluating_, fields used only on the interpreter thread.
    trap_.store(true, std::memory_order_relaxed);
}

void DebugController::abortEvaluation()
{
    abortRequested_.store(true);
    trap_.store(true, std::memory_order_relaxed);
}

void DebugController::requestStop()
{
    stopRequested_.store(true);
    trap_.store(true, std::memory_order_relaxed);
}

void DebugController::beginEvaluation()
{
    // Only the outermost evaluation clears a leftover abort request, so an abort aimed at an
    // earlier evaluation cannot cancel a new one.
    if (evaluating_++ == 0)
        abortRequested_.store(false);
    updateTrap();
}

void DebugController::endEvaluation()
{
    // The > 0 test keeps an unmatched end from driving the count negative; leaving the last
    // evaluation clears the abort so it cannot reach later script.
    if (evaluating_ > 0 && --evaluating_ == 0)
        abortRequested_.store(false);
    updateTrap();
}

void DebugController::setBreakpoint(Statement* statement, BreakpointState state)
{
    if (statement)
        statement->breakpoint.store(state);
}

void DebugController::onStatement(Statement* statement, int depth)
{
    // A host stop is checked first because it ends the script even inside a debugger evaluation.
    if (stopRequested_.load(std::memory_order_relaxed))
        throw ScriptAbort{};
    // During a debugger evaluation only an abort matters; breakpoints and steps are skipped.
    if (evaluating_ > 0) {
        if (abortRequested_.load(std::memory_order_relaxed))
            throw ScriptAbort{};
        return;
    }
    if (!listener_ || !statement)
        return;

    BreakInfo info;
    info.statement = statement;
    bool stop = false;
    // An enabled breakpoint wins over a pending halt, which wins over stepping; a Disabled
    // breakpoint falls through.
    if (statement->breakpoint.load(std::memory_order_relaxed) == BreakpointState::Enabled) {
        info.reason = BreakReason::Breakpoint;
        stop = true;
    } else if (breakRequested_.load(std::memory_order_relaxed)) {
        info.reason = BreakReason::DebuggerHalt;
        stop = true;
    } else {
        switch (stepAction_) {
        case ResumeAction::StepInto: stop = true; break;
        // Example: Step Over given at depth 1 stops at the next statement at depth 0 or 1 but not
        // inside a call at depth 2; Step Out given at depth 1 stops only at depth 0.
        case ResumeAction::StepOver: stop = depth <= stepDepth_; break;
        case ResumeAction::StepOut: stop = depth < stepDepth_; break;
        default: break;
        }
        info.reason = BreakReason::Step;
    }
    if (stop)
        stopAt(info, depth);
}

void DebugController::onReturn(Statement* statement, int depth)
{
    if (!listener_ || !statement || evaluating_ > 0)
        return;
    // Stops once control is back in a shallower frame, before the calling statement finishes.
    if (stepAction_ == ResumeAction::StepOut && depth < stepDepth_) {
        BreakInfo info;
        info.reason = BreakReason::Step;
        info.statement = statement;
        stopAt(info, depth);
    }
}

void DebugController::languageBreak(Statement* statement, int depth)
{
    if (!listener_ || evaluating_ > 0)
        return;
    BreakInfo info;
    info.reason = BreakReason::LanguageInitiated;
    info.statement = statement;
    stopAt(info, depth);
}

ResumeAction DebugController::errorBreak(Statement* statement, int depth, const ScriptError& error)
{
    // With no listener, or during an evaluation, the error is not offered and Continue is
    // returned.
    if (!listener_ || evaluating_ > 0)
        return ResumeAction::Continue;
    BreakInfo info;
    info.reason = BreakReason::Error;
    info.statement = statement;
    info.error = &error;
    return stopAt(info, depth);
}

ResumeAction DebugController::stopAt(const BreakInfo& info, int depth)
{
    // Any stop satisfies a pending break request and ends the current step.
    breakRequested_.store(false);
    // Cleared before the callback so a resume without a new step runs freely; the switch sets it
    // again for the three step actions.
    stepAction_ = ResumeAction::Continue;
    ResumeAction action = listener_->onBreak(info);
    switch (action) {
    case ResumeAction::Abort:
        throw ScriptAbort{};
    case ResumeAction::StepInto:
    case ResumeAction::StepOver:
    case ResumeAction::StepOut:
        stepAction_ = action;
        // The depth of this stop becomes the reference that onStatement() and onReturn() compare
        // against.
        stepDepth_ = depth;
        break;
    default:
        break;
    }
    // Recomputed because the break request was cleared; trap_ stays up while a listener is set.
    updateTrap();
    return action;
}

} // namespace orval::script
