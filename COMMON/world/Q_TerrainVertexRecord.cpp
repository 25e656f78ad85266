/*
 * Packs one vertex into the level file's 21 bytes, writing each number low byte first by shifts,
 * so that the output needs no alignment and Decode reads the same values back.
 */
#include "Q_TerrainVertexRecord.h"

#include <cstring>

namespace {

void PutU16(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* out, uint32_t v)
{
    PutU16(out, static_cast<uint16_t>(v));
    PutU16(out + 2, static_cast<uint16_t>(v >> 16));
}

uint32_t FloatBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace

namespace Q_TerrainVertexRecord {

void Encode(const Fields& f, uint8_t* out)
{
    PutU32(out + 0, FloatBits(f.height));
    PutU16(out + 4, static_cast<uint16_t>(f.color >> 8));
    out[6] = static_cast<uint8_t>(f.color);
    PutU16(out + 7, f.shades);
    out[9] = f.tileCode;
    PutU32(out + 10, static_cast<uint32_t>(f.texture));
    PutU32(out + 14, static_cast<uint32_t>(f.waterBody));
    PutU16(out + 18, static_cast<uint16_t>(f.flags >> 12));
    // Flag bits 30 and 31 move down to bits 2 and 3: flags 0x80000001 give 1 | 2 << 2 = 9.
    out[20] = static_cast<uint8_t>((f.flags & 3u) | ((f.flags >> 30) & 3u) << 2);
}

} // namespace Q_TerrainVertexRecord
