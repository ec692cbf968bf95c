/*
 * Implements the script engine: the constructor interns common property names and builds the
 * built-in objects, conversions and operators apply the language's rules to primitives and
 * objects, and member access, calls and construction all end in getMember, putMember or
 * callFunction. Each script call builds a fresh Env whose slots hold parameters, the arguments
 * object and nested closures, and pushes a Frame onto frames while it runs. compile parses text
 * into a Program stored in programs under its Document; runGlobal and evalCode run it through
 * runBody. Closures made from a program that is not kept count as its users, and releaseProgram
 * hands it to dropProgram when the last use goes. Thrown values travel as JsThrow and become
 * ScriptError for the host, which marks their program kept.
 */
#include "script/jscript/interp.h"

#include <pthread.h>

#include <cmath>

namespace orval::script::js {

Interp::Interp()
{
    // Each name is interned once so later code can compare keys by pointer, as getMember does with
    // a.length, instead of by text.
    a.length = intern("length");
    a.prototype = intern("prototype");
    a.constructor = intern("constructor");
    a.toString = intern("toString");
    a.valueOf = intern("valueOf");
    a.message = intern("message");
    a.name = intern("name");
    a.number = intern("number");
    a.description = intern("description");
    a.lastIndex = intern("lastIndex");
    a.source = intern("source");
    a.global = intern("global");
    a.ignoreCase = intern("ignoreCase");
    a.multiline = intern("multiline");
    a.index = intern("index");
    a.input = intern("input");
    a.callee = intern("callee");
    a.arguments = intern("arguments");
    a.eval = intern("eval");
    a.empty = intern("");
    a.undefined = intern("undefined");
    a.join = intern("join");
    // Runs after the interning above, so the a.* keys already exist when the built-in objects are
    // set up.
    setupBuiltins();
}

Interp::~Interp()
{
    // Break the cycles every realm has (constructor <-> prototype, global <-> functions) so
    // that the objects are freed with the engine.
    frames.clear();
    // Only these roots are emptied; clearOwn drops their own properties, which cuts the cycles
    // through them so reference counts can reach zero.
    std::vector<Ref<JsObject>> all = {global, objectProto, functionProto, arrayProto, stringProto,
                                      numberProto, booleanProto, dateProto, regexpProto,
                                      enumeratorProto, vbarrayProto, objectCtor, functionCtor,
                                      arrayCtor, regexpCtor};
    // One prototype per error type, indexed by ErrorType as in makeError.
    for (auto& p : errorProtos)
        all.push_back(p);
    for (auto& o : all) {
        if (o)
            o->clearOwn();
    }
    // Dropping the global environment releases its hold on the global object.
    globalEnv = nullptr;
    // Functions of run-time code held outside the engine (by a host object) keep their
    // code; it is freed with the last of them.
    for (auto& [document, program] : programs) {
        // A null owner tells releaseProgram that the engine is gone, so it deletes the program
        // itself when the last user lets go.
        program->owner = nullptr;
        // While closures still use the program, release() gives up the map's ownership so
        // destroying the map does not free code they point at; programs without users are freed
        // with the map.
        if (program->uses > 0)
            (void)program.release();
    }
}

// Counts one more user, such as a closure, of the program's code.
void retainProgram(Program* p) noexcept { ++p->uses; }

// At zero uses the program is deleted directly if the engine is gone, handed to the engine's
// dropProgram if it is not kept, and left with the engine if it is kept.
void releaseProgram(Program* p) noexcept
{
    if (--p->uses > 0)
        return;
    if (!p->owner)
        delete p; // the engine is gone and left it to its users
    else if (!p->kept)
        p->owner->dropProgram(p);
}

void Interp::setupBuiltins()
{
    // Object.prototype has no prototype; the function prototype and the global object chain to it.
    objectProto = makeRef<JsObject>(nullptr);
    functionProto = makeRef<JsFunction>(objectProto.get());
    // Function.prototype is itself callable and returns undefined for any call.
    static_cast<JsFunction*>(functionProto.get())->native = [](Interp&, const Value&, CallArgs, bool, JsObject*) {
        return Value();
    };
    global = makeRef<JsObject>(objectProto.get(), ObjClass::Global);
    // The outermost scope; its object is the global object, so lookupName finds globals as its
    // properties.
    globalEnv = makeRef<Env>(Env::Global, nullptr);
    globalEnv->object = global;
    // Each installer receives the engine with the core prototypes, the global object and the
    // global environment already made.
    installObjectAndFunction(*this);
    installArray(*this);
    installString(*this);
    installNumberBooleanMath(*this);
    installDate(*this);
    installRegExp(*this);
    installErrorsAndGlobals(*this);
    installHostGlue(*this);
}

// Sets stackLimit near the low end of the current thread's stack, assuming a downward-growing
// stack; checkStack throws once a local lies below it.
void Interp::initStackLimit()
{
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    // The address of this local stands for the current stack position.
    char here;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
    }
    // The reported range is used only if this frame actually lies inside it.
    if (addr && size > 0 && &here > static_cast<char*>(addr) && &here < static_cast<char*>(addr) + size) {
        // The margin is a quarter of the stack, capped at 256 KiB: an 8 MiB stack gets 256 KiB, a
        // 512 KiB stack gets 128 KiB.
        size_t margin = std::min<size_t>(size / 4, 256 * 1024);
        stackLimit = static_cast<char*>(addr) + margin;
    } else {
        // Without a usable range, the limit is put 512 KiB below the current position.
        stackLimit = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(&here) - 512 * 1024); // unknown thread: assume a modest stack
    }
}

