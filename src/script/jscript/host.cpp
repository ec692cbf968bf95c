// The boundary with host objects: Variant <-> JScript values, JScript objects as Dispatch,
// ActiveXObject, GetObject, Enumerator and VBArray.
#include "script/jscript/builtins.h"
#include "script/runtime/objectfactory.h"

namespace orval::script::js {

namespace {

constexpr double OaEpochDays = 25569.0; // 1899-12-30 to 1970-01-01

// A JScript object handed to a host object (a callback, an array, a plain object).
class JsDispatch : public Dispatch {
public:
    JsDispatch(Interp& I, JsObject* o) : I_(I), object(o) {}
    Interp& I_;
    Ref<JsObject> object;

    QString typeName() const override { return QStringLiteral("JScriptTypeInfo"); }

    // Resolves a name from the host: an exact key the object reports through hasProperty wins;
    // otherwise the first own property, nearest object first along the prototype chain, that
    // matches ignoring case. For {Count: 3} asked for "count", Count's key is returned; with no
    // match the result is null.
    JsString* findKey(const QString& name)
    {
        JsString* exact = intern(name);
        if (object->hasProperty(I_, exact))
            return exact;
        for (JsObject* o = object.get(); o; o = o->proto.get())
            for (const Property& p : o->ownProperties())
                if (p.key->str.compare(name, Qt::CaseInsensitive) == 0)
                    return p.key;
        return nullptr;
    }

    Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) override
    {
        try {
            std::vector<Value> jsArgs;
            for (auto& a : args)
                jsArgs.push_back(I_.fromVariant(a));
            // A put assigns the last argument; an existing key keeps its original case, a new name
            // is interned as given, and an empty name ends in error 438.
            if (kinds & (InvokePropertyPut | InvokePropertyPutRef)) {
                if (jsArgs.empty())
                    throw ScriptError(450, QStringLiteral("Wrong number of arguments or invalid property assignment"));
                JsString* key = name.isEmpty() ? nullptr : (findKey(name) ? findKey(name) : intern(name));
                if (!key)
                    throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
                object->put(I_, key, jsArgs.back());
                return Variant();
            }
            // An empty name is the default member: call a callable object with undefined this,
            // otherwise index by the first argument, otherwise return the object itself.
            if (name.isEmpty()) {
                if (object->isCallable())
                    return I_.toVariant(I_.call(Value(object), Value(), {jsArgs.data(), int(jsArgs.size())}));
                if (!jsArgs.empty())
                    return I_.toVariant(I_.getIndexed(Value(object), jsArgs[0]));
                return I_.toVariant(Value(object));
            }
            JsString* key = findKey(name);
            if (!key)
                throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
            Value v = object->get(I_, key);
            // A callable value is called, with the object as this, only when the host asked for a
            // method call; otherwise an object value with arguments is indexed by the first one,
            // so items(2) reads items[2].
            if (v.isObject() && v.asObject()->isCallable() && (kinds & InvokeMethod))
                return I_.toVariant(I_.call(v, Value(object), {jsArgs.data(), int(jsArgs.size())}));
            if (!jsArgs.empty() && v.isObject())
                return I_.toVariant(I_.getIndexed(v, jsArgs[0]));
            return I_.toVariant(v);
        } catch (const JsThrow& t) {
            ScriptError e = I_.toScriptError(t);
            throw e;
        }
    }

    // Only arrays can be enumerated by the host; every other object returns an empty reference.
    Ref<Enumerator> newEnum() override
    {
        if (object->cls != ObjClass::Array)
            return {};
        class ArrayEnum : public Enumerator {
        public:
            ArrayEnum(Interp& I, JsObject* a) : I(I), a(a) {}
            // Length is read again on every step, so elements pushed during enumeration are
            // visited and truncating the array ends it early.
            bool next(Variant& out) override
            {
                if (i >= lengthOf(I, a.get()))
                    return false;
                out = I.toVariant(getAt(I, a.get(), i++));
                return true;
            }
            Interp& I;
            Ref<JsObject> a;
            uint32_t i = 0;
        };
        return Ref<Enumerator>(new ArrayEnum(I_, object.get()));
    }

