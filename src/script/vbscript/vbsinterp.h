#pragma once
// The running state of one VBScript engine: globals, the frame stack, the Err object, and
// the calls between procedures, class instances and host objects.

#include "script/runtime/debugcontroller.h"
#include "script/runtime/dispatch.h"
#include "script/runtime/scripterror.h"
#include "script/runtime/stackguard.h"
#include "script/vbscript/vbsast.h"
#include "script/vbscript/vbsparser.h"

#include <deque>
#include <typeinfo>
#include <unordered_set>
#include <memory>
#include <optional>

namespace orval::script {
class ScriptSite;
}

namespace orval::script::vbs {

class Interp;
class Instance;

// Arguments of a call: values, and for arguments that are plain variables their address
// (ByRef parameters bind to it).
struct Args {
    static constexpr int kInline = 6;
    int count = 0;
    int constructed = 0;
    alignas(Variant) unsigned char inlineVals[kInline * sizeof(Variant)];
    Variant* inlineRefs[kInline];
    std::unique_ptr<Variant[]> heapVals;
    std::unique_ptr<Variant*[]> heapRefs;
    Variant* vals = reinterpret_cast<Variant*>(inlineVals);
    Variant** refs = inlineRefs;

    Args() = default;
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    ~Args()
    {
        for (int i = 0; i < constructed; ++i)
            vals[i].~Variant();
    }
    // Only the slots a call uses are constructed: calls are the hot path.
    void reserve(int n)
    {
        count = n;
        if (n > kInline) {
            heapVals = std::make_unique<Variant[]>(size_t(n));
            heapRefs = std::make_unique<Variant*[]>(size_t(n));
            vals = heapVals.get();
            refs = heapRefs.get();
        } else {
            for (int i = constructed; i < n; ++i)
                new (&vals[i]) Variant();
            constructed = n;
        }
        for (int i = 0; i < n; ++i)
            refs[i] = nullptr;
    }
    Variant& value(int i) { return refs[i] ? *refs[i] : vals[i]; }
    // Arrays whose elements are passed ByRef: kept alive for the call, so a callee that
    // ReDims the variable cannot leave a reference dangling. Made only when needed: calls
    // are the hot path.
    std::unique_ptr<std::vector<Ref<SafeArray>>> pinned;
    std::vector<Variant> toVector();
};

struct Frame {
    Proc* proc = nullptr;
    Instance* me = nullptr;
    Variant** vars = nullptr;
    Frame* parent = nullptr;
    Statement* current = nullptr;
    int depth = 0;
    bool resumeNext = false;
    bool hidden = false; // a debugger evaluation's own frame: not shown in the stack
    std::vector<Variant> with;
};

// Class instances: fields in declaration order; methods run on the interpreter.
class Instance : public Dispatch {
public:
    Instance(ClassDef* cls, std::shared_ptr<Interp*> interp);
    ~Instance() override;
    QString typeName() const override;
    Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) override;
    std::vector<InspectMember> inspect() override;

    ClassDef* cls;
    QString className; // kept: the object may outlive the engine that compiled its class
    std::vector<Variant> fields;
    std::shared_ptr<Interp*> interp; // null inside once the engine is gone
    bool initialized = false;

protected:
    void destroy() noexcept override;

private:
    void finish() noexcept;
};

// Script class instances are told apart from host objects on every member call.
inline Instance* asInstance(Dispatch* d)
{
    return d && typeid(*d) == typeid(Instance) ? static_cast<Instance*>(d) : nullptr;
}

struct ErrState {
    int32_t number = 0;
    QString description, source, helpFile;
    int32_t helpContext = 0;
};

struct Builtin;

class Interp {
public:
    Interp(DebugController& ctl);
    ~Interp();
    // Releases every global (running terminate handlers) and cuts objects off from the
    // interpreter; called before the compiled code goes away.
    void shutdown();

    // Compiling: every name in a program gets its slot; globals are created as needed.
    void declareProgram(Program& program, Proc* scope = nullptr, bool fixedLocals = false);
    Global* global(const QString& lower, const QString& name, bool create);
    Global* findGlobal(const QString& lower) const;

