#pragma once
// The compiled form of VBScript: a tree of nodes whose names are resolved to vars (local
// variables by index, globals by address, class fields by index, built-ins by id) before
// anything runs. Nodes evaluate themselves; the interpreter state lives in Interp.

#include "script/runtime/document.h"
#include "script/runtime/variant.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace orval::script::vbs {

class Interp;
class Resolver;
struct Proc;
struct ClassDef;
struct Global;
struct Program;

// How a statement ended: Normal, or an Exit that unwinds to the matching construct.
enum class Flow : uint8_t { Normal, ExitFor, ExitDo, ExitProc };

struct Node {
    uint32_t pos = 0, end = 0;
    virtual ~Node() = default;
};

// Which node an expression is, for the few places that look at the shape of the tree
// while running (cheaper than asking the type system every time).
enum class ExprKind : uint8_t { Other, Ident, Member, Call, Paren, Binary };

struct Expr : Node {
    ExprKind kind = ExprKind::Other;
    // Levels of nodes below and including this one; the parser keeps it bounded because
    // resolving, running and freeing the tree recurse on the machine stack.
    uint16_t height = 1;
    virtual Variant eval(Interp& in) = 0;
    virtual void resolve(Resolver&) {}
    // The variable itself when this is a plain variable (for ByRef and For), else null.
    virtual Variant* ref(Interp&) { return nullptr; }
    // Assignment to this expression; the default refuses (501 Illegal assignment).
    virtual void assign(Interp& in, Variant&& value, bool isSet);
    virtual bool isParen() const { return false; }
    virtual bool isConstant() const { return false; }
    // No side effects known at compile time, for the debugger's refusal of calls.
    virtual QString describe() const { return QString(); }
};
using ExprP = std::unique_ptr<Expr>;

struct IdentExpr;
struct MemberExpr;
template <class T, ExprKind K>
inline T* exprAs(Expr* e) { return e && e->kind == K ? static_cast<T*>(e) : nullptr; }
using ExprList = std::vector<ExprP>;

struct Stmt : Node {
    Statement* st = nullptr; // null for statements a debugger does not stop at
    virtual Flow exec(Interp& in) = 0;
    virtual void resolve(Resolver&) {}
};
using StmtP = std::unique_ptr<Stmt>;
using Block = std::vector<StmtP>;

// ----------------------------------------------------------------------------------------
// Expressions

struct LiteralExpr : Expr {
    Variant value;
    Variant eval(Interp&) override { return value; }
    bool isConstant() const override { return true; }
};

struct MeExpr : Expr {
    Variant eval(Interp& in) override;
};

enum class Res : uint8_t {
    Unresolved,
    Local,    // slot in the frame
    Field,    // field of Me
    MeMember, // a method or property of Me's class
    Global,   // global variable, constant, procedure or class
    Builtin,  // built-in function
    Constant, // a built-in constant (vbCrLf, vbString, ...)
};

struct IdentExpr : Expr {
    IdentExpr() { kind = ExprKind::Ident; }
    QString name, lower;
    Res res = Res::Unresolved;
    int slot = -1;          // Local slot, Field index, MeMember index, Builtin id
    Global* global = nullptr;
    bool isRetVal = false;  // the function's own name inside it
    bool mustBeDeclared = false; // Option Explicit: reading an undeclared global is error 500
    Variant constValue;

    Variant eval(Interp& in) override;
    void resolve(Resolver& r) override;
    Variant* ref(Interp& in) override;
    void assign(Interp& in, Variant&& value, bool isSet) override;
    QString describe() const override { return name; }
};

// `.Name` inside With, or `obj.Name`.
struct MemberExpr : Expr {
    MemberExpr() { kind = ExprKind::Member; }
    ExprP object; // null: the innermost With object
    QString name, lower;
    // Call-site cache for script class instances.
    uint64_t cacheClass = 0; // ClassDef::serial: a freed class's address may be reused
    int cacheMember = -1;

    Variant eval(Interp& in) override;
    void resolve(Resolver& r) override;
    void assign(Interp& in, Variant&& value, bool isSet) override;
};

// `base(args)`: a call, an array element or a default member with arguments.
struct CallExpr : Expr {
    CallExpr() { kind = ExprKind::Call; }
    ExprP base;
    ExprList args; // a null entry is an omitted argument
    bool parens = true;

    Variant eval(Interp& in) override;
    void resolve(Resolver& r) override;
    void assign(Interp& in, Variant&& value, bool isSet) override;
    Variant* ref(Interp& in) override; // array elements
    // `a(i)` passed ByRef: the element itself when a is an array variable (the array is
    // added to `pin`), else null with nothing evaluated.
    Variant* elementRef(Interp& in, std::unique_ptr<std::vector<Ref<SafeArray>>>& pin);
    void assignMid(Interp& in, Variant&& value);
};

struct ParenExpr : Expr {
    ParenExpr() { kind = ExprKind::Paren; }
    ExprP inner;
    Variant eval(Interp& in) override { return inner->eval(in); }
    void resolve(Resolver& r) override { inner->resolve(r); }
    bool isParen() const override { return true; }
};

struct NewExpr : Expr {
    QString className, lower;
    Global* global = nullptr;
    Variant eval(Interp& in) override;
    void resolve(Resolver& r) override;
};

enum class Op : uint8_t {
    Neg, Not,
    Pow, Mul, Div, IntDiv, Mod, Add, Sub, Concat,
    Eq, Ne, Lt, Gt, Le, Ge, Is,
    And, Or, Xor, Eqv, Imp,
};

