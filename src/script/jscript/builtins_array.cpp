// Array.
#include "script/jscript/builtins.h"

#include <algorithm>

namespace orval::script::js {

namespace {

// The generic methods visit every index up to the length: a length in the billions (an
// array made with new Array(4e9)) would run for hours, so refuse it as out of memory.
uint32_t guardLength(Interp& I, uint32_t n)
{
    // 1u << 26 is 67,108,864. new Array(4e9) has a length of 4,000,000,000 and throws here before
    // any index is visited, while any length up to 67,108,864 passes through unchanged.
    if (n > (1u << 26))
        I.throwError(ErrorType::RangeError, 7, QStringLiteral("Out of memory"));
    return n;
}

// Returns the object only when it is of the Array class, so callers can work on its elements and
// length directly. Any other this, including array-like objects, gives null and takes the generic
// getAt/setAt path.
JsArray* fastArray(const Value& thisv)
{
    if (thisv.isObject() && thisv.asObject()->cls == ObjClass::Array)
        return static_cast<JsArray*>(thisv.asObject());
    return nullptr;
}

// An Array goes through JsArray::setLength and any other object gets a plain length property, so
// the generic methods write back their result the same way for both.
void setLength(Interp& I, JsObject* o, uint32_t n)
{
    if (o->cls == ObjClass::Array)
        static_cast<JsArray*>(o)->setLength(I, n);
    else
        o->put(I, I.a.length, Value(double(n)));
}

JS_NATIVE(arrayCtor)
{
    Ref<JsArray> a = I.newArray();
    // Only a single number argument sets the length. new Array("3") and new Array(3, 4) fall
    // through to the loop and become the elements.
    if (args.argc == 1 && args[0].isNumber()) {
        double d = args[0].asNumber();
        uint32_t n = toUint32(d);
        // toUint32 wraps values that are not valid lengths, so comparing back catches them. 3.5
        // becomes 3 and -1 becomes 4294967295, both differ from the argument and throw RangeError
        // 5029. 3 stays 3 and gives length 3 with no elements stored.
        if (double(n) != d)
            I.throwError(ErrorType::RangeError, 5029, QStringLiteral("Array length must be a finite positive integer"));
        a->length = n;
        return Value(a);
    }
    for (int i = 0; i < args.argc; ++i)
        a->push(args.argv[i]);
    return Value(a);
}

QString joinArray(Interp& I, JsObject* o, const QString& sep)
{
    // A cycle (an array containing itself) joins as empty, as in other engines.
    static thread_local std::vector<JsObject*> active;
    // The stack holds every object whose join is in progress on this thread, so a nested join of
    // the same object returns empty instead of recursing without end.
    if (std::find(active.begin(), active.end(), o) != active.end())
        return QString();
    active.push_back(o);
    // Pop takes this object off the stack whenever the function is left, by return or by a C++
    // exception passing through, so a later join of the same object is not mistaken for a cycle.
    struct Pop {
        ~Pop() { active.pop_back(); }
    } pop;
    uint32_t n = guardLength(I, lengthOf(I, o));
    QString out;
    for (uint32_t i = 0; i < n; ++i) {
        if (i)
            out += sep;
        Value v = getAt(I, o, i);
        // null and undefined elements, and holes, add nothing between the separators: [1, null,
        // 2].join() gives "1,,2".
        if (!v.isNullish())
            out += I.toString(v);
        // Checked after each element, so an oversized result is refused while it is being built.
        I.checkStringLength(out.size());
    }
    return out;
}

JS_NATIVE(arrayJoin)
{
    Ref<JsObject> o = I.toObject(thisv);
    // An omitted or undefined separator means a comma. Any other value, even null, is converted to
    // text.
    QString sep = args.argc && !args[0].isUndefined() ? I.toString(args[0]) : QStringLiteral(",");
    return Value(joinArray(I, o.get(), sep));
}

JS_NATIVE(arrayToString)
{
    Ref<JsObject> o = I.toObject(thisv);
    return Value(joinArray(I, o.get(), QStringLiteral(",")));
}

JS_NATIVE(arrayPush)
{
    Ref<JsObject> o = I.toObject(thisv);
    // Plain arrays append through JsArray::push and report their length afterwards. Other objects
    // get writes at length, length + 1, ... and then have the new length stored, which is also the
    // result.
    if (JsArray* a = fastArray(thisv)) {
        for (int i = 0; i < args.argc; ++i)
            a->push(args.argv[i]);
        return Value(double(a->length));
    }
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    for (int i = 0; i < args.argc; ++i)
        setAt(I, o.get(), n++, args.argv[i]);
    setLength(I, o.get(), n);
    return Value(double(n));
}

JS_NATIVE(arrayPop)
{
    Ref<JsObject> o = I.toObject(thisv);
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    // An empty object still gets its length written as 0 before undefined is returned.
    if (n == 0) {
        setLength(I, o.get(), 0);
        return Value();
    }
    // The last element is read before it is deleted so its value survives, then the length shrinks
    // by one.
    Value v = getAt(I, o.get(), n - 1);
    deleteAt(I, o.get(), n - 1);
    setLength(I, o.get(), n - 1);
    return v;
}

JS_NATIVE(arrayShift)
{
    Ref<JsObject> o = I.toObject(thisv);
    // The fast path needs a dense array with one stored element per index. erase shifts every
    // remaining element down by one. A hole at index 0 comes back as undefined.
    if (JsArray* a = fastArray(thisv); a && a->elements.size() == a->length) {
        if (a->length == 0)
            return Value();
        Value v = a->elements.front();
        a->elements.erase(a->elements.begin());
        --a->length;
        return v.isHole() ? Value() : v;
    }
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    if (n == 0) {
        setLength(I, o.get(), 0);
        return Value();
    }
    Value first = getAt(I, o.get(), 0);
    // Each element moves down one place. An absent source deletes the target, so holes move with
    // the elements instead of being filled with undefined.
    for (uint32_t i = 1; i < n; ++i) {
        bool present;
        Value v = getAt(I, o.get(), i, &present);
        if (present)
            setAt(I, o.get(), i - 1, v);
        else
            deleteAt(I, o.get(), i - 1);
    }
    deleteAt(I, o.get(), n - 1);
    setLength(I, o.get(), n - 1);
    return first;
}

JS_NATIVE(arrayUnshift)
{
    Ref<JsObject> o = I.toObject(thisv);
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    uint32_t k = uint32_t(args.argc);
    // Copies from the top down so no element is overwritten before it is read. With n = 2 and two
    // arguments, index 1 moves to 3, then 0 moves to 2, and the arguments fill 0 and 1.
    for (uint32_t i = n; i > 0; --i) {
        bool present;
        Value v = getAt(I, o.get(), i - 1, &present);
        if (present)
            setAt(I, o.get(), i - 1 + k, v);
        else
            deleteAt(I, o.get(), i - 1 + k);
    }
    for (uint32_t i = 0; i < k; ++i)
        setAt(I, o.get(), i, args.argv[i]);
    setLength(I, o.get(), n + k);
    (void)n;
    return Value(); // unshift gives nothing back in JScript
}

JS_NATIVE(arrayReverse)
{
    Ref<JsObject> o = I.toObject(thisv);
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    // hi starts at n - 1 (0 for an empty object) and the swaps stop when the indices meet, so the
    // middle element of an odd length stays put. A hole swaps with its partner as a deletion.
    for (uint32_t lo = 0, hi = n ? n - 1 : 0; lo < hi; ++lo, --hi) {
        bool pl, ph;
        Value vl = getAt(I, o.get(), lo, &pl), vh = getAt(I, o.get(), hi, &ph);
        if (ph) setAt(I, o.get(), lo, vh); else deleteAt(I, o.get(), lo);
        if (pl) setAt(I, o.get(), hi, vl); else deleteAt(I, o.get(), hi);
    }
    return Value(o);
}

// Turns a relative index into a position in [0, len]. With len 5, -2 gives 3, -10 gives 0 and 7
// gives 5.
uint32_t relIndex(double rel, uint32_t len)
{
    if (rel < 0)
        return uint32_t(std::max(0.0, double(len) + rel));
    return uint32_t(std::min(rel, double(len)));
}

JS_NATIVE(arraySlice)
{
    Ref<JsObject> o = I.toObject(thisv);
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    uint32_t from = relIndex(intArg(I, args, 0), n);
    // The end defaults to the length. When it lies before the start, the loop copies nothing and
    // the length below is 0.
    uint32_t to = relIndex(intArg(I, args, 1, double(n)), n);
    Ref<JsArray> out = I.newArray();
    for (uint32_t i = from; i < to; ++i) {
        bool present;
        Value v = getAt(I, o.get(), i, &present);
        if (present)
            out->putIndex(I, i - from, v);
    }
    // The length is set directly, so holes at the end of the copied range still count toward it.
    out->length = to > from ? to - from : 0;
    return Value(out);
}

JS_NATIVE(arraySplice)
{
    Ref<JsObject> o = I.toObject(thisv);
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    uint32_t start = relIndex(intArg(I, args, 0), n);
    // JScript: a missing count removes nothing... but scripts commonly rely on the
    // removal to the end, as other engines do.
    // A missing count removes nothing: splice(2) only inserts (here: nothing).
    double cnt = args.argc < 2 ? 0.0 : std::max(0.0, intArg(I, args, 1));
    // After relIndex, start never exceeds n, so n - start cannot wrap. The count is capped at the
    // elements left: n = 5, start = 3, count 10 removes 2.
    uint32_t del = uint32_t(std::min(cnt, double(n - start)));
    Ref<JsArray> removed = I.newArray();
    for (uint32_t i = 0; i < del; ++i) {
        bool present;
        Value v = getAt(I, o.get(), start + i, &present);
        if (present)
            removed->putIndex(I, i, v);
    }
    removed->length = del;
    uint32_t ins = args.argc > 2 ? uint32_t(args.argc - 2) : 0;
    // With fewer values going in than coming out, the tail moves down starting at its front, then
    // the unused top indices are deleted. For n = 5, start = 1, del = 2, ins = 1, index 3 moves to
    // 2 and 4 moves to 3, then index 4 is deleted.
    if (ins < del) {
        for (uint32_t k = start; k < n - del; ++k) {
            bool present;
            Value v = getAt(I, o.get(), k + del, &present);
            if (present) setAt(I, o.get(), k + ins, v); else deleteAt(I, o.get(), k + ins);
        }
        for (uint32_t k = n; k > n - del + ins; --k)
            deleteAt(I, o.get(), k - 1);
    } else if (ins > del) {
        // With more values going in, the tail moves up starting from the top, so each overlapping
        // source is read before it is overwritten.
        for (uint32_t k = n - del; k > start; --k) {
            bool present;
            Value v = getAt(I, o.get(), k + del - 1, &present);
            if (present) setAt(I, o.get(), k + ins - 1, v); else deleteAt(I, o.get(), k + ins - 1);
        }
    }
    for (uint32_t i = 0; i < ins; ++i)
        setAt(I, o.get(), start + i, args.argv[i + 2]);
    // The length is written last, after the moved and inserted elements.
    setLength(I, o.get(), n - del + ins);
    return Value(removed);
}

JS_NATIVE(arrayConcat)
{
    Ref<JsArray> out = I.newArray();
    uint32_t n = 0;
    auto append = [&](const Value& v) {
        // Only Array-class objects are spread element by element. Any other value, including a
        // this that is not an array, is appended as one element.
        if (v.isObject() && v.asObject()->cls == ObjClass::Array) {
            JsObject* a = v.asObject();
            uint32_t len = guardLength(I, lengthOf(I, a));
            for (uint32_t i = 0; i < len; ++i) {
                bool present;
                Value e = getAt(I, a, i, &present);
                if (present)
                    out->putIndex(I, n + i, e);
            }
            // Holes were skipped, but n still advances by the full length, so they stay holes in
            // the result.
            n += len;
        } else {
            out->putIndex(I, n++, v);
        }
    };
    append(Value(I.toObject(thisv)));
    for (int i = 0; i < args.argc; ++i)
        append(args.argv[i]);
    // Set at the end so trailing holes of the last spread array still count.
    out->length = n;
    return Value(out);
}

// Bottom-up merge sort. Each pass merges neighbouring runs of width elements into buf and swaps
// buf in, doubling width until one run covers everything.
template <class Less>
void mergeSort(std::vector<Value>& v, Less& less)
{
    std::vector<Value> buf(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            size_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi)
                buf[k++] = less(v[b], v[a]) ? v[b++] : v[a++];
            while (a < mid)
                buf[k++] = v[a++];
            while (b < hi)
                buf[k++] = v[b++];
        }
        // Each pass writes every position of buf, so the stale contents the swap leaves in it are
        // never read.
        v.swap(buf);
    }
}