    // Running
    void runGlobal(Proc* globalCode);
    Flow execBlock(Block& block);
    Variant callProc(Proc* proc, Instance* me, Args& args);
    void returnedToCaller(); // the debug hook after a call, in the caller's frame
    Variant callExpr(CallExpr& call); // a call whose target is not known at compile time
    // Member access on any object (class instance or host object).
    Variant invokeMember(const Variant& object, const QString& name, const QString& lower, unsigned kinds,
                         ExprList* argExprs, Args* args, uint64_t* cacheClass = nullptr,
                         int* cacheMember = nullptr);
    Variant invokeInstance(Instance* inst, int member, unsigned kinds, Args& args, bool fromOutside);
    void assignMember(const Variant& object, const QString& name, const QString& lower, ExprList* argExprs,
                      Variant&& value, bool isSet);
    Variant newInstance(ClassDef* cls);
    Variant indexValue(const Variant& target, Args& args, const QString& name);
    Variant* elementRef(const Variant& array, Args& args);
    void evalArgs(ExprList& exprs, Args& out, const Proc* proc);
    Variant callBuiltin(int id, Args& args);

    // Assignment of a value into a variable: arrays are copied, objects need Set.
    static void store(Variant& slot, Variant&& value, bool isSet);
    static Variant copyArray(const Variant& v);

    // Errors
    [[noreturn]] void raise(int32_t number, const QString& detail = QString());
    void handleError(ScriptError& e);
    void setErr(const ScriptError& e);
    void clearErr() { err = ErrState(); }
    bool anyResumeNext() const;
    void locate(ScriptError& e) const;
    void checkStack();
    // For nodes that evaluate a child of their own kind (1+1+..., a.b.c): a tall tree must
    // not run past the end of the stack between two calls.
    void guardStack()
    {
        char probe;
        if (reinterpret_cast<uintptr_t>(&probe) < stackLimit) [[unlikely]]
            raise(28);
    }
    // stack's limit, 0 while there is none: one compare on the hot path.
    uintptr_t stackLimit = 0;
    void requireSideEffects(const char* what);

    // Debugger
    int depth() const { return top ? top->depth : 0; }

    DebugController& ctl;
    ScriptSite* site = nullptr;
    std::deque<Global> globals;
    QHash<QString, Global*> globalIndex;
    Frame* top = nullptr;
    ErrState err;
    bool noSideEffects = false; // a debugger evaluation that must not change anything
    std::optional<StackGuard> stack;
    int callDepth = 0;
    std::shared_ptr<Interp*> self;
    uint32_t rndSeed = 0x50000;
    Ref<Dispatch> errObject;
    bool optionExplicit = false;
    // Host hooks: compile and run text at run time (Execute, ExecuteGlobal, Eval).
    std::function<void(const QString&, bool global)> execute;
    std::function<Variant(const QString&)> evalText;
    // Compiled code is freed when its last holder lets go (see Program::uses). Running
    // frames are not counted (a call would pay for it): code let go of while a frame runs
    // it waits until that frame is gone (runsOnStack).
    static void holdCode(Program* unit) { ++unit->uses; }
    bool runsOnStack(const Program* unit) const
    {
        for (const Frame* f = top; f; f = f->parent)
            if (f->proc->unit == unit)
                return true;
        return false;
    }
    void releaseCode(Program* unit)
    {
        if (--unit->uses == 0) [[unlikely]]
            codeUnused(unit);
    }
    std::function<void(Program*)> codeUnused;
    bool closing = false; // shutting down: everything goes with the engine
    // Run-time code whose run failed waits for its error to be handled (Resume Next): the
    // error names its document until then. Called with that document once it is.
    // Called with null when the error names no document: code let go of while an error
    // was unwinding waits for that error to be handled as well.
    std::function<void(const Document*)> errorHandled;
    bool codeAwaitsErrors = false;
    std::vector<std::pair<QString, Ref<Dispatch>>> globalMemberItems;
    // Every live class instance, so that objects kept alive only by each other (a parent
    // and its children) are freed when the engine closes.
    std::unordered_set<Instance*> instances;
};

// Name resolution for one procedure (or global code) of a program.
class Resolver {
public:
    Resolver(Interp& in, Proc* proc, bool optionExplicit, bool fixedLocals)
        : in(in), proc(proc), optionExplicit(optionExplicit), fixedLocals(fixedLocals) {}
    void resolveIdent(IdentExpr& id, bool forAssignment);
    void resolveBlock(Block& block);

    Interp& in;
    Proc* proc;
    bool optionExplicit;
    bool fixedLocals; // Execute inside a running procedure: its frame cannot grow
    bool assigning = false; // resolving the target of an assignment
};

// Built-in functions.
struct Builtin {
    const char* name;
    int minArgs, maxArgs;
    bool pure; // no side effects: allowed in a debugger's side-effect-free evaluation
    Variant (*fn)(Interp&, Args&);
};
int findBuiltin(const QString& lower);
const Builtin& builtin(int id);
bool findBuiltinConstant(const QString& lower, Variant& out);

// Texts of the language's runtime errors.
QString errorText(int32_t number);
QString compileErrorText(int32_t number);

} // namespace orval::script::vbs
