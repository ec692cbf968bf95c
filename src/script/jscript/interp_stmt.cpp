// Execution of statement nodes, with the debug hook in front of each statement and at
// every loop back-edge.
#include "script/jscript/interp.h"

namespace orval::script::js {

Value applyBinary(Interp& I, BinOp op, const Value& l, const Value& r);

namespace {

// Records the statement in the frame before anything in it runs, so the frame always names the
// statement being executed even with no debugger active; onStatement is called, with the current
// call depth, only while the controller reports a trap.
inline void hook(Ctx& c, Statement* s)
{
    c.frame->stmt = s;
    if (c.I.ctl.trapped()) [[unlikely]]
        c.I.ctl.onStatement(s, c.I.depth());
}

// What a loop does with its body's completion: true to leave the loop with `out`.
inline bool loopExit(Ctx& c, const LoopStmt& loop, Completion r, Completion& out)
{
    // A Break or Continue is absorbed only when this loop owns c.label, and the label is then
    // cleared. Otherwise the completion and its label pass out to the enclosing statement. Return
    // and every other completion always leave the loop.
    switch (r) {
    case Completion::Normal: return false;
    case Completion::Break:
        if (loop.ownsLabel(c.label)) {
            c.label = nullptr;
            out = Completion::Normal;
        } else {
            out = r;
        }
        return true;
    case Completion::Continue:
        if (loop.ownsLabel(c.label)) {
            c.label = nullptr;
            return false;
        }
        out = r;
        return true;
    default:
        out = r;
        return true;
    }
}

// Walks past With scopes to the nearest scope of another kind, where slot-addressed variables
// live. Returns null if the chain holds only With scopes.
Env* functionEnv(Env* e)
{
    while (e && e->kind == Env::With)
        e = e->parent.get();
    return e;
}

} // namespace

Completion ExprStmt::exec(Ctx& c)
{
    // A null st means the statement gets no debug hook of its own.
    if (st)
        hook(c, st);
    // The value is stored in c.retval only when keepValue is set. Otherwise the expression runs
    // for its effects and its value is dropped.
    if (c.keepValue)
        c.retval = expr->eval(c);
    else
        expr->eval(c);
    return Completion::Normal;
}

Completion VarStmt::exec(Ctx& c)
{
    if (st)
        hook(c, st);
    for (auto& [id, init] : decls) {
        // A declaration without an initializer does nothing at run time.
        if (!init)
            continue;
        // Local identifiers write straight into the current scope's slot without resolving a
        // reference.
        if (id->mode == IdentExpr::Local) {
            c.env->vars[size_t(id->slot)] = init->eval(c);
            continue;
        }
        // The reference is resolved before the initializer runs, so the binding found before init
        // is evaluated is the one written. It may be a slot, a member of r.base, or a global.
        LRef r;
        id->ref(c, r);
        Value v = init->eval(c);
        if (r.kind == LRef::Slot)
            *r.slot = v;
        else if (r.kind == LRef::Property)
            c.I.putMember(r.base, id->name, v);
        else
            c.I.global->put(c.I, id->name, v);
    }
    return Completion::Normal;
}

Completion EmptyStmt::exec(Ctx& c)
{
    if (st)
        hook(c, st);
    return Completion::Normal;
}

Completion BlockStmt::exec(Ctx& c)
{
    // A block has no hook of its own and stops at the first completion that is not Normal.
    for (Stmt* s : body) {
        Completion r = s->exec(c);
        if (r != Completion::Normal)
            return r;
    }
    return Completion::Normal;
}

Completion IfStmt::exec(Ctx& c)
{
    hook(c, st);
    if (c.I.toBoolean(test->eval(c)))
        return yes->exec(c);
    if (no)
        return no->exec(c);
    return Completion::Normal;
}

Completion WhileStmt::exec(Ctx& c)
{
    Completion out;
    for (;;) {
        // The hook runs before every test, so each back-edge passes through the debugger.
        hook(c, st);
        if (!c.I.toBoolean(test->eval(c)))
            return Completion::Normal;
        if (loopExit(c, *this, body->exec(c), out))
            return out;
    }
}

Completion DoWhileStmt::exec(Ctx& c)
{
    Completion out;
    for (;;) {
        // The first pass of the body runs without a hook. The hook comes before each test.
        if (loopExit(c, *this, body->exec(c), out))
            return out;
        hook(c, st);
        if (!c.I.toBoolean(test->eval(c)))
            return Completion::Normal;
    }
}

Completion ForStmt::exec(Ctx& c)
{
    hook(c, st);
    if (init) {
        // A var initializer runs through exec, including its hook. An expression initializer is
        // evaluated directly, which skips the ExprStmt's hook and its retval store.
        if (auto* v = dynamic_cast<VarStmt*>(init))
            v->exec(c);
        else
            static_cast<ExprStmt*>(init)->expr->eval(c);
    }
    Completion out;
    bool first = true;
    for (;;) {
        // The first pass already went through the hook at the loop's entry, so only later
        // iterations call it again.
        if (!first)
            hook(c, st);
        first = false;
        // With no test, the loop ends only through a completion from the body.
        if (test && !c.I.toBoolean(test->eval(c)))
            return Completion::Normal;
        // A Continue that this loop owns returns false here, so the update still runs.
        if (loopExit(c, *this, body->exec(c), out))
            return out;
        if (update)
            update->eval(c);
    }
}

Completion ForInStmt::exec(Ctx& c)
{
    hook(c, st);
    // A `var` declaration in the head is executed before the object expression is evaluated.
    if (var)
        var->exec(c);
    Value ov = object->eval(c);
    // null or undefined gives zero iterations rather than an error.
    if (ov.isNullish())
        return Completion::Normal;
    Ref<JsObject> obj = c.I.toObject(ov);
    // Keys of the object and its prototypes, each once, shadowed ones left out.
    std::vector<Value> keys;
    // Keys are interned, so pointer equality finds a key already taken from a nearer object. The
    // search is linear in the number of keys collected so far.
    std::vector<JsString*> seen;
    for (JsObject* o = obj.get(); o; o = o->proto.get()) {
        std::vector<Value> own;
        o->enumKeys(c.I, own);
        for (Value& k : own) {
            JsString* ks = c.I.toKey(k);
            bool dup = false;
            for (JsString* s : seen)
                if (s == ks) {
                    dup = true;
                    break;
                }
            if (dup)
                continue;
            seen.push_back(ks);
            keys.emplace_back(ks);
        }
        // No prototypes of a host object are searched for keys.
        if (o->cls == ObjClass::Host)
            break;
    }
    Completion out;
    // Keys are a snapshot taken before the body runs, so properties added during the loop are not
    // visited.
    for (Value& k : keys) {
        hook(c, st);
        // a property deleted during the loop is not visited
        if (!obj->hasProperty(c.I, k.asString()))
            continue;
        LRef r;
        // The target is resolved again on every iteration. An indexed reference (r.index >= 0)
        // writes through putIndexed with a numeric index, and any other reference writes by key.
        target->ref(c, r);
        if (r.kind == LRef::Slot)
            *r.slot = k;
        else if (r.kind == LRef::Property)
            r.index >= 0 ? c.I.putIndexed(r.base, Value(double(r.index)), k) : c.I.putMember(r.base, r.key, k);
        else
            c.I.global->put(c.I, r.key, k);
        if (loopExit(c, *this, body->exec(c), out))
            return out;
    }
    return Completion::Normal;
}

Completion ContinueStmt::exec(Ctx& c)
{
    hook(c, st);
    // An unlabelled continue leaves c.label null. A loop, switch or labelled statement matches it
    // against this value.
    c.label = label;
    return Completion::Continue;
}

Completion BreakStmt::exec(Ctx& c)
{
    hook(c, st);
    c.label = label;
    return Completion::Break;
}

Completion ReturnStmt::exec(Ctx& c)
{
    hook(c, st);
    // Without an expression, the return value is the default Value().
    c.retval = value ? value->eval(c) : Value();
    return Completion::Return;
}

Completion WithStmt::exec(Ctx& c)
{
    hook(c, st);
    Ref<JsObject> o = c.I.toObject(object->eval(c));
    // The local `env` keeps the new scope alive while the body runs, because c.env is a raw
    // pointer.
    auto env = makeRef<Env>(Env::With, c.env);
    env->object = o;
    Env* saved = c.env;
    c.env = env.get();
    struct Restore {
        Ctx& c;
        Env* saved;
        // The destructor sets c.env back on a normal return and also when the body throws.
        ~Restore() { c.env = saved; }
    } restore{c, saved};
    return body->exec(c);
}

Completion SwitchStmt::exec(Ctx& c)
{
    hook(c, st);
    Value d = discriminant->eval(c);
    // start == cases.size() means that nothing has matched yet.
    size_t start = cases.size();
    for (size_t i = 0; i < cases.size(); ++i) {
        // Case tests are evaluated in order, and only up to the first strict match.
        if (cases[i].test && c.I.strictEquals(d, cases[i].test->eval(c))) {
            start = i;
            break;
        }
    }
    if (start == cases.size()) {
        // If several cases have no test, the last of them is chosen as the default.
        for (size_t i = 0; i < cases.size(); ++i)
            if (!cases[i].test)
                start = i;
    }
    // From the chosen case, execution falls through every later case body.
    for (size_t i = start; i < cases.size(); ++i) {
        for (Stmt* s : cases[i].body) {
            Completion r = s->exec(c);
            if (r == Completion::Normal)
                continue;
            if (r == Completion::Break) {
                // An unlabelled break belongs to the switch, as does a break naming one of its
                // labels. For example, `sw: switch(x){case 1: break sw;}` ends normally, while
                // `break outer` is passed out.
                bool mine = !c.label;
                for (JsString* l : labels)
                    mine = mine || l == c.label;
                if (mine) {
                    c.label = nullptr;
                    return Completion::Normal;
                }
            }
            return r;
        }
    }
    return Completion::Normal;
}

Completion LabelledStmt::exec(Ctx& c)
{
    Completion r = body->exec(c);
    // Only a matching Break is absorbed here. A labelled Continue is left for the loop whose
    // ownsLabel accepts it.
    if (r == Completion::Break && c.label == label) {
        c.label = nullptr;
        return Completion::Normal;
    }
    return r;
}

Completion ThrowStmt::exec(Ctx& c)
{
    hook(c, st);
    Value v = value->eval(c);
    c.I.throwValue(v);
}

Completion TryStmt::exec(Ctx& c)
{
    Interp& I = c.I;
    auto tryCatch = [&]() -> Completion {
        if (!handler)
            return block->exec(c);
        // I.handlers is raised only for the duration of the protected block, and restored on both
        // the normal and the throwing path.
        const int savedHandlers = I.handlers;
        Env* savedEnv = c.env;
        const size_t savedFrames = I.frames.size();
        Statement* savedStmt = c.frame->stmt;
        Value caught;
        ++I.handlers;
        try {
            Completion r = block->exec(c);
            I.handlers = savedHandlers;
            return r;
        } catch (JsThrow& t) {
            I.handlers = savedHandlers;
            caught = std::move(t.value);
        }
        Q_UNUSED(savedFrames);
        Q_UNUSED(savedStmt);
        // The scope is reset to the one at try entry, whatever scope was current when the throw
        // happened.
        c.env = savedEnv;
        if (owner && owner->dynamic) {
            // Names are looked up by text here: the catch variable must shadow any other
            // binding of the same name only inside the handler.
            auto scopeObj = makeRef<JsObject>(nullptr);
            // The binding is DontDelete, so `delete` inside the handler cannot remove the catch
            // variable.
            scopeObj->defineOwn(catchName, caught, DontDelete);
            auto env = makeRef<Env>(Env::With, c.env);
            env->object = scopeObj;
            c.env = env.get();
            struct Restore {
                Ctx& c;
                Env* saved;
                ~Restore() { c.env = saved; }
            } restore{c, savedEnv};
            return handler->exec(c);
        }
        // Otherwise the catch variable has a fixed slot in the nearest non-With scope.
        Env* fenv = functionEnv(c.env);
        fenv->vars[size_t(catchSlot)] = caught;
        return handler->exec(c);
    };
    if (!finalizer)
        return tryCatch();
    Completion r;
    Env* savedEnv = c.env;
    // An exception from the try or the catch block still runs the finalizer, with the scope reset,
    // before it propagates.
    try {
        r = tryCatch();
    } catch (JsThrow&) {
        c.env = savedEnv;
        Completion f = finalizer->exec(c);
        if (f != Completion::Normal)
            return f; // a jump out of finally discards the exception
        throw;
    }
    // The finalizer may overwrite retval and label. For example, `return 1` followed by a finally
    // running an expression statement with keepValue set would lose the 1. Both are put back when
    // the finalizer completes normally.
    Value savedRet = c.retval;
    JsString* savedLabel = c.label;
    Completion f = finalizer->exec(c);
    if (f != Completion::Normal)
        return f;
    c.retval = std::move(savedRet);
    c.label = savedLabel;
    return r;
}

Completion DebuggerStmt::exec(Ctx& c)
{
    hook(c, st);
    // languageBreak is called on every debugger statement, whether or not a trap is set.
    c.I.ctl.languageBreak(st, c.I.depth());
    return Completion::Normal;
}

} // namespace orval::script::js