// Called on each callFunction entry; a probe below stackLimit turns deep recursion into a script
// Error instead of overrunning the native stack. A null stackLimit turns the check off.
void Interp::checkStack()
{
    char probe;
    if (stackLimit && &probe < stackLimit)
        throwError(ErrorType::Error, 28, QStringLiteral("Out of stack space"));
}

// ---- conversions ----------------------------------------------------------------------

bool Interp::toBoolean(const Value& v) const
{
    switch (v.tag()) {
    case Tag::Boolean: return v.asBool();
    // NaN, 0 and -0 give false; undefined and null fall to default and give false.
    case Tag::Number: return v.asNumber() != 0 && !std::isnan(v.asNumber());
    case Tag::String: return !v.str().isEmpty();
    case Tag::Object: return true;
    default: return false;
    }
}

// Objects are reduced with hint 1 (valueOf first); undefined falls to default and gives NaN.
double Interp::toNumber(const Value& v)
{
    switch (v.tag()) {
    case Tag::Number: return v.asNumber();
    case Tag::Boolean: return v.asBool() ? 1 : 0;
    case Tag::String: return stringToNumber(v.str());
    case Tag::Null: return 0;
    case Tag::Object: return toNumber(toPrimitive(v, 1));
    default: return NAN;
    }
}

// Hint 1 tries valueOf then toString, hint 2 the reverse, and hint 0 picks 2 for Date objects and
// 1 otherwise. The first method that is callable and returns a primitive wins; if neither does, a
// TypeError is thrown.
Value Interp::toPrimitive(const Value& v, int hint)
{
    if (!v.isObject())
        return v;
    JsObject* o = v.asObject();
    // Host objects skip the method lookup, and any host error while reading the default member
    // yields the text "[object]".
    if (o->cls == ObjClass::Host) {
        // A host object's default member gives its value.
        auto* h = static_cast<JsHostObject*>(o);
        std::vector<Variant> args;
        try {
            return fromVariant(h->dispatch->invoke(QString(), InvokePropertyGet | InvokeMethod, args));
        } catch (const ScriptError&) {
            return Value(QStringLiteral("[object]"));
        }
    }
    if (hint == 0)
        hint = o->cls == ObjClass::Date ? 2 : 1;
    JsString* first = hint == 2 ? a.toString : a.valueOf;
    JsString* second = hint == 2 ? a.valueOf : a.toString;
    for (JsString* m : {first, second}) {
        Value f = o->get(*this, m);
        if (f.isObject() && f.asObject()->isCallable()) {
            // The method runs with the object itself as this and no arguments.
            Value r = call(f, v, {nullptr, 0});
            if (r.isPrimitive())
                return r;
        }
    }
    throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
}

QString Interp::toString(const Value& v)
{
    switch (v.tag()) {
    case Tag::String: return v.str();
    case Tag::Number: return numberToString(v.asNumber());
    case Tag::Boolean: return v.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Tag::Null: return QStringLiteral("null");
    // Objects use hint 2, so toString is tried before valueOf.
    case Tag::Object: return toString(toPrimitive(v, 2));
    default: return QStringLiteral("undefined");
    }
}

Value Interp::toStringValue(const Value& v)
{
    if (v.isString())
        return v;
    return Value(toString(v));
}

// Property keys must be interned so lookups can compare by pointer. A non-interned string caches
// its interned twin in internedAs, so the same string value is interned only once; other values
// are converted to text first, so the number 3 becomes the key "3".
JsString* Interp::toKey(const Value& v)
{
    if (v.isString()) {
        JsString* s = v.asString();
        if (s->interned)
            return s;
        if (!s->internedAs)
            s->internedAs = intern(s->str);
        return s->internedAs;
    }
    return intern(toString(v));
}

Ref<JsObject> Interp::toObject(const Value& v)
{
    switch (v.tag()) {
    case Tag::Object: return Ref<JsObject>(v.asObject());
    // Primitives get a fresh wrapper with the matching prototype on each call; undefined and null
    // throw.
    case Tag::String: return makeRef<JsPrimitiveObject>(stringProto.get(), ObjClass::String, v);
    case Tag::Number: return makeRef<JsPrimitiveObject>(numberProto.get(), ObjClass::Number, v);
    case Tag::Boolean: return makeRef<JsPrimitiveObject>(booleanProto.get(), ObjClass::Boolean, v);
    default: throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
    }
}

QString Interp::typeOf(const Value& v) const
{
    switch (v.tag()) {
    case Tag::Number: return QStringLiteral("number");
    case Tag::String: return QStringLiteral("string");
    case Tag::Boolean: return QStringLiteral("boolean");
    // null reports "object", callable objects "function" and VBArray objects "unknown".
    case Tag::Null: return QStringLiteral("object");
    case Tag::Object: {
        JsObject* o = v.asObject();
        if (o->isCallable())
            return QStringLiteral("function");
        if (o->cls == ObjClass::VBArray)
            return QStringLiteral("unknown");
        return QStringLiteral("object");
    }
    default: return QStringLiteral("undefined");
    }
}