    // Lists only enumerable own properties whose values are not objects, each with access text
    // ".key", so HostMemberProperty builds names like base.key; nested objects never appear.
    std::vector<InspectMember> inspect() override
    {
        std::vector<InspectMember> out;
        for (const Property& p : object->ownProperties())
            if (!(p.attrs & DontEnum) && !p.value.isObject())
                out.push_back({p.key->str, I_.toVariant(p.value), QStringLiteral(".") + p.key->str});
        return out;
    }
};

// Creates the host object named by the first argument through the object factory; a null result
// and any error numbered 429 both surface with the standard 429 message, and other ScriptErrors go
// to rethrowHost as they are.
JS_NATIVE(activeXObject)
{
    QString progId = strArg(I, args, 0);
    try {
        Ref<Dispatch> d = ObjectFactory::instance().create(progId);
        if (!d)
            throw ScriptError(429, QStringLiteral("Automation server can't create object"));
        return Value(I.wrapHost(d));
    } catch (const ScriptError& e) {
        if (e.number == 429) {
            ScriptError t(429, QStringLiteral("Automation server can't create object"));
            I.rethrowHost(t);
        }
        I.rethrowHost(e);
    }
}

JS_NATIVE(getObject)
{
    // Only the second argument, the class name, is used; an empty or unregistered name fails with
    // 429 before create is tried.
    QString progId = args.argc > 1 ? strArg(I, args, 1) : QString();
    if (progId.isEmpty() || !ObjectFactory::instance().has(progId))
        I.rethrowHost(ScriptError(429, QStringLiteral("Automation server can't create object")));
    try {
        return Value(I.wrapHost(ObjectFactory::instance().create(progId)));
    } catch (const ScriptError& e) {
        I.rethrowHost(e);
    }
}

JsEnumerator* thisEnum(Interp& I, const Value& thisv)
{
    return thisAs<JsEnumerator>(I, thisv, ObjClass::Enumerator, 5015, "Enumerator object expected");
}

// Advances one item: a host enumerator supplies the next Variant live, otherwise the snapshot in
// items is read at pos; at the end atEnd is set and current becomes undefined.
void enumStep(Interp& I, JsEnumerator* e)
{
    if (e->hostEnum) {
        Variant v;
        bool more;
        try {
            more = e->hostEnum->next(v);
        } catch (const ScriptError& err) {
            I.rethrowHost(err);
        }
        e->atEnd = !more;
        e->current = more ? I.fromVariant(v) : Value();
        return;
    }
    if (e->pos < e->items.size()) {
        e->current = e->items[e->pos++];
        e->atEnd = false;
    } else {
        e->atEnd = true;
        e->current = Value();
    }
}

// Clears any previous state, refills from source, then steps once so item() is already the first
// element after construction or moveFirst. Arrays and VBArrays are copied into items here, so
// later changes to them are not seen; host collections are read live through newEnum. An undefined
// source gives an enumerator already at its end, and anything else that is not a collection throws
// 451.
void enumStart(Interp& I, JsEnumerator* e)
{
    e->hostEnum = nullptr;
    e->items.clear();
    e->pos = 0;
    const Value& src = e->source;
    if (src.isObject()) {
        JsObject* o = src.asObject();
        if (o->cls == ObjClass::Host) {
            Ref<Enumerator> en;
            try {
                en = static_cast<JsHostObject*>(o)->dispatch->newEnum();
            } catch (const ScriptError& err) {
                I.rethrowHost(err);
            }
            if (!en)
                I.throwError(ErrorType::TypeError, 451, QStringLiteral("Object not a collection"));
            e->hostEnum = en;
        } else if (o->cls == ObjClass::Array) {
            uint32_t n = lengthOf(I, o);
            // Arrays longer than 1 << 26 (67,108,864) elements are refused with an out-of-memory
            // RangeError before any copying.
            if (n > (1u << 26))
                I.throwError(ErrorType::RangeError, 7, QStringLiteral("Out of memory"));
            for (uint32_t i = 0; i < n; ++i)
                e->items.push_back(getAt(I, o, i));
        } else if (o->cls == ObjClass::VBArray) {
            for (const Variant& v : static_cast<JsVBArray*>(o)->array->data())
                e->items.push_back(I.fromVariant(v));
        } else {
            I.throwError(ErrorType::TypeError, 451, QStringLiteral("Object not a collection"));
        }
    } else if (!src.isUndefined()) {
        I.throwError(ErrorType::TypeError, 451, QStringLiteral("Object not a collection"));
    }
    enumStep(I, e);
}

JS_NATIVE(enumeratorCtor)
{
    auto e = makeRef<JsEnumerator>(I.enumeratorProto.get());
    // The source is kept so moveFirst can rebuild the enumeration from it.
    e->source = args[0];
    enumStart(I, e.get());
    return Value(e);
}

JS_NATIVE(enumAtEnd) { return Value(thisEnum(I, thisv)->atEnd); }
JS_NATIVE(enumItem) { return thisEnum(I, thisv)->current; }
JS_NATIVE(enumMoveNext) { enumStep(I, thisEnum(I, thisv)); return Value(); }
JS_NATIVE(enumMoveFirst) { enumStart(I, thisEnum(I, thisv)); return Value(); }

JsVBArray* thisVBArray(Interp& I, const Value& thisv)
{
    return thisAs<JsVBArray>(I, thisv, ObjClass::VBArray, 5013, "VBArray expected");
}

// Only an existing VBArray is accepted; the new object holds the same array reference rather than
// building a new array.
JS_NATIVE(vbarrayCtor)
{
    if (args[0].isObject() && args[0].asObject()->cls == ObjClass::VBArray)
        return Value(makeRef<JsVBArray>(I.vbarrayProto.get(), static_cast<JsVBArray*>(args[0].asObject())->array));
    I.throwError(ErrorType::TypeError, 5013, QStringLiteral("VBArray expected"));
}

JS_NATIVE(vbarrayToArray)
{
    JsVBArray* a = thisVBArray(I, thisv);
    Ref<JsArray> out = I.newArray();
    for (const Variant& v : a->array->data())
        out->push(I.fromVariant(v));
    return Value(out);
}

JS_NATIVE(vbarrayDimensions) { return Value(thisVBArray(I, thisv)->array->rank()); }

// One native serves both lbound and ubound, and the callee's data flag set in installHostGlue
// picks which. Dimensions count from 1 and default to 1; for lower 0 and count 5, lbound is 0 and
// ubound is 0 + 5 - 1 = 4.
JS_NATIVE(vbarrayBound)
{
    JsVBArray* a = thisVBArray(I, thisv);
    int d = int(intArg(I, args, 0, 1));
    if (d < 1 || d > a->array->rank())
        I.throwError(ErrorType::RangeError, 9, QStringLiteral("Subscript out of range"));
    const auto& b = a->array->bounds()[size_t(d - 1)];
    bool upper = static_cast<JsFunction*>(callee)->data.asBool();
    return Value(upper ? b.lower + b.count - 1 : b.lower);
}

// Every argument becomes a 32-bit integer subscript; offsetOf returns a negative offset for
// subscripts it rejects, which is reported as subscript out of range.
JS_NATIVE(vbarrayGetItem)
{
    JsVBArray* a = thisVBArray(I, thisv);
    std::vector<int32_t> subs;
    for (int i = 0; i < args.argc; ++i)
        subs.push_back(toInt32(I.toNumber(args.argv[i])));
    long long off = a->array->offsetOf(subs.data(), int(subs.size()));
    if (off < 0)
        I.throwError(ErrorType::RangeError, 9, QStringLiteral("Subscript out of range"));
    return I.fromVariant(a->array->data()[size_t(off)]);
}

} // namespace

