#pragma once
// JScript values: undefined, null, booleans, numbers, strings and objects in 16 bytes.
// Strings and objects are reference counted; strings used as property names are interned
// (one JsString per distinct text) so that a property lookup compares pointers.

#include "script/runtime/refcounted.h"

#include <QString>
#include <cstdint>
#include <utility>

namespace orval::script::js {

class JsObject;

class JsString : public RefCounted {
public:
    explicit JsString(QString s) : str(std::move(s)) {}
    QString str;
    // Set on the interned copy; its hash table owns one reference forever.
    bool interned = false;
    // Cached array index (0..2^32-2) when the text is one, else -1; -2 is not computed yet.
    mutable int64_t indexCache = -2;
    int64_t arrayIndex() const;
    // The interned string with this text once it has been used as a property name, so that
    // the next use (o[k] in a loop) skips the table; interned strings never die. Cleared
    // with indexCache when the text changes.
    mutable JsString* internedAs = nullptr;

protected:
    // Interned strings are shared by every engine of the process, possibly on several
    // threads: their count may race, so it never decides their life.
    void destroy() noexcept override
    {
        if (!interned)
            delete this;
    }
};

// The one interned string with this text.
JsString* intern(const QString& s);
JsString* intern(const char* latin1);

// Hole marks a missing element inside an array's storage; scripts never see it.
enum class Tag : uint8_t { Undefined, Null, Boolean, Number, String, Object, Hole };

class Value {
public:
    Value() noexcept : tag_(Tag::Undefined) { u_.n = 0; }
    Value(bool b) noexcept : tag_(Tag::Boolean) { u_.n = 0; u_.b = b; }
    Value(double d) noexcept : tag_(Tag::Number) { u_.n = d; }
    Value(int i) noexcept : tag_(Tag::Number) { u_.n = i; }
    Value(uint32_t i) noexcept : tag_(Tag::Number) { u_.n = i; }
    Value(int64_t i) noexcept : tag_(Tag::Number) { u_.n = double(i); }
    Value(JsString* s) noexcept : tag_(Tag::String) { u_.r = s; s->addRef(); }
    Value(const QString& s) : tag_(Tag::String) { auto* js = new JsString(s); js->addRef(); u_.r = js; }
    Value(const char*) = delete;
    Value(JsObject* o) noexcept;
    template <class T>
    Value(const Ref<T>& o) noexcept : Value(o.get()) {}

    static Value null() noexcept { Value v; v.tag_ = Tag::Null; return v; }
    static Value undefined() noexcept { return Value(); }
    static Value hole() noexcept { Value v; v.tag_ = Tag::Hole; return v; }
    bool isHole() const noexcept { return tag_ == Tag::Hole; }

    Value(const Value& o) noexcept : tag_(o.tag_), u_(o.u_) { retain(); }
    Value(Value&& o) noexcept : tag_(o.tag_), u_(o.u_) { o.tag_ = Tag::Undefined; }
    Value& operator=(const Value& o) noexcept
    {
        Value tmp(o);
        swap(tmp);
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        swap(o);
        return *this;
    }
    ~Value() { drop(); }
    void swap(Value& o) noexcept
    {
        std::swap(tag_, o.tag_);
        std::swap(u_, o.u_);
    }

    Tag tag() const noexcept { return tag_; }
    bool isUndefined() const noexcept { return tag_ == Tag::Undefined; }
    bool isNull() const noexcept { return tag_ == Tag::Null; }
    bool isNullish() const noexcept { return tag_ <= Tag::Null; }
    bool isBool() const noexcept { return tag_ == Tag::Boolean; }
    bool isNumber() const noexcept { return tag_ == Tag::Number; }
    bool isString() const noexcept { return tag_ == Tag::String; }
    bool isObject() const noexcept { return tag_ == Tag::Object; }
    bool isPrimitive() const noexcept { return tag_ != Tag::Object; }

    bool asBool() const noexcept { return u_.b; }
    double asNumber() const noexcept { return u_.n; }
    JsString* asString() const noexcept { return static_cast<JsString*>(u_.r); }
    const QString& str() const noexcept { return asString()->str; }
    // Objects derive from RefCounted alone, so the pointer is the object's own.
    JsObject* asObject() const noexcept { return reinterpret_cast<JsObject*>(u_.r); }

private:
    void retain() noexcept
    {
        if (tag_ == Tag::String || tag_ == Tag::Object)
            u_.r->addRef();
    }
    void drop() noexcept
    {
        if (tag_ == Tag::String || tag_ == Tag::Object)
            u_.r->release();
    }

    Tag tag_;
    union {
        bool b;
        double n;
        RefCounted* r; // JsString or JsObject
    } u_;
};

// Text of a number as ECMAScript's ToString gives it (shortest digits that read back the same).
QString numberToString(double d);
// Number.prototype.toString(radix) for radix 2..36.
QString numberToRadixString(double d, int radix);
// ECMAScript's ToNumber of a string (whitespace trimmed, hex, Infinity; NaN otherwise).
double stringToNumber(const QString& s);

double toInteger(double d);
uint32_t toUint32Slow(double d);
inline uint32_t toUint32(double d)
{
    if (d >= 0 && d <= 4294967295.0)
        return uint32_t(d);
    return toUint32Slow(d);
}
inline int32_t toInt32(double d)
{
    if (d >= -2147483648.0 && d <= 2147483647.0)
        return int32_t(d);
    return int32_t(toUint32Slow(d));
}

} // namespace orval::script::js
