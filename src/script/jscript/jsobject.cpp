/*
 * Implements storage and lookup of script object properties. A base object keeps its own
 * properties in an insertion-ordered vector, adds a key-to-position hash index once the vector
 * passes a threshold, and walks the proto chain for get, hasProperty and canPut. Arrays,
 * arguments, functions, string wrappers and host objects override the virtual getOwn, put, hasOwn,
 * deleteProp and enumKeys and set exotic, so chain walks call those instead of reading the vector.
 * An arguments object aliases its first entries to a call scope's vars until the scope unlinks it.
 * Scopes are pooled per thread and reused through recycle.
 */
#include "script/jscript/jsobject.h"

#include "script/jscript/ast.h"
#include "script/jscript/interp.h"

namespace orval::script::js {

namespace {
// Up to 8 properties are found by a linear scan. Adding the 9th builds the hash index.
constexpr size_t IndexThreshold = 8;
// Dense storage grows to reach an index at most this far beyond the end.
constexpr uint32_t MaxDenseGap = 1u << 16;

// Keys are compared by pointer everywhere, so index keys must come from intern. For example, index
// 3 becomes the interned text "3".
JsString* indexKey(uint32_t i) { return intern(QString::number(i)); }
} // namespace

JsObject::~JsObject() = default;

Property* JsObject::findOwn(JsString* key) const
{
    // The index maps a key to its position in props_. The pointer returned stays valid only until
    // props_ changes.
    if (index_) {
        auto it = index_->find(key);
        return it == index_->end() ? nullptr : const_cast<Property*>(&props_[it->second]);
    }
    for (const Property& p : props_)
        if (p.key == key)
            return const_cast<Property*>(&p);
    return nullptr;
}

void JsObject::defineOwn(JsString* key, const Value& v, uint8_t attrs)
{
    // An existing key is overwritten in place, including its attributes and without checking
    // ReadOnly, and it keeps its enumeration position.
    if (Property* p = findOwn(key)) {
        p->value = v;
        p->attrs = attrs;
        return;
    }
    props_.push_back({key, v, attrs});
    if (index_)
        index_->emplace(key, uint32_t(props_.size() - 1));
    else if (props_.size() > IndexThreshold)
        rebuildIndex();
}

bool JsObject::removeOwn(JsString* key)
{
    // Erasing shifts every later position, so the index is rebuilt as a whole. An index, once
    // built, is kept even after the count falls below the threshold.
    for (size_t i = 0; i < props_.size(); ++i) {
        if (props_[i].key == key) {
            props_.erase(props_.begin() + long(i));
            if (index_)
                rebuildIndex();
            return true;
        }
    }
    return false;
}

void JsObject::clearOwn()
{
    // The values are released after the object no longer lists them: releasing one may
    // free objects that look at this one.
    std::vector<Property> old = std::move(props_);
    // A moved-from vector is only in a valid state, so clear makes props_ empty.
    props_.clear();
    index_.reset();
}

void JsObject::rebuildIndex()
{
    // Twice the property count is reserved so that later insertions do not rehash at once.
    index_ = std::make_unique<std::unordered_map<JsString*, uint32_t>>();
    index_->reserve(props_.size() * 2);
    for (size_t i = 0; i < props_.size(); ++i)
        index_->emplace(props_[i].key, uint32_t(i));
}

bool JsObject::getOwn(Interp&, JsString* key, Value& out)
{
    if (Property* p = findOwn(key)) {
        out = p->value;
        return true;
    }
    return false;
}

bool JsObject::canPut(Interp& I, JsString* key)
{
    // The nearest ordinary property with the key decides: ReadOnly blocks the write. An exotic
    // prototype that reports the key through hasOwn allows it. A key found nowhere can be written.
    for (JsObject* o = this; o; o = o->proto.get()) {
        if (Property* p = o->findOwn(key))
            return !(p->attrs & ReadOnly);
        if (o->exotic && o != this && o->hasOwn(I, key))
            return true;
    }
    return true;
}

void JsObject::put(Interp& I, JsString* key, const Value& v)
{
    if (Property* p = findOwn(key)) {
        // A write to an own ReadOnly property is silently ignored.
        if (!(p->attrs & ReadOnly))
            p->value = v;
        return;
    }
    // An inherited ReadOnly property blocks creating an own property of that name. A new property
    // gets no attributes.
    if (proto && !canPut(I, key))
        return;
    defineOwn(key, v);
}

bool JsObject::hasOwn(Interp&, JsString* key) { return findOwn(key) != nullptr; }

bool JsObject::deleteProp(Interp&, JsString* key)
{
    Property* p = findOwn(key);
    // Deleting a missing property counts as success. Only DontDelete makes deletion fail.
    if (!p)
        return true;
    if (p->attrs & DontDelete)
        return false;
    removeOwn(key);
    return true;
}

void JsObject::enumKeys(Interp&, std::vector<Value>& out)
{
    // Keys come out in insertion order, and DontEnum ones are left out.
    for (const Property& p : props_)
        if (!(p.attrs & DontEnum))
            out.emplace_back(p.key);
}

QString JsObject::className() const
{
    switch (cls) {
    case ObjClass::Function: return QStringLiteral("Function");
    case ObjClass::Array: return QStringLiteral("Array");
    case ObjClass::Error: return QStringLiteral("Error");
    case ObjClass::Boolean: return QStringLiteral("Boolean");
    case ObjClass::Number: return QStringLiteral("Number");
    case ObjClass::String: return QStringLiteral("String");
    case ObjClass::Date: return QStringLiteral("Date");
    case ObjClass::RegExp: return QStringLiteral("RegExp");
    // Arguments and Global objects report "Object".
    case ObjClass::Arguments: return QStringLiteral("Object");
    case ObjClass::Math: return QStringLiteral("Math");
    case ObjClass::Global: return QStringLiteral("Object");
    default: return QStringLiteral("Object");
    }
}

// Plain objects store indices as ordinary properties under their decimal key.
bool JsObject::getIndex(Interp& I, uint32_t index, Value& out) { return getOwn(I, indexKey(index), out); }
void JsObject::putIndex(Interp& I, uint32_t index, const Value& v) { put(I, indexKey(index), v); }

Value JsObject::get(Interp& I, JsString* key)
{
    for (JsObject* o = this; o; o = o->proto.get()) {
        // Ordinary objects are read straight from their vector without the virtual call. Exotic
        // ones go through getOwn. Not finding the key anywhere gives the default Value.
        if (!o->exotic) {
            if (Property* p = o->findOwn(key))
                return p->value;
            continue;
        }
        Value v;
        if (o->getOwn(I, key, v))
            return v;
    }
    return {};
}

bool JsObject::hasProperty(Interp& I, JsString* key)
{
    for (JsObject* o = this; o; o = o->proto.get())
        if (o->hasOwn(I, key))
            return true;
    return false;
}

// ---- arrays -------------------------------------------------------------------------

bool JsArray::getIndex(Interp& I, uint32_t index, Value& out)
{
    // Inside the dense range a hole means absent. The ordinary properties are not searched for
    // that index.
    if (index < elements.size()) {
        const Value& v = elements[index];
        if (v.isHole())
            return false;
        out = v;
        return true;
    }
    if (index >= length)
        return false;
    return JsObject::getOwn(I, indexKey(index), out);
}

void JsArray::putIndex(Interp& I, uint32_t index, const Value& v)
{
    // Overwriting inside the dense range leaves length unchanged.
    if (index < elements.size()) {
        elements[index] = v;
        return;
    }
    // 2^32-1 is kept as an ordinary property and length is left alone, because index + 1 would
    // wrap to 0 in uint32_t.
    if (index == 4294967295u) {
        JsObject::put(I, indexKey(index), v);
        return;
    }
    // For example, with 10 elements, index 100 fills 10..99 with holes, appends, and sets length
    // to 101. Index 65547 is past the gap, so it is stored sparsely.
    if (index <= elements.size() + MaxDenseGap) {
        if (index > elements.size())
            elements.resize(index, Value::hole());
        elements.push_back(v);
        if (index >= length)
            length = index + 1;
        return;
    }
    // defineOwn skips the prototype ReadOnly check that put would make.
    JsObject::defineOwn(indexKey(index), v);
    if (index >= length)
        length = index + 1;
}

bool JsArray::getOwn(Interp& I, JsString* key, Value& out)
{
    // An array-index key goes to the element path, and "length" is computed from the length field.
    int64_t idx = key->arrayIndex();
    if (idx >= 0)
        return getIndex(I, uint32_t(idx), out);
    if (key == I.a.length) {
        out = Value(double(length));
        return true;
    }
    return JsObject::getOwn(I, key, out);
}

void JsArray::setLength(Interp&, uint32_t newLength)
{
    // Dense elements at or beyond the new length are cut off by resizing.
    if (newLength < elements.size())
        elements.resize(newLength);
    if (newLength < length) {
        // drop sparse elements at or beyond the new length
        std::vector<JsString*> drop;
        // Keys are collected first because removeOwn changes props_ during iteration. For example,
        // with length 100000 and a sparse "99999", setLength(10) removes it.
        for (const Property& p : ownProperties()) {
            int64_t idx = p.key->arrayIndex();
            if (idx >= 0 && uint32_t(idx) >= newLength)
                drop.push_back(p.key);
        }
        for (JsString* k : drop)
            removeOwn(k);
    }
    length = newLength;
}

void JsArray::put(Interp& I, JsString* key, const Value& v)
{
    int64_t idx = key->arrayIndex();
    if (idx >= 0) {
        putIndex(I, uint32_t(idx), v);
        return;
    }
    if (key == I.a.length) {
        // An arguments object's length is an ordinary writable property with no range check.
        if (cls == ObjClass::Arguments) {
            JsObject::put(I, key, v);
            return;
        }
        double d = I.toNumber(v);
        uint32_t n = toUint32(d);
        // Values that do not survive the uint32 conversion are rejected. For example, -1 becomes
        // 4294967295 and 3.5 becomes 3, so both throw RangeError.
        if (double(n) != d)
            I.throwError(ErrorType::RangeError, 5029, QStringLiteral("Array length must be a finite positive integer"));
        setLength(I, n);
        return;
    }
    JsObject::put(I, key, v);
}

bool JsArray::hasOwn(Interp& I, JsString* key)
{
    int64_t idx = key->arrayIndex();
    if (idx >= 0) {
        Value v;
        return getIndex(I, uint32_t(idx), v);
    }
    if (key == I.a.length)
        return true;
    return JsObject::hasOwn(I, key);
}

bool JsArray::deleteProp(Interp& I, JsString* key)
{
    int64_t idx = key->arrayIndex();
    // A dense element becomes a hole and length is unchanged. Sparse indices go through ordinary
    // deletion. length can never be deleted.
    if (idx >= 0 && uint64_t(idx) < elements.size()) {
        elements[size_t(idx)] = Value::hole();
        return true;
    }
    if (key == I.a.length)
        return false;
    return JsObject::deleteProp(I, key);
}

void JsArray::enumKeys(Interp& I, std::vector<Value>& out)
{
    // Dense indices come first in ascending order, skipping holes, followed by the ordinary
    // properties, sparse indices included, in insertion order.
    for (size_t i = 0; i < elements.size(); ++i)
        if (!elements[i].isHole())
            out.emplace_back(indexKey(uint32_t(i)));
    JsObject::enumKeys(I, out);
}

// ---- arguments ----------------------------------------------------------------------

JsArguments::~JsArguments()
{
    // Clearing the back pointer stops the scope from calling unlink on a freed object.
    if (env_)
        env_->linkedArguments = nullptr;
}

void JsArguments::link(Env* scope, uint32_t count)
{
    env_ = scope;
    // For example, 3 passed arguments, 2 elements and 5 vars map 2 entries. The mapped elements
    // become holes because their values now live in vars.
    mapped_ = std::min<uint32_t>(count, uint32_t(std::min(elements.size(), scope->vars.size())));
    scope->linkedArguments = this;
    for (uint32_t i = 0; i < mapped_; ++i)
        elements[i] = Value::hole();
}

void JsArguments::unlink()
{
    // The parameters' current values are copied back into the elements, after which the object
    // behaves as a plain array.
    for (uint32_t i = 0; i < mapped_ && i < env_->vars.size() && i < elements.size(); ++i)
        elements[i] = env_->vars[i];
    env_ = nullptr;
    mapped_ = 0;
}

bool JsArguments::getIndex(Interp& I, uint32_t index, Value& out)
{
    // A mapped index is read from the scope's vars, so a parameter assignment is visible here.
    if (index < mapped_) {
        out = env_->vars[index];
        return true;
    }
    return JsArray::getIndex(I, index, out);
}

void JsArguments::putIndex(Interp& I, uint32_t index, const Value& v)
{
    if (index < mapped_) {
        env_->vars[index] = v;
        return;
    }
    JsArray::putIndex(I, index, v);
}

void JsArguments::enumKeys(Interp& I, std::vector<Value>& out)
{
    // Mapped indices are listed first. Their elements are holes, so JsArray::enumKeys does not
    // list them again.
    for (uint32_t i = 0; i < mapped_; ++i)
        out.emplace_back(indexKey(i));
    JsArray::enumKeys(I, out);
}

// ---- functions ----------------------------------------------------------------------

QString JsFunction::name() const
{
    // A script function's name comes from its info, even when that name is empty. A native
    // function's comes from nativeName.
    if (info)
        return info->name ? info->name->str : QString();
    return nativeName ? nativeName->str : QString();
}

JsFunction::~JsFunction()
{
    // A function with holdsCode set releases one use of its program.
    if (holdsCode)
        releaseProgram(info->program);
}

// A script function's length is its parameter count. A native function's is nativeLength.
int JsFunction::length() const { return info ? int(info->params.size()) : nativeLength; }

void JsFunction::materializePrototype(Interp& I)
{
    // The default prototype is made at most once, on first access. Native functions get none, and
    // a prototype already defined is kept.
    if (prototypeMade_)
        return;
    prototypeMade_ = true;
    if (!info || findOwn(I.a.prototype))
        return;
    Ref<JsObject> p = I.newObject();
    p->defineOwn(I.a.constructor, Value(this), DontEnum);
    // The prototype object's constructor is DontEnum and points back to this function. The
    // prototype itself is DontDelete.
    defineOwn(I.a.prototype, Value(p), DontDelete);
}

bool JsFunction::getOwn(Interp& I, JsString* key, Value& out)
{
    if (key == I.a.length) {
        // An own length defined through defineOwn wins. Otherwise length is reported from
        // length().
        if (Property* p = findOwn(key)) {
            out = p->value;
            return true;
        }
        out = Value(length());
        return true;
    }
    if (key == I.a.prototype)
        materializePrototype(I);
    // A script function without an own `arguments` property returns the arguments of its active
    // call.
    if (key == I.a.arguments && !native && !findOwn(key)) {
        out = I.activeArguments(this);
        return true;
    }
    return JsObject::getOwn(I, key, out);
}

void JsFunction::put(Interp& I, JsString* key, const Value& v)
{
    // put ignores length, so an own length can appear only through defineOwn.
    if (key == I.a.length)
        return; // read-only
    // Assigning prototype marks it as made, so no default replaces it later.
    if (key == I.a.prototype)
        prototypeMade_ = true;
    JsObject::put(I, key, v);
}

bool JsFunction::hasOwn(Interp& I, JsString* key)
{
    if (key == I.a.length)
        return true;
    if (key == I.a.prototype)
        materializePrototype(I);
    return JsObject::hasOwn(I, key);
}

void JsFunction::enumKeys(Interp& I, std::vector<Value>& out)
{
    // The default prototype is made before listing, and prototype is then filtered out, so it is
    // never enumerated.
    materializePrototype(I);
    std::vector<Value> all;
    JsObject::enumKeys(I, all);
    for (Value& v : all)
        if (v.asString() != I.a.prototype)
            out.push_back(std::move(v));
}

// ---- wrappers -----------------------------------------------------------------------

bool JsPrimitiveObject::getOwn(Interp& I, JsString* key, Value& out)
{
    // Only String wrappers have a computed length, which is the number of characters in the
    // primitive string.
    if (cls == ObjClass::String) {
        const QString& s = primitive.str();
        if (key == I.a.length) {
            out = Value(int(s.size()));
            return true;
        }
    }
    return JsObject::getOwn(I, key, out);
}

void JsPrimitiveObject::put(Interp& I, JsString* key, const Value& v)
{
    // Writes to a string wrapper's length are dropped.
    if (cls == ObjClass::String && key == I.a.length)
        return;
    JsObject::put(I, key, v);
}

bool JsPrimitiveObject::hasOwn(Interp& I, JsString* key)
{
    Value v;
    if (cls == ObjClass::String)
        return getOwn(I, key, v);
    return JsObject::hasOwn(I, key);
}

void JsPrimitiveObject::enumKeys(Interp& I, std::vector<Value>& out)
{
    // A string's characters are not properties: for-in over "abc" finds nothing.
    JsObject::enumKeys(I, out);
}

// ---- host objects -------------------------------------------------------------------

bool JsHostObject::getOwn(Interp& I, JsString* key, Value& out)
{
    // Own properties are checked first. Any other key is a PropertyGet on the dispatch, so getOwn
    // never reports a missing property.
    if (Property* p = findOwn(key)) {
        out = p->value;
        return true;
    }
    std::vector<Variant> args;
    try {
        out = I.fromVariant(dispatch->invoke(key->str, InvokePropertyGet, args));
    } catch (const ScriptError& e) {
        // Host errors are converted through rethrowHost rather than escaping as ScriptError.
        I.rethrowHost(e);
    }
    return true;
}

void JsHostObject::put(Interp& I, JsString* key, const Value& v)
{
    std::vector<Variant> args{I.toVariant(v)};
    try {
        // Writes always go to the dispatch and never create own properties.
        dispatch->invoke(key->str, InvokePropertyPut, args);
    } catch (const ScriptError& e) {
        I.rethrowHost(e);
    }
}

// Every key counts as present, so hasProperty stops at a host object.
bool JsHostObject::hasOwn(Interp&, JsString*) { return true; }

// ---- scopes -------------------------------------------------------------------------

namespace {
// Per thread: script objects live on the interpreter thread only.
thread_local std::vector<Env*> envPool;
// At most 256 scopes are kept for reuse on each thread.
constexpr size_t MaxPooledEnvs = 256;
} // namespace

Env* Env::make(Kind k, Env* parent)
{
    // A pooled scope was emptied by recycle, so only kind and parent need setting.
    if (!envPool.empty()) {
        Env* e = envPool.back();
        envPool.pop_back();
        e->kind = k;
        e->parent = parent;
        return e;
    }
    return new Env(k, parent);
}

// Inlined into destroy(): it runs at the end of every call.
[[gnu::always_inline]] inline void Env::recycle() noexcept
{
    // Unlinking comes first so the arguments object copies the parameters before vars is emptied.
    if (linkedArguments) {
        linkedArguments->unlink();
        linkedArguments = nullptr;
    }
    // Scopes whose vars buffer holds more than 64 values are freed rather than pooled, so the pool
    // holds no large buffers.
    if (envPool.size() >= MaxPooledEnvs || vars.capacity() > 64) {
        delete this;
        return;
    }
    // Dropping what it holds may free other scopes: take everything out first.
    Ref<Env> p = std::move(parent);
    Ref<JsObject> o = std::move(object);
    Ref<JsObject> c = std::move(callee);
    ProgramHold k;
    if (code.get()) [[unlikely]]
        k = std::move(code);
    std::vector<Value> v;
    v.swap(vars);
    std::vector<std::pair<JsString*, Value>> x;
    if (!extras.empty()) [[unlikely]]
        x.swap(extras);
    info = nullptr;
    envPool.push_back(this);
    // The old values are destroyed here, and the emptied buffer goes back into vars so that the
    // next use keeps its capacity.
    v.clear();
    vars.swap(v); // keep the storage, empty
}

namespace {

void deleteObject(JsObject* o) { delete o; }
[[gnu::always_inline]] inline void recycleEnv(Env* e) { e->recycle(); }

} // namespace

void JsObject::destroy() noexcept
{
    // Release goes through releaseWithoutDeepRecursion, with deleteObject as the step for each
    // object.
    releaseWithoutDeepRecursion<JsObject, deleteObject>(this);
}

void Env::destroy() noexcept
{
    // Scopes pass recycleEnv as their release step, so they return to the pool instead of being
    // deleted outright.
    releaseWithoutDeepRecursion<Env, recycleEnv>(this);
}


} // namespace orval::script::js
