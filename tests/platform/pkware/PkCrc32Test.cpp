#include "pkware/PkCrc32.h"

#include "PkCorpus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

} // namespace

TEST(PkCrc32, GivesTheStandardCheckValues)
{
    const std::string check = "123456789";
    EXPECT_EQ(Crc(std::vector<uint8_t>(check.begin(), check.end())), 0xCBF43926u);
    EXPECT_EQ(Crc({}), 0u);
    EXPECT_EQ(Crc({0x00}), 0xD202EF8Du);
}

TEST(PkCrc32, AgreesWithTheBitwiseDefinitionAtEveryLengthAndOffset)
{
    const std::vector<uint8_t> data = RandomBytes(300, 42);
    for (std::size_t from = 0; from < 9; ++from)
        for (std::size_t size = 0; from + size <= data.size(); size += 1 + size / 7) {
            const std::vector<uint8_t> part(data.begin() + from, data.begin() + from + size);
            ASSERT_EQ(Crc(part), SlowCrc(part)) << from << " " << size;
        }
}

TEST(PkCrc32, RunsALongBlockInPieces)
{
    const std::vector<uint8_t> data = RandomBytes(100000, 43);
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t pos = 0; pos < data.size();) {
        unsigned int piece =
            static_cast<unsigned int>(std::min<std::size_t>(1 + pos % 1237, data.size() - pos));
        c = PK_Crc32(reinterpret_cast<const char*>(data.data() + pos), &piece, &c);
        pos += piece;
    }
    EXPECT_EQ(~c, SlowCrc(data));
}
