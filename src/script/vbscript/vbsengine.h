#pragma once
// The VBScript engine as hosts and debuggers drive it.
//
// How it runs: the parser builds a node tree; before anything runs every name is resolved
// to a slot (procedure locals and arguments by index into the frame, globals by address,
// class fields by index, built-ins by id), so running never looks a name up by string.
// Nodes evaluate themselves (a closure-compiled tree). Calls keep locals on the machine
// stack; ByRef arguments bind to the caller's variable. Errors are C++ exceptions caught
// per statement, so `On Error Resume Next` costs nothing until an error happens.
//
// Run-time code: Execute compiles a document named "VBScript block N" and runs it in the
// caller's scope (its locals are visible; a Dim inside it declares a global, since a
// running frame cannot grow); ExecuteGlobal runs in global scope; Eval evaluates an
// expression in the caller's scope. The listener hears of each new document.
//
// Debugging: each statement passes `if (trapped()) onStatement(...)`, loop back-edges too
// (with the Next/Loop/Wend statement), so an empty loop can be broken into or aborted.
// An error that no `On Error Resume Next` on the stack will catch is offered to the
// debugger (errorBreak) at the failing statement before the stack unwinds.
// Not supported: named items' global members (addNamedItem's globalMembers flag only
// registers the item under its name).

#include "script/runtime/scriptengine.h"
#include "script/vbscript/vbsinterp.h"

#include <atomic>
#include <exception>
#include <mutex>

namespace orval::script::vbs {

class VbsEngine : public ScriptEngine {
public:
    VbsEngine();
    ~VbsEngine() override;

    QString language() const override { return QStringLiteral("VBScript"); }
    void setSite(ScriptSite* site) override { interp_.site = site; }
    DebugController& debugController() override { return ctl_; }
    void addNamedItem(const QString& name, const Ref<Dispatch>& object, bool globalMembers) override;
    Document* addScript(const QString& text, const QString& name, const QString& url) override;
    void run(Document* document) override;
    std::vector<Document*> documents() const override;
    std::vector<Ref<StackFrame>> frames() override;

    Interp& interp() { return interp_; }
    // Evaluation in a frame (see StackFrame::evaluate).
    Ref<DebugProperty> evaluateIn(Frame* frame, const QString& text, unsigned flags);

private:
    void executeText(const QString& text, bool global);
    // Frees run-time code nothing refers to any more.
    void drop(Program* program);
    // Failed run-time code, freed once the error that names it has been handled.
    std::vector<Program*> awaitingErrors_;
    // Code nothing holds any more, let go of while an error was unwinding.
    std::vector<Program*> unusedDuringErrors_;
    // Code nothing holds any more that a frame on the stack still runs.
    std::vector<Program*> unusedWhileRunning_;
    void dropUnlessRunning(Program* program);
    void dropFinishedRuns();
    Variant evalText(const QString& text);
    Program* compile(const QString& text, const QString& name, const QString& url, bool notify);

    DebugController ctl_;
    Interp interp_;
    std::vector<std::unique_ptr<Document>> documents_;
    std::vector<std::unique_ptr<Program>> programs_;
    mutable std::mutex documentsMutex_;
    int nextDocumentId_ = 1;
    int nextBlock_ = 1;
};

} // namespace orval::script::vbs
