#pragma once
// The value both languages hand to host objects and to each other: a COM-style variant.
// VBScript computes on it directly; JScript converts at the boundary of host objects.

#include "script/runtime/refcounted.h"

#include <QString>
#include <cstdint>
#include <new>
#include <vector>

namespace orval::script {

class Dispatch;
class SafeArray;

// Values as the language's VarType() reports them; Array is the variant-array form
// (vbArray | vbVariant).
enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Byte = 17,
    Array = 0x2000 | 12,
};

class Variant {
public:
    Variant() noexcept : type_(VarType::Empty) { u_.i64 = 0; }
    Variant(bool b) noexcept : type_(VarType::Boolean) { u_.i64 = 0; u_.b = b; }
    Variant(int16_t v) noexcept : type_(VarType::Integer) { u_.i64 = 0; u_.i2 = v; }
    Variant(int32_t v) noexcept : type_(VarType::Long) { u_.i64 = 0; u_.i4 = v; }
    Variant(float v) noexcept : type_(VarType::Single) { u_.i64 = 0; u_.r4 = v; }
    Variant(double v) noexcept : type_(VarType::Double) { u_.r8 = v; }
    Variant(const QString& s) : type_(VarType::String) { new (&u_.str) QString(s); }
    Variant(QString&& s) noexcept : type_(VarType::String) { new (&u_.str) QString(std::move(s)); }
    Variant(const char16_t* s) : Variant(QString::fromUtf16(s)) {}
    Variant(Dispatch* obj) noexcept; // Object; nullptr is Nothing
    Variant(const Ref<Dispatch>& obj) noexcept : Variant(obj.get()) {}
    Variant(SafeArray* arr) noexcept; // Array (shared; copy semantics are the language's)
    Variant(const Ref<SafeArray>& arr) noexcept : Variant(arr.get()) {}

    static Variant null() noexcept { Variant v; v.type_ = VarType::Null; return v; }
    static Variant nothing() noexcept { return Variant(static_cast<Dispatch*>(nullptr)); }
    static Variant byte(uint8_t b) noexcept { Variant v; v.type_ = VarType::Byte; v.u_.by = b; return v; }
    // Currency is a 64-bit integer scaled by 10,000.
    static Variant currency(int64_t scaled) noexcept { Variant v; v.type_ = VarType::Currency; v.u_.i64 = scaled; return v; }
    // Dates are days since 1899-12-30, the fraction being the time of day.
    static Variant date(double oaDate) noexcept { Variant v; v.type_ = VarType::Date; v.u_.r8 = oaDate; return v; }
    static Variant error(int32_t scode) noexcept { Variant v; v.type_ = VarType::Error; v.u_.i4 = scode; return v; }

    Variant(const Variant& o) : type_(o.type_) { copyFrom(o); }
    Variant(Variant&& o) noexcept : type_(o.type_)
    {
        if (type_ == VarType::String)
            new (&u_.str) QString(std::move(o.u_.str));
        else
            u_.i64 = o.u_.i64, o.u_.i64 = 0;
        o.clearToEmpty();
    }
    Variant& operator=(const Variant& o)
    {
        if (this != &o) {
            Variant tmp(o);
            *this = std::move(tmp);
        }
        return *this;
    }
    // Always inline: every assignment of a script variable goes through it, and once the
    // compiler outlines it, a plain `s = s + i` pays a call for it.
    [[gnu::always_inline]] Variant& operator=(Variant&& o) noexcept
    {
        if (this != &o) {
            reset();
            type_ = o.type_;
            if (type_ == VarType::String)
                new (&u_.str) QString(std::move(o.u_.str));
            else
                u_.i64 = o.u_.i64, o.u_.i64 = 0;
            o.clearToEmpty();
        }
        return *this;
    }
    ~Variant() { reset(); }

    VarType type() const noexcept { return type_; }
    bool isEmpty() const noexcept { return type_ == VarType::Empty; }
    bool isNull() const noexcept { return type_ == VarType::Null; }
    bool isObject() const noexcept { return type_ == VarType::Object; }
    bool isNothing() const noexcept { return type_ == VarType::Object && u_.obj == nullptr; }
    bool isString() const noexcept { return type_ == VarType::String; }
    bool isArray() const noexcept { return type_ == VarType::Array; }
    bool isNumeric() const noexcept
    {
        switch (type_) {
        case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double:
        case VarType::Currency: case VarType::Byte: case VarType::Boolean: case VarType::Date:
            return true;
        default:
            return false;
        }
    }

