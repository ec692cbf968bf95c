/*
 * Interp runs resolved statement trees: execBlock walks a block, keeps the current statement for
 * errors and the debugger, and routes each ScriptError to handleError, which stores it in Err
 * under On Error Resume Next or rethrows it. callProc builds a Frame whose slot pointers target
 * locals, copies of by-value arguments, or the caller's own Variants for ByRef, and makes it top
 * while the body runs. Expressions read through top using the resolution fixed earlier, and member
 * access goes through invokeMember to script Instances via invokeInstance or to host Dispatch
 * objects. With noSideEffects set, writes and calls throw refusals instead of running.
 */
#include "script/vbscript/vbsinterp.h"

#include "script/runtime/objectfactory.h"
#include "script/runtime/variantformat.h"
#include "script/vbscript/vbsops.h"

namespace orval::script::vbs {

namespace {
// checkStack raises 28 once callDepth passes this.
constexpr int kMaxCallDepth = 3000;
// Reads go out as method or property get, so either kind of member can answer.
constexpr unsigned kGet = InvokeMethod | InvokePropertyGet;

// Callers pass only values known to hold strings. Returns nullopt when the text does not parse as
// a number.
std::optional<Variant> toNumberOrNull(const Variant& v)
{
    if (auto d = parseNumber(v.rawString()))
        return Variant(*d);
    return std::nullopt;
}

// Links the frame under the current top and makes it top. The destructor restores the parent on
// every exit, including exceptions, so top always follows the C++ call nesting.
struct FramePush {
    Interp& in;
    Frame& frame;
    FramePush(Interp& i, Frame& f) : in(i), frame(f)
    {
        f.parent = in.top;
        in.top = &f;
    }
    ~FramePush() { in.top = frame.parent; }
};
} // namespace

// Copies each argument through value(i) into a plain vector, the form host objects' invoke takes.
std::vector<Variant> Args::toVector()
{
    std::vector<Variant> v;
    v.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        v.push_back(value(i));
    return v;
}

QString Proc::displayName() const
{
    if (kind == ProcKind::Global)
        return QStringLiteral("Global code");
    return cls ? cls->name + u'.' + name : name;
}

void Expr::assign(Interp& in, Variant&&, bool)
{
    // Expression kinds that cannot be assigned to raise 501.
    in.raise(501);
}

// ----------------------------------------------------------------------------------------
// Interp basics

Interp::Interp(DebugController& c) : ctl(c), self(std::make_shared<Interp*>(this)) {}

Interp::~Interp()
{
    shutdown();
}

void Interp::shutdown()
{
    // A cleared self pointer marks a finished shutdown, which makes repeated calls do nothing.
    if (!*self)
        return;
    closing = true;
    // Terminate handlers of objects still alive run now, while the interpreter exists.
    // Newest first: script variables go before the host's named items their handlers use.
    try {
        // Clearing a global can run a Class_Terminate that throws; that is swallowed so shutdown
        // always completes.
        for (auto it = globals.rbegin(); it != globals.rend(); ++it)
            it->value = Variant();
    } catch (...) {
    }
    *self = nullptr;
    // What is left lives in reference cycles: cut them (no terminate handlers run, as the
    // language does not run them for such objects).
    std::vector<Ref<Instance>> cyclic(instances.begin(), instances.end());
    // The Ref copies keep every instance alive while its fields are released. With *self already
    // null, finish runs no Class_Terminate and ~Instance leaves instances alone.
    instances.clear();
    for (auto& inst : cyclic) {
        // The instance's field vector is emptied before the moved-out values are released, so a
        // release that reaches this instance again finds no fields.
        std::vector<Variant> fields = std::move(inst->fields);
        inst->fields.clear();
        fields.clear();
    }
    cyclic.clear();
}

Global* Interp::findGlobal(const QString& lower) const
{
    return globalIndex.value(lower, nullptr);
}

// globalIndex stores the entry's address, and resolved IdentExprs and NewExprs keep that same
// pointer. Entries are therefore referred to by address for the interpreter's whole life.
Global* Interp::global(const QString& lower, const QString& name, bool create)
{
    if (Global* g = findGlobal(lower))
        return g;
    if (!create)
        return nullptr;
    Global& g = globals.emplace_back();
    g.name = name;
    g.lower = lower;
    globalIndex.insert(lower, &g);
    return &g;
}

void Interp::raise(int32_t number, const QString& detail)
{
    QString text = errorText(number);
    // For example, raise(13, "x") gives the error text followed by ": 'x'". The function always
    // throws.
    if (!detail.isEmpty())
        text += QStringLiteral(": '") + detail + u'\'';
    throw ScriptError(number, text);
}

void Interp::checkStack()
{
    // A set stack object reporting exhaustion also raises 28, whatever the call depth is.
    if (callDepth > kMaxCallDepth || (stack && stack->exhausted()))
        raise(28);
}

void Interp::requireSideEffects(const char* what)
{
    if (noSideEffects)
        throw ScriptError(5, QStringLiteral("Evaluation refused: %1 could have side effects").arg(QLatin1String(what)));
}

bool Interp::anyResumeNext() const
{
    // Walks from top up through the parents, so a Resume Next in any caller counts.
    for (Frame* f = top; f; f = f->parent)
        if (f->resumeNext)
            return true;
    return false;
}

void Interp::locate(ScriptError& e) const
{
    if (e.source.isEmpty())
        e.source = QStringLiteral("VBScript runtime error");
    // Only an error without a line yet is located, so the innermost statement where it first
    // surfaced is kept while it passes through outer frames.
    if (e.line >= 0 || !top || !top->current)
        return;
    Statement* s = top->current;
    e.document = s->document;
    e.line = s->document->lineOf(s->start);
    e.column = s->document->columnOf(s->start);
    e.sourceLine = s->document->lineText(e.line);
}

void Interp::setErr(const ScriptError& e)
{
    err.number = e.number;
    err.description = e.description;
    err.source = e.source.isEmpty() ? QStringLiteral("VBScript runtime error") : e.source;
}

// Must be called from inside a catch handler, because the non-resuming path rethrows the active
// exception with throw.
void Interp::handleError(ScriptError& e)
{
    // Under Resume Next the error is recorded in Err and the caller continues, which in execBlock
    // means the next statement.
    if (top && top->resumeNext) {
        setErr(e);
        if (codeAwaitsErrors) [[unlikely]]
            errorHandled(e.document);
        return;
    }
    locate(e);
    // The debugger hears of each error once, and only when no frame up the chain would swallow it,
    // a listener exists and no evaluation is running.
    if (!e.debuggerNotified) {
        e.debuggerNotified = true;
        if (!anyResumeNext() && ctl.listener() && !ctl.evaluating())
            ctl.errorBreak(top ? top->current : nullptr, depth(), e);
    }
    throw;
}

Flow Interp::execBlock(Block& block)
{
    Frame* const f = top;
    for (auto& s : block) {
        // Statements without st are run but not made current.
        if (s->st) {
            f->current = s->st;
            if (ctl.trapped()) [[unlikely]]
                ctl.onStatement(s->st, f->depth);
        }
        Flow flow;
        try {
            flow = s->exec(*this);
        } catch (ScriptError& e) {
            handleError(e);
            // Reached only when handleError returned under Resume Next; otherwise it rethrew and
            // the block ends here.
            continue;
        }
        // Any non-Normal flow, such as an Exit, stops the block and goes to the caller.
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

void Interp::runGlobal(Proc* globalCode)
{
    Frame frame;
    frame.proc = globalCode;
    // The outermost global code runs at depth 0. Global code run under another frame runs one
    // level deeper.
    frame.depth = top ? top->depth + 1 : 0;
    FramePush push(*this, frame);
    execBlock(globalCode->body);
}

void Interp::store(Variant& slot, Variant&& value, bool isSet)
{
    // A Set needs an object value, else 424. A plain assignment of an object stores its scalar
    // value through scalarOf.
    if (isSet) {
        if (!value.isObject())
            throw ScriptError(424, errorText(424));
        slot = std::move(value);
        return;
    }
    switch (value.type()) {
    case VarType::Object:
        slot = scalarOf(value);
        return;
    case VarType::Array:
        // An array that has another holder is deep-copied, which gives assignment value semantics.
        // An unshared temporary is moved in as it is.
        if (value.rawArray() && value.rawArray()->refCount() > 1) {
            slot = copyArray(value);
            return;
        }
        slot = std::move(value);
        return;
    default:
        slot = std::move(value);
    }
}

Variant Interp::copyArray(const Variant& v)
{
    if (!v.isArray() || !v.rawArray())
        return v;
    // Arrays nested deeper than this are refused, so copying and freeing them stays shallow.
    static thread_local int nesting = 0;
    // The counter is thread_local and Nest restores it on every exit, including the throw below.
    // Nesting deeper than 256 raises 28.
    if (nesting > 256)
        throw ScriptError(28, errorText(28));
    struct Nest {
        Nest() { ++nesting; }
        ~Nest() { --nesting; }
    } nest;
    const SafeArray* src = v.rawArray();
    auto copy = makeRef<SafeArray>(src->bounds());
    for (size_t i = 0; i < src->data().size(); ++i) {
        const Variant& e = src->data()[i];
        // Only nested arrays are copied deeply; other elements, objects included, are copied as
        // Variants.
        copy->data()[i] = e.isArray() ? copyArray(e) : e;
    }
    return Variant(copy);
}

// ----------------------------------------------------------------------------------------
// Calls

void Interp::evalArgs(ExprList& exprs, Args& out, const Proc* proc)
{
    const int n = int(exprs.size());
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        Expr* e = exprs[size_t(i)].get();
        if (!e) {
            out.vals[i] = Variant::error(int32_t(0x80020004)); // omitted argument
            continue;
        }
        // ByRef applies only when the called proc is known. With proc null, as for built-ins and
        // host objects, every argument goes by value.
        if (proc && i < int(proc->params.size()) && proc->params[size_t(i)].byRef) {
            if (Variant* r = e->ref(*this)) {
                out.refs[i] = r;
                continue;
            }
            if (e->kind == ExprKind::Call) {
                // An array element passed ByRef points into the array, and out.pinned holds that
                // array so the pointer stays valid during the call.
                if (Variant* r = static_cast<CallExpr*>(e)->elementRef(*this, out.pinned)) {
                    out.refs[i] = r;
                    continue;
                }
            }
        }
        out.vals[i] = e->eval(*this);
    }
}

// Out of line: only a debugged script comes here, and keeping it out of callProc keeps the
// call path short.
[[gnu::noinline, gnu::cold]] void Interp::returnedToCaller()
{
    // Hidden frames are not reported to the debugger.
    if (top && !top->hidden)
        ctl.onReturn(top->current, top->depth);
}

Variant Interp::callProc(Proc* proc, Instance* me, Args& args)
{
    if (noSideEffects)
        throw ScriptError(5, QStringLiteral("Evaluation refused: calling '%1' could have side effects").arg(proc->displayName()));
    // The argument count must equal the parameter count exactly, or 450 is raised.
    if (args.count != int(proc->params.size()))
        raise(450);
    ++callDepth;
    // Decrements callDepth on every exit, including when checkStack throws just below.
    struct DepthDown {
        int& d;
        ~DepthDown() { --d; }
    } down{callDepth};
    checkStack();

    Ref<Dispatch> keepMe(me);
    // Up to 12 slots are built by placement new in inlineStorage and destroyed by DestroyInline.
    // Larger procedures use heap arrays that their unique_ptrs destroy. vars holds one pointer per
    // slot, so ByRef parameters can point at the caller's Variant instead.
    const int n = proc->slotCount();
    // Locals live on the machine stack for the usual small procedure.
    constexpr int kInline = 12;
    alignas(Variant) unsigned char inlineStorage[kInline * sizeof(Variant)];
    Variant* inlineSlots[kInline];
    std::unique_ptr<Variant[]> heapStorage;
    std::unique_ptr<Variant*[]> heapSlots;
    Variant* storage = reinterpret_cast<Variant*>(inlineStorage);
    Variant** vars = inlineSlots;
    if (n > kInline) {
        heapStorage = std::make_unique<Variant[]>(size_t(n));
        heapSlots = std::make_unique<Variant*[]>(size_t(n));
        storage = heapStorage.get();
        vars = heapSlots.get();
    } else {
        for (int i = 0; i < n; ++i)
            new (&storage[i]) Variant();
    }
    struct DestroyInline {
        Variant* s;
        int n;
        ~DestroyInline()
        {
            for (int i = 0; i < n; ++i)
                s[i].~Variant();
        }
    } destroyInline{storage, n > kInline ? 0 : n};
    for (int i = 0; i < n; ++i)
        vars[i] = &storage[i];
    // Parameters fill consecutive slots from firstParamSlot. If it is 1, argument 0 lands in slot
    // 1.
    const int first = proc->firstParamSlot;
    for (int i = 0; i < args.count; ++i) {
        const int slot = first + i;
        if (proc->params[size_t(i)].byRef && args.refs[i]) {
            vars[slot] = args.refs[i];
        } else {
            Variant& v = args.value(i);
            // By-value arrays are deep-copied so the callee's changes do not reach the caller.
            // Other values are moved out of args.
            storage[slot] = v.isArray() ? copyArray(v) : std::move(v);
        }
    }

    Frame frame;
    frame.proc = proc;
    frame.me = me;
    frame.vars = vars;
    frame.depth = (top ? top->depth : 0) + 1;
    {
        FramePush push(*this, frame);
        execBlock(proc->body);
    }
    if (ctl.trapped() && ctl.steppingOut()) [[unlikely]]
        returnedToCaller();
    // Slot 0 is the return slot, so the function's result is moved out of it.
    if (proc->hasReturnSlot())
        return std::move(*vars[0]);
    return Variant();
}

Variant Interp::newInstance(ClassDef* cls)
{
    Ref<Instance> inst(new Instance(cls, self));
    inst->fields.resize(cls->fields.size());
    for (size_t i = 0; i < cls->fields.size(); ++i) {
        const FieldDef& f = cls->fields[i];
        // Array fields without bounds start as empty dynamic arrays. With bounds they start fixed,
        // each with ub + 1 elements.
        if (f.isArray) {
            std::vector<SafeArray::Bound> b;
            for (int32_t ub : f.bounds)
                b.push_back({0, ub + 1});
            auto arr = makeRef<SafeArray>(std::move(b));
            arr->fixed = !f.bounds.empty();
            inst->fields[i] = Variant(arr);
        }
    }
    // Class_Initialize runs before initialized is set, so finish runs Class_Terminate only for
    // instances whose initializer returned.
    if (cls->initialize) {
        Args none;
        callProc(cls->initialize, inst.get(), none);
    }
    inst->initialized = true;
    return Variant(Ref<Dispatch>(inst));
}

Variant Interp::invokeInstance(Instance* inst, int member, unsigned kinds, Args& args, bool fromOutside)
{
    const ClassMember& m = inst->cls->members[size_t(member)];
    // A caller from outside the class reaches only Public members; any other raises 438.
    if (fromOutside && !m.isPublic)
        raise(438);
    switch (m.kind) {
    case ClassMember::Field: {
        Variant& f = inst->fields[size_t(m.field)];
        if (kinds & (InvokePropertyPut | InvokePropertyPutRef)) {
            if (args.count < 1)
                raise(450);
            if (args.count == 1) {
                store(f, std::move(args.value(0)), (kinds & InvokePropertyPutRef) != 0);
                return Variant();
            }
            // With more than one argument, the value comes last and the rest are subscripts. For
            // obj.arr(2) = v the args are {2, v}: v is taken off, the count drops to 1, and
            // elementRef finds arr(2).
            Variant v = std::move(args.value(args.count - 1));
            args.count -= 1;
            Variant* e = elementRef(f, args);
            store(*e, std::move(v), (kinds & InvokePropertyPutRef) != 0);
            return Variant();
        }
        // A read without arguments returns the field itself. With arguments it indexes into it.
        if (args.count == 0)
            return f;
        return indexValue(f, args, inst->cls->fields[size_t(m.field)].name);
    }
    case ClassMember::Method:
        if (kinds & (InvokePropertyPut | InvokePropertyPutRef))
            raise(450);
        return callProc(m.method, inst, args);
    case ClassMember::Property: {
        if (kinds & (InvokePropertyPut | InvokePropertyPutRef)) {
            // A Set assignment prefers Property Set and falls back to Let. A plain assignment
            // prefers Let and falls back to Set. Each accessor's own Public flag is checked.
            Proc* p = (kinds & InvokePropertyPutRef) ? (m.set ? m.set : m.let) : (m.let ? m.let : m.set);
            if (!p)
                raise(450);
            if (fromOutside && !p->isPublic)
                raise(438);
            return callProc(p, inst, args);
        }
        if (!m.get)
            raise(450);
        if (fromOutside && !m.get->isPublic)
            raise(438);
        return callProc(m.get, inst, args);
    }
    }
    return Variant();
}

Variant Interp::invokeMember(const Variant& object, const QString& name, const QString& lower, unsigned kinds,
                             ExprList* argExprs, Args* args, uint64_t* cacheClass, int* cacheMember)
{
    if (!object.isObject())
        raise(424);
    Dispatch* obj = object.rawObject();
    if (!obj)
        raise(91);
    if (auto* inst = asInstance(obj)) {
        int member;
        // The call site caches the member index per class serial. The cache is written only after
        // a successful lookup, so a stale serial simply causes a new lookup.
        if (cacheClass && *cacheClass == inst->cls->serial) {
            member = *cacheMember;
        } else {
            member = inst->cls->memberIndex.value(lower, -1);
            if (member < 0)
                raise(438, name);
            if (cacheClass) {
                *cacheClass = inst->cls->serial;
                *cacheMember = member;
            }
        }
        const ClassMember& m = inst->cls->members[size_t(member)];
        // Code running in a method of the same class may reach Private members.
        const bool inside = top && top->me && top->me->cls == inst->cls;
        Args local;
        Args& a = args ? *args : local;
        if (argExprs) {
            // ByRef information comes from the method, or for a property from its getter. Fields
            // take all arguments by value.
            const Proc* p = m.kind == ClassMember::Method ? m.method : m.kind == ClassMember::Property ? m.get : nullptr;
            evalArgs(*argExprs, a, p);
        }
        return invokeInstance(inst, member, kinds, a, !inside);
    }
    std::vector<Variant> vec;
    if (argExprs) {
        Args a;
        evalArgs(*argExprs, a, nullptr);
        vec = a.toVector();
    } else if (args) {
        vec = args->toVector();
    }
    // Under noSideEffects only an argument-less read that inspect() reports under the same name,
    // compared without case, is answered. Everything else is refused.
    if (noSideEffects) {
        // Only what the object itself reports as a plain read may be shown.
        if (vec.empty()) {
            for (auto& m : obj->inspect())
                if (m.name.compare(name, Qt::CaseInsensitive) == 0)
                    return m.value;
        }
        throw ScriptError(5, QStringLiteral("Evaluation refused: calling '%1' on an object could have side effects").arg(name));
    }
    // Holds the object for the duration of invoke, even if the call drops the script's own
    // reference to it.
    Ref<Dispatch> keep(obj);
    return obj->invoke(name, kinds, vec);
}

void Interp::assignMember(const Variant& object, const QString& name, const QString& lower, ExprList* argExprs,
                          Variant&& value, bool isSet)
{
    if (noSideEffects)
        throw ScriptError(5, QStringLiteral("Evaluation refused: an assignment is a side effect"));
    if (!object.isObject())
        raise(424, name);
    Dispatch* obj = object.rawObject();
    if (!obj)
        raise(91);
    const unsigned kind = isSet ? InvokePropertyPutRef : InvokePropertyPut;
    if (auto* inst = asInstance(obj)) {
        const int member = inst->cls->memberIndex.value(lower, -1);
        if (member < 0)
            raise(438, name);
        const bool inside = top && top->me && top->me->cls == inst->cls;
        const ClassMember& m = inst->cls->members[size_t(member)];
        Args a;
        const int n = argExprs ? int(argExprs->size()) : 0;
        if (argExprs)
            evalArgs(*argExprs, a, nullptr);
        // Arguments plus the value as the last one.
        Args full;
        full.reserve(n + 1);
        for (int i = 0; i < n; ++i)
            full.vals[i] = std::move(a.value(i));
        full.vals[n] = std::move(value);
        if (m.kind == ClassMember::Property || m.kind == ClassMember::Field) {
            invokeInstance(inst, member, kind, full, !inside);
            return;
        }
        raise(450);
    }
    std::vector<Variant> vec;
    if (argExprs) {
        Args a;
        evalArgs(*argExprs, a, nullptr);
        vec = a.toVector();
    }
    // A plain assignment of an object to a host property passes its scalar value, as store does
    // for variables.
    if (!isSet && value.isObject())
        value = scalarOf(value);
    vec.push_back(std::move(value));
    Ref<Dispatch> keep(obj);
    obj->invoke(name, kind, vec);
}

Variant* Interp::elementRef(const Variant& array, Args& args)
{
    SafeArray* arr = array.rawArray();
    if (!arr)
        raise(9);
    int32_t subs[64];
    // The subscript count must equal the array's rank and be at most 64, the size of subs. A
    // negative offset from offsetOf raises 9.
    if (args.count > 64 || args.count != arr->rank())
        raise(9);
    for (int i = 0; i < args.count; ++i)
        subs[i] = args.value(i).toLong();
    const long long off = arr->offsetOf(subs, args.count);
    if (off < 0)
        raise(9);
    // The pointer stays valid only while the array keeps its storage. Callers that evaluate more
    // code pin the array first.
    return &arr->data()[size_t(off)];
}

Variant Interp::indexValue(const Variant& target, Args& args, const QString& name)
{
    switch (target.type()) {
    case VarType::Array:
        return *elementRef(target, args);
    case VarType::Object: {
        Dispatch* obj = target.rawObject();
        if (!obj)
            raise(91);
        // Script instances answer through their default member as callers from outside; without
        // one, 438 is raised. Host objects get an invoke with an empty name.
        if (auto* inst = asInstance(obj)) {
            if (inst->cls->defaultMember < 0)
                raise(438);
            return invokeInstance(inst, inst->cls->defaultMember, kGet, args, true);
        }
        if (noSideEffects)
            throw ScriptError(5, QStringLiteral("Evaluation refused: calling an object's default member could have side effects"));
        std::vector<Variant> vec = args.toVector();
        Ref<Dispatch> keep(obj);
        return obj->invoke(QString(), kGet, vec);
    }
    default:
        // Values that are neither arrays nor objects cannot be indexed; 13 is raised with the
        // name.
        raise(13, name);
    }
}

// ----------------------------------------------------------------------------------------
// Expressions

Variant MeExpr::eval(Interp& in)
{
    if (!in.top || !in.top->me)
        in.raise(424, QStringLiteral("Me"));
    return Variant(static_cast<Dispatch*>(in.top->me));
}

Variant IdentExpr::eval(Interp& in)
{
    switch (res) {
    case Res::Local:
        return *in.top->vars[slot];
    case Res::Field:
        return in.top->me->fields[size_t(slot)];
    case Res::Global: {
        Global* g = global;
        // A global bound to a procedure is called with no arguments, as when a function name is
        // used without parentheses.
        if (g->proc) {
            Args none;
            return in.callProc(g->proc, nullptr, none);
        }
        // Under Option Explicit, reading a name that was never declared or assigned raises 500.
        if (mustBeDeclared && !g->declared && !g->assigned)
            in.raise(500, name);
        return g->value;
    }
    case Res::MeMember: {
        Args none;
        return in.invokeInstance(in.top->me, slot, InvokeMethod | InvokePropertyGet, none, false);
    }
    case Res::Builtin: {
        Args none;
        return in.callBuiltin(slot, none);
    }
    case Res::Constant:
        return constValue;
    default:
        in.raise(500, name);
    }
}

Variant* IdentExpr::ref(Interp& in)
{
    switch (res) {
    case Res::Local:
        return in.top->vars[slot];
    case Res::Field:
        return &in.top->me->fields[size_t(slot)];
    case Res::Global:
        // Procedures and constants have no storage, and neither do MeMember or built-in names.
        // Callers then fall back to eval or assign.
        if (global->proc || global->isConst)
            return nullptr;
        if (mustBeDeclared && !global->declared && !global->assigned)
            in.raise(500, name);
        return &global->value;
    default:
        return nullptr;
    }
}

void IdentExpr::assign(Interp& in, Variant&& value, bool isSet)
{
    if (in.noSideEffects)
        throw ScriptError(5, QStringLiteral("Evaluation refused: an assignment is a side effect"));
    switch (res) {
    case Res::Local:
        Interp::store(*in.top->vars[slot], std::move(value), isSet);
        return;
    case Res::Field:
        Interp::store(in.top->me->fields[size_t(slot)], std::move(value), isSet);
        return;
    case Res::Global:
        // Constants, procedures and class names cannot be assigned to and raise 501.
        if (global->isConst || global->proc || global->cls)
            in.raise(501);
        if (mustBeDeclared && !global->declared && !global->assigned)
            in.raise(500, name);
        Interp::store(global->value, std::move(value), isSet);
        return;
    case Res::MeMember: {
        Args a;
        a.reserve(1);
        a.vals[0] = std::move(value);
        // A class member by its bare name is assigned through its Let or Set accessor, or its
        // field, from inside the class.
        in.invokeInstance(in.top->me, slot, isSet ? InvokePropertyPutRef : InvokePropertyPut, a, false);
        return;
    }
    default:
        in.raise(501);
    }
}

Variant MemberExpr::eval(Interp& in)
{
    in.guardStack();
    // A leading dot, as in .Name, uses the innermost With target. Outside any With, 505 is raised.
    if (!object) {
        if (!in.top || in.top->with.empty())
            in.raise(505);
        const Variant target = in.top->with.back();
        return in.invokeMember(target, name, lower, InvokeMethod | InvokePropertyGet, nullptr, nullptr, &cacheClass, &cacheMember);
    }
    const Variant target = object->eval(in);
    if (!target.isObject())
        in.raise(424, object->describe());
    return in.invokeMember(target, name, lower, InvokeMethod | InvokePropertyGet, nullptr, nullptr, &cacheClass, &cacheMember);
}

void MemberExpr::assign(Interp& in, Variant&& value, bool isSet)
{
    Variant target;
    if (!object) {
        if (!in.top || in.top->with.empty())
            in.raise(505);
        target = in.top->with.back();
    } else {
        target = object->eval(in);
    }
    in.assignMember(target, name, lower, nullptr, std::move(value), isSet);
}

Variant CallExpr::eval(Interp& in)
{
    in.guardStack();
    in.checkStack();
    // A plain name as base dispatches on its resolution. Global procedures and class members get
    // ByRef arguments, while built-ins take everything by value.
    if (auto* id = exprAs<IdentExpr, ExprKind::Ident>(base.get())) {
        switch (id->res) {
        case Res::Global:
            if (Proc* p = id->global->proc) {
                Args a;
                in.evalArgs(args, a, p);
                return in.callProc(p, nullptr, a);
            }
            break;
        case Res::Builtin: {
            Args a;
            in.evalArgs(args, a, nullptr);
            return in.callBuiltin(id->slot, a);
        }
        case Res::MeMember: {
            const ClassMember& m = in.top->me->cls->members[size_t(id->slot)];
            const Proc* p = m.kind == ClassMember::Method ? m.method : m.get;
            Args a;
            in.evalArgs(args, a, p);
            return in.invokeInstance(in.top->me, id->slot, InvokeMethod | InvokePropertyGet, a, false);
        }
        case Res::Local:
            if (id->isRetVal && !args.empty()) {
                // Inside a function, `Name(args)` is a recursive call.
                Proc* p = in.top->proc;
                // Recursion inside a class method goes through invokeInstance with the current Me.
                // The member is found by the procedure's own name.
                if (in.top->me && p->cls) {
                    const int member = p->cls->memberIndex.value(p->lower, -1);
                    Args a;
                    in.evalArgs(args, a, p);
                    return in.invokeInstance(in.top->me, member, InvokeMethod | InvokePropertyGet, a, false);
                }
                Args a;
                in.evalArgs(args, a, p);
                return in.callProc(p, nullptr, a);
            }
            break;
        default:
            break;
        }
        // A variable indexes into its array or calls its object's default member. A scalar returns
        // itself only without arguments and raises 13 with them.
        Variant* var = id->ref(in);
        Args a;
        in.evalArgs(args, a, nullptr);
        if (var) {
            if (var->isArray())
                return *in.elementRef(*var, a);
            if (var->isObject())
                return in.indexValue(*var, a, id->name);
            if (args.empty())
                return *var;
            in.raise(13, id->name);
        }
        // Names without storage, such as constants, are evaluated and then indexed when arguments
        // follow.
        const Variant v = id->eval(in);
        if (args.empty())
            return v;
        return in.indexValue(v, a, id->name);
    }
    if (auto* m = exprAs<MemberExpr, ExprKind::Member>(base.get())) {
        Variant target;
        if (!m->object) {
            if (!in.top || in.top->with.empty())
                in.raise(505);
            target = in.top->with.back();
        } else {
            target = m->object->eval(in);
            if (!target.isObject())
                in.raise(424, m->object->describe());
        }
        return in.invokeMember(target, m->name, m->lower, InvokeMethod | InvokePropertyGet, &args, nullptr,
                               &m->cacheClass, &m->cacheMember);
    }
    // Other bases, such as f(1)(2), are evaluated and their result is indexed.
    const Variant v = base->eval(in);
    Args a;
    in.evalArgs(args, a, nullptr);
    return in.indexValue(v, a, QString());
}

Variant* CallExpr::ref(Interp& in)
{
    (void)in;
    // A call result has no storage. ByRef array elements go through elementRef instead.
    return nullptr;
}

// The Mid statement, `Mid(s, start[, length]) = text`: overwrites characters of the string
// variable s in place, never changing its length.
void CallExpr::assignMid(Interp& in, Variant&& value)
{
    // Mid takes two or three arguments with none omitted; otherwise 450 is raised.
    if (args.size() < 2 || args.size() > 3 || !args[0] || !args[1] || (args.size() == 3 && !args[2]))
        in.raise(450, QStringLiteral("Mid"));
    std::unique_ptr<std::vector<Ref<SafeArray>>> pin;
    Variant* var = args[0]->ref(in);
    // The string may sit in an array element, as in Mid(a(1), 2) = "x". pin holds that array while
    // var points into it.
    if (!var && args[0]->kind == ExprKind::Call)
        var = static_cast<CallExpr*>(args[0].get())->elementRef(in, pin);
    if (!var)
        in.raise(424);
    const Variant startV = args[1]->eval(in);
    const Variant lengthV = args.size() == 3 ? args[2]->eval(in) : Variant();
    if (var->isNull() || startV.isNull() || lengthV.isNull() || value.isNull())
        in.raise(94);
    const QString text = value.toString();
    QString s = var->toString();
    const int32_t start = startV.toLong();
    const int32_t length = args.size() == 3 ? lengthV.toLong() : int32_t(text.size());
    // For example, s = "abcdef", start 5, no length and text "XYZ": n = min(3, 3, 2) = 2, so s
    // becomes "abcdXY".
    if (start < 1 || start > s.size() || length < 0)
        in.raise(5);
    const qsizetype n = std::min<qsizetype>({qsizetype(length), text.size(), s.size() - (start - 1)});
    s.replace(start - 1, n, text.left(n));
    *var = Variant(std::move(s));
}

Variant* CallExpr::elementRef(Interp& in, std::unique_ptr<std::vector<Ref<SafeArray>>>& pin)
{
    auto* id = exprAs<IdentExpr, ExprKind::Ident>(base.get());
    // Returns null unless the base is a plain name holding an array and no argument is omitted, so
    // the caller can fall back to evaluating.
    if (!id || args.empty())
        return nullptr;
    for (auto& a : args)
        if (!a)
            return nullptr;
    Variant* var = id->ref(in);
    if (!var || !var->isArray() || !var->rawArray())
        return nullptr;
    Args a;
    in.evalArgs(args, a, nullptr);
    // The subscripts may have replaced the array: take the one the variable holds now.
    if (!var->isArray() || !var->rawArray())
        in.raise(13);
    if (!pin)
        pin = std::make_unique<std::vector<Ref<SafeArray>>>();
    // The pin keeps this array alive while the returned element pointer is in use, even if the
    // variable is reassigned.
    pin->emplace_back(var->rawArray());
    return in.elementRef(*var, a);
}

void CallExpr::assign(Interp& in, Variant&& value, bool isSet)
{
    if (in.noSideEffects)
        throw ScriptError(5, QStringLiteral("Evaluation refused: an assignment is a side effect"));
    if (auto* id = exprAs<IdentExpr, ExprKind::Ident>(base.get())) {
        // A class member by name with subscripts, as in Item(i) = v, passes the subscripts then
        // the value to the member's put.
        if (id->res == Res::MeMember) {
            Args a;
            in.evalArgs(args, a, nullptr);
            Args full;
            full.reserve(a.count + 1);
            for (int i = 0; i < a.count; ++i)
                full.vals[i] = std::move(a.value(i));
            full.vals[a.count] = std::move(value);
            in.invokeInstance(in.top->me, id->slot, isSet ? InvokePropertyPutRef : InvokePropertyPut, full, false);
            return;
        }
        // Mid(...) = text on the built-in is the Mid statement. Set is not allowed there.
        if (id->res == Res::Builtin && id->lower == u"mid" && !isSet) {
            assignMid(in, std::move(value));
            return;
        }
        Variant* var = id->ref(in);
        if (!var)
            in.raise(501);
        Args a;
        in.evalArgs(args, a, nullptr);
        if (var->isArray()) {
            // Evaluating the subscripts may have resized the array: look the element up now.
            Variant* e = in.elementRef(*var, a);
            Interp::store(*e, std::move(value), isSet);
            return;
        }
        if (var->isObject()) {
            Dispatch* obj = var->rawObject();
            if (!obj)
                in.raise(91);
            std::vector<Variant> vec = a.toVector();
            vec.push_back(std::move(value));
            Ref<Dispatch> keep(obj);
            // A script instance is assigned through its default member as a caller from outside.
            // Host objects get a put with an empty name.
            if (auto* inst = asInstance(obj)) {
                if (inst->cls->defaultMember < 0)
                    in.raise(438);
                Args full;
                full.reserve(int(vec.size()));
                for (size_t i = 0; i < vec.size(); ++i)
                    full.vals[i] = std::move(vec[i]);
                in.invokeInstance(inst, inst->cls->defaultMember, isSet ? InvokePropertyPutRef : InvokePropertyPut, full, true);
                return;
            }
            obj->invoke(QString(), isSet ? InvokePropertyPutRef : InvokePropertyPut, vec);
            return;
        }
        in.raise(13, id->name);
    }
    if (auto* m = exprAs<MemberExpr, ExprKind::Member>(base.get())) {
        Variant target;
        if (!m->object) {
            if (!in.top || in.top->with.empty())
                in.raise(505);
            target = in.top->with.back();
        } else {
            target = m->object->eval(in);
        }
        in.assignMember(target, m->name, m->lower, &args, std::move(value), isSet);
        return;
    }
    // `f(1)(2) = x`: the element of an array that a call returned; nothing to keep it in.
    in.raise(501);
}

Variant NewExpr::eval(Interp& in)
{
    // The built-in RegExp is found before a script class of the same name.
    if (global && global->cls && lower != u"regexp")
        return in.newInstance(global->cls);
    // Any other name with no script class raises 506 with the class name.
    if (lower == u"regexp") {
        in.requireSideEffects("creating an object");
        return Variant(ObjectFactory::instance().create(QStringLiteral("VBScript.RegExp")));
    }
    in.raise(506, className);
}

Variant UnaryExpr::eval(Interp& in)
{
    const Variant v = operand->eval(in);
    // Any unary operator other than Neg is taken as Not.
    return op == Op::Neg ? opNeg(v) : opNot(v);
}

Variant BinaryExpr::eval(Interp& in)
{
    in.guardStack();
    // Both operands are always evaluated, left first, so And and Or do not short-circuit here.
    Variant a = left->eval(in);
    Variant b = right->eval(in);
    switch (op) {
    case Op::Add: return opAdd(a, b);
    case Op::Sub: return opSub(a, b);
    case Op::Mul: return opMul(a, b);
    case Op::Div: return opDiv(a, b);
    case Op::IntDiv: return opIntDiv(a, b);
    case Op::Mod: return opMod(a, b);
    case Op::Pow: return opPow(a, b);
    case Op::Concat:
        // a is this function's own copy, so taking its buffer changes nothing else. The fast path
        // is skipped when the result would pass kMaxStringLength.
        if (a.isString() && b.isString() && a.rawString().size() + b.rawString().size() <= kMaxStringLength) {
            // Appending to a string we own avoids copying it: the common `s = s & x`.
            QString s = std::move(const_cast<QString&>(a.rawString()));
            s += b.rawString();
            return Variant(std::move(s));
        }
        return opConcat(a, b);
    case Op::Is: {
        if (!a.isObject() || !b.isObject())
            in.raise(424);
        return Variant(a.rawObject() == b.rawObject());
    }
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge:
        // A number written in the script compares with a string as a number, as the
        // language does for literals.
        if (a.isString() && right->isConstant() && b.isNumeric() && !b.isEmpty()) {
            if (auto d = toNumberOrNull(a))
                a = *d;
        } else if (b.isString() && left->isConstant() && a.isNumeric() && !a.isEmpty()) {
            if (auto d = toNumberOrNull(b))
                b = *d;
        }
        return opCompare(op, a, b);
    default:
        return opLogic(op, a, b);
    }
}

// ----------------------------------------------------------------------------------------
// Instances

Instance::Instance(ClassDef* c, std::shared_ptr<Interp*> i) : cls(c), className(c->name), interp(std::move(i))
{
    // Instances created after shutdown neither register nor hold their code unit, and their
    // destructor checks the same pointer.
    if (*interp) {
        (*interp)->instances.insert(this);
        Interp::holdCode(cls->unit);
    }
}

Instance::~Instance()
{
    if (interp && *interp) {
        (*interp)->instances.erase(this);
        (*interp)->releaseCode(cls->unit);
    }
}

QString Instance::typeName() const { return className; }

Variant Instance::invoke(const QString& name, unsigned kinds, std::vector<Variant>& args)
{
    Interp* in = interp ? *interp : nullptr;
    if (!in)
        throw ScriptError(438, errorText(438));
    // An empty name means the default member. Other names are looked up without case, and 438 is
    // raised when nothing is found.
    int member = name.isEmpty() ? cls->defaultMember : cls->memberIndex.value(name.toLower(), -1);
    if (member < 0)
        throw ScriptError(438, errorText(438));
    Args a;
    a.reserve(int(args.size()));
    for (size_t i = 0; i < args.size(); ++i)
        a.refs[i] = &args[i];
    Ref<Dispatch> keep(this);
    return in->invokeInstance(this, member, kinds, a, true);
}

std::vector<InspectMember> Instance::inspect()
{
    std::vector<InspectMember> out;
    // After shutdown nothing is reported.
    if (!interp || !*interp)
        return out;
    for (size_t i = 0; i < cls->fields.size(); ++i)
        out.push_back({cls->fields[i].name, fields[i], u'.' + cls->fields[i].name});
    return out;
}

void Instance::destroy() noexcept
{
    // Releasing the head of a long chain of objects (a linked list) would otherwise recurse
    // once per node on the machine stack: past a small depth, objects wait in a queue that
    // the outermost release works through.
    static thread_local int depth = 0;
    static thread_local std::vector<Instance*> pending;
    // For example, when a long linked list is freed, nodes released past depth 32 are queued, and
    // the outermost call finishes them one by one.
    if (depth > 32) {
        pending.push_back(this);
        return;
    }
    ++depth;
    finish();
    if (depth == 1) {
        while (!pending.empty()) {
            Instance* next = pending.back();
            pending.pop_back();
            next->finish();
        }
    }
    --depth;
}

void Instance::finish() noexcept
{
    Interp* in = interp ? *interp : nullptr;
    // initialized is cleared first, so Class_Terminate runs at most once. Side effects are allowed
    // for its duration and restored after.
    if (in && initialized && cls->terminate) {
        initialized = false;
        addRef(); // Me inside Class_Terminate must not bring the count back to zero
        const bool saved = in->noSideEffects;
        in->noSideEffects = false;
        try {
            Args none;
            in->callProc(cls->terminate, this, none);
        } catch (...) {
            // A failing terminate handler cannot stop the object from going away.
        }
        in->noSideEffects = saved;
        if (refCount() != 1)
            return; // the handler stored Me somewhere: the object lives on
    }
    // Reached when there is no handler, no interpreter, or the handler left only the count taken
    // above.
    delete this;
}

} // namespace orval::script::vbs
