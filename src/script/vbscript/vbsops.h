#pragma once
// VBScript's operators on variants: result types, integer overflow promotion
// (Integer -> Long -> Double), Null propagation, string/number comparison rules.

#include "script/runtime/stringlimit.h"
#include "script/runtime/variant.h"
#include "script/vbscript/vbsast.h"

namespace orval::script::vbs {

Variant opAdd(const Variant& a, const Variant& b);
Variant opSub(const Variant& a, const Variant& b);
Variant opMul(const Variant& a, const Variant& b);
Variant opDiv(const Variant& a, const Variant& b);
Variant opIntDiv(const Variant& a, const Variant& b);
Variant opMod(const Variant& a, const Variant& b);
Variant opPow(const Variant& a, const Variant& b);
Variant opConcat(const Variant& a, const Variant& b);
Variant opNeg(const Variant& a);
Variant opNot(const Variant& a);
Variant opLogic(Op op, const Variant& a, const Variant& b); // And Or Xor Eqv Imp
Variant opCompare(Op op, const Variant& a, const Variant& b); // Boolean or Null

// -1, 0, 1; `textCompare` folds case (StrComp/InStr with vbTextCompare). Null is the
// caller's concern.
int compareValues(const Variant& a, const Variant& b, bool textCompare = false);
bool valuesEqual(const Variant& a, const Variant& b); // Select Case, Filter, ...

// A value with an object's default member applied (objects in scalar contexts).
Variant scalarOf(const Variant& v);

// Conversions with the language's ranges (throw 6 Overflow, 13 Type mismatch).
int16_t toInteger(const Variant& v);
uint8_t toByte(const Variant& v);
int64_t toCurrencyScaled(const Variant& v);
double toDate(const Variant& v);
float toSingle(const Variant& v);

// A number from a string, or as is; type mismatch if not numeric.
Variant toNumber(const Variant& v);

} // namespace orval::script::vbs
