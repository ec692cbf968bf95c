#pragma once
// The JScript interpreter: the realm of built-in objects, conversions, calls, errors, and
// the call stack a debugger inspects.

#include "script/jscript/ast.h"
#include "script/jscript/parser.h"
#include "script/runtime/debugcontroller.h"
#include "script/runtime/scriptengine.h"
#include "script/runtime/stringlimit.h"
#include "script/runtime/variant.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace orval::script::js {

enum class ErrorType { Error, EvalError, RangeError, ReferenceError, SyntaxError, TypeError, URIError, RegExpError, Count };

// A JScript exception in flight.
struct JsThrow {
    Value value;
    Statement* statement = nullptr; // where it was thrown
    ProgramHold code;               // run-time code the statement is in stays while it flies
};

struct Frame {
    JsFunction* callee = nullptr; // null for global and eval code
    FunctionInfo* info = nullptr;
    Env* env = nullptr;
    Value thisv;
    Statement* stmt = nullptr;
    CallArgs args{nullptr, 0};
    bool isEval = false;
    bool debuggerEval = false; // an evaluation the debugger asked for
};

struct Atoms {
    JsString *length, *prototype, *constructor, *toString, *valueOf, *message, *name, *number,
        *description, *lastIndex, *source, *global, *ignoreCase, *multiline, *index, *input,
        *callee, *arguments, *eval, *empty, *undefined, *join;
};

class Interp {
public:
    Interp();
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    DebugController ctl;
    ScriptSite* site = nullptr;
    Atoms a;

    Ref<JsObject> global;
    Ref<Env> globalEnv;
    Ref<JsObject> objectProto, functionProto, arrayProto, stringProto, numberProto, booleanProto,
        dateProto, regexpProto, enumeratorProto, vbarrayProto;
    Ref<JsObject> errorProtos[int(ErrorType::Count)];
    Ref<JsObject> objectCtor, functionCtor, arrayCtor, regexpCtor;

    std::vector<Frame*> frames;
    int depth() const { return frames.empty() ? 0 : int(frames.size()) - 1; }
    Statement* currentStatement() const { return frames.empty() ? nullptr : frames.back()->stmt; }
    int handlers = 0; // try blocks with a catch that are running

    // RegExp.$1..$9, lastMatch ...
    QString regexpInput;
    regex::Match regexpLast;

    // Items the host named (WScript), and those whose members are global too.
    std::vector<Ref<JsObject>> globalMemberItems;

    // ---- conversions --------------------------------------------------------------
    bool toBoolean(const Value& v) const;
    double toNumber(const Value& v);
    Value toPrimitive(const Value& v, int hint = 0); // 0 default, 1 number, 2 string
    QString toString(const Value& v);
    Value toStringValue(const Value& v); // a string Value, reusing the JsString when it is one
    JsString* toKey(const Value& v);    // interned property key
    Ref<JsObject> toObject(const Value& v);
    QString typeOf(const Value& v) const;
    bool strictEquals(const Value& a, const Value& b) const;
    bool looseEquals(const Value& a, const Value& b);
    // a < b with ECMAScript's rules; undefined when either is NaN (returned as -1).
    int lessThan(const Value& a, const Value& b, bool leftFirst);
    Value add(const Value& a, const Value& b);

    // ---- properties on any value ---------------------------------------------------
    Value getMember(const Value& base, JsString* key);
    void returnedToCaller(); // the debug hook after a call, in the caller's frame
    // `f.arguments`: the arguments of f's innermost running call, null when f is not running.
    Value activeArguments(JsFunction* f);
    Value getIndexed(const Value& base, const Value& key);
    void putMember(const Value& base, JsString* key, const Value& v);
    void putIndexed(const Value& base, const Value& key, const Value& v);

    // ---- calls --------------------------------------------------------------------
    Value call(const Value& f, const Value& thisv, CallArgs args);
    Value construct(const Value& f, CallArgs args);
    Value callFunction(JsFunction* f, const Value& thisv, CallArgs args, bool construct);
    // A method of a host object by name (late bound), or a JScript property called.
    Value callMember(const Value& base, JsString* key, CallArgs args);
    void checkStack();
    // For nodes that evaluate a child of their own kind (a+b+c, f()(), a.b.c): a tall tree
    // must not run past the end of the stack between two calls.
    void guardStack()
    {
        char probe;
        if (reinterpret_cast<uintptr_t>(&probe) < reinterpret_cast<uintptr_t>(stackLimit))
            checkStack();
    }
    // A member of a named item added with globalMembers, called unqualified.
    bool callGlobalMember(JsString* name, CallArgs args, Value& out);

