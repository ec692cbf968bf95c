#pragma once
// One language engine as a host drives it and a debugger inspects it.

#include "script/runtime/debugcontroller.h"
#include "script/runtime/debugproperty.h"
#include "script/runtime/dispatch.h"
#include "script/runtime/document.h"
#include "script/runtime/variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace orval::script {

// What the engine needs from its host: console output for the languages' own output
// functions (MsgBox and InputBox in console form), and input.
class ScriptSite {
public:
    virtual ~ScriptSite() = default;
    virtual void writeOut(const QString& text) = 0; // text without a trailing newline added
    virtual void writeErr(const QString& text) = 0;
    // One line from standard input without its line end; false at end of input.
    virtual bool readLine(QString& line) = 0;
};

// A frame of the stopped interpreter thread; valid only until the script resumes.
class StackFrame : public RefCounted {
public:
    virtual QString description() const = 0; // the procedure's name, or "Global code"
    virtual QString language() const = 0;     // "VBScript" or "JScript"
    virtual Statement* statement() const = 0; // where this frame is now
    // A property whose members are the frame's locals and arguments (for global code: the
    // globals).
    virtual Ref<DebugProperty> locals() = 0;
    // Evaluates `text` with this frame's locals, arguments and globals visible. `flags` are
    // the debug protocol's DEBUG_TEXT_* bits (4 = no side effects: assignments and calls of
    // script procedures are refused with an error text instead of being run; 0x10000 = a
    // breakpoint condition, tested and never run as a statement, so VBScript's "a = b"
    // compares). Never throws:
    // a failure is a property with isError() and the message as its value. Honours
    // DebugController::abortEvaluation() from another thread.
    virtual Ref<DebugProperty> evaluate(const QString& text, unsigned flags) = 0;
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    virtual QString language() const = 0; // "VBScript" / "JScript"
    virtual void setSite(ScriptSite* site) = 0;
    virtual DebugController& debugController() = 0;

    // Makes an object visible to scripts under a name (WScript). With globalMembers its
    // members are visible unqualified as well.
    virtual void addNamedItem(const QString& name, const Ref<Dispatch>& object, bool globalMembers = false) = 0;

    // Compiles a script into a new document (owned by the engine). Throws ScriptError with
    // compileError set and document/line/column filled.
    virtual Document* addScript(const QString& text, const QString& name, const QString& url) = 0;

    // Runs the global code of a compiled document. A runtime error nobody handles is
    // thrown as ScriptError (with document/line/column); WScript.Quit as ScriptQuit; a
    // stop requested by the host or a debugger's Abort as ScriptAbort.
    virtual void run(Document* document) = 0;

    // All documents in creation order (the script, then code compiled at run time).
    virtual std::vector<Document*> documents() const = 0;

    // Frames of the interpreter thread, innermost first; only while stopped in onBreak.
    virtual std::vector<Ref<StackFrame>> frames() = 0;
};

std::unique_ptr<ScriptEngine> createVBScriptEngine();
std::unique_ptr<ScriptEngine> createJScriptEngine();

} // namespace orval::script
