// Object and Function.
#include "script/jscript/builtins.h"

namespace orval::script::js {

namespace {

// With no argument, or a null or undefined one, a fresh empty object is built; any other value
// goes through toObject.
JS_NATIVE(objectCtor)
{
    if (args.argc == 0 || args[0].isNullish())
        return Value(I.newObject());
    return Value(I.toObject(args[0]));
}

// Null and undefined get the fixed tag without calling toObject. Any other value is converted, and
// its className fills the brackets.
JS_NATIVE(objectToString)
{
    if (thisv.isNullish())
        return Value(QStringLiteral("[object Object]"));
    Ref<JsObject> o = I.toObject(thisv);
    return Value(QStringLiteral("[object %1]").arg(o->className()));
}

// Looks up toString on the receiver itself and calls it with no arguments, so a toString defined
// by the script is the one used.
JS_NATIVE(objectToLocaleString) { return I.call(I.getMember(thisv, I.a.toString), thisv, {nullptr, 0}); }

JS_NATIVE(objectValueOf) { return Value(I.toObject(thisv)); }

// The argument becomes an interned key, and only the object's own properties are checked, never
// its prototype chain.
JS_NATIVE(objectHasOwnProperty)
{
    Ref<JsObject> o = I.toObject(thisv);
    return Value(o->hasOwn(I, I.toKey(args[0])));
}

// A primitive argument is never derived from anything. The walk starts at the argument's
// prototype, not at the argument, and compares object identity.
JS_NATIVE(objectIsPrototypeOf)
{
    if (!args[0].isObject())
        return Value(false);
    Ref<JsObject> o = I.toObject(thisv);
    for (JsObject* p = args[0].asObject()->proto.get(); p; p = p->proto.get())
        if (p == o.get())
            return Value(true);
    return Value(false);
}

JS_NATIVE(objectPropertyIsEnumerable)
{
    Ref<JsObject> o = I.toObject(thisv);
    JsString* k = I.toKey(args[0]);
    // A property that is not own fails at once, before the costlier enumeration below runs.
    if (!o->hasOwn(I, k))
        return Value(false);
    // enumKeys lists only enumerable keys. Equal keys are matched by comparing the interned
    // JsString pointers that toKey returns.
    std::vector<Value> keys;
    o->enumKeys(I, keys);
    for (Value& v : keys)
        if (I.toKey(v) == k)
            return Value(true);
    return Value(false);
}

// Accepts only objects of class Function and raises TypeError 5002 for anything else. No value
// follows the throw, so throwError must not return.
JsFunction* thisFunction(Interp& I, const Value& thisv)
{
    if (thisv.isObject() && thisv.asObject()->cls == ObjClass::Function)
        return static_cast<JsFunction*>(thisv.asObject());
    I.throwError(ErrorType::TypeError, 5002, QStringLiteral("Function expected"));
}

JS_NATIVE(functionToString) { return Value(functionSource(thisFunction(I, thisv))); }

// The first argument becomes this, and the remaining arguments are passed shifted down by one.
// With zero or one argument, the forwarded list is empty.
JS_NATIVE(functionCall)
{
    JsFunction* f = thisFunction(I, thisv);
    CallArgs rest{args.argc > 1 ? args.argv + 1 : nullptr, args.argc > 1 ? args.argc - 1 : 0};
    return I.callFunction(f, args[0], rest, false);
}

JS_NATIVE(functionApply)
{
    JsFunction* f = thisFunction(I, thisv);
    std::vector<Value> list;
    // A missing, null or undefined second argument means the call gets no arguments. Anything else
    // must be an Array or an arguments object.
    if (args.argc > 1 && !args[1].isNullish()) {
        if (!args[1].isObject() ||
            (args[1].asObject()->cls != ObjClass::Array && args[1].asObject()->cls != ObjClass::Arguments))
            I.throwError(ErrorType::TypeError, 5028, QStringLiteral("Array or arguments object expected"));
        JsObject* a = args[1].asObject();
        uint32_t n = lengthOf(I, a);
        // A length above 2^20 (1048576) is refused before the list is reserved, so a huge length
        // cannot force a huge allocation.
        if (n > (1u << 20))
            I.throwError(ErrorType::Error, 28, QStringLiteral("Out of stack space"));
        list.reserve(n);
        // getAt also reads through the prototype chain, so holes are filled from prototypes or
        // become the default value.
        for (uint32_t i = 0; i < n; ++i)
            list.push_back(getAt(I, a, i));
    }
    return I.callFunction(f, args[0], {list.data(), int(list.size())}, false);
}

JS_NATIVE(functionCtor)
{
    // new Function("a", "b", "return a + b")
    std::vector<JsString*> params;
    QStringList paramTexts;
    // Every argument but the last is parameter text, and each text may hold several
    // comma-separated names. For example, ("a, b", "c", "x") yields parameters a, b, c with
    // paramText "a, b,c".
    for (int i = 0; i + 1 < args.argc; ++i) {
        paramTexts << I.toString(args[i]);
        const QStringList names = paramTexts.back().split(QLatin1Char(','));
        for (const QString& n : names) {
            QString t = n.trimmed();
            // Each trimmed name must be a whole identifier. An empty piece, as in "a,,b", raises
            // SyntaxError 1010.
            bool ok = !t.isEmpty() && isIdentifierStart(t[0]);
            for (QChar ch : t)
                ok = ok && isIdentifierPart(ch);
            if (!ok)
                I.throwError(ErrorType::SyntaxError, 1010, QStringLiteral("Expected identifier"));
            params.push_back(intern(t));
        }
    }
    // The last argument is the body. With no arguments at all, the body is empty.
    QString body = args.argc ? I.toString(args[args.argc - 1]) : QString();
    Program* p;
    try {
        p = I.compile(body, I.nextBlockName(), QString(), ParseMode::FunctionBody, params);
    } catch (const ScriptError& e) {
        // The script sees a SyntaxError object; nothing points at the failed document.
        if (!I.documents.empty() && I.documents.back().get() == e.document)
            I.documents.pop_back();
        I.throwError(ErrorType::SyntaxError, e.number, e.description);
    }
    // The function is the only user of its code: both go together unless a debugger was told.
    const bool announced = I.ctl.listener() != nullptr;
    if (announced)
        I.ctl.listener()->onDocumentAdded(p->document);
    I.makeRunTimeCode(p, announced);
    p->main->name = intern("anonymous");
    // strictAnon makes functionSource rebuild the text from paramText and the body, because the
    // compiled document holds only the body.
    p->main->strictAnon = true;
    p->main->paramText = paramTexts.join(QLatin1Char(','));
    // The closure is bound to the global environment, not the caller's scope.
    return Value(I.makeClosure(p->main, I.globalEnv.get()));
}

} // namespace

// Native functions print a fixed template with their name. Other functions return their slice of
// the document text, between srcStart and srcEnd.
QString functionSource(const JsFunction* f)
{
    if (f->native)
        return QStringLiteral("\nfunction %1() {\n    [native code]\n}\n").arg(f->name());
    FunctionInfo* info = f->info;
    if (info->strictAnon) {
        return QStringLiteral("function anonymous(%1) {\n%2\n}").arg(info->paramText, info->document->text());
    }
    return info->document->text().mid(info->srcStart, info->srcEnd - info->srcStart);
}

// Arrays answer from their length field directly. Other objects read their "length" property,
// which is then converted to a number and passed through toUint32.
uint32_t lengthOf(Interp& I, JsObject* o)
{
    if (o->cls == ObjClass::Array)
        return static_cast<JsArray*>(o)->length;
    return toUint32(I.toNumber(o->get(I, I.a.length)));
}

// Each object on the prototype chain is asked in turn. The first one that holds index i wins. When
// none does, the default Value is returned and *present, if given, is set to false.
Value getAt(Interp& I, JsObject* o, uint32_t i, bool* present)
{
    for (JsObject* p = o; p; p = p->proto.get()) {
        Value v;
        if (p->getIndex(I, i, v)) {
            if (present)
                *present = true;
            return v;
        }
    }
    if (present)
        *present = false;
    return Value();
}

void setAt(Interp& I, JsObject* o, uint32_t i, const Value& v) { o->putIndex(I, i, v); }

// The index is deleted through its decimal string key, so index 7 removes property "7".
void deleteAt(Interp& I, JsObject* o, uint32_t i) { o->deleteProp(I, intern(QString::number(i))); }

// Both constructors get the same shape. A prototype link that is read-only, hidden and permanent;
// a constructor back-link that is hidden only; a hidden global name; and constructs set so they
// can be used with new.
void installObjectAndFunction(Interp& I)
{
    JsObject* op = I.objectProto.get();
    JsObject* fp = I.functionProto.get();
    I.objectCtor = I.newNative("Object", objectCtor, 1);
    static_cast<JsFunction*>(I.objectCtor.get())->constructs = true;
    I.objectCtor->defineOwn(I.a.prototype, Value(op), ReadOnly | DontEnum | DontDelete);
    op->defineOwn(I.a.constructor, Value(I.objectCtor), DontEnum);
    I.global->defineOwn(intern("Object"), Value(I.objectCtor), DontEnum);
    I.defineNative(op, "toString", objectToString, 0);
    I.defineNative(op, "toLocaleString", objectToLocaleString, 0);
    I.defineNative(op, "valueOf", objectValueOf, 0);
    I.defineNative(op, "hasOwnProperty", objectHasOwnProperty, 1);
    I.defineNative(op, "isPrototypeOf", objectIsPrototypeOf, 1);
    I.defineNative(op, "propertyIsEnumerable", objectPropertyIsEnumerable, 1);

    I.functionCtor = I.newNative("Function", functionCtor, 1);
    static_cast<JsFunction*>(I.functionCtor.get())->constructs = true;
    I.functionCtor->defineOwn(I.a.prototype, Value(fp), ReadOnly | DontEnum | DontDelete);
    fp->defineOwn(I.a.constructor, Value(I.functionCtor), DontEnum);
    I.global->defineOwn(intern("Function"), Value(I.functionCtor), DontEnum);
    I.defineNative(fp, "toString", functionToString, 0);
    I.defineNative(fp, "call", functionCall, 1);
    I.defineNative(fp, "apply", functionApply, 2);
}

} // namespace orval::script::js