struct UnaryExpr : Expr {
    Op op;
    ExprP operand;
    Variant eval(Interp& in) override;
    void resolve(Resolver& r) override { operand->resolve(r); }
};

struct BinaryExpr : Expr {
    BinaryExpr() { kind = ExprKind::Binary; }
    Op op;
    ExprP left, right;
    Variant eval(Interp& in) override;
    void resolve(Resolver& r) override { left->resolve(r); right->resolve(r); }
};

// ----------------------------------------------------------------------------------------
// Statements

struct AssignStmt : Stmt {
    ExprP target, value;
    bool isSet = false;
    // `s = s & a & b` with operands that cannot touch s: appended in place, so building a
    // string in a loop is linear instead of quadratic.
    std::vector<Expr*> appendParts;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct CallStmt : Stmt {
    ExprP call; // CallExpr, IdentExpr or MemberExpr
    bool conversion = false; // `Call CByte(1)`: a conversion's result cannot be dropped
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct DimItem {
    std::unique_ptr<IdentExpr> var;
    ExprList bounds;  // Dim a(3, 4)
    bool isArray = false; // Dim a() too
};

struct DimStmt : Stmt {
    std::vector<DimItem> items;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct ReDimStmt : Stmt {
    bool preserve = false;
    std::vector<DimItem> items;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct EraseStmt : Stmt {
    ExprList targets;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct ConstStmt : Stmt {
    std::vector<std::pair<std::unique_ptr<IdentExpr>, ExprP>> items;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct IfStmt : Stmt {
    struct Arm {
        ExprP cond;
        Statement* st = nullptr; // `ElseIf c Then` line; the first arm's is the If's own
        Block body;
    };
    std::vector<Arm> arms;
    Block elseBody;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct SelectStmt : Stmt {
    struct Test {
        enum Kind { Value, Range, Compare } kind = Value;
        Op op = Op::Eq;
        ExprP a, b;
    };
    struct Case {
        Statement* st = nullptr;
        std::vector<Test> tests; // empty: Case Else
        Block body;
    };
    ExprP subject;
    std::vector<Case> cases;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct ForStmt : Stmt {
    ExprP var;
    ExprP from, to, step;
    Block body;
    Statement* nextSt = nullptr;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct ForEachStmt : Stmt {
    ExprP var;
    ExprP collection;
    Block body;
    Statement* nextSt = nullptr;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct DoStmt : Stmt {
    ExprP preCond, postCond;
    bool preUntil = false, postUntil = false;
    Block body;
    Statement* loopSt = nullptr;
    bool isWhileWend = false;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct ExitStmt : Stmt {
    Flow flow = Flow::ExitProc;
    Flow exec(Interp&) override { return flow; }
};

struct WithStmt : Stmt {
    ExprP object;
    Block body;
    Flow exec(Interp& in) override;
    void resolve(Resolver& r) override;
};

struct OnErrorStmt : Stmt {
    bool resumeNext = false;
    Flow exec(Interp& in) override;
};

struct StopStmt : Stmt {
    Flow exec(Interp& in) override;
};

// End Sub / End Function / End Property: a place to stop before a procedure returns.
struct EndProcStmt : Stmt {
    Flow exec(Interp&) override { return Flow::Normal; }
};

// ----------------------------------------------------------------------------------------
// Procedures, classes, globals

struct Param {
    QString name, lower;
    bool byRef = true;
};

enum class ProcKind : uint8_t { Global, Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Proc {
    ProcKind kind = ProcKind::Sub;
    QString name, lower;
    ClassDef* cls = nullptr;
    bool isPublic = true;
    bool isDefault = false;
    std::vector<Param> params;
    // Slot names: for a Function/Property Get, slot 0 is the return value (named after the
    // procedure), then the parameters, then Dim'd and implicit locals.
    std::vector<QString> slotNames;
    QHash<QString, int> slotIndex; // lower-case name -> slot
    int firstParamSlot = 0;
    Block body;
    Statement* endSt = nullptr;
    Document* document = nullptr;
    Program* unit = nullptr; // the compiled code this procedure is part of
    uint32_t pos = 0;

    bool hasReturnSlot() const { return kind == ProcKind::Function || kind == ProcKind::PropertyGet; }
    int slotCount() const { return int(slotNames.size()); }
    QString displayName() const;
};

struct FieldDef {
    QString name, lower;
    bool isPublic = true;
    std::vector<int32_t> bounds; // Dim a(3) inside a class: fixed array made at creation
    bool isArray = false;
};

struct ClassMember {
    enum Kind : uint8_t { Field, Method, Property } kind = Field;
    int field = -1;
    Proc* method = nullptr;
    Proc* get = nullptr;
    Proc* let = nullptr;
    Proc* set = nullptr;
    bool isPublic = true;
};

struct ClassDef {
    QString name, lower;
    std::vector<FieldDef> fields;
    std::vector<ClassMember> members;
    QHash<QString, int> memberIndex;
    Proc* initialize = nullptr;
    Proc* terminate = nullptr;
    int defaultMember = -1;
    std::vector<std::unique_ptr<Proc>> procs;
    Program* unit = nullptr;
    uint64_t serial = 0; // unique for the process's life, for call-site caches
};

struct Global {
    QString name, lower;
    Variant value;
    Proc* proc = nullptr;     // Sub or Function
    ClassDef* cls = nullptr;  // Class
    bool declared = false;    // Dim/Const/procedure/class/named item
    bool isConst = false;
    bool assigned = false;    // global code assigns it without declaring it
};

} // namespace orval::script::vbs
