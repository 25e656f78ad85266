// Entry packing: the 12-byte header in front of a packed block and the glue
// over the DCL implode kit that fills and reads it.  ZPK archive entries and
// name tables and the vertex block of a level's terrain section are packed
// this way: implode in binary mode with a 1024-byte dictionary, or the bytes
// unchanged when that would not make them smaller.
#pragma once

#include <cstdint>
#include <functional>

// The header of a packed block, kept in memory byte for byte as stored.  When
// the stored size equals the unpacked size the stored bytes are the unpacked
// bytes; otherwise they are a DCL implode stream.
struct Q_PackHeader {
    uint32_t storedSize;   // bytes following the header
    uint32_t unpackedSize; // bytes they stand for
    uint32_t crc32;        // CRC-32 of the unpacked bytes
};
static_assert(sizeof(Q_PackHeader) == 12);

// Packs `size` bytes into `destination` (at most `capacity` bytes) and fills
// the header.  Returns the stored size: the packed size when packing made the
// data shorter and fitted, else `size` with the bytes copied unchanged.  0 for
// null buffers, a size or capacity of 0, overlapping source and destination,
// or a capacity below the size.
uint32_t Q_Pack(const void* source, uint32_t size, void* destination, uint32_t capacity,
                Q_PackHeader& header);

// Unpacks a block whose header is `header` and whose `storedSize` bytes are at
// `source` into `destination` (at most `capacity` bytes).  Returns the unpacked
// size, or 0 when anything is wrong: null buffers, sizes of 0, a block shorter
// than its header says, too little room, packed data that does not decode to
// exactly the unpacked size or a CRC-32 that does not match.
uint32_t Q_Unpack(const void* source, uint32_t storedSize, void* destination, uint32_t capacity,
                  const Q_PackHeader& header);

// As Q_Unpack, into a buffer of its own (free it with delete[]) that grows
// with the bytes the block really decodes to, up to the header's unpacked
// size: a damaged header that claims far more than its data holds never has
// that much allocated.  Null when Q_Unpack would return 0.
uint8_t* Q_UnpackToNew(const void* source, uint32_t storedSize, const Q_PackHeader& header);

// As Q_Unpack, handing the bytes on as they are decoded: each time more are
// in place at the front of `destination`, `arrived` is told how many are in
// place so far (in order, the last time the unpacked size).  A block is only
// known sound at the end: bytes handed on may belong to a block that then
// fails (the result is 0).  `arrived` returning false stops the unpacking
// (result 0).  It has a work buffer of its own: other packing and unpacking
// go on beside it, and one in-order unpacking waits for another.
uint32_t Q_UnpackInOrder(const void* source, uint32_t storedSize, void* destination, uint32_t capacity,
                         const Q_PackHeader& header, const std::function<bool(uint32_t)>& arrived);

// As Q_UnpackInOrder, but the bytes are not run through the checksum: the
// caller does that (in pieces, on any threads, joined by Q_Crc32Combine) and
// holds the result against the header with Q_PackChecksumMatches before it
// takes the block as sound.
uint32_t Q_UnpackInOrderUnchecked(const void* source, uint32_t storedSize, void* destination, uint32_t capacity,
                                  const Q_PackHeader& header, const std::function<bool(uint32_t)>& arrived);

// The standard CRC-32 (reflected polynomial 0xEDB88320, preset and final
// complement), through the kit's table-driven routine.
uint32_t Q_Crc32(const void* data, uint32_t length);

// The CRC-32 of A followed by B, from the CRC-32 of A, the CRC-32 of B and
// B's length.
uint32_t Q_Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

// Q_Crc32Combine over pieces that follow one another, from the first: the
// CRC-32 of all their bytes.  A piece as long as the one before (bands of
// rows, say) reuses the factor its length needs.
class Q_Crc32Joiner {
  public:
    void Append(uint32_t crc, uint64_t length);
    uint32_t Crc() const { return m_crc; }

  private:
    uint32_t m_crc = 0; // the CRC-32 of no bytes
    uint64_t m_length = 0;
    uint32_t m_factor = 0; // for pieces of m_length bytes; 0 until the first
};

// Whether `crc`, the CRC-32 of a block's unpacked bytes, is its header's.
bool Q_PackChecksumMatches(uint32_t crc, const Q_PackHeader& header);
