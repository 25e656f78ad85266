/*
 * Compares what a Q_VertexBlockPack gives for a block, whether packed ahead or on demand, with a
 * direct Q_Pack of the same records, and counts how many packings that took. Block and Noise make
 * the input, FreshPack the expected header and bytes, and Packed joins both into one string so
 * that a single comparison covers them. The last tests cover empty input, dropped results and a
 * pack destroyed right after PackAhead.
 */
#include "Q_VertexBlockPack.h"

#include "Q_Pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes like a vertex block's: records of 21 bytes, mostly alike, with the
// height of every few differing by `seed`.
std::vector<uint8_t> Block(uint32_t records, uint32_t seed)
{
    std::vector<uint8_t> bytes(size_t{records} * 21, 0);
    for (uint32_t i = 0; i < records; ++i) {
        uint8_t* record = &bytes[size_t{i} * 21];
        // For i = 2 this is 14 % 13 = 1 plus the seed, so seeds 0 and 1 give 1 and 2: blocks of
        // these two seeds differ in each record.
        record[0] = uint8_t(i * 7 % 13 + seed);
        record[3] = 0x41;
        record[4] = uint8_t(i / 97);
        record[9] = 2;
    }
    return bytes;
}

// Bytes that implode does not shorten.
std::vector<uint8_t> Noise(uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return bytes;
}

// The header and stored bytes of Q_Pack, as one string.
std::string Packed(const Q_PackHeader& header, const uint8_t* stored)
{
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    if (header.storedSize)
        bytes.append(reinterpret_cast<const char*>(stored), header.storedSize);
    return bytes;
}

std::string FreshPack(const std::vector<uint8_t>& records)
{
    Q_PackHeader header{};
    std::vector<uint8_t> stored(records.size());
    const uint32_t size = uint32_t(records.size());
    // An empty block, or a Q_Pack that reports failure, ends as an all-zero header; its storedSize
    // of 0 then makes Packed leave the stored bytes unread.
    if (!size || !Q_Pack(records.data(), size, stored.data(), size, header))
        header = Q_PackHeader{};
    return Packed(header, stored.data());
}

TEST(Q_VertexBlockPack, EveryBlockComesOutAsPackingItNowGivesAndEachPackingIsDoneOnce)
{
    const std::vector<uint8_t> a = Block(4000, 0), b = Block(4000, 1), noise = Noise(3000);
    struct Step {
        bool ahead; // PackAhead, else Pack
        const std::vector<uint8_t>* records;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // The expected GetPackCount after all steps. Only the latest packing can be reused: a, b,
        // a takes 3, because b has replaced the first a, while a packing ahead followed by the
        // same records takes 1.
        uint32_t packs;
    } cases[] = {
        {"packed when written", {{false, &a}}, 1},
        {"packed ahead, written the same", {{true, &a}, {false, &a}}, 1},
        {"packed ahead, changed before it is written", {{true, &a}, {false, &b}}, 2},
        {"written twice the same", {{false, &a}, {false, &a}}, 1},
        {"packed ahead again the same", {{true, &a}, {true, &a}, {false, &a}}, 1},
        {"packed ahead after the same was written", {{false, &a}, {true, &a}, {false, &a}}, 1},
        {"changed and changed back", {{false, &a}, {false, &b}, {false, &a}}, 3},
        {"packed ahead, then another ahead", {{true, &a}, {true, &b}, {false, &b}, {false, &a}}, 3},
        {"bytes packing does not shorten", {{true, &noise}, {false, &noise}}, 1},
    };
    for (const auto& c : cases) {
        Q_VertexBlockPack pack;
        for (const Step& step : c.steps) {
            if (step.ahead) {
                // PackAhead is given the records by move, so it gets a copy and the case's own
                // block stays whole for later steps and for FreshPack.
                std::vector<uint8_t> copy = *step.records;
                pack.PackAhead(std::move(copy));
                continue;
            }
            Q_PackHeader header{};
            const uint8_t* stored = pack.Pack(*step.records, header);
            EXPECT_EQ(Packed(header, stored), FreshPack(*step.records)) << c.name;
        }
        EXPECT_EQ(pack.GetPackCount(), c.packs) << c.name;
    }
}

TEST(Q_VertexBlockPack, AnEmptyBlockHasAnEmptyHeaderAndNothingStored)
{
    Q_VertexBlockPack pack;
    pack.PackAhead({});
    // The header starts with non-zero fields, so the zeros below must have been written by Pack.
    Q_PackHeader header{1, 2, 3};
    pack.Pack({}, header);
    EXPECT_EQ(header.storedSize, 0u);
    EXPECT_EQ(header.unpackedSize, 0u);
    EXPECT_EQ(header.crc32, 0u);
}

TEST(Q_VertexBlockPack, APackingUnderWayEndsBeforeThePackGoes)
{
    // Nothing is left running (or reading freed records) after the pack.
    for (int i = 0; i < 20; ++i) {
        Q_VertexBlockPack pack;
        pack.PackAhead(Block(20000, uint32_t(i)));
    }
    Q_VertexBlockPack pack;
    pack.PackAhead(Block(20000, 3));
    // Forget drops the result made ahead, so packing the same records again counts as a second
    // packing; the count itself is not reset.
    pack.Forget();
    Q_PackHeader header{};
    const std::vector<uint8_t> block = Block(20000, 3);
    // Packed takes the header by reference and reads it only in its body, after Pack has run as an
    // argument and filled it.
    EXPECT_EQ(Packed(header, pack.Pack(block, header)), FreshPack(block));
    EXPECT_EQ(pack.GetPackCount(), 2u);
}

} // namespace
