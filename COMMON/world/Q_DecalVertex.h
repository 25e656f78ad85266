// Q_DecalVertex: one corner of a terrain decal's mesh, laid out as the vertex
// format the decals are drawn with (position, normal, diffuse colour, one
// texture-coordinate pair).
#pragma once

#include <cstdint>

constexpr uint32_t Q_DECAL_FVF = 0x152;

struct Q_DecalVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color; // packed ARGB
    float u, v;
};
static_assert(sizeof(Q_DecalVertex) == 36, "decal vertex: position, normal, colour, one coordinate pair");
