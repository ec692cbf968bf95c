#pragma once
// Intrusive reference counting for script values. Script objects live and die on the
// interpreter thread only (the debug server hands its work to that thread), so the count is
// a plain int: deterministic destruction (VBScript's Class_Terminate) at the cost of nothing.

#include <utility>
#include <vector>

namespace orval::script {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void addRef() noexcept { ++refs_; }
    void release() noexcept
    {
        if (--refs_ == 0)
            destroy();
    }
    int refCount() const noexcept { return refs_; }

protected:
    virtual ~RefCounted() = default;
    // Overridden by objects that must run script code (a terminate handler) before dying.
    virtual void destroy() noexcept { delete this; }

private:
    int refs_ = 0;
};

// Freeing the head of a long chain (a linked list of objects, nested arrays, closures each
// holding the last) would recurse once per link on the machine stack. Called from destroy():
// past a small depth, what is to be freed waits in a queue that the outermost release works
// through.
// Every call and scope release passes here: the thread-locals are plain values (a vector
// would need a guarded initialisation on each access), and the queue exists only while a
// deep chain is being freed.
template <class T, void (*Free)(T*)>
void releaseWithoutDeepRecursion(T* self) noexcept
{
    static thread_local int depth = 0;
    static thread_local std::vector<T*>* pending = nullptr;
    if (depth > 32) [[unlikely]] {
        if (!pending)
            pending = new std::vector<T*>;
        pending->push_back(self);
        return;
    }
    ++depth;
    Free(self);
    if (depth == 1 && pending) [[unlikely]] {
        while (!pending->empty()) {
            T* next = pending->back();
            pending->pop_back();
            Free(next);
        }
        delete pending;
        pending = nullptr;
    }
    --depth;
}

template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept : p_(p) { if (p_) p_->addRef(); }
    Ref(const Ref& o) noexcept : p_(o.p_) { if (p_) p_->addRef(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) noexcept : p_(o.get()) { if (p_) p_->addRef(); }
    ~Ref() { if (p_) p_->release(); }

    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator==(const Ref& o) const noexcept { return p_ == o.p_; }

    // Hands the pointer over without touching the count.
    T* detach() noexcept { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

} // namespace orval::script
