// Statements: running them, and resolving the names in them.

#include "script/vbscript/vbsinterp.h"
#include "script/vbscript/vbsops.h"

#include <cmath>

namespace orval::script::vbs {

namespace {

// Reads a Boolean directly and treats Null as false rather than passing it to toBool; every other
// value goes through toBool.
bool condTrue(const Variant& v)
{
    if (v.type() == VarType::Boolean)
        return v.rawBool();
    if (v.isNull())
        return false;
    return v.toBool();
}

// Makes st the current statement of the top frame, so errors and the debugger point at it, and
// reports it to the debug controller only while that is trapping. A null st changes nothing. It
// serves clause lines such as ElseIf, Case, Next and Loop, which execBlock never visits itself.
inline void hook(Interp& in, Statement* st)
{
    if (st) {
        in.top->current = st;
        if (in.ctl.trapped()) [[unlikely]]
            in.ctl.onStatement(st, in.top->depth);
    }
}

// The header of a block statement (If, Do While, For, Select Case, With): with On Error
// Resume Next an error there goes on with the first statement inside the block, as the
// language does. False when the header failed that way.
template <class F>
[[gnu::noinline]] bool headerResumingNext(Interp& in, F& evaluate)
{
    try {
        evaluate();
        return true;
    } catch (ScriptError& e) {
        // Only reached with resumeNext set, so handleError stores the error in Err and returns
        // instead of rethrowing.
        in.handleError(e);
        return false;
    }
}

// Returns false only when evaluate threw under Resume Next and the error went to Err. The caller
// then runs the block's body as if the header had succeeded.
template <class F>
inline bool header(Interp& in, F&& evaluate)
{
    // Without Resume Next an error leaves the statement anyway: the handler stays out of
    // the hot path.
    if (!in.top->resumeNext) [[likely]] {
        evaluate();
        return true;
    }
    return headerResumingNext(in, evaluate);
}

// A condition under Resume Next: an error in it counts as the condition holding (the
// statement goes on into its block). `until` turns the condition round.
[[gnu::noinline]] bool conditionOrResume(Interp& in, Expr* cond, bool until)
{
    try {
        const bool c = condTrue(cond->eval(in));
        // With until set, a true condition means stop. For example, Do Until x with x True gives
        // false here, and the caller breaks out.
        return until ? !c : c;
    } catch (ScriptError& e) {
        in.handleError(e);
        // The error is already in Err. True runs the block whether or not until is set.
        return true;
    }
}

// Null entries are omitted arguments, which evalArgs fills with its omitted marker, so there is
// nothing to resolve.
void resolveAll(Resolver& r, ExprList& list)
{
    for (auto& e : list)
        if (e)
            e->resolve(r);
}

// Each bound expression is an upper bound with lower bound 0, so the count is ub + 1. For example,
// bounds (2, 3) give counts 3 and 4 and 12 elements. An upper bound of -1 gives an empty
// dimension, and anything lower raises 9. More than 60 dimensions raises 9, and a running total
// above 8 Mi elements raises 7.
Ref<SafeArray> makeArray(Interp& in, ExprList& bounds)
{
    std::vector<SafeArray::Bound> b;
    for (auto& e : bounds) {
        const int32_t ub = e->eval(in).toLong();
        if (ub < -1)
            in.raise(9);
        b.push_back({0, ub + 1});
    }
    if (b.size() > 60)
        in.raise(9);
    size_t total = 1;
    for (auto& x : b) {
        total *= size_t(x.count);
        if (total > 8u * 1024 * 1024)
            in.raise(7);
    }
    return makeRef<SafeArray>(std::move(b));
}

} // namespace

// ----------------------------------------------------------------------------------------
// Resolution

void Resolver::resolveIdent(IdentExpr& id, bool)
{
    // An identifier is resolved once, and later passes over the same tree keep that result.
    if (id.res != Res::Unresolved)
        return;
    // Lookup order is procedure locals, then members of the procedure's class, globals, built-in
    // constants, built-ins, and last an implicit local or global. A Dim or parameter therefore
    // hides a class member or global of the same name.
    if (proc && proc->kind != ProcKind::Global) {
        auto it = proc->slotIndex.constFind(id.lower);
        if (it != proc->slotIndex.cend()) {
            id.res = Res::Local;
            id.slot = *it;
            // Slot 0 holds the return value when the procedure has one, so a name mapped there is
            // the function's own name. CallExpr::eval turns Name(args) on it into a recursive
            // call.
            id.isRetVal = id.slot == 0 && proc->hasReturnSlot();
            return;
        }
    }
    // Fields resolve to direct slots in Instance::fields. Methods and properties resolve to
    // MeMember, keeping the member index for invokeInstance at run time.
    if (ClassDef* cls = proc ? proc->cls : nullptr) {
        const int m = cls->memberIndex.value(id.lower, -1);
        if (m >= 0) {
            if (cls->members[size_t(m)].kind == ClassMember::Field) {
                id.res = Res::Field;
                id.slot = cls->members[size_t(m)].field;
            } else {
                id.res = Res::MeMember;
                id.slot = m;
            }
            return;
        }
    }
    Global* g = in.findGlobal(id.lower);
    // Inside a procedure, a global that global code only ever read is not a variable yet:
    // the name is the procedure's own implicit local, as at run time in the language.
    const bool inProc = proc && proc->kind != ProcKind::Global;
    // For example, global code only reads x, and a Sub then writes x: the Sub's x becomes its own
    // implicit local, and the global is left alone. Under Option Explicit the global is kept, so
    // undeclared use raises 500 at run time.
    if (g && inProc && !g->declared && !g->assigned && !optionExplicit)
        g = nullptr;
    if (g) {
        id.res = Res::Global;
        id.global = g;
        id.mustBeDeclared = optionExplicit;
        return;
    }
    // findBuiltinConstant writes the value into id.constValue when the name matches.
    if (findBuiltinConstant(id.lower, id.constValue)) {
        id.res = Res::Constant;
        return;
    }
    const int b = findBuiltin(id.lower);
    if (b >= 0) {
        id.res = Res::Builtin;
        id.slot = b;
        return;
    }
    // With fixedLocals no slot is added to the procedure, so the name falls through to a global
    // below.
    if (proc && proc->kind != ProcKind::Global && !fixedLocals && !optionExplicit) {
        // An undeclared name inside a procedure is a local of its own.
        id.res = Res::Local;
        // The new slot index is the current count: in a procedure with 3 slots the first implicit
        // local gets slot 3. slotIndex and slotNames grow together.
        id.slot = proc->slotCount();
        proc->slotIndex.insert(id.lower, id.slot);
        proc->slotNames.push_back(id.name);
        return;
    }
    // global(..., true) creates the entry on first sight, so every remaining name ends up a
    // global.
    id.res = Res::Global;
    id.global = in.global(id.lower, id.name, true);
    id.mustBeDeclared = optionExplicit;
    // Marking a written global as assigned keeps later procedures from taking the name as an
    // implicit local, and lets reads pass the mustBeDeclared check.
    if (assigning && !optionExplicit)
        id.global->assigned = true;
}

void Resolver::resolveBlock(Block& block)
{
    for (auto& s : block)
        s->resolve(*this);
}

void IdentExpr::resolve(Resolver& r)
{
    // resolveIdent marks assigned only on the path that creates a global. The check below also
    // covers a global that was found existing or was resolved earlier.
    r.resolveIdent(*this, r.assigning);
    if (res == Res::Global && r.assigning && !r.optionExplicit)
        global->assigned = true;
}

namespace {
// Sets assigning for the resolution of a write target and restores the previous value on scope
// exit, so the value expression that follows resolves as a read.
struct Assigning {
    Resolver& r;
    bool saved;
    explicit Assigning(Resolver& res) : r(res), saved(res.assigning) { r.assigning = true; }
    ~Assigning() { r.assigning = saved; }
};
} // namespace

void MemberExpr::resolve(Resolver& r)
{
    // Only the object part resolves here; invokeMember looks up the member name at run time. A
    // null object means the innermost With target.
    if (object)
        object->resolve(r);
}

void CallExpr::resolve(Resolver& r)
{
    base->resolve(r);
    resolveAll(r, args);
}

void NewExpr::resolve(Resolver& r)
{
    // Creating a placeholder global lets a class declared later be bound onto it by
    // declareProgram's bind, which reuses the existing entry. RegExp gets no placeholder unless a
    // script global of that name already exists.
    global = r.in.findGlobal(lower);
    if (!global && lower != u"regexp")
        global = r.in.global(lower, className, true);
}

namespace {

// Operands that run no script code: evaluating them cannot change any variable.
bool isPure(Expr* e)
{
    if (!e)
        return false;
    if (e->isConstant())
        return true;
    // A global bound to a procedure is impure because reading it calls that procedure. MeMember
    // reads go through members and are treated as impure too.
    if (auto* id = exprAs<IdentExpr, ExprKind::Ident>(e))
        return id->res == Res::Local || id->res == Res::Field || id->res == Res::Constant ||
               (id->res == Res::Global && !id->global->proc);
    if (auto* p = exprAs<ParenExpr, ExprKind::Paren>(e))
        return isPure(p->inner.get());
    if (auto* b = exprAs<BinaryExpr, ExprKind::Binary>(e))
        return isPure(b->left.get()) && isPure(b->right.get());
    if (auto* u = dynamic_cast<UnaryExpr*>(e))
        return isPure(u->operand.get());
    // Only built-ins flagged pure count, never eval, and then only if every argument is pure as
    // well.
    if (auto* c = exprAs<CallExpr, ExprKind::Call>(e)) {
        auto* id = exprAs<IdentExpr, ExprKind::Ident>(c->base.get());
        if (!id || id->res != Res::Builtin || !builtin(id->slot).pure || id->lower == u"eval")
            return false;
        for (auto& a : c->args)
            if (!isPure(a.get()))
                return false;
        return true;
    }
    return false;
}

// Two identifiers match only when they resolve alike to the same slot, or to the same global.
// Globals holding a procedure or a constant never match.
bool sameVariable(const IdentExpr* a, const IdentExpr* b)
{
    if (a->res != b->res)
        return false;
    switch (a->res) {
    case Res::Local: case Res::Field: return a->slot == b->slot;
    case Res::Global: return a->global == b->global && !a->global->proc && !a->global->isConst;
    default: return false;
    }
}

} // namespace

void AssignStmt::resolve(Resolver& r)
{
    {
        // The braces end the Assigning scope before the value resolves, so names on the right side
        // resolve as reads.
        Assigning a(r);
        target->resolve(r);
    }
    value->resolve(r);
    auto* t = exprAs<IdentExpr, ExprKind::Ident>(target.get());
    // Looks for the form x = x & a & b with a plain identifier target and no Set. Concatenation is
    // left-associative, so the walk below goes down left operands and collects right ones from the
    // last inward.
    if (!t || isSet)
        return;
    std::vector<Expr*> parts;
    Expr* e = value.get();
    for (;;) {
        auto* b = exprAs<BinaryExpr, ExprKind::Binary>(e);
        if (!b || b->op != Op::Concat)
            break;
        parts.push_back(b->right.get());
        e = b->left.get();
    }
    auto* first = exprAs<IdentExpr, ExprKind::Ident>(e);
    // There must be at least one concatenation, and the leftmost operand must be the target
    // itself. s = t & s does not qualify.
    if (parts.empty() || !first || !sameVariable(t, first))
        return;
    // Appending in place evaluates the parts after s has begun to grow, so this is only the same
    // as building the whole right side first when no part can change s.
    for (Expr* p : parts)
        if (!isPure(p))
            return;
    // Reversed into source order. For s = s & "a" & t, appendParts is {"a", t}.
    appendParts.assign(parts.rbegin(), parts.rend());
}

void DimStmt::resolve(Resolver& r)
{
    // Dim names resolve as reads and do not mark globals as assigned. Top-level Dims are marked
    // declared from program.globalDims in declareProgram.
    for (auto& item : items) {
        item.var->resolve(r);
        resolveAll(r, item.bounds);
    }
}

void ReDimStmt::resolve(Resolver& r)
{
    for (auto& item : items) {
        {
            // ReDim writes its variable, so an undeclared name is marked assigned or becomes an
            // implicit local.
            Assigning a(r);
            item.var->resolve(r);
        }
        resolveAll(r, item.bounds);
    }
}

void EraseStmt::resolve(Resolver& r) { resolveAll(r, targets); }

void ConstStmt::resolve(Resolver& r)
{
    // The name resolves as a read. ConstStmt::exec makes a global constant and declared when the
    // statement runs.
    for (auto& [var, value] : items) {
        var->resolve(r);
        value->resolve(r);
    }
}

void IfStmt::resolve(Resolver& r)
{
    for (auto& arm : arms) {
        arm.cond->resolve(r);
        r.resolveBlock(arm.body);
    }
    r.resolveBlock(elseBody);
}

void SelectStmt::resolve(Resolver& r)
{
    subject->resolve(r);
    for (auto& c : cases) {
        for (auto& t : c.tests) {
            t.a->resolve(r);
            if (t.b)
                t.b->resolve(r);
        }
        r.resolveBlock(c.body);
    }
}

void ForStmt::resolve(Resolver& r)
{
    {
        // The loop counter is written each pass, so it resolves as an assignment target.
        Assigning a(r);
        var->resolve(r);
    }
    from->resolve(r);
    to->resolve(r);
    if (step)
        step->resolve(r);
    r.resolveBlock(body);
}

void ForEachStmt::resolve(Resolver& r)
{
    {
        Assigning a(r);
        var->resolve(r);
    }
    collection->resolve(r);
    r.resolveBlock(body);
}

void DoStmt::resolve(Resolver& r)
{
    if (preCond)
        preCond->resolve(r);
    if (postCond)
        postCond->resolve(r);
    r.resolveBlock(body);
}

void WithStmt::resolve(Resolver& r)
{
    object->resolve(r);
    r.resolveBlock(body);
}

// ----------------------------------------------------------------------------------------
// Execution

Flow AssignStmt::exec(Interp& in)
{
    // Appends each part straight onto the target's string and never builds the concatenation. This
    // only applies when the slot already holds a string; otherwise, and during side-effect-free
    // evaluation, the general path below runs.
    if (!appendParts.empty() && !in.noSideEffects) {
        Variant* slot = target->ref(in);
        if (slot && slot->isString()) {
            // rawString gives a const reference, and the string is edited where it lives in the
            // slot.
            QString& s = const_cast<QString&>(slot->rawString());
            for (Expr* p : appendParts) {
                const Variant v = p->eval(in);
                // A Null part appends nothing.
                if (v.isNull())
                    continue;
                const QString t = v.isString() ? v.rawString() : v.toString();
                // The length limit is checked before each part is appended.
                if (s.size() + t.size() > kMaxStringLength)
                    in.raise(14);
                s += t;
            }
            return Flow::Normal;
        }
    }
    Variant v = value->eval(in);
    target->assign(in, std::move(v), isSet);
    return Flow::Normal;
}

void CallStmt::resolve(Resolver& r)
{
    call->resolve(r);
    // Marks statements that call a built-in conversion function, whose result would be thrown
    // away.
    auto* c = exprAs<CallExpr, ExprKind::Call>(call.get());
    auto* id = c ? exprAs<IdentExpr, ExprKind::Ident>(c->base.get()) : nullptr;
    if (id && id->res == Res::Builtin) {
        static const QStringList conversions = {"cbool", "cbyte", "ccur", "cdate", "cdbl", "cint", "clng", "csng", "cstr"};
        conversion = conversions.contains(id->lower);
    }
}

Flow CallStmt::exec(Interp& in)
{
    if (conversion) [[unlikely]] {
        // The call is evaluated first, so its own errors take precedence over 458.
        call->eval(in);
        in.raise(458);
    }
    // A bare name used as a statement must be a procedure, a built-in, a class member or a global
    // holding an object. Anything else raises 13 with the name. An object global is invoked
    // through its default member with no arguments.
    if (auto* id = exprAs<IdentExpr, ExprKind::Ident>(call.get())) {
        const bool callable = (id->res == Res::Global && id->global->proc) || id->res == Res::Builtin ||
                              id->res == Res::MeMember || (id->res == Res::Global && id->global->value.isObject());
        if (!callable)
            in.raise(13, id->name);
        if (id->res == Res::Global && id->global->value.isObject())
            in.indexValue(id->global->value, *std::make_unique<Args>(), id->name);
        else
            id->eval(in);
        return Flow::Normal;
    }
    call->eval(in);
    return Flow::Normal;
}

Flow DimStmt::exec(Interp& in)
{
    for (auto& item : items) {
        // Only array items need work at run time: scalar names were given storage during
        // resolution.
        if (!item.isArray)
            continue;
        // requireSideEffects throws here, since noSideEffects is set.
        if (in.noSideEffects)
            in.requireSideEffects("Dim");
        Variant* slot = item.var->ref(in);
        if (!slot)
            in.raise(501);
        // Dim a() gives a dynamic empty array that ReDim may size later. Dim a(n) gives a fixed
        // array, which ReDim refuses with 10.
        if (item.bounds.empty()) {
            *slot = Variant(makeRef<SafeArray>());
        } else {
            auto arr = makeArray(in, item.bounds);
            arr->fixed = true;
            *slot = Variant(arr);
        }
    }
    return Flow::Normal;
}

Flow ReDimStmt::exec(Interp& in)
{
    in.requireSideEffects("ReDim");
    for (auto& item : items) {
        Variant* slot = item.var->ref(in);
        if (!slot)
            in.raise(501);
        // Fixed arrays, created by Dim with bounds, cannot be redimensioned.
        if (slot->isArray() && slot->rawArray() && slot->rawArray()->fixed)
            in.raise(10);
        Ref<SafeArray> arr = makeArray(in, item.bounds);
        // Preserve needs the same rank and equal counts in every dimension but the last. For
        // example, a 2x3 array ReDim Preserve'd to a(1, 4) becomes 2x5: the 6 old elements move
        // over and the 4 new ones stay Empty.
        if (preserve && slot->isArray() && slot->rawArray() && slot->rawArray()->rank() > 0) {
            SafeArray* old = slot->rawArray();
            if (old->rank() != arr->rank())
                in.raise(9);
            for (int d = 0; d + 1 < arr->rank(); ++d)
                if (old->bounds()[size_t(d)].count != arr->bounds()[size_t(d)].count)
                    in.raise(9);
            // Only the last dimension may change: column-major order keeps the prefix.
            const size_t n = std::min(old->data().size(), arr->data().size());
            for (size_t i = 0; i < n; ++i)
                arr->data()[i] = std::move(old->data()[i]);
        }
        *slot = Variant(arr);
    }
    return Flow::Normal;
}

Flow EraseStmt::exec(Interp& in)
{
    in.requireSideEffects("Erase");
    for (auto& t : targets) {
        Variant* slot = t->ref(in);
        // Every target must currently hold an array, or 13 is raised.
        if (!slot || !slot->isArray())
            in.raise(13);
        SafeArray* arr = slot->rawArray();
        // A fixed array keeps its shape with every element reset to Empty. A dynamic one is
        // replaced by an empty array.
        if (arr && arr->fixed) {
            for (auto& e : arr->data())
                e = Variant();
        } else {
            *slot = Variant(makeRef<SafeArray>());
        }
    }
    return Flow::Normal;
}

Flow ConstStmt::exec(Interp& in)
{
    for (auto& [var, value] : items) {
        Variant v = value->eval(in);
        // A global constant is written straight into value, bypassing IdentExpr::assign, which
        // refuses constants with 501. It is then marked constant and declared, so later
        // assignments fail.
        if (var->res == Res::Global) {
            var->global->isConst = false;
            var->global->value = std::move(v);
            var->global->isConst = true;
            var->global->declared = true;
        } else if (Variant* slot = var->ref(in)) {
            *slot = std::move(v);
        }
    }
    return Flow::Normal;
}

Flow IfStmt::exec(Interp& in)
{
    // Arm 0 is the If line, which execBlock already hooked. Each ElseIf hooks its own statement
    // before its condition runs.
    for (size_t i = 0; i < arms.size(); ++i) {
        Arm& arm = arms[i];
        if (i > 0)
            hook(in, arm.st);
        if (!in.top->resumeNext) [[likely]] {
            if (condTrue(arm.cond->eval(in)))
                return in.execBlock(arm.body);
        } else if (conditionOrResume(in, arm.cond.get(), false)) {
            return in.execBlock(arm.body);
        }
    }
    // When no arm matches, the Else block runs; it may be empty.
    return in.execBlock(elseBody);
}

Flow SelectStmt::exec(Interp& in)
{
    Variant v;
    // The subject is evaluated once. If it fails under Resume Next, the first Case body runs.
    if (!header(in, [&] { v = subject->eval(in); }))
        return cases.empty() ? Flow::Normal : in.execBlock(cases.front().body);
    for (auto& c : cases) {
        hook(in, c.st);
        // A clause with no tests, Case Else, matches from the start. Otherwise tests are tried in
        // order until one matches. Errors in tests are not guarded here and reach execBlock.
        bool match = c.tests.empty();
        for (auto& t : c.tests) {
            if (match)
                break;
            switch (t.kind) {
            case Test::Value:
                match = valuesEqual(v, t.a->eval(in));
                break;
            case Test::Range: {
                const Variant lo = t.a->eval(in), hi = t.b->eval(in);
                // Null in the subject or in either bound means no match, before any comparison is
                // made.
                match = !v.isNull() && !lo.isNull() && !hi.isNull() && compareValues(v, lo) >= 0 &&
                        compareValues(v, hi) <= 0;
                break;
            }
            case Test::Compare: {
                const Variant r = opCompare(t.op, v, t.a->eval(in));
                // Only a Boolean True from opCompare matches, so a Null comparison result does
                // not.
                match = r.type() == VarType::Boolean && r.rawBool();
                break;
            }
            }
        }
        if (match)
            return in.execBlock(c.body);
    }
    return Flow::Normal;
}

Flow ForStmt::exec(Interp& in)
{
    Variant vFrom, vTo, vStep;
    // From, To and Step are each evaluated once, as numbers, before the loop. A Null in any of
    // them raises 94.
    const bool ok = header(in, [&] {
        vFrom = toNumber(from->eval(in));
        vTo = toNumber(to->eval(in));
        vStep = step ? toNumber(step->eval(in)) : Variant(int16_t(1));
        if (vFrom.isNull() || vTo.isNull() || vStep.isNull())
            in.raise(94);
    });
    // The header failed under Resume Next: the body runs once, and an Exit For from it just ends
    // the statement.
    if (!ok) {
        const Flow f = in.execBlock(body);
        return f == Flow::ExitFor ? Flow::Normal : f;
    }
    // Empty and Boolean count as integral, so the counter runs as int64 and is stored back as
    // Integer when it fits and nothing is Long, else as Long.
    auto integral = [](const Variant& v) {
        return v.type() == VarType::Integer || v.type() == VarType::Long || v.type() == VarType::Byte ||
               v.type() == VarType::Empty || v.type() == VarType::Boolean;
    };
    if (integral(vFrom) && integral(vTo) && integral(vStep)) {
        const bool isLong = vFrom.type() == VarType::Long || vTo.type() == VarType::Long || vStep.type() == VarType::Long;
        int64_t i = vFrom.toLong();
        const int64_t end = vTo.toLong(), inc = vStep.toLong();
        for (;;) {
            // The sign of the step picks the direction, and a zero step counts as upward. For i =
            // 1 To 3 runs 1, 2, 3 and leaves i at 4.
            if (inc >= 0 ? i > end : i < end) {
                // The counter keeps the first value past the end, as the language leaves it.
                Variant last = (!isLong && i >= -32768 && i <= 32767) ? Variant(int16_t(i)) : Variant(int32_t(i));
                // A variable without direct storage is written through assign.
                if (Variant* slot = var->ref(in))
                    *slot = std::move(last);
                else
                    var->assign(in, std::move(last), false);
                break;
            }
            {
                Variant cur = (!isLong && i >= -32768 && i <= 32767) ? Variant(int16_t(i)) : Variant(int32_t(i));
                if (Variant* slot = var->ref(in))
                    *slot = std::move(cur);
                else
                    var->assign(in, std::move(cur), false);
            }
            const Flow f = in.execBlock(body);
            if (f == Flow::ExitFor)
                break;
            if (f != Flow::Normal)
                return f;
            hook(in, nextSt);
            // The body may have changed the counter: continue from its current value.
            Variant* slot = var->ref(in);
            // Integer and Long are read exactly. Any other type the body stored is truncated
            // through double.
            const Variant cur = slot ? *slot : var->eval(in);
            if (cur.type() == VarType::Integer)
                i = cur.rawInteger();
            else if (cur.type() == VarType::Long)
                i = cur.rawLong();
            else
                i = int64_t(cur.toDouble());
            i += inc;
            // The next value is checked against the 32-bit range after the step is added, and 6 is
            // raised when it falls outside.
            if (i > INT32_MAX || i < INT32_MIN)
                in.raise(6);
        }
        return Flow::Normal;
    }
    // Non-integral counters compare as doubles but advance with opAdd, so the variable keeps the
    // type that arithmetic gives. For x = 0 To 1 Step 0.5 runs 0, 0.5 and 1, and leaves x at 1.5.
    const double end = vTo.toDouble(), inc = vStep.toDouble();
    Variant cur = vFrom;
    for (;;) {
        const double c = cur.toDouble();
        if (inc >= 0 ? c > end : c < end) {
            var->assign(in, std::move(cur), false);
            break;
        }
        var->assign(in, Variant(cur), false);
        const Flow f = in.execBlock(body);
        if (f == Flow::ExitFor)
            break;
        if (f != Flow::Normal)
            return f;
        hook(in, nextSt);
        cur = opAdd(var->eval(in), vStep);
    }
    return Flow::Normal;
}

Flow ForEachStmt::exec(Interp& in)
{
    Variant coll;
    // The collection must be an array, or an object that is not Nothing. It is evaluated once.
    const bool ok = header(in, [&] {
        coll = collection->eval(in);
        if (!coll.isArray() && !coll.isObject())
            in.raise(451);
        if (coll.isObject() && !coll.rawObject())
            in.raise(91);
    });
    if (!ok) {
        const Flow f = in.execBlock(body);
        return f == Flow::ExitFor ? Flow::Normal : f;
    }
    // Objects are assigned with Set semantics and other items by value. The lambda returns a Flow
    // to leave the loop, mapping Exit For to Normal, and nullopt to go on.
    auto body1 = [&](Variant&& item) -> std::optional<Flow> {
        const bool isObj = item.isObject();
        var->assign(in, std::move(item), isObj);
        const Flow f = in.execBlock(body);
        if (f == Flow::ExitFor)
            return Flow::Normal;
        if (f != Flow::Normal)
            return f;
        hook(in, nextSt);
        return std::nullopt;
    };
    if (coll.isArray()) {
        // The local Ref keeps the array alive even if the body reassigns the variable. The size is
        // read again on every pass, and each item is copied before the body runs.
        Ref<SafeArray> arr(coll.rawArray());
        for (size_t i = 0; arr && i < arr->data().size(); ++i) {
            if (auto f = body1(Variant(arr->data()[i])))
                return *f;
        }
        // Running out of items leaves the variable Empty (Exit For keeps the current one).
        var->assign(in, Variant(), false);
        return Flow::Normal;
    }
    if (!coll.isObject())
        in.raise(451);
    if (!coll.rawObject())
        in.raise(91);
    if (in.noSideEffects)
        in.requireSideEffects("enumerating an object");
    // An object that gives no enumerator raises 451.
    Ref<Enumerator> en = coll.rawObject()->newEnum();
    if (!en)
        in.raise(451);
    Variant item;
    while (en->next(item)) {
        if (auto f = body1(std::move(item)))
            return *f;
        // Resets item so the next call to next fills a fresh value.
        item = Variant();
    }
    var->assign(in, Variant(), false);
    return Flow::Normal;
}

Flow DoStmt::exec(Interp& in)
{
    for (;;) {
        // The pre-condition is checked before each pass and the post-condition after it; preUntil
        // and postUntil invert them. For example, Do Until x > 2 with x = 3 never enters. Only the
        // pre-condition is guarded under Resume Next.
        if (preCond) {
            if (!in.top->resumeNext) [[likely]] {
                const bool c = condTrue(preCond->eval(in));
                if (preUntil ? c : !c)
                    break;
            } else if (!conditionOrResume(in, preCond.get(), preUntil)) {
                break;
            }
        }
        const Flow f = in.execBlock(body);
        // Exit Do ends a Do loop. A While...Wend lets ExitDo pass out to the enclosing Do loop.
        if (f == Flow::ExitDo && !isWhileWend)
            break;
        if (f != Flow::Normal)
            return f;
        hook(in, loopSt);
        if (postCond) {
            const bool c = condTrue(postCond->eval(in));
            if (postUntil ? c : !c)
                break;
        }
    }
    return Flow::Normal;
}

Flow WithStmt::exec(Interp& in)
{
    // The frame is captured before evaluation so the matching pop acts on the same frame.
    Frame* f = in.top;
    Variant target;
    // The result of header is ignored: under Resume Next a failed object expression pushes Empty,
    // and member uses in the body then fail against it.
    header(in, [&] { target = object->eval(in); });
    f->with.push_back(std::move(target));
    struct Pop {
        Frame* f;
        // The destructor pops on every exit from the body, including exceptions, so the stack
        // matches the nesting.
        ~Pop() { f->with.pop_back(); }
    } pop{f};
    return in.execBlock(body);
}

Flow OnErrorStmt::exec(Interp& in)
{
    // Affects only the current frame, and clears Err as a side effect. anyResumeNext and
    // handleError read the flag per frame.
    in.top->resumeNext = resumeNext;
    in.clearErr();
    return Flow::Normal;
}

Flow StopStmt::exec(Interp& in)
{
    // The debug controller handles the break, and execution then goes on normally.
    in.ctl.languageBreak(st, in.top->depth);
    return Flow::Normal;
}

// ----------------------------------------------------------------------------------------
// Declarations of a compiled program

void Interp::declareProgram(Program& program, Proc* scope, bool fixedLocals)
{
    // A name holds the code of its definition; the definition it replaces lets go.
    auto bind = [&](Global* g, Proc* proc, ClassDef* cls) {
        // The old code unit is found before rebinding. The new program is held before the old one
        // is released, so rebinding a name to the same program does not release it first.
        Program* old = g->proc ? g->proc->unit : g->cls ? g->cls->unit : nullptr;
        g->proc = proc;
        g->cls = cls;
        g->declared = true;
        holdCode(&program);
        if (old)
            releaseCode(old);
    };
    // Classes and procedures are bound before anything is resolved, so code can call procedures
    // and create classes defined further down.
    for (auto& cls : program.classes)
        bind(global(cls->lower, cls->name, true), nullptr, cls.get());
    for (auto& p : program.procs)
        bind(global(p->lower, p->name, true), p.get(), nullptr);
    // Top-level Dim names are marked declared up front. This satisfies Option Explicit, and stops
    // procedures from taking these names as implicit locals.
    for (auto& [name, pos] : program.globalDims) {
        Global* g = global(name.toLower(), name, true);
        g->declared = true;
    }
    const bool explicitNames = program.optionExplicit;
    // Global code resolves first, into the given scope if there is one, and with the caller's
    // fixedLocals. Its assignments therefore mark globals before procedure bodies resolve, and
    // procedure bodies may always add implicit locals.
    Resolver top(*this, scope ? scope : program.globalCode.get(), explicitNames, fixedLocals);
    top.resolveBlock(program.globalCode->body);
    for (auto& p : program.procs) {
        Resolver r(*this, p.get(), explicitNames, false);
        r.resolveBlock(p->body);
    }
    for (auto& cls : program.classes) {
        for (auto& p : cls->procs) {
            Resolver r(*this, p.get(), explicitNames, false);
            r.resolveBlock(p->body);
        }
    }
}

} // namespace orval::script::vbs
