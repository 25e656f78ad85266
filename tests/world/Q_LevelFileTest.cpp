/*
 * Checks how arrays of plain records and single fields travel through a level file. On the write
 * side a test saves with WriteRecordArray and compares the exact bytes; on the read side it sets
 * the bytes and lets ReadRecordArray fill a pointer and a count. A stored array is a 32-bit flag,
 * followed, if the flag is nonzero, by a 32-bit count and the raw records. The callback's success
 * is judged by the value that Save or Load returns.
 */
#include "Q_LevelFile.h"

#include "AllocationWatch.h"
#include "RecordFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Pair {
    uint32_t a;
    uint32_t b;
};
// The expected bytes list each record as two 32-bit words, so the struct must have no padding.
static_assert(sizeof(Pair) == 8);

} // namespace

TEST(Q_LevelFile, WritesAnArrayAsPresentCountAndRecords)
{
    RecordFile file;
    const Pair pairs[2] = {{1, 2}, {3, 4}};
    ASSERT_EQ(file.Save([&](Q_File& f) { return Q_LevelFile::WriteRecordArray(f, pairs, 2, sizeof(Pair)); }),
              1);
    EXPECT_EQ(file.Bytes(), ByteWriter().U32(1).U32(2).U32(1).U32(2).U32(3).U32(4).bytes);
}

TEST(Q_LevelFile, WritesAMissingOrEmptyArrayAsTheSingleFlagZero)
{
    RecordFile file;
    const Pair pair = {1, 2};
    ASSERT_EQ(file.Save([&](Q_File& f) {
        // A null pointer with count 3 and a valid pointer with count 0 must each give one zero
        // word, 8 bytes in all.
        return Q_LevelFile::WriteRecordArray(f, nullptr, 3, sizeof(Pair)) &&
               Q_LevelFile::WriteRecordArray(f, &pair, 0, sizeof(Pair));
    }),
              1);
    EXPECT_EQ(file.Bytes(), ByteWriter().U32(0).U32(0).bytes);
}

TEST(Q_LevelFile, ReadsAnArrayWithAnyNonzeroPresentFlag)
{
    RecordFile file;
    file.SetBytes(ByteWriter().U32(7).U32(1).U32(5).U32(6).bytes);
    Pair* pairs = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(file.Load([&](Q_File& f) { return Q_LevelFile::ReadRecordArray(f, pairs, count); }), 1);
    ASSERT_EQ(count, 1u);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].a, 5u);
    EXPECT_EQ(pairs[0].b, 6u);
    // The reader allocated the array with new[], and the caller owns it.
    delete[] pairs;
}

TEST(Q_LevelFile, KeepsTheArrayWhenNoneIsStoredAndEmptiesItForCountZero)
{
    RecordFile file;
    // Two stored arrays: flag 0 first, then flag 1 with count 0.
    file.SetBytes(ByteWriter().U32(0).U32(1).U32(0).bytes);
    Pair* pairs = new Pair[1]{{9, 9}};
    uint32_t count = 1;
    ASSERT_EQ(file.Load([&](Q_File& f) {
        if (!Q_LevelFile::ReadRecordArray(f, pairs, count) || pairs == nullptr || count != 1)
            return 0;
        return Q_LevelFile::ReadRecordArray(f, pairs, count);
    }),
              1);
    EXPECT_EQ(pairs, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(Q_LevelFile, FailsAtACountLargerThanTheRestWithoutAllocatingOrChangingTheArray)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // In the last case 0x20000001 records of 8 bytes are 0x100000008 bytes, which cut to 32 bits
    // is 8, just what follows the count. Only a wider calculation notices that the data is short.
    const Case cases[] = {
        {"no flag", {}},
        {"flag, no count", ByteWriter().U32(1).bytes},
        {"huge count", ByteWriter().U32(1).U32(0xFFFFFFFF).U32(1).U32(2).bytes},
        {"count one too many", ByteWriter().U32(1).U32(2).U32(1).U32(2).U32(3).bytes},
        {"count wrapping 32 bits times the size", ByteWriter().U32(1).U32(0x20000001).U32(1).U32(2).bytes},
    };
    for (const Case& c : cases) {
        RecordFile file;
        file.SetBytes(c.bytes);
        // The array is a local, so a failed read must neither free nor replace it.
        Pair keep = {4, 4};
        Pair* pairs = &keep;
        uint32_t count = 1;
        int result = -2;
        const AllocationStats stats = Measure([&] {
            result = file.Load([&](Q_File& f) { return Q_LevelFile::ReadRecordArray(f, pairs, count); });
        });
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(pairs, &keep) << c.what;
        EXPECT_EQ(count, 1u) << c.what;
        EXPECT_LT(stats.largest, 4096u) << c.what;
    }
}

TEST(Q_LevelFile, ReadsFieldsOnlyWhenWhole)
{
    RecordFile file;
    // Three bytes: the 16-bit read takes two, and the one left is too short for 32 bits, so value
    // must keep its 77.
    file.SetBytes(ByteWriter().U16(0x1234).U8(0xAB).bytes);
    uint16_t word = 0;
    uint32_t value = 77;
    ASSERT_EQ(file.Load([&](Q_File& f) {
        return Q_LevelFile::ReadU16(f, word) && !Q_LevelFile::ReadU32(f, value);
    }),
              1);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(value, 77u);
}
