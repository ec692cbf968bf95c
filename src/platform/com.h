// A small COM-like object layer: status codes, interface ids, reference counting and a
// smart pointer. The debugging interfaces (activdbg.h) are built on it, and the engine
// implements its event sinks with it, so that the engine code keeps the shape it would
// have on the real platform.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------------------
// Plain types
// ---------------------------------------------------------------------------------------

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using WORD = std::uint16_t;
using UINT = unsigned int;

// ---------------------------------------------------------------------------------------
// Status codes
// ---------------------------------------------------------------------------------------

constexpr HRESULT MakeStatus(std::uint32_t value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeStatus(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeStatus(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeStatus(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeStatus(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeStatus(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeStatus(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = MakeStatus(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeStatus(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeStatus(0x80040110u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeStatus(0x80040154u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeStatus(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeStatus(0x80040202u);

// Statuses of the local debugging platform (facility 0x0AD, "active debugging").
// A request whose peer did not answer within its time bound:
inline constexpr HRESULT E_ORVAL_TIMEOUT = MakeStatus(0x80AD0001u);
// The host process went away, or its connection was closed:
inline constexpr HRESULT E_ORVAL_DISCONNECTED = MakeStatus(0x80AD0002u);
// A handle (frame, property, ...) that no longer exists, typically because the
// application resumed since it was handed out:
inline constexpr HRESULT E_ORVAL_STALE = MakeStatus(0x80AD0003u);
// The application is running, and the operation needs it stopped:
inline constexpr HRESULT E_ORVAL_NOTSTOPPED = MakeStatus(0x80AD0004u);
// Another debugger is already connected to the application:
inline constexpr HRESULT E_ORVAL_BUSY = MakeStatus(0x80AD0005u);
// The peer refused the connection (another user, another protocol version):
inline constexpr HRESULT E_ORVAL_REFUSED = MakeStatus(0x80AD0006u);
// The application sent more than the debugger takes from one application (nodes, text,
// events); what was over the limit was not taken:
inline constexpr HRESULT E_ORVAL_LIMIT = MakeStatus(0x80AD0007u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The system's message for a status, for the engine's exceptions.
QString StatusMessage(HRESULT hr);

// ---------------------------------------------------------------------------------------
// Interface and class ids
// ---------------------------------------------------------------------------------------

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace com_detail {
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace com_detail

// Parses the registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional).
// Returns false, leaving *out untouched, on anything else.
constexpr bool ParseGuid(const char* text, GUID* out)
{
    if (!text || !out)
        return false;
    int len = 0;
    while (text[len])
        ++len;
    int start = 0;
    if (len == 38) {
        if (text[0] != '{' || text[37] != '}')
            return false;
        start = 1;
    } else if (len != 36) {
        return false;
    }
    // 32 hex digits with dashes at offsets 8, 13, 18, 23 of the bare form.
    std::uint8_t bytes[16] = {};
    int nibble = 0;
    for (int i = 0; i < 36; ++i) {
        const char c = text[start + i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
            continue;
        }
        const int d = com_detail::HexDigit(c);
        if (d < 0)
            return false;
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] * 16 + d);
        ++nibble;
    }
    GUID g;
    g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16)
        | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    *out = g;
    return true;
}

// For ids written into the source: a malformed literal fails to compile.
consteval GUID MakeGuid(const char* text)
{
    GUID g;
    if (!ParseGuid(text, &g))
        throw "malformed GUID literal";
    return g;
}

// Parses the text form at run time; an empty QString result means "not a GUID".
bool GuidFromString(const QString& text, GUID* out);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString GuidToString(const GUID& guid);

inline constexpr GUID GUID_NULL{};

// ---------------------------------------------------------------------------------------
// IUnknown
// ---------------------------------------------------------------------------------------

// Every interface declares its id as `static constexpr IID iid` and its direct base as
// `using Base = ...`, which lets ComObject answer QueryInterface for inherited ids too.
struct IUnknown {
    static constexpr IID iid = MakeGuid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Objects die through Release, never through a delete of an interface pointer.
    virtual ~IUnknown() = default;
};
inline constexpr IID IID_IUnknown = IUnknown::iid;

template <class I>
inline constexpr const IID& IidOf()
{
    return I::iid;
}

// True when `riid` names I or one of its bases.
template <class I>
constexpr bool IidMatches(REFIID riid)
{
    if (riid == I::iid)
        return true;
    if constexpr (std::is_same_v<I, IUnknown>)
        return false;
    else
        return IidMatches<typename I::Base>(riid);
}

// ---------------------------------------------------------------------------------------
// ComPtr: holds one reference
// ---------------------------------------------------------------------------------------

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    // Takes a new reference on p.
    ComPtr(T* p)
        : p_(p)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(const ComPtr& other)
        : ComPtr(other.p_)
    {
    }
    ComPtr(ComPtr&& other) noexcept
        : p_(std::exchange(other.p_, nullptr))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& other)
        : ComPtr(static_cast<T*>(other.get()))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        if (this != &other) {
            ComPtr copy(other);
            swap(copy);
        }
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComPtr& operator=(T* p)
    {
        ComPtr copy(p);
        swap(copy);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Adopts a reference the caller already owns (no AddRef).
    static ComPtr Adopt(T* p)
    {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    void attach(T* p)
    {
        reset();
        p_ = p;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(p_, nullptr); }

    void reset()
    {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Releases what is held and gives the slot to an out parameter.
    T** put()
    {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // QueryInterface into another smart pointer.
    template <class U>
    HRESULT As(ComPtr<U>* out) const
    {
        if (!out)
            return E_POINTER;
        if (!p_) {
            out->reset();
            return E_POINTER;
        }
        return p_->QueryInterface(U::iid, out->putVoid());
    }
    template <class U>
    ComPtr<U> query() const
    {
        ComPtr<U> r;
        As(&r);
        return r;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// COM identity: both objects queried for IUnknown and the pointers compared. Two null
// references are the same; a null one equals nothing else.
bool SameComObject(IUnknown* a, IUnknown* b);

// Stores p with a new reference into an out parameter of the ComPtr kind.
template <class T, class U>
HRESULT ComOut(ComPtr<T>* out, U* p)
{
    if (!out)
        return E_POINTER;
    *out = static_cast<T*>(p);
    return p ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------------------
// ComObject: reference counting and QueryInterface for implementations
// ---------------------------------------------------------------------------------------

// Implements IUnknown for a class that implements the listed interfaces. The object
// starts with a count of 0 (wrap it in a ComPtr, or call AddRef) and deletes itself
// when Release brings the count back to 0. The count is atomic, so references may be
// taken and dropped on any thread.
template <class... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0, "ComObject needs at least one interface");

public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IUnknown::iid) {
            *ppv = identity();
        } else {
            (void)(tryInterface<Interfaces>(riid, ppv) || ...);
        }
        if (!*ppv) {
            *ppv = queryExtra(riid);
            if (!*ppv)
                return E_NOINTERFACE;
        }
        static_cast<IUnknown*>(*ppv)->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override
    {
        const ULONG n = --refCount_;
        if (n == 0)
            delete this;
        return n;
    }
    ULONG refCount() const { return refCount_.load(); }

    // The object's IUnknown identity (its first interface).
    IUnknown* identity()
    {
        using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
        return static_cast<IUnknown*>(static_cast<First*>(this));
    }

protected:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    ~ComObject() override = default;

    // Lets a subclass answer further ids (no AddRef here; QueryInterface adds it).
    virtual void* queryExtra(REFIID) { return nullptr; }

private:
    template <class I>
    bool tryInterface(REFIID riid, void** ppv)
    {
        if (!IidMatches<I>(riid))
            return false;
        *ppv = static_cast<I*>(this);
        return true;
    }

    std::atomic<ULONG> refCount_ { 0 };
};

// Creates a ComObject-derived object and hands back the first reference.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}