// Different tags are never equal. Numbers follow IEEE rules, so NaN differs from itself and 0
// equals -0. Strings compare by pointer first, then by text. Undefined and null fall to default
// and equal any value with the same tag.
bool Interp::strictEquals(const Value& x, const Value& y) const
{
    if (x.tag() != y.tag())
        return false;
    switch (x.tag()) {
    case Tag::Number: return x.asNumber() == y.asNumber();
    case Tag::String: return x.asString() == y.asString() || x.str() == y.str();
    case Tag::Boolean: return x.asBool() == y.asBool();
    case Tag::Object: {
        if (x.asObject() == y.asObject())
            return true;
        // Two wrappers of the same host object are the same object.
        if (x.asObject()->cls == ObjClass::Host && y.asObject()->cls == ObjClass::Host)
            return static_cast<JsHostObject*>(x.asObject())->dispatch == static_cast<JsHostObject*>(y.asObject())->dispatch;
        return false;
    }
    default: return true;
    }
}

// Same tags defer to strictEquals and undefined equals null. Strings meet numbers as numbers,
// booleans become 1 or 0 and the comparison repeats, and an object against a number or string is
// reduced with the default hint. Anything else, such as an object against null, is unequal.
// Example: true == "1" becomes 1 == "1", then 1 == stringToNumber("1").
bool Interp::looseEquals(const Value& x, const Value& y)
{
    if (x.tag() == y.tag())
        return strictEquals(x, y);
    if (x.isNullish() && y.isNullish())
        return true;
    if (x.isNumber() && y.isString())
        return x.asNumber() == stringToNumber(y.str());
    if (x.isString() && y.isNumber())
        return stringToNumber(x.str()) == y.asNumber();
    if (x.isBool())
        return looseEquals(Value(x.asBool() ? 1.0 : 0.0), y);
    if (y.isBool())
        return looseEquals(x, Value(y.asBool() ? 1.0 : 0.0));
    if ((x.isNumber() || x.isString()) && y.isObject())
        return looseEquals(x, toPrimitive(y));
    if (x.isObject() && (y.isNumber() || y.isString()))
        return looseEquals(toPrimitive(x), y);
    return false;
}

// Returns 1 for true, 0 for false and -1 when either side is NaN, so callers can tell a false
// comparison from one that has no answer. leftFirst fixes the order of the two toPrimitive calls,
// which shows when both run script valueOf methods.
int Interp::lessThan(const Value& x, const Value& y, bool leftFirst)
{
    Value px, py;
    if (leftFirst) {
        px = toPrimitive(x, 1);
        py = toPrimitive(y, 1);
    } else {
        py = toPrimitive(y, 1);
        px = toPrimitive(x, 1);
    }
    // Two strings compare by UTF-16 code unit, not numerically: "10" < "9" is true.
    if (px.isString() && py.isString())
        return px.str() < py.str() ? 1 : 0;
    double a1 = toNumber(px), b1 = toNumber(py);
    if (std::isnan(a1) || std::isnan(b1))
        return -1;
    return a1 < b1 ? 1 : 0;
}

// Two numbers take the fast path. Otherwise both sides are reduced with the default hint; if
// either is a string the result is concatenation, else numeric addition. Example: 1 + "2" gives
// "12", and true + 1 gives 2.
Value Interp::add(const Value& x, const Value& y)
{
    if (x.isNumber() && y.isNumber())
        return Value(x.asNumber() + y.asNumber());
    Value px = toPrimitive(x), py = toPrimitive(y);
    if (px.isString() || py.isString()) {
        if (px.isString() && py.isString()) {
            // The combined length is checked before the buffer is reserved.
            checkStringLength(px.str().size() + py.str().size());
            QString s;
            s.reserve(px.str().size() + py.str().size());
            s += px.str();
            s += py.str();
            return Value(s);
        }
        QString a = toString(px), b = toString(py);
        checkStringLength(a.size() + b.size());
        return Value(a + b);
    }
    return Value(toNumber(px) + toNumber(py));
}

// ---- properties -----------------------------------------------------------------------

Value Interp::getMember(const Value& base, JsString* key)
{
    // Primitives read from their prototype without a wrapper object; only a string's length is
    // answered directly. undefined and null throw.
    switch (base.tag()) {
    case Tag::Object: return base.asObject()->get(*this, key);
    case Tag::String: {
        // No indexing of characters ("abc"[1] is undefined); charAt is the way.
        if (key == a.length)
            return Value(int(base.str().size()));
        return stringProto->get(*this, key);
    }
    case Tag::Number: return numberProto->get(*this, key);
    case Tag::Boolean: return booleanProto->get(*this, key);
    default:
        throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
    }
}

// Finds the innermost running call of f, for reading f.arguments. An arguments object already in
// that call's slot is returned so reads and writes agree; otherwise a new unlinked copy of the
// call's arguments with length and callee is built. Returns null when f is not running.
Value Interp::activeArguments(JsFunction* f)
{
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        Frame* fr = *it;
        if (fr->callee != f)
            continue;
        // The slot is used only if it is in range and already holds an object.
        if (fr->info && fr->info->argumentsSlot >= 0 && fr->env &&
            size_t(fr->info->argumentsSlot) < fr->env->vars.size() && fr->env->vars[size_t(fr->info->argumentsSlot)].isObject())
            return fr->env->vars[size_t(fr->info->argumentsSlot)];
        auto argsObj = makeRef<JsArguments>(objectProto.get());
        for (int i = 0; i < fr->args.argc; ++i)
            argsObj->push(fr->args.argv[i]);
        argsObj->defineOwn(a.length, Value(fr->args.argc), DontEnum);
        argsObj->defineOwn(a.callee, Value(f), DontEnum);
        return Value(argsObj);
    }
    return Value::null();
}

