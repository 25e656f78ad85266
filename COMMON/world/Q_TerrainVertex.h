// Q_TerrainVertex: one grid corner of the terrain's height field.  The undo
// history and the lake lists copy whole records, so the field order is fixed.
// The level file does not store the record as it stands (the texture is kept
// there as an index into the texture-name list); in memory the texture is a
// pointer-sized handle, which makes the record 80 bytes on 64-bit.
#pragma once

#include "Q_Plane.h"
#include "Q_Texture.h"

#include <cstdint>

// Flag bits of Q_TerrainVertex::flags.  Bits 2..11 and 28..29 are always 0.
namespace Q_TerrainVertexFlags {
constexpr uint32_t kLake = 0x00000001u;  // under the water of its water body
constexpr uint32_t kShore = 0x00000002u; // on the rim of its water body
constexpr uint32_t kLightFactorShift = 12;
constexpr uint32_t kLightFactorMask = 0x000FF000u; // 0..255, scales the light-0 term
constexpr uint32_t kTranslucencyShift = 20;
constexpr uint32_t kTranslucencyMask = 0x0FF00000u; // alpha of the water surface here
constexpr uint32_t kKept30 = 0x40000000u;           // only carried by the level file
constexpr uint32_t kPinned = 0x80000000u;           // shore water: no wave animation
// Light factor 255, translucency 0x66 (0.4).
constexpr uint32_t kDefault = 0x066FF000u;
// The bits the level file keeps: 0, 1, 12..27, 30, 31.
constexpr uint32_t kStored = kLake | kShore | kLightFactorMask | kTranslucencyMask | kKept30 | kPinned;
} // namespace Q_TerrainVertexFlags

struct Q_TerrainVertex {
    // Triangle (c, r), (c + 1, r), (c, r + 1) of the tile whose top-left corner
    // this vertex is, and triangle (c + 1, r), (c + 1, r + 1), (c, r + 1).
    Q_Plane plane1{0.0f, 0.0f, 1.0f, 0.0f};
    Q_Plane plane2{0.0f, 0.0f, 1.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float height = 0.0f;
    // Ground texture of the 2 x 2-tile block whose top-left vertex this is
    // (only vertices of even column and row are drawn with theirs).
    Q_TextureHandle texture = nullptr;
    // Red in bits 16..23, green 8..15, blue 0..7; the top byte carries nothing.
    uint32_t color = 0xFFFFFFFFu;
    // How much of lights 0 and 1 reaches the vertex; written and read together
    // as one 16-bit value (light 0 in the low byte).
    uint8_t shade[2] = {255, 255};
    uint32_t flags = Q_TerrainVertexFlags::kDefault;
    // Id of the lake the vertex belongs to, 0 for none.
    int32_t waterBody = 0;
    float reserved = 0.0f;

    uint16_t GetShades() const { return static_cast<uint16_t>(shade[0] | shade[1] << 8); }
    void SetShades(uint16_t value)
    {
        shade[0] = static_cast<uint8_t>(value & 0xFF);
        shade[1] = static_cast<uint8_t>(value >> 8);
    }
    uint32_t GetLightFactor() const
    {
        return (flags & Q_TerrainVertexFlags::kLightFactorMask) >> Q_TerrainVertexFlags::kLightFactorShift;
    }
    uint32_t GetTranslucency() const
    {
        return (flags & Q_TerrainVertexFlags::kTranslucencyMask) >> Q_TerrainVertexFlags::kTranslucencyShift;
    }
    void SetTranslucency(uint32_t value)
    {
        flags =
            (flags & ~Q_TerrainVertexFlags::kTranslucencyMask) |
            ((value << Q_TerrainVertexFlags::kTranslucencyShift) & Q_TerrainVertexFlags::kTranslucencyMask);
    }
};

static_assert(sizeof(Q_Plane) == 16, "a plane is four floats");
static_assert(sizeof(Q_TerrainVertex) == 80,
              "terrain vertex: 72 bytes of fields plus the wider texture handle");

// The water test of one triangle of a tile from its corners' flags: water when
// every corner is a lake or shore vertex and at least one is a lake vertex; a
// water triangle that touches the shore pins its corners.
namespace Q_TerrainWaterTriangle {
inline bool IsWater(uint32_t p, uint32_t q, uint32_t s)
{
    using namespace Q_TerrainVertexFlags;
    constexpr uint32_t kWet = kLake | kShore;
    return (p & kWet) && (q & kWet) && (s & kWet) && !((p & kShore) && (q & kShore) && (s & kShore));
}

inline bool TouchesShore(uint32_t p, uint32_t q, uint32_t s)
{
    return ((p | q | s) & Q_TerrainVertexFlags::kShore) != 0;
}

// The water code of the tile whose top-left corner is vertex k of a grid of
// `columns` vertices a row (k is not on the last column or row): 0x01 for its
// first triangle, 0x10 for its second.
inline uint32_t CodeOfTile(const Q_TerrainVertex* vertices, uint32_t columns, uint32_t k)
{
    const uint32_t b = vertices[k + 1].flags;
    const uint32_t c = vertices[k + columns].flags;
    // Both triangles have the corners b and c: most tiles are dry there.
    constexpr uint32_t kWet = Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore;
    if (!(b & kWet) || !(c & kWet))
        return 0;
    return (IsWater(vertices[k].flags, b, c) ? 0x01u : 0u) |
           (IsWater(vertices[k + columns + 1].flags, b, c) ? 0x10u : 0u);
}

// CodeOfTile for any vertex of a grid of columns x rows: 0 where there is no
// tile (the last column and row).
inline uint32_t CodeOf(const Q_TerrainVertex* vertices, uint32_t columns, uint32_t rows, uint32_t k)
{
    if (k % columns == columns - 1 || k >= columns * (rows - 1))
        return 0;
    return CodeOfTile(vertices, columns, k);
}
} // namespace Q_TerrainWaterTriangle
