// The JScript engine as a host drives it.
#include "script/jscript/debuginfo.h"
#include "script/jscript/interp.h"

namespace orval::script {

namespace {

// Adapts one Interp to the ScriptEngine interface: scripts compile into documents, run as global
// code, and the interpreter's frame stack is handed to the debugger as JsStackFrame objects.
class JScriptEngine : public ScriptEngine {
public:
    QString language() const override { return QStringLiteral("JScript"); }
    void setSite(ScriptSite* site) override { I_.site = site; }
    DebugController& debugController() override { return I_.ctl; }

    void addNamedItem(const QString& name, const Ref<Dispatch>& object, bool globalMembers) override
    {
        I_.addNamedItem(name, object, globalMembers);
    }

    Document* addScript(const QString& text, const QString& name, const QString& url) override
    {
        // Returns the compiled program's document; run() later maps it back to the program through
        // programOf.
        return I_.compile(text, name, url, js::ParseMode::Program)->document;
    }

    void run(Document* document) override
    {
        js::Program* program = I_.programOf(document);
        // A document with no program in this interpreter is refused with error 5 before anything
        // runs.
        if (!program)
            throw ScriptError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("JScript runtime error"));
        // On any failure the frame stack and handler count are reset so the next run starts clean;
        // script throws become ScriptError, memory exhaustion becomes error 7, and other
        // exceptions propagate as they are.
        try {
            I_.runGlobal(program);
        } catch (const js::JsThrow& t) {
            I_.frames.clear();
            I_.handlers = 0;
            throw I_.toScriptError(t);
        } catch (const std::bad_alloc&) {
            // A script that grows a string or an array without end must not take the host down.
            I_.frames.clear();
            I_.handlers = 0;
            throw ScriptError(7, QStringLiteral("Out of memory"), QStringLiteral("JScript runtime error"));
        } catch (...) {
            I_.frames.clear();
            I_.handlers = 0;
            throw;
        }
    }

    std::vector<Document*> documents() const override { return I_.listed(); }

    std::vector<Ref<StackFrame>> frames() override
    {
        std::vector<Ref<StackFrame>> out;
        // Walks from the innermost frame outward, so the first entry is the frame currently
        // executing.
        for (auto it = I_.frames.rbegin(); it != I_.frames.rend(); ++it) {
            if ((*it)->debuggerEval)
                continue; // a debugger evaluation in progress
            out.push_back(Ref<StackFrame>(new js::JsStackFrame(I_, **it)));
        }
        return out;
    }

private:
    js::Interp I_;
};

} // namespace

std::unique_ptr<ScriptEngine> createJScriptEngine() { return std::make_unique<JScriptEngine>(); }

} // namespace orval::script