// Array and Arguments objects indexed by a whole number below 2^32-1 take a fast path: a present
// element, then getIndex, then the prototype under the string key. Example: 2.0 reads elements[2],
// while 2.5 or -1 fail the test and go through a string-keyed getMember.
Value Interp::getIndexed(const Value& base, const Value& key)
{
    if (key.isNumber() && base.isObject()) {
        double d = key.asNumber();
        if (d >= 0 && d < 4294967295.0 && d == double(uint32_t(d))) {
            JsObject* o = base.asObject();
            if (o->cls == ObjClass::Array || o->cls == ObjClass::Arguments) {
                auto* arr = static_cast<JsArray*>(o);
                uint32_t i = uint32_t(d);
                // Holes are skipped so a missing element falls to getIndex and then to the
                // prototype.
                if (i < arr->elements.size() && !arr->elements[i].isHole())
                    return arr->elements[i];
                Value v;
                if (arr->getIndex(*this, i, v))
                    return v;
                return arr->proto ? arr->proto->get(*this, toKey(key)) : Value();
            }
        }
    }
    if (base.isNullish())
        throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
    return getMember(base, toKey(key));
}

// Objects take the write through put; undefined and null throw; other primitives drop it.
void Interp::putMember(const Value& base, JsString* key, const Value& v)
{
    if (base.isObject()) {
        base.asObject()->put(*this, key, v);
        return;
    }
    if (base.isNullish())
        throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
    // Assigning to a property of a primitive has no lasting effect.
}

// Uses the same whole-number test as getIndexed, but any object receives such a key through
// putIndex, not only arrays; other keys become interned names.
void Interp::putIndexed(const Value& base, const Value& key, const Value& v)
{
    if (key.isNumber() && base.isObject()) {
        double d = key.asNumber();
        if (d >= 0 && d < 4294967295.0 && d == double(uint32_t(d))) {
            base.asObject()->putIndex(*this, uint32_t(d), v);
            return;
        }
    }
    if (base.isNullish())
        throwError(ErrorType::TypeError, 5007, QStringLiteral("Object expected"));
    putMember(base, toKey(key), v);
}

// ---- objects --------------------------------------------------------------------------

Ref<JsObject> Interp::newObject() { return makeRef<JsObject>(objectProto.get()); }

Ref<JsArray> Interp::newArray() { return makeRef<JsArray>(arrayProto.get()); }

// The function inherits from Function.prototype and records its interned name and length.
Ref<JsFunction> Interp::newNative(const char* name, NativeFn fn, int length)
{
    auto f = makeRef<JsFunction>(functionProto.get());
    f->native = fn;
    f->nativeLength = length;
    f->nativeName = intern(name);
    return f;
}

Ref<JsFunction> Interp::defineNative(JsObject* on, const char* name, NativeFn fn, int length)
{
    Ref<JsFunction> f = newNative(name, fn, length);
    // Built-in methods are DontEnum so enumeration over built-in objects skips them.
    on->defineOwn(intern(name), Value(f), DontEnum);
    return f;
}

// A closure over code from a program that is not kept counts as a user of that program and sets
// holdsCode. scope is the environment the function was created in, used as the parent of each
// call's environment.
Ref<JsFunction> Interp::makeClosure(FunctionInfo* info, Env* scope)
{
    auto f = makeRef<JsFunction>(functionProto.get());
    if (!info->program->kept) {
        retainProgram(info->program);
        f->holdsCode = true;
    }
    f->info = info;
    f->scope = scope;
    return f;
}

// Nonzero numbers get 0x800A0000 set in their high half and are read as a signed 32-bit value, so
// 5009 is stored as a negative number; toScriptError strips that half again. Zero stays zero.
// description and message carry the same text.
Ref<JsObject> Interp::makeError(ErrorType type, int number, const QString& message)
{
    auto e = makeRef<JsObject>(errorProtos[int(type)].get(), ObjClass::Error);
    double n = number ? double(int32_t(0x800A0000u | uint32_t(number))) : 0.0;
    e->defineOwn(a.number, Value(n), DontEnum);
    e->defineOwn(a.description, Value(message), DontEnum);
    e->defineOwn(a.message, Value(message), DontEnum);
    return e;
}

// ---- errors ---------------------------------------------------------------------------

void Interp::throwValue(const Value& v)
{
    // The thrown value records the current statement; for a program that is not kept, ProgramHold
    // keeps that statement's code while the exception flies.
    JsThrow t{v, currentStatement(), {}};
    if (t.statement) {
        if (Program* p = programOf(t.statement->document); p && !p->kept)
            t.code = ProgramHold(p);
    }
    // With handlers at zero, trapping on, a listener present and no debugger evaluation under way,
    // the debugger hears of the error before unwinding, so it can stop at the throwing statement.
    if (handlers == 0 && ctl.trapped() && ctl.listener() && !ctl.evaluating()) {
        ScriptError e = toScriptError(t);
        ctl.errorBreak(t.statement, depth(), e);
    }
    throw t;
}

void Interp::throwError(ErrorType type, int number, const QString& message)
{
    throwValue(Value(makeError(type, number, message)));
}

void Interp::throwUndefined(JsString* name)
{
    throwError(ErrorType::TypeError, 5009, QStringLiteral("'%1' is undefined").arg(name->str));
}