// A JsDispatch made by this same interpreter unwraps to its original object, so a script object
// that goes to a host and comes back keeps its identity; any other dispatch gets a new
// JsHostObject, and null gives null.
Ref<JsObject> Interp::wrapHost(const Ref<Dispatch>& d)
{
    if (!d)
        return nullptr;
    if (auto* js = dynamic_cast<JsDispatch*>(d.get()); js && &js->I_ == this)
        return js->object;
    return Ref<JsObject>(new JsHostObject(nullptr, d));
}

Value Interp::fromVariant(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty: return Value();
    case VarType::Null: return Value::null();
    case VarType::Integer: return Value(int(v.rawInteger()));
    case VarType::Long: return Value(int(v.rawLong()));
    case VarType::Single: return Value(double(v.rawSingle()));
    case VarType::Double: return Value(v.rawDouble());
    // Currency is divided by 10,000, so a raw value of 12345 becomes 1.2345.
    case VarType::Currency: return Value(double(v.rawCurrency()) / 10000.0);
    case VarType::Byte: return Value(int(v.rawByte()));
    case VarType::Boolean: return Value(v.rawBool());
    case VarType::String: return Value(v.rawString());
    case VarType::Date: {
        // OA dates count days from OaEpochDays: 25570.5 gives 1.5 × 86,400,000 = 129,600,000 ms of
        // local time, rounded and then converted to UTC.
        double local = (v.rawDate() - OaEpochDays) * 86400000.0;
        return Value(makeRef<JsDate>(dateProto.get(), localToUtc(std::round(local))));
    }
    case VarType::Object: {
        if (!v.rawObject())
            return Value::null();
        return Value(wrapHost(Ref<Dispatch>(v.rawObject())));
    }
    case VarType::Array: {
        if (!v.rawArray())
            return Value::null();
        return Value(makeRef<JsVBArray>(vbarrayProto.get(), Ref<SafeArray>(v.rawArray())));
    }
    // Variant kinds not listed above become undefined.
    default: return Value();
    }
}

