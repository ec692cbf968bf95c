/*
 * Hands out a fixed list of items through the platform's enumerator methods, keeping a read
 * position. FakeEnumBase holds the logic and takes the concrete class as a parameter so Clone
 * builds that class; FakePropertyInfoEnum adds a count.
 */
#pragma once
// Enumerators over a fixed list, as the platform hands them out.

#include "platform/activdbg.h"

#include <QList>

#include <algorithm>

namespace fake {

template <class Derived, class IEnum, class Item>
class FakeEnumBase : public ComObject<IEnum> {
public:
    explicit FakeEnumBase(QList<Item> items)
        : Items(std::move(items))
    {
    }

    HRESULT Next(ULONG celt, Item* rgelt, ULONG* pceltFetched) override
    {
        if (FailNext)
            return E_FAIL;
        ULONG n = 0;
        while (n < celt && m_position < Items.size())
            rgelt[n++] = Items[m_position++];
        if (pceltFetched)
            *pceltFetched = n;
        // Fewer items than asked gives S_FALSE: with 3 items at position 2, Next(2) fetches 1.
        // FailNext returns before pceltFetched is written.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        // Skipping past the end stops at the end and still returns S_OK.
        m_position = std::min<qsizetype>(Items.size(), m_position + celt);
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(ComPtr<IEnum>* ppEnum) override
    {
        // The copy starts at the same position, but FailNext and a subclass's own settings are not
        // carried over.
        auto* copy = new Derived(Items);
        copy->m_position = m_position;
        *ppEnum = copy;
        return S_OK;
    }

    QList<Item> Items;
    bool FailNext = false;

protected:
    qsizetype m_position = 0;
};

template <class IEnum, class Item>
class FakeEnum : public FakeEnumBase<FakeEnum<IEnum, Item>, IEnum, Item> {
public:
    using FakeEnumBase<FakeEnum<IEnum, Item>, IEnum, Item>::FakeEnumBase;
};

class FakePropertyInfoEnum : public FakeEnumBase<FakePropertyInfoEnum, IEnumDebugPropertyInfo, DebugPropertyInfo> {
public:
    using FakeEnumBase::FakeEnumBase;
    HRESULT GetCount(ULONG* pcelt) override
    {
        if (FailGetCount)
            return E_FAIL;
        *pcelt = ReportedCount >= 0 ? ULONG(ReportedCount) : ULONG(Items.size());
        return S_OK;
    }
    bool FailGetCount = false;
    // A count other than the real one, to play a peer that lies about it (-1: the real one).
    qint64 ReportedCount = -1;
};

}  // namespace fake