// Turns a host ScriptError into a script Error object. The host's hresult is stored as it is,
// without the high half makeError adds, and toScriptError's check then decides how it is reported.
void Interp::rethrowHost(const ScriptError& e)
{
    auto err = makeRef<JsObject>(errorProtos[int(ErrorType::Error)].get(), ObjClass::Error);
    err->defineOwn(a.number, Value(double(int32_t(e.hresult()))), DontEnum);
    err->defineOwn(a.description, Value(e.description), DontEnum);
    err->defineOwn(a.message, Value(e.description), DontEnum);
    throwValue(Value(err));
}

// Error objects give their number and message, or description when message is empty; a thrown
// string becomes the description; anything else gets a fixed text. Non-Error values and a zero
// number are reported as 5022.
ScriptError Interp::toScriptError(const JsThrow& t)
{
    ScriptError e;
    e.source = QStringLiteral("JScript runtime error");
    const Value& v = t.value;
    if (v.isObject() && v.asObject()->cls == ObjClass::Error) {
        JsObject* o = v.asObject();
        Value num = o->get(*this, a.number);
        Value desc = o->get(*this, a.description);
        Value msg = o->get(*this, a.message);
        double n = num.isNumber() ? num.asNumber() : 0;
        uint32_t code = uint32_t(int64_t(n));
        // A number whose high half is 0x800A is reported by its low half, so a stored 0x800A1391
        // becomes 5009; other numbers pass unchanged.
        e.number = (code & 0xFFFF0000u) == 0x800A0000u ? int32_t(code & 0xFFFF) : int32_t(code);
        QString text = msg.isString() && !msg.str().isEmpty() ? msg.str() : desc.isString() ? desc.str() : QString();
        e.description = text;
        if (e.number == 0)
            e.number = 5022;
    } else if (v.isString()) {
        e.number = 5022;
        e.description = v.str();
    } else {
        e.number = 5022;
        e.description = QStringLiteral("Exception thrown and not caught");
    }
    if (Statement* s = t.statement) {
        // The host may show the place after the exception is gone.
        if (Program* p = programOf(s->document))
            p->kept = true;
        e.document = s->document;
        // Line and column are derived from the statement's start position in its document.
        e.line = s->document->lineOf(s->start);
        e.column = s->document->columnOf(s->start);
        e.sourceLine = s->document->lineText(e.line);
    }
    return e;
}

// ---- calls ----------------------------------------------------------------------------

Value Interp::call(const Value& f, const Value& thisv, CallArgs args)
{
    // Only script functions and host objects can be called. undefined or null as callee give
    // "Object expected", other non-callables "Function expected".
    if (!f.isObject())
        throwError(ErrorType::TypeError, f.isNullish() ? 5007 : 5002,
                   f.isNullish() ? QStringLiteral("Object expected") : QStringLiteral("Function expected"));
    JsObject* o = f.asObject();
    if (o->cls == ObjClass::Function)
        return callFunction(static_cast<JsFunction*>(o), thisv, args, false);
    if (o->cls == ObjClass::Host) {
        // Calling a host object calls its default member.
        std::vector<Variant> vargs;
        // Host calls convert the arguments to Variants, invoke the default member and turn host
        // errors into script errors.
        for (int i = 0; i < args.argc; ++i)
            vargs.push_back(toVariant(args.argv[i]));
        try {
            return fromVariant(static_cast<JsHostObject*>(o)->dispatch->invoke(QString(), InvokeMethod | InvokePropertyGet, vargs));
        } catch (const ScriptError& e) {
            rethrowHost(e);
        }
    }
    throwError(ErrorType::TypeError, 5002, QStringLiteral("Function expected"));
}

// Natives are allowed only when marked as constructors, and then build the object themselves with
// an undefined this. Script functions get a new object whose prototype is their prototype
// property, or Object.prototype when that is not an object; an object returned by the body
// replaces it.
Value Interp::construct(const Value& f, CallArgs args)
{
    if (!f.isObject() || f.asObject()->cls != ObjClass::Function)
        throwError(ErrorType::TypeError, 5002, QStringLiteral("Function expected"));
    auto* fn = static_cast<JsFunction*>(f.asObject());
    if (fn->native) {
        // Built-in functions other than the constructors have no way to make an object.
        if (!fn->constructs)
            throwError(ErrorType::TypeError, 445, QStringLiteral("Object doesn't support this action"));
        return callFunction(fn, Value(), args, true);
    }
    Value protoV = fn->get(*this, a.prototype);
    JsObject* proto = protoV.isObject() ? protoV.asObject() : objectProto.get();
    Value obj(makeRef<JsObject>(proto));
    Value r = callFunction(fn, obj, args, true);
    return r.isObject() ? r : obj;
}

