/*
 * Tests TRecordList, a list of fixed-size records handled as raw bytes, and its typed wrapper
 * TTypedRecordList<T>. The tests pin down the capacity growth steps, the order kept by insert and
 * delete, the byte-wise comparison that IndexOf and Remove use, zero filling on SetCount, and the
 * ERecordListError messages for bad sizes, indices and counts.
 */
#include "util/record_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Two 32-bit fields, so comparing records byte by byte compares exactly a and b.
struct Pair {
    std::int32_t a;
    std::int32_t b;
};

std::vector<int> firsts(const TTypedRecordList<Pair>& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.at(i).a);
    return out;
}

// Runs action and requires an ERecordListError carrying exactly message; other exception types
// propagate out.
void expectError(const std::function<void()>& action, const char* message)
{
    try {
        action();
        ADD_FAILURE() << "no ERecordListError, expected " << message;
    } catch (const ERecordListError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(message));
        EXPECT_STREQ(e.className(), "ERecordListError");
    }
}

TEST(RecordList, GrowthFollowsCapacityBands)
{
    // capacity before Add -> capacity after
    const std::vector<std::pair<int, int>> cases = {
        {0, 4}, {4, 8}, {8, 12}, {12, 28}, {64, 80}, {65, 81}, {100, 125}};
    // Growth steps from the table: capacity 0 goes to 4, 4 to 8 and 8 to 12, then 12 jumps to 28.
    // From 64 up a quarter is added: 64 to 80, 65 to 81 (65 / 4 = 16), 100 to 125.
    for (auto [before, after] : cases) {
        TRecordList list(4);
        list.SetCapacity(before);
        // Filling the list to capacity first forces Add to grow.
        list.SetCount(before);
        const std::int32_t value = 7;
        list.Add(&value);
        EXPECT_EQ(list.Capacity(), after) << "from " << before;
        EXPECT_EQ(list.Count(), before + 1);
    }
}

TEST(RecordList, AddSequenceGrowsFrom8To12To28)
{
    TTypedRecordList<Pair> list;
    std::vector<int> caps;
    for (int i = 0; i < 13; ++i) {
        list.Add(Pair{i, -i});
        caps.push_back(list.Capacity());
    }
    EXPECT_EQ(caps, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 28}));
    EXPECT_EQ(list.at(12).b, -12);
}

TEST(RecordList, InsertDeleteRemoveKeepOrder)
{
    TTypedRecordList<Pair> list;
    for (int i = 0; i < 5; ++i)
        list.Add(Pair{i, 0});
    list.Insert(0, Pair{10, 0});
    // After the first insert Count is 6, so inserting at 6 appends.
    list.Insert(6, Pair{11, 0});
    list.Insert(3, Pair{12, 0});
    EXPECT_EQ(firsts(list), (std::vector<int>{10, 0, 1, 12, 2, 3, 4, 11}));
    list.Delete(0);
    list.Delete(6);
    EXPECT_EQ(firsts(list), (std::vector<int>{0, 1, 12, 2, 3, 4}));
    // Remove returns the index it removed, here 2, or -1 when no record matches; IndexOf needs
    // every byte to match, so {4, 1} is not found.
    EXPECT_EQ(list.Remove(Pair{12, 0}), 2);
    EXPECT_EQ(list.Remove(Pair{12, 0}), -1);
    EXPECT_EQ(list.IndexOf(Pair{4, 0}), 4);
    EXPECT_EQ(list.IndexOf(Pair{4, 1}), -1);
    EXPECT_EQ(firsts(list), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RecordList, DuplicateRecordsRemoveFirstOnly)
{
    TTypedRecordList<Pair> list;
    list.Add(Pair{1, 1});
    list.Add(Pair{2, 2});
    list.Add(Pair{1, 1});
    EXPECT_EQ(list.Remove(Pair{1, 1}), 0);
    EXPECT_EQ(firsts(list), (std::vector<int>{2, 1}));
}

TEST(RecordList, SetCountZeroFillsAndShrinks)
{
    TTypedRecordList<Pair> list;
    list.Add(Pair{5, 6});
    list.Delete(0);
    // the freed slot still holds the old bytes; growing the count must clear them
    list.SetCount(3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_GE(list.Capacity(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.at(i).a, 0);
        EXPECT_EQ(list.at(i).b, 0);
    }
    // Growing past capacity sets capacity to exactly the new count, 10; shrinking the count keeps
    // that capacity, while Clear releases both.
    list.SetCount(10);
    EXPECT_EQ(list.Capacity(), 10);
    list.at(9) = Pair{9, 9};
    list.SetCount(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 10);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(RecordList, CompareIsByteEquality)
{
    TRecordList list(3);
    const char x[3] = {1, 2, 3}, y[3] = {1, 2, 3}, z[3] = {1, 2, 4};
    EXPECT_EQ(list.Compare(x, y), 0);
    // Compare gives 0 for equal bytes and a nonzero value otherwise; the test expects 2 for
    // records that first differ at byte 2.
    EXPECT_EQ(list.Compare(x, z), 2);
}

TEST(RecordList, AddingOwnRecordSurvivesGrowth)
{
    TTypedRecordList<Pair> list;
    for (int i = 0; i < 4; ++i)
        list.Add(Pair{i, i});
    // The list is full, so the next Add reallocates while its argument, from Get, points into the
    // list's own storage; the expected contents show the record still arrives intact.
    ASSERT_EQ(list.Count(), list.Capacity());
    list.TRecordList::Add(list.Get(1));
    list.TRecordList::Insert(0, list.Get(3));
    EXPECT_EQ(firsts(list), (std::vector<int>{3, 0, 1, 2, 3, 1}));
}

TEST(RecordList, Errors)
{
    // Item sizes of zero or below are rejected in the constructor.
    expectError([] { TRecordList list(0); }, "Invalid item size (0)");
    expectError([] { TRecordList list(-3); }, "Invalid item size (-3)");
    TTypedRecordList<Pair> list;
    list.Add(Pair{1, 1});
    list.Add(Pair{2, 2});
    expectError([&] { list.Get(2); }, "List index out of bounds (2)");
    expectError([&] { list.Get(-1); }, "List index out of bounds (-1)");
    expectError([&] { list.Put(2, &list.at(0)); }, "List index out of bounds (2)");
    expectError([&] { list.Delete(5); }, "List index out of bounds (5)");
    expectError([&] { list.Insert(3, Pair{0, 0}); }, "List index out of bounds (3)");
    // A capacity below Count, here 1 with two items, is rejected.
    expectError([&] { list.SetCapacity(1); }, "List capacity out of bounds (1)");
    expectError([&] { list.SetCount(-1); }, "List count out of bounds (-1)");
    // a failed operation leaves the list as it was
    EXPECT_EQ(firsts(list), (std::vector<int>{1, 2}));
    list.Insert(2, Pair{3, 3}); // at Count is allowed
    EXPECT_EQ(firsts(list), (std::vector<int>{1, 2, 3}));
}

} // namespace
