#pragma once
// Shared helpers of the built-in objects.

#include "script/jscript/interp.h"

#include <cmath>

namespace orval::script::js {

#define JS_NATIVE(fn)                                                                              \
    Value fn([[maybe_unused]] Interp& I, [[maybe_unused]] const Value& thisv,                       \
             [[maybe_unused]] CallArgs args, [[maybe_unused]] bool construct,                     \
             [[maybe_unused]] JsObject* callee)

// Number argument i, NaN when missing.
inline double numArg(Interp& I, CallArgs a, int i) { return i < a.argc ? I.toNumber(a.argv[i]) : NAN; }
inline double intArg(Interp& I, CallArgs a, int i, double dflt = 0)
{
    return i < a.argc && !a.argv[i].isUndefined() ? toInteger(I.toNumber(a.argv[i])) : dflt;
}
inline QString strArg(Interp& I, CallArgs a, int i) { return i < a.argc ? I.toString(a.argv[i]) : QStringLiteral("undefined"); }

// The `this` of a method that needs an object of one class, or error `number`.
template <class T>
T* thisAs(Interp& I, const Value& thisv, ObjClass cls, int number, const char* message)
{
    if (thisv.isObject() && thisv.asObject()->cls == cls)
        return static_cast<T*>(thisv.asObject());
    I.throwError(ErrorType::TypeError, number, QString::fromLatin1(message));
}

// A length-like property of any object, as the generic array methods read it.
uint32_t lengthOf(Interp& I, JsObject* o);
Value getAt(Interp& I, JsObject* o, uint32_t i, bool* present = nullptr);
void setAt(Interp& I, JsObject* o, uint32_t i, const Value& v);
void deleteAt(Interp& I, JsObject* o, uint32_t i);

// Regular expression helpers String and RegExp share.
JsRegExp* toRegExp(Interp& I, const Value& v, Value& holder, bool global = false);
// exec() semantics: updates lastIndex for global patterns and RegExp.$n; null on no match.
Value regexpExec(Interp& I, JsRegExp* re, const QString& input);
// The array exec and match give for a match.
Value matchArray(Interp& I, const QString& input, const regex::Match& m);
bool regexpSearch(Interp& I, JsRegExp* re, const QString& input, int from, regex::Match& m);

// Local time support for Date and the conversions of host dates.
double localTZA(double t);
double utcToLocal(double t);
double localToUtc(double t);

} // namespace orval::script::js
