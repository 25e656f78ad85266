/*
 * Keeps one slope per tile and takes the arc cosine again just where the bits of a plane's c
 * differ from those seen last time. The table belongs to this object, and a later Update may
 * refill or move it.
 */
#include "Q_TileSlopes.h"

#include "Q_Terrain.h"

#include <cmath>
#include <cstring>

namespace {

// Degrees between the plane's unit normal and the vertical.
float SlopeOf(const Q_Plane& plane)
{
    // A level plane has c = 1 and gives 0 degrees; c = 0.5 gives 60.
    return std::acos(plane.c) * 57.29578f;
}

uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

float Q_TileSlopes::SteepestOf(const Q_TerrainVertex& corner)
{
    const float first = SlopeOf(corner.plane1);
    const float second = SlopeOf(corner.plane2);
    return first > second ? first : second;
}

const float* Q_TileSlopes::Update(const Q_Terrain& terrain)
{
    if (!terrain.m_pVertices)
        return nullptr;
    const uint32_t w = terrain.m_nWidth;
    const uint32_t h = terrain.m_nHeight;
    const size_t tiles = size_t{w} * h;
    // A new size makes the old keys useless. The flag also forces the first pass, as a key of 0
    // would match a plane whose c is 0.0.
    const bool fresh = w != m_nWidth || h != m_nHeight || m_slopes.size() != tiles;
    if (fresh) {
        m_nWidth = w;
        m_nHeight = h;
        m_keys.assign(2 * tiles, 0);
        m_slopes.assign(tiles, 0.0f);
    }
    for (uint32_t y = 0; y < h; ++y) {
        const Q_TerrainVertex* row = &terrain.m_pVertices[size_t{y} * terrain.m_nVertexColumns];
        for (uint32_t x = 0; x < w; ++x) {
            const size_t tile = x + size_t{y} * w;
            const uint32_t first = BitsOf(row[x].plane1.c);
            const uint32_t second = BitsOf(row[x].plane2.c);
            if (!fresh && m_keys[2 * tile] == first && m_keys[2 * tile + 1] == second)
                continue;
            m_keys[2 * tile] = first;
            m_keys[2 * tile + 1] = second;
            m_slopes[tile] = SteepestOf(row[x]);
        }
    }
    return m_slopes.data();
}
