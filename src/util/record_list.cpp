/*
 * Keeps fixed-size records as raw bytes in one realloc'd block, with m_count records in use out of
 * m_capacity allocated. Every record is reached through address(). All capacity changes, whether
 * from Grow, SetCount or Clear, go through SetCapacity. Because the block may move there, Add and
 * Insert first copy a record that lies inside the block. Bounds failures are thrown through Error
 * as ERecordListError.
 */
#include "util/record_list.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

TRecordList::TRecordList(int itemSize)
    : m_itemSize(itemSize)
{
    if (itemSize <= 0)
        Error("Invalid item size (%d)", itemSize);
}

TRecordList::~TRecordList()
{
    // Not Clear(): virtual calls from a destructor would not reach a subclass anyway, and
    // the records need no per-record work.
    std::free(m_items);
}

// Only zero versus non-zero matters to IndexOf. Records that differ in any byte, padding included,
// compare unequal.
int TRecordList::Compare(const void* item1, const void* item2) const
{
    return std::memcmp(item1, item2, size_t(m_itemSize)) == 0 ? 0 : 2;
}

void* TRecordList::Get(int index) const
{
    if (index < 0 || index >= m_count)
        Error("List index out of bounds (%d)", index);
    return address(index);
}

// The records after index slide down one place and the capacity is kept, so the freed slot at the
// end is reused by the next Add.
void TRecordList::RawDelete(int index)
{
    --m_count;
    if (index < m_count)
        std::memmove(address(index), address(index + 1),
                     size_t(m_count - index) * size_t(m_itemSize));
}

void TRecordList::Put(int index, const void* item)
{
    if (index < 0 || index >= m_count)
        Error("List index out of bounds (%d)", index);
    std::memcpy(address(index), item, size_t(m_itemSize));
}

void TRecordList::SetCapacity(int newCapacity)
{
    if (newCapacity < m_count)
        Error("List capacity out of bounds (%d)", newCapacity);
    if (newCapacity == m_capacity)
        return;
    if (newCapacity == 0) {
        std::free(m_items);
        m_items = nullptr;
        m_capacity = 0;
        return;
    }
    // The size is computed in 64 bits, so a large count times the record size cannot wrap before
    // it is compared.
    const unsigned long long bytes = (unsigned long long)newCapacity * (unsigned)m_itemSize;
    if (bytes > (unsigned long long)std::numeric_limits<qsizetype>::max())
        Error("List capacity out of bounds (%d)", newCapacity);
    void* block = std::realloc(m_items, size_t(bytes));
    // realloc leaves the old block in place when it fails, so the list is unchanged when bad_alloc
    // is thrown.
    if (!block)
        throw std::bad_alloc();
    m_items = static_cast<char*>(block);
    m_capacity = newCapacity;
}

void TRecordList::SetCount(int newCount)
{
    if (newCount < 0)
        Error("List count out of bounds (%d)", newCount);
    if (newCount > m_capacity)
        SetCapacity(newCount);
    // New records are zero-filled. Shrinking goes through the virtual Delete, last record first,
    // so a subclass sees each removal and no record has to be moved.
    if (newCount > m_count) {
        std::memset(address(m_count), 0, size_t(newCount - m_count) * size_t(m_itemSize));
        m_count = newCount;
        return;
    }
    for (int i = m_count - 1; i >= newCount; --i)
        Delete(i);
}

bool TRecordList::pointsInside(const void* item) const
{
    const char* p = static_cast<const char*>(item);
    return m_items && p >= m_items && p < m_items + qsizetype(m_capacity) * m_itemSize;
}

int TRecordList::Add(const void* item)
{
    const int index = m_count;
    if (index == m_capacity) {
        // A record of this very list would be left dangling by the resize.
        if (pointsInside(item)) {
            std::vector<char> copy(static_cast<const char*>(item),
                                   static_cast<const char*>(item) + m_itemSize);
            // The copy lies outside the block, so the second call reaches Grow and then copies
            // from memory that does not move.
            return Add(copy.data());
        }
        Grow();
    }
    std::memcpy(address(index), item, size_t(m_itemSize));
    ++m_count;
    return index;
}

void TRecordList::Clear()
{
    // The count must drop first, because SetCapacity refuses a capacity below Count.
    SetCount(0);
    SetCapacity(0);
}

void TRecordList::Delete(int index)
{
    if (index < 0 || index >= m_count)
        Error("List index out of bounds (%d)", index);
    RawDelete(index);
}

void TRecordList::Error(const char* format, int value) const
{
    throw ERecordListError(QString::asprintf(format, value));
}

void TRecordList::Grow()
{
    int delta;
    // From empty, capacity runs 0, 4, 8, 12, 28, 44, 60, 76, 95: it adds 4 up to 8, 16 up to 64,
    // then a quarter.
    if (m_capacity > 64)
        delta = m_capacity / 4;
    else if (m_capacity > 8)
        delta = 16;
    else
        delta = 4;
    if (m_capacity > std::numeric_limits<int>::max() - delta)
        Error("List capacity out of bounds (%d)", m_capacity);
    SetCapacity(m_capacity + delta);
}

int TRecordList::IndexOf(const void* item) const
{
    for (int i = 0; i < m_count; ++i)
        if (Compare(address(i), item) == 0)
            return i;
    return -1;
}

void TRecordList::Insert(int index, const void* item)
{
    if (index < 0 || index > m_count)
        Error("List index out of bounds (%d)", index);
    // The record is copied whenever it lies in the block, not only before a resize, because the
    // shift below could overwrite it even without Grow.
    if (pointsInside(item)) {
        std::vector<char> copy(static_cast<const char*>(item),
                               static_cast<const char*>(item) + m_itemSize);
        Insert(index, copy.data());
        return;
    }
    if (m_count == m_capacity)
        Grow();
    if (index < m_count)
        std::memmove(address(index + 1), address(index),
                     size_t(m_count - index) * size_t(m_itemSize));
    std::memcpy(address(index), item, size_t(m_itemSize));
    ++m_count;
}

int TRecordList::Remove(const void* item)
{
    // Only the first byte-equal record is removed; its former index is returned, or -1 when none
    // matched.
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}
