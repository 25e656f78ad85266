/*
 * Checks PK_Crc32 against known CRC-32 values and against a slow bitwise calculation of the same
 * sum. The kit's function takes and returns the bare running value, so the tests supply the
 * all-ones start and the final complement themselves. That is also what lets a block be summed in
 * pieces.
 */
#include "pkware/PkCrc32.h"

#include "PkCorpus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives the finished CRC-32 of one block. With no data the running value stays all ones, and its
// complement is 0.
uint32_t Crc(const std::vector<uint8_t>& data)
{
    unsigned int size = static_cast<unsigned int>(data.size());
    uint32_t start = 0xFFFFFFFFu;
    return ~PK_Crc32(reinterpret_cast<const char*>(data.data()), &size, &start);
}

// Bit at a time, straight from the definition.
uint32_t SlowCrc(const std::vector<uint8_t>& data)
{
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        c ^= b;
        // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
        // mixed in only when a one is shifted out.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

} // namespace

TEST(PkCrc32, GivesTheStandardCheckValues)
{
    const std::string check = "123456789";
    // This is the customary check value for CRC-32, taken over the nine digits.
    EXPECT_EQ(Crc(std::vector<uint8_t>(check.begin(), check.end())), 0xCBF43926u);
    EXPECT_EQ(Crc({}), 0u);
    EXPECT_EQ(Crc({0x00}), 0xD202EF8Du);
}

TEST(PkCrc32, AgreesWithTheBitwiseDefinitionAtEveryLengthAndOffset)
{
    const std::vector<uint8_t> data = RandomBytes(300, 42);
    // Lengths go up one by one to 7, then in growing steps: 7, 9, 11, 13, 15, 18.
    for (std::size_t from = 0; from < 9; ++from)
        for (std::size_t size = 0; from + size <= data.size(); size += 1 + size / 7) {
            const std::vector<uint8_t> part(data.begin() + from, data.begin() + from + size);
            ASSERT_EQ(Crc(part), SlowCrc(part)) << from << " " << size;
        }
}

TEST(PkCrc32, GivesTheStandardValuesOfLongBlocks)
{
    // A pattern that repeats only after 64 KiB, zeros and ones.
    const auto pattern = [](std::size_t size) {
        std::vector<uint8_t> data(size);
        // The i >> 8 term shifts each 256-byte block by one: data[0] is 0 and data[256] is 1,
        // where i * 131 alone would give 0 again.
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
        return data;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t crc;
    } cases[] = {
        {"256 bytes", pattern(256), 0x532392FFu},
        {"1000 bytes", pattern(1000), 0xFB45E7EEu},
        {"64 KiB and 5", pattern(65536 + 5), 0xE257B1E0u},
        {"1 MiB", pattern(1 << 20), 0x5DD4AA6Fu},
        {"4 KiB of zeros", std::vector<uint8_t>(4096, 0x00), 0xC71C0011u},
        {"4 KiB of ones", std::vector<uint8_t>(4096, 0xFF), 0xF154670Au},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc(c.data), c.crc) << c.name;
}

TEST(PkCrc32, AgreesWithTheBitwiseDefinitionOnLongBlocksOfEveryTailLength)
{
    const std::vector<uint8_t> data = RandomBytes(4096 + 200, 44);
    // Lengths run from 255 to 334 and from 4096 to 4175. The furthest byte used is 15 + 4175 =
    // 4190, within the 4296 made above.
    for (std::size_t from = 0; from < 16; from += 5)
        for (std::size_t size : {std::size_t(255), std::size_t(4096)})
            for (std::size_t tail = 0; tail < 80; ++tail) {
                const std::vector<uint8_t> part(data.begin() + from, data.begin() + from + size + tail);
                ASSERT_EQ(Crc(part), SlowCrc(part)) << from << " " << size + tail;
            }
}

TEST(PkCrc32, RunsALongBlockInPieces)
{
    const std::vector<uint8_t> data = RandomBytes(100000, 43);
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t pos = 0; pos < data.size();) {
        // Pieces start at 1, 2, 4 and 8 bytes and later vary up to 1237. A piece is never empty,
        // so the loop advances, and the last is cut to what remains.
        unsigned int piece =
            static_cast<unsigned int>(std::min<std::size_t>(1 + pos % 1237, data.size() - pos));
        // The result goes back in as the next start without a complement; only the finished value
        // is inverted, below.
        c = PK_Crc32(reinterpret_cast<const char*>(data.data() + pos), &piece, &c);
        pos += piece;
    }
    EXPECT_EQ(~c, SlowCrc(data));
}
