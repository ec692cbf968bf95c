// Enumerators over a snapshot taken when they were made: the debugger asks the host
// once and then walks the list locally.
#pragma once

#include "platform/activdbg.h"

#include <QList>

namespace orval::platform {

// Walks a list copied at construction using the cursor pos_, which only Next, Skip, Reset and
// Clone change; Next copies items from the cursor, Skip moves it and Reset returns it to 0.
template <class Iface, class Item>
class ListEnumerator : public ComObject<Iface> {
public:
    explicit ListEnumerator(QList<Item> items)
        : items_(std::move(items))
    {
    }

    HRESULT Next(ULONG celt, Item* rgelt, ULONG* pceltFetched) override
    {
        if (pceltFetched)
            *pceltFetched = 0;
        // A null array is allowed only when nothing is asked for: Next(0, nullptr, p) returns S_OK
        // and sets *p to 0.
        if (!rgelt && celt > 0)
            return E_POINTER;
        ULONG n = 0;
        // Example: with 3 items and pos_ at 2, Next(5, …) copies one item, reports 1 fetched and
        // returns S_FALSE because 1 is less than 5.
        while (n < celt && pos_ < ULONG(items_.size()))
            rgelt[n++] = items_[qsizetype(pos_++)];
        if (pceltFetched)
            *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        // pos_ never passes the item count, so left does not wrap; with 4 items and pos_ at 3,
        // Skip(2) moves to 4 and returns S_FALSE.
        const ULONG left = ULONG(items_.size()) - pos_;
        pos_ += qMin(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT Clone(ComPtr<Iface>* ppEnum) override
    {
        if (!ppEnum)
            return E_POINTER;
        // The test is made at compile time, so MakeCom of an abstract instantiation is never
        // compiled.
        if constexpr (std::is_abstract_v<ListEnumerator>) {
            return E_NOTIMPL; // a subclass with further operations clones itself
        } else {
            // The copy keeps its own cursor, starting where this one stands, so the two advance
            // independently.
            auto copy = MakeCom<ListEnumerator>(items_);
            copy->pos_ = pos_;
            *ppEnum = copy.get();
            return S_OK;
        }
    }

protected:
    QList<Item> items_;
    ULONG pos_ = 0;
};

class PropertyInfoEnumerator : public ListEnumerator<IEnumDebugPropertyInfo, DebugPropertyInfo> {
public:
    using ListEnumerator::ListEnumerator;
    HRESULT GetCount(ULONG* pcelt) override
    {
        if (!pcelt)
            return E_POINTER;
        *pcelt = ULONG(items_.size());
        return S_OK;
    }
    HRESULT Clone(ComPtr<IEnumDebugPropertyInfo>* ppEnum) override
    {
        if (!ppEnum)
            return E_POINTER;
        auto copy = MakeCom<PropertyInfoEnumerator>(items_);
        copy->pos_ = pos_;
        *ppEnum = copy.get();
        return S_OK;
    }
};

using ApplicationEnumerator = ListEnumerator<IEnumRemoteDebugApplications, ComPtr<IRemoteDebugApplication>>;
using ThreadEnumerator = ListEnumerator<IEnumRemoteDebugApplicationThreads, ComPtr<IRemoteDebugApplicationThread>>;
using NodeEnumerator = ListEnumerator<IEnumDebugApplicationNodes, ComPtr<IDebugApplicationNode>>;
using StackFrameEnumerator = ListEnumerator<IEnumDebugStackFrames, DebugStackFrameDescriptor>;
using CodeContextEnumerator = ListEnumerator<IEnumDebugCodeContexts, ComPtr<IDebugCodeContext>>;

} // namespace orval::platform