Variant Interp::toVariant(const Value& v)
{
    switch (v.tag()) {
    case Tag::Null: return Variant::null();
    case Tag::Boolean: return Variant(v.asBool());
    case Tag::Number: {
        double d = v.asNumber();
        // Whole numbers within int32 range become integer Variants, except negative zero, which
        // stays a double to keep its sign; 3 gives int 3, while 3.5, -0 and 2147483648 give
        // doubles.
        if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d)))
            return Variant(int32_t(d));
        return Variant(d);
    }
    case Tag::String: return Variant(v.str());
    case Tag::Object: {
        JsObject* o = v.asObject();
        if (o->cls == ObjClass::Host)
            return Variant(static_cast<JsHostObject*>(o)->dispatch);
        if (o->cls == ObjClass::VBArray)
            return Variant(static_cast<JsVBArray*>(o)->array);
        if (o->cls == ObjClass::Date) {
            double t = static_cast<JsDate*>(o)->time;
            if (std::isnan(t))
                return Variant();
            // The reverse of fromVariant's date rule: UTC ms to local time, then to days past
            // OaEpochDays; a NaN date becomes an empty Variant.
            return Variant::date(utcToLocal(t) / 86400000.0 + OaEpochDays);
        }
        // Every other script object, functions and arrays included, reaches the host as a new
        // JsDispatch around it.
        return Variant(Ref<Dispatch>(new JsDispatch(*this, o)));
    }
    default: return Variant();
    }
}

// The item becomes a DontEnum, DontDelete global, so scripts cannot delete it and the debugger's
// global locals skip it; with globalMembers, a wrapped host object is also recorded in
// globalMemberItems.
void Interp::addNamedItem(const QString& name, const Ref<Dispatch>& object, bool globalMembers)
{
    Ref<JsObject> w = wrapHost(object);
    global->defineOwn(intern(name), Value(w), DontEnum | DontDelete);
    if (globalMembers && w && w->cls == ObjClass::Host)
        globalMemberItems.push_back(w);
}

// Installs ActiveXObject, GetObject, Enumerator and VBArray on the global object; each prototype
// is stored on the interpreter, where the constructors look it up, and is linked to its
// constructor both ways.
void installHostGlue(Interp& I)
{
    JsObject* g = I.global.get();
    I.defineNative(g, "ActiveXObject", activeXObject, 1)->constructs = true;
    I.defineNative(g, "GetObject", getObject, 2);

    auto eproto = makeRef<JsObject>(I.objectProto.get());
    I.enumeratorProto = eproto;
    auto ector = I.defineNative(g, "Enumerator", enumeratorCtor, 1);
    ector->constructs = true;
    ector->defineOwn(I.a.prototype, Value(eproto), ReadOnly | DontEnum | DontDelete);
    eproto->defineOwn(I.a.constructor, Value(ector), DontEnum);
    I.defineNative(eproto.get(), "atEnd", enumAtEnd, 0);
    I.defineNative(eproto.get(), "item", enumItem, 0);
    I.defineNative(eproto.get(), "moveNext", enumMoveNext, 0);
    I.defineNative(eproto.get(), "moveFirst", enumMoveFirst, 0);

    auto vproto = makeRef<JsObject>(I.objectProto.get());
    I.vbarrayProto = vproto;
    auto vctor = I.defineNative(g, "VBArray", vbarrayCtor, 1);
    vctor->constructs = true;
    vctor->defineOwn(I.a.prototype, Value(vproto), ReadOnly | DontEnum | DontDelete);
    vproto->defineOwn(I.a.constructor, Value(vctor), DontEnum);
    I.defineNative(vproto.get(), "toArray", vbarrayToArray, 0);
    I.defineNative(vproto.get(), "dimensions", vbarrayDimensions, 0);
    I.defineNative(vproto.get(), "lbound", vbarrayBound, 1)->data = Value(false);
    I.defineNative(vproto.get(), "ubound", vbarrayBound, 1)->data = Value(true);
    I.defineNative(vproto.get(), "getItem", vbarrayGetItem, 1);
}

} // namespace orval::script::js
