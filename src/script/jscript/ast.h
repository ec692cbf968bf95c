#pragma once
// The compiled form of JScript code: a tree of nodes that evaluate themselves, with
// variables resolved to vars of their scope wherever `with` and `eval` leave the scope
// static. The parser builds it, the interpreter (interp*.cpp) gives the nodes their code.

#include "script/jscript/jsobject.h"
#include "script/runtime/document.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace orval::script::js {

class Interp;
struct Frame;

enum class Completion : uint8_t { Normal, Break, Continue, Return };

struct Ctx {
    Ctx(Interp& I, Env* env, Value thisv, Frame* frame) : I(I), env(env), thisv(std::move(thisv)), frame(frame) {}
    Interp& I;
    Env* env;
    Value thisv;
    Frame* frame;
    JsString* label = nullptr; // target of the pending break/continue (null: innermost)
    Value retval;
    bool keepValue = false; // eval() wants the value of the last expression statement
};

struct Node {
    virtual ~Node() = default;
};

// A place a value can be stored to, found once for `a.b += 1` and similar.
struct LRef {
    enum Kind : uint8_t { Slot, Property, Unresolved } kind = Unresolved;
    Value* slot = nullptr;
    Value base;           // object or primitive holding the property
    JsString* key = nullptr;
    int64_t index = -1;   // set when the key is an array index
    bool withBase = false; // found on a `with` object: calls get it as `this`
};

struct Expr : Node {
    // Lets hot paths tell references apart without a dynamic_cast.
    enum Kind : uint8_t { Other, Ident, Member, Index, Call };
    Kind kind = Other;
    // Levels of nodes below and including this one; the parser keeps it bounded because
    // evaluation walks the tree on the machine stack.
    uint16_t height = 1;
    uint32_t pos = 0; // character offset, for error positions
    virtual Value eval(Ctx& c) = 0;
    virtual bool isReference() const { return false; }
    // For references only.
    virtual void ref(Ctx& c, LRef& r);
};

struct Stmt : Node {
    Statement* st = nullptr; // null for blocks and other statements that never stop
    virtual Completion exec(Ctx& c) = 0;
};

struct FunctionInfo {
    JsString* name = nullptr;
    QString paramText; // `new Function`: the parameter list as the script wrote it
    bool isExpression = false;
    bool isProgram = false;
    bool isEval = false;
    bool dynamic = false;   // has with/eval, or is inside code that has: names looked up by text
    bool hasEval = false;
    bool hasWith = false;
    bool usesArguments = false;
    bool strictAnon = false;
    std::vector<JsString*> params;
    std::vector<JsString*> slotNames; // params, vars and functions, arguments, own name, catch vars
    std::vector<JsString*> varNames;  // programs: declared on the global object instead
    std::vector<std::pair<FunctionInfo*, int>> decls; // function declarations and their slot (-1: global)
    std::vector<Stmt*> body;
    FunctionInfo* parent = nullptr;
    std::vector<std::pair<JsString*, int>> catchScope; // catch variables of the parent in scope here
    int argumentsSlot = -1;
    int selfSlot = -1;
    uint32_t srcStart = 0, srcEnd = 0;
    Document* document = nullptr;
    Program* program = nullptr;
    Statement* firstStatement = nullptr;

    // The last slot with that name. slotNames only ever grows once the body is being read,
    // so an index of what has been seen so far keeps lookups in a large function constant.
    int slotOf(JsString* name) const
    {
        if (slotNames.size() <= 16) {
            for (size_t i = slotNames.size(); i-- > 0;)
                if (slotNames[i] == name)
                    return int(i);
            return -1;
        }
        if (slotsIndexed > slotNames.size()) {
            slotIndex.clear();
            slotsIndexed = 0;
        }
        for (; slotsIndexed < slotNames.size(); ++slotsIndexed)
            slotIndex[slotNames[slotsIndexed]] = int(slotsIndexed);
        auto it = slotIndex.find(name);
        return it == slotIndex.end() ? -1 : it->second;
    }

private:
    mutable std::unordered_map<JsString*, int> slotIndex;
    mutable size_t slotsIndexed = 0;
};

