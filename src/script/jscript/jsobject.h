#pragma once
// JScript objects: insertion-ordered properties keyed by interned strings, prototype
// chains, and the object kinds with storage of their own (arrays, functions, wrappers,
// dates, regular expressions, host objects).

#include "script/jscript/jsvalue.h"
#include "script/regex/regex.h"
#include "script/runtime/dispatch.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace orval::script::js {

class Interp;
struct FunctionInfo;
struct Program;

// Counts a use of compiled code (see Program::uses); the last release of code nothing keeps
// frees it.
void retainProgram(Program* p) noexcept;
void releaseProgram(Program* p) noexcept;

// One use of compiled code for as long as the holder lives.
class ProgramHold {
public:
    ProgramHold() = default;
    explicit ProgramHold(Program* p) noexcept : p_(p)
    {
        if (p_)
            retainProgram(p_);
    }
    ProgramHold(const ProgramHold& o) noexcept : ProgramHold(o.p_) {}
    ProgramHold(ProgramHold&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ProgramHold& operator=(ProgramHold o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ProgramHold()
    {
        if (p_)
            releaseProgram(p_);
    }
    Program* get() const noexcept { return p_; }

private:
    Program* p_ = nullptr;
};
class Env;

enum PropAttr : uint8_t { ReadOnly = 1, DontEnum = 2, DontDelete = 4 };

struct Property {
    JsString* key; // interned
    Value value;
    uint8_t attrs = 0;
};

enum class ObjClass : uint8_t {
    Object, Function, Array, Error, Boolean, Number, String, Date, RegExp, Arguments, Math,
    Global, Host, Enumerator, VBArray
};

class JsObject : public RefCounted {
public:
    explicit JsObject(JsObject* proto, ObjClass cls = ObjClass::Object) : proto(proto), cls(cls) {}
    ~JsObject() override;

    Ref<JsObject> proto;
    ObjClass cls;
    // True for kinds whose own properties are not all in props_ (arrays, strings, hosts...).
    bool exotic = false;

    // Own ordinary properties.
    Property* findOwn(JsString* key) const;
    // findOwn with a per-call-site memory of where the key was last found: objects built the
    // same way keep a key at the same position, so the common case is one comparison. The
    // pointer is valid until script code runs again.
    Property* cachedFind(JsString* key, uint32_t& hint) const
    {
        if (hint < props_.size() && props_[hint].key == key)
            return const_cast<Property*>(&props_[hint]);
        Property* p = findOwn(key);
        if (p)
            hint = uint32_t(p - props_.data());
        return p;
    }
    void defineOwn(JsString* key, const Value& v, uint8_t attrs = 0);
    bool removeOwn(JsString* key);
    // Drops every own property at once (closing a realm: breaking its reference cycles).
    void clearOwn();
    const std::vector<Property>& ownProperties() const { return props_; }

    virtual bool getOwn(Interp& I, JsString* key, Value& out);
    virtual void put(Interp& I, JsString* key, const Value& v);
    virtual bool hasOwn(Interp& I, JsString* key);
    virtual bool deleteProp(Interp& I, JsString* key);
    // Enumerable own keys in enumeration order.
    virtual void enumKeys(Interp& I, std::vector<Value>& out);
    // [[Class]]-like name as Object.prototype.toString reports it.
    virtual QString className() const;

    // Element access by index; the defaults go through the string key.
    virtual bool getIndex(Interp& I, uint32_t index, Value& out);
    virtual void putIndex(Interp& I, uint32_t index, const Value& v);

    Value get(Interp& I, JsString* key);
    bool hasProperty(Interp& I, JsString* key);
    bool isCallable() const { return cls == ObjClass::Function; }

protected:
    bool canPut(Interp& I, JsString* key);
    void destroy() noexcept override;

private:
    void rebuildIndex();
    std::vector<Property> props_;
    std::unique_ptr<std::unordered_map<JsString*, uint32_t>> index_;
};

// Arrays and the arguments object: a dense element vector (holes allowed) plus ordinary
// properties; indices far beyond the end go to the ordinary properties.
class JsArray : public JsObject {
public:
    explicit JsArray(JsObject* proto, ObjClass cls = ObjClass::Array) : JsObject(proto, cls) { exotic = true; }
    std::vector<Value> elements;
    uint32_t length = 0;

    bool getOwn(Interp& I, JsString* key, Value& out) override;
    void put(Interp& I, JsString* key, const Value& v) override;
    bool hasOwn(Interp& I, JsString* key) override;
    bool deleteProp(Interp& I, JsString* key) override;
    void enumKeys(Interp& I, std::vector<Value>& out) override;
    bool getIndex(Interp& I, uint32_t index, Value& out) override;
    void putIndex(Interp& I, uint32_t index, const Value& v) override;
    void setLength(Interp& I, uint32_t newLength);
    void push(const Value& v)
    {
        if (elements.size() == length) {
            elements.push_back(v);
            ++length;
        } else {
            elements.resize(length, Value::hole());
            elements.push_back(v);
            ++length;
        }
    }
};

struct CallArgs {
    const Value* argv;
    int argc;
    const Value& operator[](int i) const
    {
        static const Value undef;
        return i < argc ? argv[i] : undef;
    }
};

using NativeFn = Value (*)(Interp& I, const Value& thisv, CallArgs args, bool construct, JsObject* callee);

class JsFunction : public JsObject {
public:
    JsFunction(JsObject* proto) : JsObject(proto, ObjClass::Function) { exotic = true; }
    ~JsFunction() override;
    // Script functions
    FunctionInfo* info = nullptr;
    Ref<Env> scope;
    // Native functions
    NativeFn native = nullptr;
    int nativeLength = 0;
    bool holdsCode = false; // counts as a use of run-time code (info->program)
    bool constructs = false; // a native that `new` may call (Object, Array, Date...)
    JsString* nativeName = nullptr;
    // Free slot for natives that need a value (Enumerator methods, bound data).
    Value data;

    bool getOwn(Interp& I, JsString* key, Value& out) override;
    void put(Interp& I, JsString* key, const Value& v) override;
    bool hasOwn(Interp& I, JsString* key) override;
    void enumKeys(Interp& I, std::vector<Value>& out) override;
    QString className() const override { return QStringLiteral("Function"); }
    QString name() const;
    int length() const;

private:
    void materializePrototype(Interp& I);
    bool prototypeMade_ = false;
};

// Boolean, Number and String objects.
// A call's `arguments`: its first entries are the named parameters themselves while the
// call's scope lives (arguments[0] = 5 sets the first parameter, and the other way round).
class JsArguments : public JsArray {
public:
    explicit JsArguments(JsObject* proto) : JsArray(proto, ObjClass::Arguments) {}
    ~JsArguments() override;
    void link(Env* scope, uint32_t count);
    // The scope is going away: the entries keep the parameters' last values.
    void unlink();
    bool getIndex(Interp& I, uint32_t index, Value& out) override;
    void putIndex(Interp& I, uint32_t index, const Value& v) override;
    void enumKeys(Interp& I, std::vector<Value>& out) override;

private:
    Env* env_ = nullptr; // not owned: the scope tells this object when it goes
    uint32_t mapped_ = 0;
};

class JsPrimitiveObject : public JsObject {
public:
    JsPrimitiveObject(JsObject* proto, ObjClass cls, Value v) : JsObject(proto, cls), primitive(std::move(v))
    {
        exotic = cls == ObjClass::String;
    }
    Value primitive;
    bool getOwn(Interp& I, JsString* key, Value& out) override;
    void put(Interp& I, JsString* key, const Value& v) override;
    bool hasOwn(Interp& I, JsString* key) override;
    void enumKeys(Interp& I, std::vector<Value>& out) override;
};

class JsDate : public JsObject {
public:
    JsDate(JsObject* proto, double t) : JsObject(proto, ObjClass::Date), time(t) {}
    double time; // ms since 1970 UTC, NaN when invalid
};

class JsRegExp : public JsObject {
public:
    JsRegExp(JsObject* proto, std::shared_ptr<regex::Regex> re) : JsObject(proto, ObjClass::RegExp), re(std::move(re)) {}
    std::shared_ptr<regex::Regex> re;
};

// A host object (Dispatch) as JScript sees it: members are late-bound calls.
class JsHostObject : public JsObject {
public:
    JsHostObject(JsObject* proto, Ref<Dispatch> d) : JsObject(proto, ObjClass::Host), dispatch(std::move(d)) { exotic = true; }
    Ref<Dispatch> dispatch;
    bool getOwn(Interp& I, JsString* key, Value& out) override;
    void put(Interp& I, JsString* key, const Value& v) override;
    bool hasOwn(Interp& I, JsString* key) override;
    void enumKeys(Interp&, std::vector<Value>&) override {}
    QString className() const override { return QStringLiteral("Object"); }
};

// A VBScript-style array handed over by a host (VBArray).
class JsVBArray : public JsObject {
public:
    JsVBArray(JsObject* proto, Ref<SafeArray> a) : JsObject(proto, ObjClass::VBArray), array(std::move(a)) {}
    Ref<SafeArray> array;
};

class JsEnumerator : public JsObject {
public:
    explicit JsEnumerator(JsObject* proto) : JsObject(proto, ObjClass::Enumerator) {}
    Ref<Enumerator> hostEnum;
    Value source;      // what to restart from (moveFirst)
    std::vector<Value> items; // arrays enumerate over a snapshot
    size_t pos = 0;
    Value current;
    bool atEnd = true;
};

// A scope: the vars of one call of a function (or of a program's catch variables), a
// `with` object, or the global object.
class Env : public RefCounted {
public:
    enum Kind : uint8_t { Function, With, Global };
    Env(Kind k, Env* parent) : kind(k), parent(parent) {}
    // Function scopes are made and dropped at every call: recycle them (and their storage).
    static Env* make(Kind k, Env* parent);
    Kind kind;
    Ref<Env> parent;
    FunctionInfo* info = nullptr;    // Function: names of the vars
    Ref<JsObject> object;            // With / Global
    std::vector<Value> vars;
    // Variables that eval() declared in this function's scope.
    std::vector<std::pair<JsString*, Value>> extras;
    // The function whose call this is (for the debugger's frames and `arguments`).
    Ref<JsObject> callee;
    JsArguments* linkedArguments = nullptr; // reads and writes the parameters in vars
    // The code of an eval run: a function made there may keep this scope after the run.
    ProgramHold code;

    // Drops what it holds and returns it to the pool (or frees it); called once its count is 0.
    void recycle() noexcept;

protected:
    void destroy() noexcept override;
};

} // namespace orval::script::js