Value Interp::callMember(const Value& base, JsString* key, CallArgs args)
{
    // On a host object, a name that is not a script-side own property is invoked by name on the
    // host as method or property get, without a lookup.
    if (base.isObject() && base.asObject()->cls == ObjClass::Host) {
        auto* h = static_cast<JsHostObject*>(base.asObject());
        if (!h->findOwn(key)) {
            std::vector<Variant> vargs;
            vargs.reserve(size_t(args.argc));
            for (int i = 0; i < args.argc; ++i)
                vargs.push_back(toVariant(args.argv[i]));
            try {
                return fromVariant(h->dispatch->invoke(key->str, InvokeMethod | InvokePropertyGet, vargs));
            } catch (const ScriptError& e) {
                rethrowHost(e);
            }
        }
    }
    Value f = getMember(base, key);
    if (!f.isObject() || !f.asObject()->isCallable()) {
        // A host object found as the member is called through its default member with base as
        // this.
        if (f.isObject() && f.asObject()->cls == ObjClass::Host)
            return call(f, base, args);
        // A member that is there but is no function (`"a".length()`) is another error than
        // one that is missing.
        if (!f.isUndefined())
            throwError(ErrorType::TypeError, 5002, QStringLiteral("Function expected"));
        throwError(ErrorType::TypeError, 438, QStringLiteral("Object doesn't support this property or method"));
    }
    return callFunction(static_cast<JsFunction*>(f.asObject()), base, args, false);
}

// Resolves global names the script has not defined against the registered global member items.
// Items are tried in order; error 438 means the item lacks the member and the next is tried, and
// any other error is rethrown. Returns false when there are no items, the global object has the
// name, or no item has it.
bool Interp::callGlobalMember(JsString* name, CallArgs args, Value& out)
{
    if (globalMemberItems.empty() || global->hasProperty(*this, name))
        return false;
    std::vector<Variant> vargs;
    for (int i = 0; i < args.argc; ++i)
        vargs.push_back(toVariant(args.argv[i]));
    for (auto& item : globalMemberItems) {
        try {
            out = fromVariant(static_cast<JsHostObject*>(item.get())->dispatch->invoke(name->str, InvokeMethod, vargs));
            return true;
        } catch (const ScriptError& e) {
            if (e.number != 438)
                rethrowHost(e);
        }
    }
    return false;
}

namespace {
// Pops the frame on every exit, exceptions included, so frames stays matched to the native calls.
struct FramePush {
    Interp& I;
    FramePush(Interp& I, Frame* f) : I(I) { I.frames.push_back(f); }
    ~FramePush() { I.frames.pop_back(); }
};
} // namespace

// Out of line: only a debugged script comes here, and keeping it out of callFunction keeps
// the call path short.
[[gnu::noinline, gnu::cold]] void Interp::returnedToCaller()
{
    // The callee's frame is already popped, so the back of frames is the caller.
    if (!frames.empty())
        ctl.onReturn(frames.back()->stmt, depth());
}

// Builds a Function environment on the closure's scope with one slot per name. Parameters, the
// arguments object when the body uses it, the self slot and nested declarations are all set before
// any statement runs, so declared functions can be called before their text.
Value Interp::callFunction(JsFunction* f, const Value& thisIn, CallArgs args, bool isConstruct)
{
    checkStack();
    // The caller holds a reference to f for the duration of the call.
    if (f->native)
        return f->native(*this, thisIn, args, isConstruct, f);
    FunctionInfo* info = f->info;
    Ref<Env> env(Env::make(Env::Function, f->scope.get()));
    env->info = info;
    env->callee = Ref<JsObject>(f);
    env->vars.resize(info->slotNames.size());
    const int np = int(info->params.size());
    // Example: two parameters and three arguments fill slots 0 and 1; the third argument is only
    // in the arguments object, and missing ones stay undefined.
    for (int i = 0; i < np && i < args.argc; ++i)
        env->vars[size_t(i)] = args.argv[i];
    if (info->argumentsSlot >= 0) {
        auto argsObj = makeRef<JsArguments>(objectProto.get());
        for (int i = 0; i < args.argc; ++i)
            argsObj->push(args.argv[i]);
        argsObj->defineOwn(a.length, Value(args.argc), DontEnum);
        argsObj->defineOwn(a.callee, Value(f), DontEnum);
        // link gets the environment and the count of arguments that have a parameter slot: 1 for
        // two parameters and one argument.
        argsObj->link(env.get(), uint32_t(std::min(np, args.argc)));
        env->vars[size_t(info->argumentsSlot)] = Value(argsObj);
    }
    if (info->selfSlot >= 0)
        env->vars[size_t(info->selfSlot)] = Value(f);
    // Each nested declaration becomes a closure over this new environment.
    for (auto& [decl, slot] : info->decls)
        env->vars[size_t(slot)] = Value(makeClosure(decl, env.get()));

    Frame frame;
    frame.callee = f;
    frame.info = info;
    frame.env = env.get();
    // undefined or null as this become the global object, other primitives a wrapper object.
    frame.thisv = thisIn.isObject() ? thisIn : thisIn.isNullish() ? Value(global) : Value(toObject(thisIn));
    frame.args = args;
    // stmt starts at the first statement so a position exists before any statement runs.
    frame.stmt = info->body.empty() ? nullptr : info->body.front()->st;
    Ctx c{*this, env.get(), frame.thisv, &frame};
    bool returned = false;
    {
        FramePush push(*this, &frame);
        for (Stmt* s : info->body) {
            // Only a Return completion ends the body early; falling off the end yields undefined.
            if (s->exec(c) == Completion::Return) {
                returned = true;
                break;
            }
        }
    }
    // Back in the caller, whose statement is still under way (Step Out stops there).
    if (ctl.trapped() && ctl.steppingOut()) [[unlikely]]
        returnedToCaller();
    return returned ? std::move(c.retval) : Value();
}

// ---- code -----------------------------------------------------------------------------

QString Interp::nextBlockName() { return QStringLiteral("JScript block %1").arg(++blockCounter); }