    // Raw access; the caller has checked type().
    bool rawBool() const noexcept { return u_.b; }
    uint8_t rawByte() const noexcept { return u_.by; }
    int16_t rawInteger() const noexcept { return u_.i2; }
    int32_t rawLong() const noexcept { return u_.i4; }
    float rawSingle() const noexcept { return u_.r4; }
    double rawDouble() const noexcept { return u_.r8; }
    int64_t rawCurrency() const noexcept { return u_.i64; }
    double rawDate() const noexcept { return u_.r8; }
    int32_t rawError() const noexcept { return u_.i4; }
    const QString& rawString() const noexcept { return u_.str; }
    Dispatch* rawObject() const noexcept { return u_.obj; }
    SafeArray* rawArray() const noexcept { return u_.arr; }

    // Conversions with VBScript's rules; they throw ScriptError (13 "Type mismatch",
    // 6 "Overflow", 94 "Invalid use of Null") as the language would. An object converts
    // through its default member.
    QString toString() const;
    double toDouble() const;
    int32_t toLong() const;
    bool toBool() const;
    Ref<Dispatch> toObject() const; // 424 "Object required" unless an object (Nothing allowed)

    // Text for a debugger or a trace: never throws, never runs script code.
    QString debugText() const;

private:
    [[gnu::always_inline]] inline void reset() noexcept;
    void copyFrom(const Variant& o);
    void clearToEmpty() noexcept { type_ = VarType::Empty; u_.i64 = 0; }

    VarType type_;
    union U {
        U() noexcept : i64(0) {}
        ~U() {}
        bool b;
        uint8_t by;
        int16_t i2;
        int32_t i4;
        float r4;
        double r8;
        int64_t i64;
        QString str;
        Dispatch* obj;
        SafeArray* arr;
    } u_;
};

// A rectangular array of variants of any rank, stored in column-major order as the
// platform's arrays are (the first index varies fastest).
class SafeArray : public RefCounted {
public:
    struct Bound {
        int32_t lower = 0;
        int32_t count = 0;
    };

    SafeArray() = default;
    explicit SafeArray(std::vector<Bound> bounds)
        : bounds_(std::move(bounds)) { data_.resize(elementCount()); }

    int rank() const noexcept { return int(bounds_.size()); }
    const std::vector<Bound>& bounds() const noexcept { return bounds_; }
    std::vector<Bound>& bounds() noexcept { return bounds_; }
    std::vector<Variant>& data() noexcept { return data_; }
    const std::vector<Variant>& data() const noexcept { return data_; }
    size_t elementCount() const noexcept
    {
        size_t n = bounds_.empty() ? 0 : 1;
        for (auto& b : bounds_)
            n *= size_t(b.count < 0 ? 0 : b.count);
        return n;
    }
    // Index into data() for a full set of subscripts, or -1 when one is out of range.
    long long offsetOf(const int32_t* subscripts, int count) const noexcept
    {
        if (count != rank())
            return -1;
        long long off = 0, stride = 1;
        for (int i = 0; i < count; ++i) {
            long long k = (long long)subscripts[i] - bounds_[i].lower;
            if (k < 0 || k >= bounds_[i].count)
                return -1;
            off += k * stride;
            stride *= bounds_[i].count;
        }
        return off;
    }
    // Arrays fixed by Dim a(10) cannot be resized by ReDim.
    bool fixed = false;

private:
    std::vector<Bound> bounds_;
    std::vector<Variant> data_;
};

} // namespace orval::script

#include "script/runtime/dispatch.h"

namespace orval::script {

inline Variant::Variant(Dispatch* obj) noexcept : type_(VarType::Object)
{
    u_.i64 = 0;
    u_.obj = obj;
    if (obj)
        obj->addRef();
}

inline Variant::Variant(SafeArray* arr) noexcept : type_(VarType::Array)
{
    u_.i64 = 0;
    u_.arr = arr;
    if (arr)
        arr->addRef();
}

inline void Variant::reset() noexcept
{
    switch (type_) {
    case VarType::String: u_.str.~QString(); break;
    case VarType::Object: if (u_.obj) u_.obj->release(); break;
    case VarType::Array: if (u_.arr) u_.arr->release(); break;
    default: break;
    }
    clearToEmpty();
}

inline void Variant::copyFrom(const Variant& o)
{
    switch (o.type_) {
    case VarType::String: new (&u_.str) QString(o.u_.str); break;
    case VarType::Object: u_.i64 = 0; u_.obj = o.u_.obj; if (u_.obj) u_.obj->addRef(); break;
    case VarType::Array: u_.i64 = 0; u_.arr = o.u_.arr; if (u_.arr) u_.arr->addRef(); break;
    default: u_.i64 = o.u_.i64; break;
    }
}

} // namespace orval::script
