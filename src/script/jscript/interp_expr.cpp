// Evaluation of expression nodes.
#include "script/jscript/interp.h"

#include <cmath>

namespace orval::script::js {

namespace {

// Arguments of a call, on the native stack when there are few.
class ArgBuffer {
public:
    // Each argument expression is evaluated left to right, before the call is made. With at most
    // Inline arguments the values go into local_ on the native stack. Longer lists go into heap_,
    // which is reserved to the exact count so the pushes never reallocate. For example, f(a,b,c)
    // uses local_, and a call with eight arguments uses heap_.
    ArgBuffer(Ctx& c, const std::vector<Expr*>& exprs)
    {
        n_ = int(exprs.size());
        if (n_ > Inline) {
            heap_.reserve(exprs.size());
            for (Expr* e : exprs)
                heap_.push_back(e->eval(c));
            data_ = heap_.data();
        } else {
            for (int i = 0; i < n_; ++i)
                local_[i] = exprs[size_t(i)]->eval(c);
            data_ = local_;
        }
    }
    // The view points into this buffer, so it is valid only while the ArgBuffer lives. Each caller
    // keeps the buffer on its stack until the call returns.
    CallArgs args() const { return {data_, n_}; }

private:
    // Calls with up to six arguments need no heap allocation.
    static constexpr int Inline = 6;
    Value local_[Inline];
    std::vector<Value> heap_;
    Value* data_;
    int n_;
};

// Follows parent links depth times. Depth 0 returns e itself, and depth 2 returns its grandparent.
// The chain must have at least depth ancestors.
Env* outerEnv(Env* e, int depth)
{
    for (; depth > 0; --depth)
        e = e->parent.get();
    return e;
}

// Reads through a reference that ref() filled in. A non-negative index means IndexExpr::ref found
// an array index, so the numeric key is used instead of an interned string. An unresolved name
// throws the "is undefined" error.
Value getRef(Ctx& c, LRef& r, JsString* name)
{
    switch (r.kind) {
    case LRef::Slot: return *r.slot;
    case LRef::Property:
        if (r.index >= 0)
            return c.I.getIndexed(r.base, Value(double(r.index)));
        return c.I.getMember(r.base, r.key);
    // Compound assignment and ++/-- pass a null name, so the error falls back to the key the
    // reference recorded.
    default: c.I.throwUndefined(name ? name : r.key);
    }
}

// Writes through a reference. Unlike getRef, an unresolved name is not an error here.
void putRef(Ctx& c, LRef& r, const Value& v)
{
    switch (r.kind) {
    case LRef::Slot: *r.slot = v; return;
    case LRef::Property:
        if (r.index >= 0)
            c.I.putIndexed(r.base, Value(double(r.index)), v);
        else
            c.I.putMember(r.base, r.key, v);
        return;
    default:
        // An undeclared variable becomes a property of the global object.
        c.I.global->put(c.I, r.key, v);
    }
}

// When both operands are already numbers, the operation is done directly and no conversion runs.
// UShr, In and Instanceof are not in the first switch, so they fall through to the general switch
// with the same operands. For example, 7 % 2 gives fmod(7,2) = 1.
Value binary(Interp& I, BinOp op, const Value& l, const Value& r)
{
    if (l.isNumber() && r.isNumber()) {
        double a = l.asNumber(), b = r.asNumber();
        switch (op) {
        case BinOp::Add: return Value(a + b);
        case BinOp::Sub: return Value(a - b);
        case BinOp::Mul: return Value(a * b);
        case BinOp::Div: return Value(a / b);
        case BinOp::Mod: return Value(std::fmod(a, b));
        case BinOp::Lt: return Value(a < b);
        case BinOp::Gt: return Value(a > b);
        case BinOp::Le: return Value(a <= b);
        case BinOp::Ge: return Value(a >= b);
        case BinOp::Eq:
        case BinOp::StrictEq: return Value(a == b);
        case BinOp::Ne:
        case BinOp::StrictNe: return Value(a != b);
        case BinOp::BitAnd: return Value(toInt32(a) & toInt32(b));
        case BinOp::BitOr: return Value(toInt32(a) | toInt32(b));
        case BinOp::BitXor: return Value(toInt32(a) ^ toInt32(b));
        // Only the low five bits of the count are used, so 1 << 33 shifts by 1 and gives 2.
        case BinOp::Shl: return Value(toInt32(a) << (toUint32(b) & 31));
        case BinOp::Shr: return Value(toInt32(a) >> (toUint32(b) & 31));
        default: break;
        }
    }
    switch (op) {
    case BinOp::Add: return I.add(l, r);
    case BinOp::Sub: return Value(I.toNumber(l) - I.toNumber(r));
    case BinOp::Mul: return Value(I.toNumber(l) * I.toNumber(r));
    case BinOp::Div: return Value(I.toNumber(l) / I.toNumber(r));
    case BinOp::Mod: return Value(std::fmod(I.toNumber(l), I.toNumber(r)));
    case BinOp::Shl: return Value(toInt32(I.toNumber(l)) << (toUint32(I.toNumber(r)) & 31));
    case BinOp::Shr: return Value(toInt32(I.toNumber(l)) >> (toUint32(I.toNumber(r)) & 31));
    // The result is unsigned and can exceed int32, so it is returned as a double. For example, -1
    // >>> 0 gives 4294967295.
    case BinOp::UShr: return Value(double(toUint32(I.toNumber(l)) >> (toUint32(I.toNumber(r)) & 31)));
    case BinOp::BitAnd: return Value(toInt32(I.toNumber(l)) & toInt32(I.toNumber(r)));
    case BinOp::BitOr: return Value(toInt32(I.toNumber(l)) | toInt32(I.toNumber(r)));
    case BinOp::BitXor: return Value(toInt32(I.toNumber(l)) ^ toInt32(I.toNumber(r)));
    // lessThan returns 1 for true, 0 for false and -1 when a NaN makes the result undefined. Gt
    // and Le swap the operands but pass leftFirst false, so conversions still run left to right.
    // Le and Ge test for 0 rather than "not 1", so 1 <= NaN yields -1 and therefore false.
    case BinOp::Lt: return Value(I.lessThan(l, r, true) == 1);
    case BinOp::Gt: return Value(I.lessThan(r, l, false) == 1);
    case BinOp::Le: return Value(I.lessThan(r, l, false) == 0);
    case BinOp::Ge: return Value(I.lessThan(l, r, true) == 0);
    case BinOp::Eq: return Value(I.looseEquals(l, r));
    case BinOp::Ne: return Value(!I.looseEquals(l, r));
    case BinOp::StrictEq: return Value(I.strictEquals(l, r));
    case BinOp::StrictNe: return Value(!I.strictEquals(l, r));
    // The right side must already be an object. The left side becomes an interned key, so 0 in a
    // asks for the key made from the number 0.
    case BinOp::In: {
        if (!r.isObject())
            I.throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
        return Value(r.asObject()->hasProperty(I, I.toKey(l)));
    }
    // The callable check on the right comes first, so 5 instanceof 3 throws. A non-object on the
    // left then returns false without reading prototype. The walk starts at l's own prototype, not
    // at l itself.
    case BinOp::Instanceof: {
        if (!r.isObject() || !r.asObject()->isCallable())
            I.throwError(ErrorType::TypeError, 5002, QStringLiteral("Function expected"));
        if (!l.isObject())
            return Value(false);
        Value proto = r.asObject()->get(I, I.a.prototype);
        if (!proto.isObject())
            I.throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
        for (JsObject* o = l.asObject()->proto.get(); o; o = o->proto.get())
            if (o == proto.asObject())
                return Value(true);
        return Value(false);
    }
    default: return Value();
    }
}

} // namespace

// Lets code outside this file share the same operator semantics, since binary lives in an
// anonymous namespace.
Value applyBinary(Interp& I, BinOp op, const Value& l, const Value& r) { return binary(I, op, l, r); }

// The default for expression kinds that cannot be assigned to. Assignment, ++/-- and delete
// through them end in ReferenceError 5008.
void Expr::ref(Ctx& c, LRef&)
{
    c.I.throwError(ErrorType::ReferenceError, 5008, QStringLiteral("Illegal assignment"));
}

// Each evaluation builds a new RegExp object from the pattern and flags.
Value RegExpLiteral::eval(Ctx& c) { return c.I.makeRegExp(pattern, flags); }

// ---- variables --------------------------------------------------------------------------

static bool globalLookup(Interp& I, JsString* name, Value& out, uint32_t* hint = nullptr)
{
    // Looks in three places in order. First the global object's own properties through the cache,
    // then the global object's prototype, then a property get on each named item whose members are
    // global. With no hint given, a local scratch hint is used and discarded.
    JsObject* g = I.global.get();
    uint32_t scratch = ~0u;
    if (Property* p = g->cachedFind(name, hint ? *hint : scratch)) {
        out = p->value;
        return true;
    }
    // Membership is tested separately from the read, so a property that holds undefined still
    // counts as found.
    if (g->proto && g->proto->hasProperty(I, name)) {
        out = g->proto->get(I, name);
        return true;
    }
    for (auto& item : I.globalMemberItems) {
        auto* h = static_cast<JsHostObject*>(item.get());
        std::vector<Variant> args;
        // An item without this member reports a ScriptError. That is treated as "not here", and
        // the next item is tried.
        try {
            out = I.fromVariant(h->dispatch->invoke(name->str, InvokePropertyGet, args));
            return true;
        } catch (const ScriptError&) {
        }
    }
    return false;
}

// Local and Outer read a slot by position. Global tries the cached lookup on the node's hint, then
// the wider globalLookup. Any other mode walks the scope chain by name, and globalLookup is its
// last resort before the "is undefined" error.
Value IdentExpr::eval(Ctx& c)
{
    switch (mode) {
    case Local: return c.env->vars[size_t(slot)];
    case Outer: return outerEnv(c.env, depth)->vars[size_t(slot)];
    case Global: {
        if (Property* p = c.I.global->cachedFind(name, hint))
            return p->value;
        Value v;
        if (!globalLookup(c.I, name, v, &hint))
            c.I.throwUndefined(name);
        return v;
    }
    default: {
        DynamicRef r;
        if (!lookupName(c.I, c.env, name, r)) {
            Value v;
            if (globalLookup(c.I, name, v))
                return v;
            c.I.throwUndefined(name);
        }
        if (r.slot)
            return *r.slot;
        return r.object->get(c.I, name);
    }
    }
}

// Returns a slot the caller may read and write in place, or null when it must take the general
// path. That happens for dynamic names, missing globals and ReadOnly globals. The pointer can go
// stale once other code runs, so callers fetch it again after evaluating a right-hand side.
Value* IdentExpr::directSlot(Ctx& c)
{
    switch (mode) {
    case Local: return &c.env->vars[size_t(slot)];
    case Outer: return &outerEnv(c.env, depth)->vars[size_t(slot)];
    case Global: {
        Property* p = c.I.global->cachedFind(name, hint);
        return p && !(p->attrs & ReadOnly) ? &p->value : nullptr;
    }
    default: return nullptr;
    }
}

void IdentExpr::ref(Ctx& c, LRef& r)
{
    switch (mode) {
    case Local:
        r.kind = LRef::Slot;
        r.slot = &c.env->vars[size_t(slot)];
        return;
    case Outer:
        r.kind = LRef::Slot;
        r.slot = &outerEnv(c.env, depth)->vars[size_t(slot)];
        return;
    case Global:
        // A global that does not exist yet is marked Unresolved. A read through it then throws,
        // while a write creates the property through putRef.
        r.kind = c.I.global->hasProperty(c.I, name) ? LRef::Property : LRef::Unresolved;
        r.base = Value(c.I.global);
        r.key = name;
        return;
    // A name found as a property of a with object sets withBase. A call through that name then
    // gets the with object as this.
    default: {
        DynamicRef d;
        r.key = name;
        if (!lookupName(c.I, c.env, name, d)) {
            r.kind = LRef::Unresolved;
            return;
        }
        if (d.slot) {
            r.kind = LRef::Slot;
            r.slot = d.slot;
        } else {
            r.kind = LRef::Property;
            r.base = Value(d.object);
            r.withBase = d.isWith;
        }
    }
    }
}

// ---- literals -----------------------------------------------------------------------------

Value ArrayLiteral::eval(Ctx& c)
{
    // An elided element becomes a hole rather than undefined, so [1,,3] has three elements with a
    // hole in the middle, and length 3.
    Ref<JsArray> a = c.I.newArray();
    a->elements.reserve(items.size());
    for (Expr* e : items) {
        if (e)
            a->elements.push_back(e->eval(c));
        else
            a->elements.push_back(Value::hole());
    }
    a->length = uint32_t(a->elements.size());
    return Value(a);
}

// Properties are defined in source order, each value evaluated just before it is defined.
Value ObjectLiteral::eval(Ctx& c)
{
    Ref<JsObject> o = c.I.newObject();
    for (auto& [key, e] : props)
        o->defineOwn(key, e->eval(c));
    return Value(o);
}

// The closure captures the current environment, so the function sees the variables of the scope
// where the expression ran.
Value FunctionExpr::eval(Ctx& c) { return Value(c.I.makeClosure(info, c.env)); }

// ---- members ------------------------------------------------------------------------------

Value MemberExpr::eval(Ctx& c)
{
    // Guards before recursing into the object, so a long chain like a.b.c.d cannot exhaust the
    // native stack.
    c.I.guardStack();
    Value base = object->eval(c);
    if (base.isObject()) {
        JsObject* o = base.asObject();
        // The cached lookup is only tried on non-exotic objects. When it misses, get() does the
        // full lookup.
        if (!o->exotic)
            if (Property* p = o->cachedFind(name, hint))
                return p->value;
        return o->get(c.I, name);
    }
    // Values that are not objects go to getMember, for example "abc".length or a member of null.
    return c.I.getMember(base, name);
}

// The base is evaluated once and kept, so a.b += 1 evaluates a only once. A null or undefined base
// throws here, before the right-hand side runs.
void MemberExpr::ref(Ctx& c, LRef& r)
{
    r.kind = LRef::Property;
    r.base = object->eval(c);
    if (r.base.isNullish())
        c.I.throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
    r.key = name;
}

Value IndexExpr::eval(Ctx& c)
{
    c.I.guardStack();
    Value base = object->eval(c);
    Value key = index->eval(c);
    return c.I.getIndexed(base, key);
}

// The key is evaluated before the nullish check, so null[f()] still calls f. Whole numbers from 0
// to 4294967294 become r.index, and any other key becomes an interned string. For example, a[3]
// gives index 3, while a[1.5] and a[-1] go through toKey.
void IndexExpr::ref(Ctx& c, LRef& r)
{
    r.kind = LRef::Property;
    r.base = object->eval(c);
    Value key = index->eval(c);
    if (r.base.isNullish())
        c.I.throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
    if (key.isNumber()) {
        double d = key.asNumber();
        if (d >= 0 && d < 4294967295.0 && d == double(uint32_t(d))) {
            r.index = int64_t(d);
            return;
        }
    }
    r.key = c.I.toKey(key);
}

// ---- calls --------------------------------------------------------------------------------

Value CallExpr::eval(Ctx& c)
{
    // Member and index callees go through callMember with the base as this, so host methods are
    // bound late by name. The order is base, then key, then arguments.
    Interp& I = c.I;
    I.guardStack();
    if (callee->kind == Expr::Member) {
        auto* m = static_cast<MemberExpr*>(callee);
        Value base = m->object->eval(c);
        if (base.isNullish())
            I.throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
        ArgBuffer args(c, this->args);
        return I.callMember(base, m->name, args.args());
    }
    if (callee->kind == Expr::Index) {
        auto* ix = static_cast<IndexExpr*>(callee);
        Value base = ix->object->eval(c);
        Value key = ix->index->eval(c);
        if (base.isNullish())
            I.throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
        JsString* k = I.toKey(key);
        ArgBuffer args(c, this->args);
        return I.callMember(base, k, args.args());
    }
    Value thisv;
    Value f;
    // When named items put their members in global scope, an unqualified name that is global or
    // not found in scope is offered to callGlobalMember first.
    if (callee->kind == Expr::Ident && !I.globalMemberItems.empty()) {
        auto* id = static_cast<IdentExpr*>(callee);
        if (id->mode == IdentExpr::Global || id->mode == IdentExpr::Dynamic) {
            DynamicRef dr;
            if (id->mode == IdentExpr::Global || !lookupName(I, c.env, id->name, dr)) {
                ArgBuffer args(c, this->args);
                Value out;
                if (I.callGlobalMember(id->name, args.args(), out))
                    return out;
            }
        }
    }
    // A dynamic name is resolved through ref so a hit on a with object can supply this. An
    // unresolved name falls back to eval, which tries the named items or throws the "is undefined"
    // error.
    if (auto* id = callee->kind == Expr::Ident ? static_cast<IdentExpr*>(callee) : nullptr; id && id->mode == IdentExpr::Dynamic) {
        LRef r;
        id->ref(c, r);
        if (r.kind == LRef::Unresolved) {
            f = id->eval(c); // named items' members, or the "is undefined" error
        } else {
            f = getRef(c, r, id->name);
            if (r.withBase)
                thisv = r.base;
        }
    } else {
        f = callee->eval(c);
    }
    ArgBuffer args(c, this->args);
    // Direct eval is taken only when the node is marked directEval and the callee is the native
    // function held in global eval at this moment. A non-string argument comes back unchanged, so
    // eval(5) is 5, and eval() gives undefined.
    if (directEval && f.isObject() && f.asObject() == I.global->get(I, I.a.eval).asObject() &&
        static_cast<JsFunction*>(f.asObject())->native) {
        CallArgs a = args.args();
        if (a.argc == 0 || !a.argv[0].isString())
            return a.argc ? a.argv[0] : Value();
        // The code runs in the caller's environment with the caller's this.
        return I.evalCode(a.argv[0].str(), c.env, c.thisv, true);
    }
    return I.call(f, thisv, args.args());
}

// The callee is evaluated before the arguments. new on a host object calls its default member with
// an undefined this instead of constructing.
Value NewExpr::eval(Ctx& c)
{
    Value f = callee->eval(c);
    ArgBuffer args(c, this->args);
    if (f.isObject() && f.asObject()->cls == ObjClass::Host) {
        // `new` on a host object: its default member
        return c.I.call(f, Value(), args.args());
    }
    if (!f.isObject() || !f.asObject()->isCallable())
        c.I.throwError(ErrorType::TypeError, 5002, QStringLiteral("Function expected"));
    return c.I.construct(f, args.args());
}

// ---- operators ----------------------------------------------------------------------------

Value UnaryExpr::eval(Ctx& c)
{
    Interp& I = c.I;
    switch (op) {
    case UnaryOp::Neg: {
        Value v = operand->eval(c);
        // Numbers skip toNumber; any other value is converted first.
        return Value(-(v.isNumber() ? v.asNumber() : I.toNumber(v)));
    }
    case UnaryOp::Plus: return Value(I.toNumber(operand->eval(c)));
    case UnaryOp::Not: return Value(!I.toBoolean(operand->eval(c)));
    case UnaryOp::BitNot: return Value(~toInt32(I.toNumber(operand->eval(c))));
    case UnaryOp::Void: operand->eval(c); return Value();
    // typeof on a global or dynamic name that does not resolve gives "undefined" rather than
    // throwing, unless a global-member item supplies the name. Local and Outer names are evaluated
    // normally.
    case UnaryOp::Typeof: {
        if (auto* id = (operand->kind == Expr::Ident ? static_cast<IdentExpr*>(operand) : nullptr)) {
            if (id->mode == IdentExpr::Global || id->mode == IdentExpr::Dynamic) {
                LRef r;
                id->ref(c, r);
                if (r.kind == LRef::Unresolved) {
                    Value v;
                    if (globalLookup(I, id->name, v))
                        return Value(I.typeOf(v));
                    return Value(QStringLiteral("undefined"));
                }
                return Value(I.typeOf(getRef(c, r, id->name)));
            }
        }
        return Value(I.typeOf(operand->eval(c)));
    }
    // Declared variables, whether in Local or Outer slots or found as scope slots, are never
    // deleted and give false. An unresolved name gives true. Otherwise the property is removed
    // from the global or with object.
    case UnaryOp::Delete: {
        if (auto* id = (operand->kind == Expr::Ident ? static_cast<IdentExpr*>(operand) : nullptr)) {
            if (id->mode == IdentExpr::Local || id->mode == IdentExpr::Outer)
                return Value(false);
            LRef r;
            id->ref(c, r);
            if (r.kind == LRef::Unresolved)
                return Value(true);
            if (r.kind == LRef::Slot)
                return Value(false);
            return Value(r.base.asObject()->deleteProp(I, id->name));
        }
        // Other references convert the base with toObject, and an array index is turned back into
        // its key, so delete a[2] removes "2". A non-reference operand is still evaluated for its
        // side effects, then true is returned.
        if (operand->isReference()) {
            LRef r;
            operand->ref(c, r);
            Ref<JsObject> o = I.toObject(r.base);
            JsString* key = r.index >= 0 ? I.toKey(Value(double(r.index))) : r.key;
            return Value(o->deleteProp(I, key));
        }
        operand->eval(c);
        return Value(true);
    }
    }
    return Value();
}

Value UpdateExpr::eval(Ctx& c)
{
    if (target->kind == Expr::Ident) {
        // Fast path for a directly addressable slot that already holds a number. With x = 5, x++
        // stores 6 and returns 5, while ++x returns 6.
        if (Value* slot = static_cast<IdentExpr*>(target)->directSlot(c); slot && slot->isNumber()) {
            double old = slot->asNumber();
            *slot = Value(old + delta);
            return Value(prefix ? old + delta : old);
        }
    }
    LRef r;
    target->ref(c, r);
    // The general path converts the old value with toNumber, so a postfix update of "5" returns
    // the number 5, not the string.
    double old = c.I.toNumber(getRef(c, r, nullptr));
    Value nv(old + delta);
    putRef(c, r, nv);
    return prefix ? nv : Value(old);
}

Value BinaryExpr::eval(Ctx& c)
{
    c.I.guardStack();
    // Both operands are evaluated, left first, before the operator applies. Short-circuit
    // operators are handled by LogicalExpr.
    Value l = left->eval(c);
    Value r = right->eval(c);
    return binary(c.I, op, l, r);
}

// Returns an operand itself, not a boolean. 0 || "x" gives "x", and 0 && f() gives 0 without
// calling f.
Value LogicalExpr::eval(Ctx& c)
{
    c.I.guardStack();
    Value l = left->eval(c);
    bool t = c.I.toBoolean(l);
    if (isAnd ? !t : t)
        return l;
    return right->eval(c);
}

// Only the branch that is chosen is evaluated.
Value ConditionalExpr::eval(Ctx& c) { return c.I.toBoolean(test->eval(c)) ? yes->eval(c) : no->eval(c); }

// s += "text" where s holds the only reference to a string: append in place, so a loop that
// builds a string grows it instead of copying it at every step.
static bool appendInPlace(Interp& I, Value* slot, Value& old, const Value& rhs)
{
    // Applies only to string += string or number, with the slot still holding the string that was
    // read before the right side ran.
    if (!slot || !slot->isString() || !old.isString() || !(rhs.isString() || rhs.isNumber()))
        return false;
    JsString* s = slot->asString();
    // Only the slot and our copy may hold it; `s += s` holds it a third time through rhs.
    if (s != old.asString() || s->interned || s->refCount() != 2)
        return false;
    // A string is appended from where it is (a copy would cost two atomic counts per step).
    QString number;
    // A number is formatted with numberToString; a string is appended straight from its own
    // storage.
    if (!rhs.isString())
        number = numberToString(rhs.asNumber());
    const QString& tail = rhs.isString() ? rhs.str() : number;
    // The length check comes before any change, so a failure leaves the string as it was.
    I.checkStringLength(s->str.size() + tail.size());
    old = Value(); // `old` must stay intact when the caller falls back to a plain add
    // Data cached from the shorter text is reset before the text grows.
    s->indexCache = -2;
    s->internedAs = nullptr;
    s->str += tail;
    return true;
}

// `d.Item("k") = 5`, `env("X") = "v"`: a host object's member (or default member) with
// arguments is set. On a script value the call still runs, then the assignment fails.
Value AssignExpr::assignToCall(Ctx& c)
{
    Interp& I = c.I;
    auto* call = static_cast<CallExpr*>(target);
    Value base, f;
    JsString* key = nullptr;
    // The key is kept only for a host object that has no own property of that name on its wrapper.
    // The member is then set on the host. In every other case, the function value is fetched and
    // the key is dropped.
    if (call->callee->kind == Expr::Member || call->callee->kind == Expr::Index) {
        if (call->callee->kind == Expr::Member) {
            auto* m = static_cast<MemberExpr*>(call->callee);
            base = m->object->eval(c);
            key = m->name;
        } else {
            auto* ix = static_cast<IndexExpr*>(call->callee);
            base = ix->object->eval(c);
            key = I.toKey(ix->index->eval(c));
        }
        if (base.isNullish())
            I.throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
        const bool hostMember = base.isObject() && base.asObject()->cls == ObjClass::Host &&
                                !static_cast<JsHostObject*>(base.asObject())->findOwn(key);
        if (!hostMember) {
            f = I.getMember(base, key);
            key = nullptr;
        }
    } else {
        f = call->callee->eval(c);
    }
    // The target is either the base host with a named member, or a host object called as a value
    // (its default member).
    JsHostObject* host = nullptr;
    if (key)
        host = static_cast<JsHostObject*>(base.asObject());
    else if (f.isObject() && f.asObject()->cls == ObjClass::Host)
        host = static_cast<JsHostObject*>(f.asObject());
    ArgBuffer args(c, call->args);
    // When there is no host, or the operator is compound, the call still runs for its side effects
    // and the assignment then throws ReferenceError 5008.
    if (!host || op != BinOp::None) {
        if (key)
            I.callMember(base, key, args.args());
        else
            I.call(f, base, args.args());
        I.throwError(ErrorType::ReferenceError, 5008, QStringLiteral("Illegal assignment"));
    }
    // The value is evaluated after the arguments and passed last. For d.Item("k") = 5 the host
    // gets a property put of "Item" with ("k", 5).
    Value v = value->eval(c);
    std::vector<Variant> vargs;
    const CallArgs a = args.args();
    vargs.reserve(size_t(a.argc) + 1);
    for (int i = 0; i < a.argc; ++i)
        vargs.push_back(I.toVariant(a.argv[i]));
    vargs.push_back(I.toVariant(v));
    try {
        // An empty name addresses the host's default member.
        host->dispatch->invoke(key ? key->str : QString(), InvokePropertyPut, vargs);
    } catch (const ScriptError& e) {
        I.rethrowHost(e);
    }
    return v;
}

Value AssignExpr::eval(Ctx& c)
{
    if (target->kind == Expr::Call)
        return assignToCall(c);
    if (target->kind == Expr::Ident) {
        auto* id = static_cast<IdentExpr*>(target);
        // A plain assignment to a local needs no reference; the slot index is fixed.
        if (op == BinOp::None && id->mode == IdentExpr::Local) {
            Value v = value->eval(c);
            c.env->vars[size_t(id->slot)] = v;
            return v;
        }
        if (Value* slot = id->directSlot(c)) {
            if (op == BinOp::None) {
                Value v = value->eval(c);
                // The right side may have added or removed globals, so the slot is fetched again.
                // A null slot falls back to put.
                if ((slot = id->directSlot(c)))
                    *slot = v;
                else
                    c.I.global->put(c.I, id->name, v);
                return v;
            }
            // The old value is read before the right side runs, so x += f() uses x as it was
            // before f.
            Value old = *slot;
            Value rhs = value->eval(c);
            slot = id->directSlot(c); // the right side may have moved it
            if (op == BinOp::Add && appendInPlace(c.I, slot, old, rhs))
                return *slot;
            Value v = applyBinary(c.I, op, old, rhs);
            if (slot)
                *slot = v;
            else
                c.I.global->put(c.I, id->name, v);
            return v;
        }
    }
    // The reference is resolved before the value, so the target's base and key are evaluated
    // first, left to right.
    if (op == BinOp::None) {
        LRef r;
        target->ref(c, r);
        Value v = value->eval(c);
        putRef(c, r, v);
        return v;
    }
    LRef r;
    target->ref(c, r);
    // Compound form: read through the reference, then evaluate the right side, combine, and write
    // back through the same reference.
    Value old = getRef(c, r, nullptr);
    Value rhs = value->eval(c);
    Value v = binary(c.I, op, old, rhs);
    putRef(c, r, v);
    return v;
}

// Every item is evaluated in order and the last value is returned. An empty list gives undefined.
Value CommaExpr::eval(Ctx& c)
{
    Value v;
    for (Expr* e : items)
        v = e->eval(c);
    return v;
}

} // namespace orval::script::js