// Each document gets a new id and is stored in documents before parsing, so a syntax error can
// point at it. On success the program is owned by programs under its document, gets the engine as
// owner and is listed.
Program* Interp::compile(const QString& text, const QString& name, const QString& url, ParseMode mode,
                         const std::vector<JsString*>& params)
{
    auto doc = std::make_unique<Document>(nextDocumentId++, name, url, text, QStringLiteral("JScript"));
    Document* d = doc.get();
    documents.push_back(std::move(doc));
    try {
        std::unique_ptr<Program> p = parseProgram(d, mode, params, &conditionalCompilation);
        Program* raw = p.get();
        raw->owner = this;
        programs.emplace(d, std::move(p));
        list(raw);
        return raw;
    } catch (const SyntaxError& se) {
        // The failed document stays owned by the engine (the error points at it) but is
        // not listed as a script.
        ScriptError e(se.number, se.message, QStringLiteral("JScript compilation error"));
        e.compileError = true;
        e.document = d;
        e.line = d->lineOf(se.pos);
        e.column = d->columnOf(se.pos);
        // finish is called before lineText reads the failing line.
        d->finish();
        e.sourceLine = d->lineText(e.line);
        throw e;
    }
}

// Declares the program's vars and functions in the variable environment, then runs its statements;
// with wantValue set it returns the value of the last expression statement.
Value Interp::runBody(Program* p, Env* env, const Value& thisv, bool isEval, bool wantValue)
{
    FunctionInfo* info = p->main;
    // Declarations: programs put vars and functions on the variable object (the global
    // object, or the calling function's scope for eval).
    Env* varEnv = env;
    // with scopes never receive declarations.
    while (varEnv && varEnv->kind == Env::With)
        varEnv = varEnv->parent.get();
    // Eval code declares into the scope it was called from, skipping with scopes and enclosing
    // eval environments.
    if (isEval && env->parent)
        varEnv = env->parent.get();
    while (varEnv && (varEnv->kind == Env::With || (varEnv != env && varEnv->info && varEnv->info->isEval)))
        varEnv = varEnv->parent.get();
    // Scopes that end at the global environment or belong to top-level program code declare onto
    // the global object.
    const bool toGlobal = !varEnv || varEnv->kind == Env::Global || (varEnv->info && varEnv->info->isProgram);
    auto declare = [&](JsString* name, const Value* v) {
        // A function replaces any existing value; a var adds an undefined property only if absent,
        // undeletable unless the code is eval code.
        if (toGlobal) {
            if (v)
                global->put(*this, name, *v);
            else if (!global->hasOwn(*this, name))
                global->defineOwn(name, Value(), isEval ? 0 : DontDelete);
            return;
        }
        // A name with a compiled slot is set there; other names go to extras, which lookupName
        // searches after the slots. A var leaves an existing value untouched.
        if (varEnv->info) {
            int s = varEnv->info->slotOf(name);
            if (s >= 0) {
                if (v)
                    varEnv->vars[size_t(s)] = *v;
                return;
            }
        }
        for (auto& e : varEnv->extras)
            if (e.first == name) {
                if (v)
                    e.second = *v;
                return;
            }
        varEnv->extras.push_back({name, v ? *v : Value()});
    };
    // Vars come first and functions after, so a function of the same name wins over a var.
    for (JsString* n : info->varNames)
        declare(n, nullptr);
    for (auto& [decl, slot] : info->decls) {
        Value fv(makeClosure(decl, env));
        declare(decl->name, &fv);
    }
    // Eval inside a running frame borrows it, so its statements count as the caller's; other runs
    // push their own frame.
    Frame* frame = frames.empty() ? nullptr : frames.back();
    Frame own;
    bool pushed = false;
    if (!isEval || !frame) {
        own.info = info;
        own.env = env;
        own.thisv = thisv;
        own.isEval = isEval;
        frame = &own;
        frames.push_back(&own);
        pushed = true;
    }
    Statement* savedStmt = frame->stmt;
    // On any exit, pops the own frame or restores the borrowed frame's statement.
    struct Pop {
        Interp& I;
        bool pushed;
        Frame* f;
        Statement* saved;
        ~Pop()
        {
            if (pushed)
                I.frames.pop_back();
            else
                f->stmt = saved;
        }
    } pop{*this, pushed, frame, savedStmt};
    Ctx c{*this, env, thisv, frame};
    c.keepValue = wantValue;
    Value last;
    for (Stmt* s : info->body) {
        if (wantValue) {
            // Expression statements leave their value in c.retval, which is taken as the latest
            // result.
            if (auto* es = dynamic_cast<ExprStmt*>(s)) {
                es->exec(c);
                last = std::move(c.retval);
                continue;
            }
        }
        s->exec(c);
    }
    return last;
}

// Runs top-level code in a fresh Function environment under the global environment, sized for the
// program's slots, with the global object as this.
void Interp::runGlobal(Program* p)
{
    // The host may run scripts on a thread other than the one that made the engine.
    if (frames.empty())
        initStackLimit();
    auto env = makeRef<Env>(Env::Function, globalEnv.get());
    env->info = p->main;
    env->vars.resize(p->main->slotNames.size());
    runBody(p, env.get(), Value(global), false, false);
}