// Everything compiled from one document; owns its nodes.
struct Program {
    // Code compiled while a script runs owns its document, so that both go together; the
    // engine owns the others'. Declared first: the nodes point into it.
    std::unique_ptr<Document> ownDocument;
    Document* document = nullptr;
    FunctionInfo* main = nullptr;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<FunctionInfo>> functions;

    // What still refers to the code: function objects made from it, the scope of a run in
    // progress, an exception thrown in it. Code that is not kept (run-time code no debugger
    // was told of) is freed when the count falls to 0; kept code lives as long as the engine.
    int uses = 0;
    bool kept = true;
    Interp* owner = nullptr; // null once the engine is gone (functions may outlive it)
    size_t listedAt = 0;     // index in the engine's listed documents

    template <class T, class... A>
    T* make(A&&... a)
    {
        auto* n = new T(std::forward<A>(a)...);
        nodes.emplace_back(n);
        return n;
    }
};

// ---- expressions --------------------------------------------------------------------

struct LiteralExpr : Expr {
    Value value;
    Value eval(Ctx&) override { return value; }
};

struct RegExpLiteral : Expr {
    QString pattern, flags;
    Value eval(Ctx& c) override;
};

struct ThisExpr : Expr {
    Value eval(Ctx& c) override { return c.thisv; }
};

struct IdentExpr : Expr {
    IdentExpr() { kind = Ident; }
    enum Mode : uint8_t { Local, Outer, Global, Dynamic } mode = Dynamic;
    JsString* name = nullptr;
    int depth = 0;
    int slot = -1;
    uint32_t hint = ~0u; // where the global object last had this name
    Value eval(Ctx& c) override;
    // Where a Local, Outer or existing writable Global variable's value lives; null
    // otherwise. Valid until script code runs again.
    Value* directSlot(Ctx& c);
    bool isReference() const override { return true; }
    void ref(Ctx& c, LRef& r) override;
};

struct ArrayLiteral : Expr {
    std::vector<Expr*> items; // null: elision
    Value eval(Ctx& c) override;
};

struct ObjectLiteral : Expr {
    std::vector<std::pair<JsString*, Expr*>> props;
    Value eval(Ctx& c) override;
};

struct FunctionExpr : Expr {
    FunctionInfo* info = nullptr;
    Value eval(Ctx& c) override;
};

struct MemberExpr : Expr {
    MemberExpr() { kind = Member; }
    Expr* object = nullptr;
    JsString* name = nullptr;
    uint32_t hint = ~0u;
    Value eval(Ctx& c) override;
    bool isReference() const override { return true; }
    void ref(Ctx& c, LRef& r) override;
};

struct IndexExpr : Expr {
    IndexExpr() { kind = Index; }
    Expr* object = nullptr;
    Expr* index = nullptr;
    Value eval(Ctx& c) override;
    bool isReference() const override { return true; }
    void ref(Ctx& c, LRef& r) override;
};

struct CallExpr : Expr {
    CallExpr() { kind = Call; }
    Expr* callee = nullptr;
    std::vector<Expr*> args;
    bool directEval = false;
    Value eval(Ctx& c) override;
};

struct NewExpr : Expr {
    Expr* callee = nullptr;
    std::vector<Expr*> args;
    Value eval(Ctx& c) override;
};

enum class UnaryOp : uint8_t { Neg, Plus, Not, BitNot, Typeof, Void, Delete };

struct UnaryExpr : Expr {
    UnaryOp op;
    Expr* operand = nullptr;
    Value eval(Ctx& c) override;
};

struct UpdateExpr : Expr {
    Expr* target = nullptr;
    double delta = 1;
    bool prefix = true;
    Value eval(Ctx& c) override;
};

enum class BinOp : uint8_t {
    Add, Sub, Mul, Div, Mod, Shl, Shr, UShr, BitAnd, BitOr, BitXor,
    Lt, Gt, Le, Ge, Eq, Ne, StrictEq, StrictNe, In, Instanceof, None
};

struct BinaryExpr : Expr {
    BinOp op;
    Expr* left = nullptr;
    Expr* right = nullptr;
    Value eval(Ctx& c) override;
};

struct LogicalExpr : Expr {
    bool isAnd = true;
    Expr* left = nullptr;
    Expr* right = nullptr;
    Value eval(Ctx& c) override;
};

