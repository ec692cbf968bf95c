#pragma once
// A list of fixed-size records kept in one contiguous block (listener lists, frame records).
// Records are raw bytes: they are copied with memcpy and compared byte by byte, so only
// trivially copyable data belongs in them (TTypedRecordList checks that at compile time).

#include "util/exception.h"

#include <type_traits>

ORVAL_DECLARE_EXCEPTION(ERecordListError, Exception);

class TRecordList {
public:
    // Fails with "Invalid item size (%d)" when itemSize <= 0.
    explicit TRecordList(int itemSize);
    virtual ~TRecordList();

    TRecordList(const TRecordList&) = delete;
    TRecordList& operator=(const TRecordList&) = delete;

    int Capacity() const { return m_capacity; }
    int Count() const { return m_count; }
    int ItemSize() const { return m_itemSize; }
    void* Items() const { return m_items; }

    // 0 when the two records are byte-equal, 2 otherwise.
    virtual int Compare(const void* item1, const void* item2) const;
    // Address of record `index` (0 <= index < Count); valid until the block is resized.
    virtual void* Get(int index) const;
    // Removes record `index` without checking it.
    virtual void RawDelete(int index);
    virtual void Put(int index, const void* item);
    // Fails with "List capacity out of bounds (%d)" below Count.
    virtual void SetCapacity(int newCapacity);
    // Fails with "List count out of bounds (%d)" below 0; new records are zero bytes.
    virtual void SetCount(int newCount);
    virtual int Add(const void* item);
    virtual void Clear();
    virtual void Delete(int index);
    [[noreturn]] virtual void Error(const char* format, int value) const;
    // Adds a quarter of the capacity above 64, 16 from 9 to 64, 4 up to 8.
    virtual void Grow();
    virtual int IndexOf(const void* item) const;
    virtual void Insert(int index, const void* item);
    int Remove(const void* item);

private:
    bool pointsInside(const void* item) const;
    char* address(int index) const { return m_items + qsizetype(index) * m_itemSize; }

    char* m_items = nullptr;
    int m_capacity = 0;
    int m_count = 0;
    int m_itemSize;
};

// TRecordList over one record type.
template <typename T>
class TTypedRecordList : public TRecordList {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied as raw bytes");

public:
    TTypedRecordList() : TRecordList(int(sizeof(T))) {}
    T& at(int index) const { return *static_cast<T*>(Get(index)); }
    int Add(const T& item) { return TRecordList::Add(&item); }
    void Insert(int index, const T& item) { TRecordList::Insert(index, &item); }
    int IndexOf(const T& item) const { return TRecordList::IndexOf(&item); }
    int Remove(const T& item) { return TRecordList::Remove(&item); }
    using TRecordList::Add;
    using TRecordList::IndexOf;
    using TRecordList::Insert;
    using TRecordList::Remove;
};