    // ---- objects ------------------------------------------------------------------
    Ref<JsObject> newObject();
    Ref<JsArray> newArray();
    Ref<JsFunction> newNative(const char* name, NativeFn fn, int length);
    Ref<JsFunction> defineNative(JsObject* on, const char* name, NativeFn fn, int length);
    Ref<JsFunction> makeClosure(FunctionInfo* info, Env* scope);
    Ref<JsObject> makeError(ErrorType type, int number, const QString& message);
    Value makeRegExp(const QString& pattern, const QString& flags);

    // ---- errors -------------------------------------------------------------------
    [[noreturn]] void throwError(ErrorType type, int number, const QString& message);
    [[noreturn]] void throwValue(const Value& v);
    [[noreturn]] void throwUndefined(JsString* name);
    // A string about to be built with `length` characters.
    qsizetype maxStringLength = kMaxStringLength;
    void checkStringLength(qsizetype length)
    {
        if (length > maxStringLength)
            throwError(ErrorType::Error, 14, QStringLiteral("Out of string space"));
    }
    // Turns a failure of a host object into a JScript exception.
    [[noreturn]] void rethrowHost(const ScriptError& e);
    // The error a host sees for an exception nobody caught.
    ScriptError toScriptError(const JsThrow& t);

    // ---- code ---------------------------------------------------------------------
    // Compiles into a new document; throws ScriptError for a syntax error.
    bool conditionalCompilation = false; // @cc_on seen: later code (eval too) keeps it
    Program* compile(const QString& text, const QString& name, const QString& url, ParseMode mode,
                     const std::vector<JsString*>& params = {});
    QString nextBlockName();
    void runGlobal(Program* p);
    // eval(): code run in the caller's scope (or the global one for an indirect call).
    Value evalCode(const QString& text, Env* scope, const Value& thisv, bool direct);
    // Instantiates declarations and runs a program's body in `env`.
    Value runBody(Program* p, Env* env, const Value& thisv, bool isEval, bool wantValue);
    // Code compiled at run time (eval, new Function) goes once nothing uses it, unless a
    // debugger was told of it.
    void makeRunTimeCode(Program* p, bool announced);
    // Frees run-time code nothing refers to any more.
    void dropProgram(Program* p);
    // The program compiled from a document of this engine, else null.
    Program* programOf(const Document* d) const;
    // Takes over a program compiled outside compile() (a debugger's evaluation).
    void adoptProgram(std::unique_ptr<Program> p, std::unique_ptr<Document> d);
    // Documents in the order they were compiled (scripts and run-time code still alive).
    std::vector<Document*> listed() const;

    std::vector<std::unique_ptr<Document>> documents;
    std::unordered_map<const Document*, std::unique_ptr<Program>> programs;
    int nextDocumentId = 1;
    int blockCounter = 0;

    // ---- hosts --------------------------------------------------------------------
    Value fromVariant(const Variant& v);
    Variant toVariant(const Value& v);
    Ref<JsObject> wrapHost(const Ref<Dispatch>& d);
    void addNamedItem(const QString& name, const Ref<Dispatch>& object, bool globalMembers);

    // Where the native stack ends for this thread, with a margin.
    char* stackLimit = nullptr;
    void initStackLimit();

private:
    void setupBuiltins();
    void list(Program* p);
    // Entries of freed code are cleared and squeezed out once they are many.
    std::vector<Document*> listedDocuments_;
    size_t listedHoles_ = 0;
};

// Installed by the builtins_*.cpp files.
void installObjectAndFunction(Interp& I);
void installArray(Interp& I);
void installString(Interp& I);
void installNumberBooleanMath(Interp& I);
void installDate(Interp& I);
void installRegExp(Interp& I);
void installErrorsAndGlobals(Interp& I);
void installHostGlue(Interp& I);

// Function.prototype.toString and friends need a function's text.
QString functionSource(const JsFunction* f);

// Scope lookup by name, for code that cannot use vars.
struct DynamicRef {
    Value* slot = nullptr;
    JsObject* object = nullptr; // with object or the global object
    bool isWith = false;
};
bool lookupName(Interp& I, Env* env, JsString* name, DynamicRef& out);

// Helpers for natives.
inline Value argOr(CallArgs a, int i) { return a[i]; }

} // namespace orval::script::js
