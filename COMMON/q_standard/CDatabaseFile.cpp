/*
 * Reads the database header and its numbers byte by byte, so results don't depend on the host's
 * byte order.
 */
#include "CDatabaseFile.h"

#include "Q_File.h"

namespace CDatabaseFile {

namespace {

constexpr uint32_t kDatabaseVersion = 2;
constexpr uint32_t kHeaderSize = 20;

} // namespace

uint32_t GetU32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t GetU64(const uint8_t* b)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | b[i];
    return value;
}

int ReadU32(Q_File& file, uint32_t& value)
{
    uint8_t b[4];
    if (!file.Read(b, 1, sizeof b))
        return 0;
    value = GetU32(b);
    return 1;
}

int OpenBlock(Q_File& file, Block block, uint32_t& count)
{
    uint8_t header[kHeaderSize];
    if (!file.Read(header, 1, kHeaderSize) || GetU32(header) != kDatabaseVersion)
        return 0;
    // The Block value is itself a byte offset into the header: kDataBlock is 12, so bytes 12 to 19
    // hold the 64-bit offset.
    return file.Seek(GetU64(header + block)) && ReadU32(file, count);
}

} // namespace CDatabaseFile