// Direct eval runs in the caller's scope with its this; indirect eval runs under the global
// environment with the global object as this.
Value Interp::evalCode(const QString& text, Env* scope, const Value& thisv, bool direct)
{
    Program* p;
    try {
        p = compile(text, nextBlockName(), QString(), ParseMode::Eval);
    } catch (const ScriptError& e) {
        // The script sees a SyntaxError object; nothing points at the failed document.
        if (!documents.empty() && documents.back().get() == e.document)
            documents.pop_back();
        throwError(ErrorType::SyntaxError, e.number, e.description);
    }
    // A debugger that was told of the document may hold it; otherwise the code lives while
    // its scope does (functions it made keep that) or an exception thrown in it flies.
    const bool announced = ctl.listener() != nullptr;
    if (announced)
        ctl.listener()->onDocumentAdded(p->document);
    makeRunTimeCode(p, announced);
    Env* parent = direct ? scope : globalEnv.get();
    auto env = makeRef<Env>(Env::Function, parent);
    env->info = p->main;
    // The eval environment holds the program while it lives, unless the program is kept.
    if (!p->kept)
        env->code = ProgramHold(p);
    env->vars.resize(p->main->slotNames.size());
    return runBody(p, env.get(), direct ? thisv : Value(global), true, true);
}

// Code a debugger was told of stays kept and engine-owned; otherwise it is marked not kept, so its
// last user's release drops it, and it takes its document along.
void Interp::makeRunTimeCode(Program* p, bool announced)
{
    if (announced)
        return;
    p->kept = false;
    // compile() made the document last; it now goes with the program.
    if (!documents.empty() && documents.back().get() == p->document) {
        p->ownDocument = std::move(documents.back());
        documents.pop_back();
    }
}

// Clears the program's entry in the listing, then removes it from programs; the moved-out pointer
// deletes the program, with any document it owns, at the end of the function.
void Interp::dropProgram(Program* p)
{
    Document* d = p->document;
    // The index counts only if it still points at this document.
    if (p->listedAt < listedDocuments_.size() && listedDocuments_[p->listedAt] == d) {
        listedDocuments_[p->listedAt] = nullptr;
        ++listedHoles_;
        // Trailing holes are trimmed at once.
        while (!listedDocuments_.empty() && !listedDocuments_.back()) {
            listedDocuments_.pop_back();
            --listedHoles_;
        }
        // Compacts when holes exceed 64 and are more than half the list: the remaining documents
        // move down in order and each listedAt is renumbered. Example: 200 entries with 130 holes
        // become 70.
        if (listedHoles_ > 64 && listedHoles_ * 2 > listedDocuments_.size()) {
            size_t n = 0;
            for (Document* doc : listedDocuments_) {
                if (!doc)
                    continue;
                if (Program* q = programOf(doc))
                    q->listedAt = n;
                listedDocuments_[n++] = doc;
            }
            listedDocuments_.resize(n);
            listedHoles_ = 0;
        }
    }
    auto it = programs.find(d);
    if (it != programs.end() && it->second.get() == p) {
        // Moved out before erase, so the program is destroyed after its map entry is gone.
        std::unique_ptr<Program> gone = std::move(it->second);
        programs.erase(it);
        // A program without its own document uses one from documents, which is erased; searching
        // from the back finds recent documents first.
        if (!p->ownDocument) {
            for (size_t i = documents.size(); i-- > 0;)
                if (documents[i].get() == d) {
                    documents.erase(documents.begin() + ptrdiff_t(i));
                    break;
                }
        }
    }
}

Program* Interp::programOf(const Document* d) const
{
    auto it = programs.find(d);
    // Null for documents without a program, such as failed compiles.
    return it == programs.end() ? nullptr : it->second.get();
}

// Takes a program made elsewhere with its document; the key is read from p before p is moved. The
// program is not listed.
void Interp::adoptProgram(std::unique_ptr<Program> p, std::unique_ptr<Document> d)
{
    p->owner = this;
    p->ownDocument = std::move(d);
    const Document* key = p->document;
    programs.emplace(key, std::move(p));
}

void Interp::list(Program* p)
{
    // listedAt records the position so dropProgram can clear it without a search.
    p->listedAt = listedDocuments_.size();
    listedDocuments_.push_back(p->document);
}

std::vector<Document*> Interp::listed() const
{
    std::vector<Document*> out;
    // Returns the listed documents in order, without holes.
    out.reserve(listedDocuments_.size() - listedHoles_);
    for (Document* d : listedDocuments_)
        if (d)
            out.push_back(d);
    return out;
}

// Walks the scope chain outward and fills out with the first binding: a slot pointer for function
// scopes, compiled slots before extras, or the object for with and global scopes, with isWith set
// for with. Returns false when no scope has the name.
bool lookupName(Interp& I, Env* env, JsString* name, DynamicRef& out)
{
    for (Env* e = env; e; e = e->parent.get()) {
        switch (e->kind) {
        case Env::Function: {
            if (e->info) {
                int s = e->info->slotOf(name);
                // The size check skips slots this environment has not allocated.
                if (s >= 0 && size_t(s) < e->vars.size()) {
                    out.slot = &e->vars[size_t(s)];
                    return true;
                }
            }
            for (auto& x : e->extras)
                if (x.first == name) {
                    out.slot = &x.second;
                    return true;
                }
            break;
        }
        case Env::With:
            if (e->object->hasProperty(I, name)) {
                out.object = e->object.get();
                out.isWith = true;
                return true;
            }
            break;
        case Env::Global:
            if (e->object->hasProperty(I, name)) {
                out.object = e->object.get();
                return true;
            }
            break;
        }
    }
    return false;
}

} // namespace orval::script::js
