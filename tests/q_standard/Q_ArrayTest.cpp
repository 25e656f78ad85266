/*
 * Checks a growable array through its public fields, so that storage, capacity and count can be
 * compared as well as return values. An array built with two sizes has no storage until Reset is
 * called, whereas Init takes the sizes and allocates in one go. Capacity rises in whole steps of
 * growBy, and count follows the highest index touched. Searches go through operator==, which is
 * why a record type with its own comparisons is used beside plain int.
 */
#include "Q_Array.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A record that is found by its name, as the editor's type tables are.
struct Named {
    std::string name;
    int value = 0;
};
// Ignores value, so AddUnique treats two records with the same name as duplicates.
bool operator==(const Named& a, const Named& b)
{
    return a.name == b.name;
}
// Lets Find and Remove take a bare name without building a record.
bool operator==(const Named& a, const std::string& name)
{
    return a.name == name;
}

} // namespace

TEST(Q_Array, ResetAllocatesTheInitialSizeZeroed)
{
    Q_Array<int> array(4, 4);
    EXPECT_EQ(array.items, nullptr);
    array.Reset();
    EXPECT_EQ(array.capacity, 4u);
    EXPECT_EQ(array.count, 0u);
    for (uint32_t i = 0; i < array.capacity; ++i)
        EXPECT_EQ(array.items[i], 0);
}

TEST(Q_Array, ElementAtGrowsByWholeStepsAndZeroesNewElements)
{
    Q_Array<int> array(4, 4);
    array.Reset();
    *array.ElementAt(0) = 5;
    // Index 9 needs ten slots: 4 + 4 = 8 is too few, so a second step gives 12.
    int* ninth = array.ElementAt(9);
    EXPECT_EQ(array.capacity, 12u);
    EXPECT_EQ(array.count, 10u);
    EXPECT_EQ(*ninth, 0);
    EXPECT_EQ(array[0], 5);
    // Runs to capacity, not count, so the spare slots 10 and 11 must be zero too.
    for (uint32_t i = 1; i < array.capacity; ++i)
        EXPECT_EQ(array.items[i], 0) << i;
    array.ElementAt(3);
    EXPECT_EQ(array.count, 10u); // never shrinks
    array.ElementAt(12);
    EXPECT_EQ(array.capacity, 16u);
}

TEST(Q_Array, AddUniqueFindsAnEqualElementOrAppendsGrowingOneStep)
{
    Q_Array<int> array(2, 3);
    array.Reset();
    EXPECT_EQ(array.AddUnique(7), 0);
    EXPECT_EQ(array.AddUnique(8), 1);
    EXPECT_EQ(array.AddUnique(7), 0);
    EXPECT_EQ(array.capacity, 2u);
    // The third distinct value does not fit two slots, so one step gives 2 + 3 = 5.
    EXPECT_EQ(array.AddUnique(9), 2);
    EXPECT_EQ(array.capacity, 5u);
    EXPECT_EQ(array.count, 3u);
}

TEST(Q_Array, RecordsAreFoundAndRemovedByTheirKey)
{
    Q_Array<Named> array;
    array.Init(4, 4);
    EXPECT_EQ(array.AddUnique({"pine", 1}), 0);
    EXPECT_EQ(array.AddUnique({"oak", 2}), 1);
    // The name is already there, so the new record is dropped and the stored value stays 1.
    EXPECT_EQ(array.AddUnique({"pine", 3}), 0);
    EXPECT_EQ(array[0].value, 1);
    int index = -1;
    EXPECT_EQ(array.Find(std::string("oak"), &index), 1);
    EXPECT_EQ(index, 1);
    // The result is a found flag; the position comes back through the pointer.
    EXPECT_EQ(array.Find(std::string("elm"), &index), 0);
    EXPECT_EQ(array.Remove(std::string("pine")), 1);
    EXPECT_EQ(array.count, 1u);
    EXPECT_EQ(array[0].name, "oak");
    EXPECT_TRUE(array.items[1].name.empty()); // the vacated slot holds no copy
    EXPECT_EQ(array.Remove(std::string("pine")), 0);
}

TEST(Q_Array, InitTurnsZeroSizesIntoOne)
{
    Q_Array<int> array;
    array.Init(0, 0);
    EXPECT_EQ(array.initialSize, 1u);
    EXPECT_EQ(array.growBy, 1u);
    EXPECT_EQ(array.capacity, 1u);
}

TEST(Q_Array, CopyTakesTheSourceLayout)
{
    Q_Array<Named> source(2, 5);
    source.Reset();
    source.Add({"a", 1});
    source.Add({"b", 2});
    // This record exceeds the two initial slots, so capacity now differs from initialSize and the
    // copy must carry both.
    source.Add({"c", 3});

    Q_Array<Named> target(1, 1);
    target.Reset();
    target.Copy(source);
    EXPECT_EQ(target.count, 3u);
    EXPECT_EQ(target.capacity, source.capacity);
    EXPECT_EQ(target.initialSize, 2u);
    EXPECT_EQ(target.growBy, 5u);
    EXPECT_EQ(target[2].name, "c");
    EXPECT_NE(target.items, source.items);

    // Copying onto itself must not release the elements before they are read.
    target.Copy(target);
    EXPECT_EQ(target.count, 3u);

    // Never Reset and without elements, yet its sizes still replace those of the target.
    Q_Array<Named> empty(6, 2);
    target.Copy(empty);
    EXPECT_EQ(target.count, 0u);
    EXPECT_EQ(target.capacity, 6u);
    EXPECT_EQ(target.growBy, 2u);
}

TEST(Q_Array, FreeZeroesTheHeader)
{
    Q_Array<int> array(4, 4);
    array.Reset();
    array.Add(1);
    array.Free();
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.capacity, 0u);
    EXPECT_EQ(array.initialSize, 0u);
    EXPECT_EQ(array.growBy, 0u);
    EXPECT_EQ(array.count, 0u);
}