JS_NATIVE(arraySort)
{
    Ref<JsObject> o = I.toObject(thisv);
    uint32_t n = guardLength(I, lengthOf(I, o.get()));
    std::vector<Value> items;
    uint32_t undefs = 0;
    items.reserve(n);
    // Holes are dropped and undefined values only counted, so neither reaches the comparator. Both
    // end up after the sorted values.
    for (uint32_t i = 0; i < n; ++i) {
        bool present;
        Value v = getAt(I, o.get(), i, &present);
        if (!present)
            continue;
        if (v.isUndefined())
            ++undefs;
        else
            items.push_back(std::move(v));
    }
    Value cmp = args[0];
    if (cmp.isNull())
        cmp = Value(); // sort(null) is the default order
    // Anything other than undefined, null or a callable object throws TypeError 5002.
    if (!cmp.isUndefined() && !(cmp.isObject() && cmp.asObject()->isCallable()))
        I.throwError(ErrorType::TypeError, 5002, QStringLiteral("Function expected"));
    auto less = [&](const Value& x, const Value& y) -> bool {
        if (!cmp.isUndefined()) {
            Value pair[2] = {x, y};
            // The comparator is called with undefined as this and its result converted to a
            // number. Only a negative result puts x before y.
            double r = I.toNumber(I.call(cmp, Value(), {pair, 2}));
            return r < 0;
        }
        if (x.isNumber() && y.isNumber() && std::isfinite(x.asNumber()) && std::isfinite(y.asNumber()) &&
            x.asNumber() == std::floor(x.asNumber()) && y.asNumber() == std::floor(y.asNumber()) &&
            x.asNumber() >= 0 && y.asNumber() >= 0 && x.asNumber() < 10 && y.asNumber() < 10)
            return x.asNumber() < y.asNumber();
        return I.toString(x) < I.toString(y);
    };
    // Without a comparator, each value is converted to text once and the keys are compared as
    // UTF-16 strings, so 10 sorts before 9. stable_sort keeps equal texts in their order.
    if (cmp.isUndefined()) {
        // Compare by text once per element rather than per comparison.
        std::vector<std::pair<QString, Value>> keyed;
        keyed.reserve(items.size());
        for (Value& v : items)
            keyed.emplace_back(I.toString(v), std::move(v));
        std::stable_sort(keyed.begin(), keyed.end(), [](auto& x, auto& y) { return x.first < y.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            items[i] = std::move(keyed[i].second);
    } else {
        // A comparator that is not a consistent order (the random "shuffle" idiom) must not
        // break the sort: this merge sort never reads outside the range, whatever it answers.
        mergeSort(items, less);
    }
    // Writes back the sorted values, then the counted undefineds, then deletes the rest up to n:
    // [3, undefined, hole, 1] becomes [1, 3, undefined, hole].
    uint32_t i = 0;
    for (; i < items.size(); ++i)
        setAt(I, o.get(), i, items[i]);
    for (uint32_t k = 0; k < undefs; ++k)
        setAt(I, o.get(), i++, Value());
    for (; i < n; ++i)
        deleteAt(I, o.get(), i);
    return Value(o);
}

} // namespace

void installArray(Interp& I)
{
    // The prototype is itself an array, created before the constructor so the constructor's
    // prototype property can point to it.
    auto proto = makeRef<JsArray>(I.objectProto.get());
    I.arrayProto = proto;
    I.arrayCtor = I.newNative("Array", arrayCtor, 1);
    static_cast<JsFunction*>(I.arrayCtor.get())->constructs = true;
    // prototype is read-only, hidden from enumeration and undeletable. The constructor back link
    // is only hidden.
    I.arrayCtor->defineOwn(I.a.prototype, Value(proto), ReadOnly | DontEnum | DontDelete);
    proto->defineOwn(I.a.constructor, Value(I.arrayCtor), DontEnum);
    I.global->defineOwn(intern("Array"), Value(I.arrayCtor), DontEnum);
    JsObject* p = proto.get();
    I.defineNative(p, "toString", arrayToString, 0);
    I.defineNative(p, "toLocaleString", arrayToString, 0);
    I.defineNative(p, "join", arrayJoin, 1);
    I.defineNative(p, "push", arrayPush, 1);
    I.defineNative(p, "pop", arrayPop, 0);
    I.defineNative(p, "shift", arrayShift, 0);
    I.defineNative(p, "unshift", arrayUnshift, 1);
    I.defineNative(p, "reverse", arrayReverse, 0);
    I.defineNative(p, "slice", arraySlice, 2);
    I.defineNative(p, "splice", arraySplice, 2);
    I.defineNative(p, "concat", arrayConcat, 1);
    I.defineNative(p, "sort", arraySort, 1);
    // JScript 5.8 has none of the later additions (indexOf, forEach, map, isArray...):
    // scripts test for them and bring their own.
}

} // namespace orval::script::js
