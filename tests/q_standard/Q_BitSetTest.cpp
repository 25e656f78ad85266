/*
 * Checks a bit set stored as 32-bit words together with its bit count and a running count of set
 * bits. The in-memory tests cover sizing, range checks, counting and copying, and look at the raw
 * words to pin down the layout. The file tests write a set through Q_File, compare the exact
 * bytes, and read hand-made or previously written files back. Bit i lives in word i / 32 at
 * position i % 32, and the stored form is the set-bit count, the bit count, then the words.
 */
#include "Q_BitSet.h"

#include "Q_File.h"
#include "TempDir.h"
#include "EnginePaths.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The word count is bits / 32 + 1, so an exact multiple of 32 gets a spare word: 63 gives 1 + 1 =
// 2, 64 gives 2 + 1 = 3. Even a set of no bits has one word.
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
    // Setting a bit that is already set must not raise setCount again. Bit 33 is bit 1 of word 1,
    // hence the word value 2.
    set.SetBit(33);
    EXPECT_EQ(set.setCount, 1u);
    EXPECT_EQ(set.words[1], 2u);
    EXPECT_EQ(set.TestBit(33), 1);
    EXPECT_EQ(set.TestBit(32), 0);
    // Clearing a bit that is already clear must not lower setCount.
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
    // Index 10 would still fit in word 0, so the limit has to come from bitCount and not from the
    // storage.
    set.SetBit(10);
    set.SetBit(5000);
    EXPECT_EQ(set.setCount, 0u);
    EXPECT_EQ(set.words[0], 0u);
    // Without Init the set has no bits, so index 0 is already out of range and SetAll has nothing
    // to count.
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
    // Whole words are filled, so the word holds 32 ones while setCount is 10. Counting the ones in
    // the words would therefore not give setCount.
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
    // One word is too few for 40 bits, which need 40 / 32 + 1 = 2, so Copy has to enlarge the
    // storage. Bit 39 is bit 7 of word 1, hence 0x80.
    small.Init(8);
    small.Copy(source);
    EXPECT_EQ(small.bitCount, 40u);
    EXPECT_EQ(small.setCount, 2u);
    EXPECT_EQ(small.words[0], 2u);
    EXPECT_EQ(small.words[1], 0x80u);

    Q_BitSet large;
    large.Init(200);
    large.SetAll();
    // Kept to show that Copy reuses the seven words of a 200-bit set instead of allocating again.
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

namespace {

namespace fs = std::filesystem;

// Builds the expected file bytes, lowest byte first whatever the host's byte order: 40 becomes 28
// 00 00 00 in hexadecimal.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            bytes += char(w >> (8 * b));
    return bytes;
}

// Saves the set as set.bin and returns the file's bytes. The file is closed before it is read
// back, and it stays in the directory for a caller that wants to open it.
std::string Written(const Q_BitSet& set, const TempDir& dir)
{
    Q_File file;
    EXPECT_EQ(file.OpenWrite(EnginePath(dir / "set.bin"), 0), 1);
    EXPECT_EQ(set.Write(file), 1);
    EXPECT_EQ(file.Close(), 1);
    return ReadBytes(dir / "set.bin");
}

} // namespace

TEST(Q_BitSet, WritesCountsThenWords)
{
    TempDir dir;
    Q_BitSet set;
    set.Init(40);
    set.SetBit(0);
    set.SetBit(35);
    // Two set bits, 40 bits, then the words: bit 0 gives 1, and bit 35 is bit 3 of word 1, which
    // gives 8.
    EXPECT_EQ(Written(set, dir), Words({2, 40, 1, 8}));

    // A set without Init still writes one zero word, as 0 / 32 + 1 asks for.
    Q_BitSet never;
    EXPECT_EQ(Written(never, dir), Words({0, 0, 0}));
}

TEST(Q_BitSet, ReadTakesTheStoredSetCountOver)
{
    TempDir dir;
    // 64 bits mean three words. Bits 64 to 66 in the last word lie past the bit count, yet the
    // stored count of 5 includes them and is taken as it stands.
    WriteBytes(dir / "set.bin", Words({5, 64, 0x80000001u, 0, 7}) + "tail");
    Q_File file;
    ASSERT_EQ(file.OpenRead(EnginePath(dir / "set.bin")), 1);
    Q_BitSet set;
    set.Init(3);
    ASSERT_EQ(set.Read(file), 1);
    EXPECT_EQ(set.setCount, 5u);
    EXPECT_EQ(set.bitCount, 64u);
    EXPECT_EQ(set.words[0], 0x80000001u);
    EXPECT_EQ(set.words[2], 7u);
    // Read stops after 8 + 12 bytes, so data that follows in the same file stays readable.
    EXPECT_EQ(file.GetRemaining(), 4u);
}

TEST(Q_BitSet, ReadsBackWhatItWrote)
{
    TempDir dir;
    Q_BitSet set;
    set.Init(1000);
    for (uint32_t i = 0; i < 1000; i += 7)
        set.SetBit(i);
    // Called for the file it leaves behind; the returned bytes are not needed.
    Written(set, dir);
    Q_File file;
    ASSERT_EQ(file.OpenInMemory(EnginePath(dir / "set.bin"), nullptr, 0), 1);
    Q_BitSet back;
    ASSERT_EQ(back.Read(file), 1);
    EXPECT_EQ(back.setCount, set.setCount);
    EXPECT_EQ(back.bitCount, 1000u);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(back.TestBit(i), i % 7 == 0 ? 1 : 0) << i;
}

TEST(Q_BitSet, ReadFailsOnTruncatedOrOversizedFormsAndLeavesTheSetEmpty)
{
    // 40 bits need two words and 64 need three, so the last case is one word short. The largest
    // bit count would need 134217728 words, while just two follow.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"half the set-bit count", Words({1}).substr(0, 2)},
        {"no bit count", Words({1})},
        {"no words", Words({1, 40})},
        {"one word of two", Words({1, 40, 1})},
        {"a word cut short", Words({1, 40, 1, 0}).substr(0, 15)},
        {"a bit count the file cannot hold", Words({0, 0xFFFFFFFFu, 0, 0})},
        {"a bit count one word too large", Words({0, 64, 0, 0})},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteBytes(dir / "bad.bin", c.bytes);
        for (int inMemory : {0, 1}) {
            Q_File file;
            if (inMemory && c.bytes.empty())
                continue; // an empty file has no memory copy
            ASSERT_EQ(inMemory ? file.OpenInMemory(EnginePath(dir / "bad.bin"), nullptr, 0)
                               : file.OpenRead(EnginePath(dir / "bad.bin")),
                      1)
                << c.what;
            Q_BitSet set;
            // Filled beforehand, so that a failed Read must drop the old contents and not merely
            // leave them alone.
            set.Init(10);
            set.SetAll();
            EXPECT_EQ(set.Read(file), 0) << c.what;
            EXPECT_EQ(set.words, nullptr) << c.what;
            EXPECT_EQ(set.bitCount, 0u) << c.what;
            EXPECT_EQ(set.setCount, 0u) << c.what;
        }
    }
}

TEST(Q_BitSet, WriteFailsOnAFileThatCannotBeWritten)
{
    TempDir dir;
    WriteBytes(dir / "read.bin", "x");
    Q_File file;
    ASSERT_EQ(file.OpenRead(EnginePath(dir / "read.bin")), 1);
    Q_BitSet set;
    set.Init(8);
    EXPECT_EQ(set.Write(file), 0);
    Q_File closed;
    EXPECT_EQ(set.Write(closed), 0);
}