struct ConditionalExpr : Expr {
    Expr* test = nullptr;
    Expr* yes = nullptr;
    Expr* no = nullptr;
    Value eval(Ctx& c) override;
};

struct AssignExpr : Expr {
    Expr* target = nullptr;
    BinOp op = BinOp::None; // compound assignment when not None
    Expr* value = nullptr;
    Value eval(Ctx& c) override;

private:
    Value assignToCall(Ctx& c);
};

struct CommaExpr : Expr {
    std::vector<Expr*> items;
    Value eval(Ctx& c) override;
};

// ---- statements ---------------------------------------------------------------------

struct ExprStmt : Stmt {
    Expr* expr = nullptr;
    Completion exec(Ctx& c) override;
};

struct VarStmt : Stmt {
    std::vector<std::pair<IdentExpr*, Expr*>> decls; // initializer may be null
    Completion exec(Ctx& c) override;
};

struct EmptyStmt : Stmt {
    Completion exec(Ctx& c) override;
};

struct BlockStmt : Stmt {
    std::vector<Stmt*> body;
    Completion exec(Ctx& c) override;
};

struct IfStmt : Stmt {
    Expr* test = nullptr;
    Stmt* yes = nullptr;
    Stmt* no = nullptr;
    Completion exec(Ctx& c) override;
};

// Loops keep their own labels so `continue outer` finds them.
struct LoopStmt : Stmt {
    std::vector<JsString*> labels;
    bool ownsLabel(JsString* l) const
    {
        if (!l)
            return true;
        for (JsString* x : labels)
            if (x == l)
                return true;
        return false;
    }
};

struct WhileStmt : LoopStmt {
    Expr* test = nullptr;
    Stmt* body = nullptr;
    Completion exec(Ctx& c) override;
};

struct DoWhileStmt : LoopStmt {
    Expr* test = nullptr;
    Stmt* body = nullptr;
    Completion exec(Ctx& c) override;
};

struct ForStmt : LoopStmt {
    Stmt* init = nullptr; // VarStmt or ExprStmt (without a statement of its own)
    Expr* test = nullptr;
    Expr* update = nullptr;
    Stmt* body = nullptr;
    Completion exec(Ctx& c) override;
};

struct ForInStmt : LoopStmt {
    VarStmt* var = nullptr;   // for (var x in ...)
    Expr* target = nullptr;   // the reference assigned each key
    Expr* object = nullptr;
    Stmt* body = nullptr;
    Completion exec(Ctx& c) override;
};

struct ContinueStmt : Stmt {
    JsString* label = nullptr;
    Completion exec(Ctx& c) override;
};

struct BreakStmt : Stmt {
    JsString* label = nullptr;
    Completion exec(Ctx& c) override;
};

struct ReturnStmt : Stmt {
    Expr* value = nullptr;
    Completion exec(Ctx& c) override;
};

struct WithStmt : Stmt {
    Expr* object = nullptr;
    Stmt* body = nullptr;
    Completion exec(Ctx& c) override;
};

struct SwitchStmt : Stmt {
    Expr* discriminant = nullptr;
    struct Case {
        Expr* test = nullptr; // null: default
        std::vector<Stmt*> body;
    };
    std::vector<Case> cases;
    std::vector<JsString*> labels;
    Completion exec(Ctx& c) override;
};

struct LabelledStmt : Stmt {
    JsString* label = nullptr;
    Stmt* body = nullptr;
    Completion exec(Ctx& c) override;
};

struct ThrowStmt : Stmt {
    Expr* value = nullptr;
    Completion exec(Ctx& c) override;
};

struct TryStmt : Stmt {
    BlockStmt* block = nullptr;
    int catchSlot = -1;       // slot of the catch variable in the enclosing scope
    JsString* catchName = nullptr;
    FunctionInfo* owner = nullptr; // when it looks names up by text, the catch variable gets a scope of its own
    BlockStmt* handler = nullptr;
    BlockStmt* finalizer = nullptr;
    Completion exec(Ctx& c) override;
};

struct DebuggerStmt : Stmt {
    Completion exec(Ctx& c) override;
};

struct FunctionDeclStmt : Stmt {
    Completion exec(Ctx&) override { return Completion::Normal; }
};

} // namespace orval::script::js
