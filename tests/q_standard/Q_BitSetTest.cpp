#include "Q_BitSet.h"

#include <gtest/gtest.h>

TEST(Q_BitSet, HoldsOneWordMoreThanNOverThirtyTwo)
{
    struct Case {
        uint32_t bits, words;
    } cases[] = {{0, 1}, {1, 1}, {31, 1}, {32, 2}, {63, 2}, {64, 3}, {100, 4}};
    for (const Case& c : cases) {
        Q_BitSet set;
        set.Init(c.bits);
        EXPECT_EQ(Q_BitSet::WordCount(c.bits), c.words) << c.bits;
        EXPECT_EQ(set.bitCount, c.bits);
        EXPECT_EQ(set.setCount, 0u);
        for (uint32_t w = 0; w < c.words; ++w)
            EXPECT_EQ(set.words[w], 0u);
    }
}

TEST(Q_BitSet, CountsABitOnlyWhenItChanges)
{
    Q_BitSet set;
    set.Init(64);
    set.SetBit(33);
    set.SetBit(33);
    EXPECT_EQ(set.setCount, 1u);
    EXPECT_EQ(set.words[1], 2u);
    EXPECT_EQ(set.TestBit(33), 1);
    EXPECT_EQ(set.TestBit(32), 0);
    set.ClearBit(32);
    EXPECT_EQ(set.setCount, 1u);
    set.ClearBit(33);
    set.ClearBit(33);
    EXPECT_EQ(set.setCount, 0u);
    EXPECT_EQ(set.words[1], 0u);
}

TEST(Q_BitSet, IgnoresIndicesPastTheBitCount)
{
    Q_BitSet set;
    set.Init(10);
    set.SetBit(10);
    set.SetBit(5000);
    EXPECT_EQ(set.setCount, 0u);
    EXPECT_EQ(set.words[0], 0u);
    Q_BitSet empty;
    empty.SetBit(0);
    empty.SetAll();
    empty.ClearAll();
    EXPECT_EQ(empty.setCount, 0u);
}

TEST(Q_BitSet, SetAllFillsTheWholeLastWord)
{
    Q_BitSet set;
    set.Init(10);
    set.SetAll();
    EXPECT_EQ(set.setCount, 10u);
    EXPECT_EQ(set.words[0], 0xFFFFFFFFu);
    set.ClearAll();
    EXPECT_EQ(set.setCount, 0u);
    EXPECT_EQ(set.words[0], 0u);
}

TEST(Q_BitSet, FreeDropsWordsAndCounts)
{
    Q_BitSet set;
    set.Init(40);
    set.SetBit(3);
    set.Free();
    EXPECT_EQ(set.words, nullptr);
    EXPECT_EQ(set.bitCount, 0u);
    EXPECT_EQ(set.setCount, 0u);
}

TEST(Q_BitSet, CopyGrowsASmallerSetAndKeepsTheWordsOfALargerOne)
{
    Q_BitSet source;
    source.Init(40);
    source.SetBit(1);
    source.SetBit(39);

    Q_BitSet small;
    small.Init(8);
    small.Copy(source);
    EXPECT_EQ(small.bitCount, 40u);
    EXPECT_EQ(small.setCount, 2u);
    EXPECT_EQ(small.words[0], 2u);
    EXPECT_EQ(small.words[1], 0x80u);

    Q_BitSet large;
    large.Init(200);
    large.SetAll();
    uint32_t* words = large.words;
    large.Copy(source);
    EXPECT_EQ(large.words, words);
    EXPECT_EQ(large.bitCount, 40u);
    EXPECT_EQ(large.setCount, 2u);
    EXPECT_EQ(large.words[0], 2u);
    EXPECT_EQ(large.words[1], 0x80u);
    EXPECT_EQ(large.words[2], 0xFFFFFFFFu); // past the source's words: kept

    Q_BitSet copied(source);
    EXPECT_NE(copied.words, source.words);
    EXPECT_EQ(copied.TestBit(39), 1);
}
