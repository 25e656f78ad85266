// What the enumeration and data table readers share of the game database file:
// its header (version, enumeration block offset, data block offset) and its
// little-endian numbers.
#pragma once

#include <cstdint>

class Q_File;

namespace CDatabaseFile {

// The least a serialised string takes: its flag and its count.
constexpr uint64_t kMinStringSize = 5;

// The blocks, by where their offsets stand in the header.
enum Block : uint32_t { kEnumBlock = 4, kDataBlock = 12 };

uint32_t GetU32(const uint8_t* b);
uint64_t GetU64(const uint8_t* b);
int ReadU32(Q_File& file, uint32_t& value);

// Reads the header (the file stands at its start), checks its version, seeks
// to the block and reads the count that begins it. 0 when any of it fails.
int OpenBlock(Q_File& file, Block block, uint32_t& count);

} // namespace CDatabaseFile
