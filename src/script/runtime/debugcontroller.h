#pragma once
// The debug hook every statement passes through, and the contract between an engine and
// whoever debugs it (the host's debug server).
//
// Threads: the interpreter runs on its own thread; causeBreak(), abortEvaluation() and
// requestStop() may come from any thread; everything else happens on the interpreter
// thread. While a DebugListener::onBreak call is in progress the script is stopped and the
// listener may read frames, properties and evaluate on that thread.

#include "script/runtime/document.h"
#include "script/runtime/refcounted.h"
#include "script/runtime/scripterror.h"

#include <QString>
#include <atomic>
#include <mutex>

namespace orval::script {

class DebugProperty;
class StackFrame;

enum class BreakReason {
    Step,
    Breakpoint,
    DebuggerBlock,
    HostInitiated,
    LanguageInitiated, // Stop / debugger;
    DebuggerHalt,      // causeBreak()
    Error,
    Jit,
};

// Values as the debug protocol carries them.
enum class ResumeAction {
    Abort = 0,
    Continue = 1,
    StepInto = 2,
    StepOver = 3,
    StepOut = 4,
    Ignore = 5,
};

struct BreakInfo {
    BreakReason reason = BreakReason::Step;
    Statement* statement = nullptr;
    const ScriptError* error = nullptr; // for BreakReason::Error
};

class DebugListener {
public:
    virtual ~DebugListener() = default;
    // The script is stopped at info.statement; return how to go on. Abort ends the script
    // (the engine unwinds with ScriptAbort). Called on the interpreter thread.
    virtual ResumeAction onBreak(const BreakInfo& info) = 0;
    // Execute/ExecuteGlobal/eval compiled a new document. Called on the interpreter thread.
    virtual void onDocumentAdded(Document* document) = 0;
};

class DebugController {
public:
    // The one predictable branch per statement when nobody debugs.
    bool trapped() const noexcept { return trap_.load(std::memory_order_relaxed); }

    // Slow path of the hook, called by the engine only when trapped(): before running a
    // statement (and at each loop back-edge, so an empty loop can still be broken into and
    // aborted), with the current call depth (global code is 0). May call the listener;
    // throws ScriptAbort when the evaluation or the script is to stop.
    void onStatement(Statement* statement, int depth);

    // Slow path, called only when trapped(): a procedure returned to the frame at `depth`,
    // whose statement (the one making the call) is still under way. Step Out stops there,
    // before the rest of that statement runs.
    void onReturn(Statement* statement, int depth);
    // Whether a return can stop at all (interpreter thread), so the engines call onReturn
    // only while stepping out.
    bool steppingOut() const noexcept { return stepAction_ == ResumeAction::StepOut; }

    // `Stop` / `debugger;`: break if a debugger listens, else nothing.
    void languageBreak(Statement* statement, int depth);

    // An error that no handler will catch: offer it to the debugger before unwinding.
    // Returns the action chosen (Abort makes the engine unwind with ScriptAbort).
    ResumeAction errorBreak(Statement* statement, int depth, const ScriptError& error);

    void setListener(DebugListener* listener);
    DebugListener* listener() const noexcept { return listener_; }

    // Any thread.
    void causeBreak();
    void abortEvaluation();
    void requestStop(); // the host ends the script (time-out, quit)

    // Evaluations by the debugger run nested inside onBreak; they do not stop at
    // breakpoints or steps, but do honour abortEvaluation().
    void beginEvaluation();
    void endEvaluation();
    bool evaluating() const noexcept { return evaluating_ > 0; }

    void setBreakpoint(Statement* statement, BreakpointState state);

private:
    void updateTrap();
    ResumeAction stopAt(const BreakInfo& info, int depth);

    std::atomic<bool> trap_{false};
    std::atomic<bool> breakRequested_{false};
    std::atomic<bool> abortRequested_{false};
    std::atomic<bool> stopRequested_{false};
    DebugListener* listener_ = nullptr;
    int evaluating_ = 0;
    int breakpointCount_ = 0;
    // Stepping: the action given at the last resume and the depth it was given at.
    ResumeAction stepAction_ = ResumeAction::Continue;
    int stepDepth_ = 0;
    std::mutex mutex_;
};

} // namespace orval::script
