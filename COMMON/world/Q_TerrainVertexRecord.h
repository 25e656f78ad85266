// Q_TerrainVertexRecord: how the level file's terrain section stores one
// Q_TerrainVertex.  Files after version 0.66 keep 21 bytes a vertex: the
// colour's top byte and the flag bits that carry nothing are left out.  Older
// files kept 25 bytes with the colour and the flags whole; only the reader
// knows that form.  The texture is an index into the section's name list.
//
// 21-byte form: f32 height; u16 colour bits 8..23 and u8 colour bits 0..7;
// u16 shades (light 0 in the low byte); u8 tile code; s32 texture index;
// s32 water body; u16 flag bits 12..27; u8 flag bits 0, 1 in bits 0, 1 and
// flag bits 30, 31 in bits 2, 3.
// 25-byte form: f32 height; u32 colour; u32 shades in the low 16 bits; u8 tile
// code; s32 texture index; s32 water body; u32 flags.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "records are read as little-endian words");

namespace Q_TerrainVertexRecord {

constexpr uint32_t kSize = 21;
constexpr uint32_t kOldSize = 25;

// One stored vertex, unpacked.
struct Fields {
    float height = 0.0f;
    uint32_t color = 0;
    uint16_t shades = 0;
    uint8_t tileCode = 0;
    int32_t texture = -1; // index into the name list, -1 for none
    int32_t waterBody = 0;
    uint32_t flags = 0;
};

// Writes the kSize bytes of the current form.
void Encode(const Fields& fields, uint8_t* out);

namespace Detail {

// The stored numbers are little-endian, as the processors this runs on.
inline uint16_t GetU16(const uint8_t* in)
{
    uint16_t v;
    std::memcpy(&v, in, sizeof v);
    return v;
}

inline uint32_t GetU32(const uint8_t* in)
{
    uint32_t v;
    std::memcpy(&v, in, sizeof v);
    return v;
}

inline float GetF32(const uint8_t* in)
{
    float v;
    std::memcpy(&v, in, sizeof v);
    return v;
}

} // namespace Detail

// Reads kSize bytes of the current form: the colour's top byte and flag bits
// 2..11 and 28..29 come back 0.  Inline, as a level's reader decodes every
// vertex of the map with it.
inline Fields Decode(const uint8_t* in)
{
    using namespace Detail;
    Fields f;
    f.height = GetF32(in + 0);
    f.color = static_cast<uint32_t>(GetU16(in + 4)) << 8 | in[6];
    f.shades = GetU16(in + 7);
    f.tileCode = in[9];
    f.texture = static_cast<int32_t>(GetU32(in + 10));
    f.waterBody = static_cast<int32_t>(GetU32(in + 14));
    const uint32_t bits = in[20];
    f.flags = static_cast<uint32_t>(GetU16(in + 18)) << 12 | ((bits >> 2) & 3u) << 30 | (bits & 3u);
    return f;
}

// Reads kOldSize bytes of the form of versions up to 0.66.
inline Fields DecodeOld(const uint8_t* in)
{
    using namespace Detail;
    Fields f;
    f.height = GetF32(in + 0);
    f.color = GetU32(in + 4);
    f.shades = static_cast<uint16_t>(GetU32(in + 8));
    f.tileCode = in[12];
    f.texture = static_cast<int32_t>(GetU32(in + 13));
    f.waterBody = static_cast<int32_t>(GetU32(in + 17));
    f.flags = GetU32(in + 21);
    return f;
}

} // namespace Q_TerrainVertexRecord
