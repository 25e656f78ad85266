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

#include <cstdint>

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
// Reads kSize bytes of the current form: the colour's top byte and flag bits
// 2..11 and 28..29 come back 0.
Fields Decode(const uint8_t* in);
// Reads kOldSize bytes of the form of versions up to 0.66.
Fields DecodeOld(const uint8_t* in);

} // namespace Q_TerrainVertexRecord
