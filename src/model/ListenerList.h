#pragma once
// A list of listener methods: each entry is one method of one object, the pair that
// identifies the listener. The same pair may be registered twice; removing deletes the
// first equal pair only. A notification calls the listeners registered when it starts, in
// registration order.
//
// One refinement over a plain snapshot: a listener removed while a notification is running
// is not called by that notification any more. A listener typically unregisters from its
// destructor, so calling it afterwards would reach a dead object.

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

template <typename... Args>
class TListenerList {
public:
    // The method half of a listener, comparable by value. Made from a member function
    // pointer with Method<&T::Handler>(object), or from a plain function and a data pointer.
    struct TMethod {
        void (*Code)(void* data, Args... args) = nullptr;
        void* Data = nullptr;

        bool operator==(const TMethod& other) const
        {
            return Code == other.Code && Data == other.Data;
        }
        explicit operator bool() const { return Code != nullptr; }
    };

    template <auto MemberFunction, typename T>
    static TMethod Method(T* object)
    {
        TMethod m;
        m.Code = &Thunk<T, MemberFunction>;
        m.Data = static_cast<void*>(object);
        return m;
    }

    void AddListener(const TMethod& method)
    {
        if (method)
            m_entries.push_back({method, ++m_serial});
    }

    template <auto MemberFunction, typename T>
    void AddListener(T* object)
    {
        AddListener(Method<MemberFunction>(object));
    }

    void RemoveListener(const TMethod& method)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->Method == method) {
                m_entries.erase(it);
                break;
            }
        }
        if (m_entries.empty())
            std::vector<Entry>().swap(m_entries);  // the list itself goes with its last entry
    }

    template <auto MemberFunction, typename T>
    void RemoveListener(T* object)
    {
        RemoveListener(Method<MemberFunction>(object));
    }

    int Count() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }

    // Calls every listener registered now, first registered first. A listener may register
    // or unregister listeners meanwhile; new ones are not called by this notification.
    void Notify(Args... args) const
    {
        if (m_entries.empty())
            return;
        const std::vector<Entry> snapshot = m_entries;
        for (const Entry& e : snapshot) {
            if (!StillRegistered(e.Serial))
                continue;
            e.Method.Code(e.Method.Data, args...);
        }
    }

private:
    struct Entry {
        TMethod Method;
        std::uint64_t Serial = 0;
    };

    template <typename T, auto MemberFunction>
    static void Thunk(void* data, Args... args)
    {
        (static_cast<T*>(data)->*MemberFunction)(args...);
    }

    bool StillRegistered(std::uint64_t serial) const
    {
        for (const Entry& e : m_entries)
            if (e.Serial == serial)
                return true;
        return false;
    }

    std::vector<Entry> m_entries;
    std::uint64_t m_serial = 0;
};
