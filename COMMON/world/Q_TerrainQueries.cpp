// The questions the rest of the engine asks the terrain about a point or a
// grid position: ground height, water level and depth, lake membership, the
// water triangles of a tile and the ground type.  Positions outside the map
// answer 0 (or "none") instead of failing; nothing here allocates.
//
// Two ways turn a world position into a vertex: the tile vertex truncates
// 0.5 x and 0.5 y toward zero (the top-left corner of the point's tile), the
// nearest vertex rounds them to the nearest integer, ties to even.
#include "Q_Terrain.h"

#include <cmath>

namespace {

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// Grid index of a tile or vertex coordinate, as the unsigned value of the
// integer part; negative or huge values (and NaN) give an index past any map.
uint32_t TruncIndex(float tiles)
{
    if (!(std::fabs(tiles) < 2147483648.0f))
        return kNoIndex;
    return static_cast<uint32_t>(static_cast<int32_t>(tiles));
}

uint32_t RoundIndex(float tiles)
{
    if (!(std::fabs(tiles) < 2147483648.0f))
        return kNoIndex;
    return static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(tiles)));
}

} // namespace

float Q_Terrain::GetGroundHeight(float x, float y) const
{
    const uint32_t c = TruncIndex(0.5f * x);
    const uint32_t r = TruncIndex(0.5f * y);
    if (!m_pVertices || c > m_nWidth || r > m_nHeight)
        return 0.0f;
    const Q_TerrainVertex& v = m_pVertices[c + r * m_nVertexColumns];
    // The remainders of x and y by 2 (the tile's two triangles meet where
    // they sum to 2), as std::fmod gives them but without its general loop:
    // c and r are the truncated halves, doubling them is exact, and so is the
    // difference, a multiple of the coordinate's last place below 2.
    const float fx = x - 2.0f * static_cast<float>(c);
    const float fy = y - 2.0f * static_cast<float>(r);
    const Q_Plane& plane = fx + fy < 2.0f ? v.plane1 : v.plane2;
    return plane.GetHeight(x, y);
}

Q_TerrainVertex* Q_Terrain::GetVertexAt(const Q_Vec2& point) const
{
    const uint32_t c = TruncIndex(0.5f * point.x);
    const uint32_t r = TruncIndex(0.5f * point.y);
    return &m_pVertices[c + r * m_nVertexColumns];
}

int32_t Q_Terrain::GetWaterLevel(float x, float y, float* level)
{
    *level = 0.0f;
    if (x < 0.0f || y < 0.0f || !m_pVertices)
        return 0;
    const uint32_t c = TruncIndex(0.5f * x);
    const uint32_t r = TruncIndex(0.5f * y);
    if (c > m_nWidth || r > m_nHeight)
        return 0;
    const int32_t id = m_pVertices[c + r * m_nVertexColumns].waterBody;
    for (auto* node = m_waterBodies.head; node; node = node->next) {
        if (node->item.id != id)
            continue;
        m_waterBodies.cursor = node;
        if (GetGroundHeight(x, y) < node->item.level) {
            *level = node->item.level;
            return 1;
        }
        return 0;
    }
    return 0;
}

int32_t Q_Terrain::GetWaterDepth(float x, float y, float* depth)
{
    float level = 0.0f;
    if (!GetWaterLevel(x, y, &level)) {
        *depth = 0.0f;
        return 0;
    }
    *depth = level - GetGroundHeight(x, y);
    return 1;
}

int32_t Q_Terrain::IsWaterAt(float x, float y, int32_t anyLakeVertex) const
{
    return IsWaterVertex(RoundIndex(0.5f * x), RoundIndex(0.5f * y), anyLakeVertex);
}

int32_t Q_Terrain::IsWaterVertex(uint32_t column, uint32_t row, int32_t anyLakeVertex) const
{
    if (!m_pVertices || column > m_nWidth || row > m_nHeight)
        return 0;
    const Q_TerrainVertex& v = m_pVertices[column + row * m_nVertexColumns];
    if (v.waterBody == 0)
        return 0;
    return anyLakeVertex || (v.flags & Q_TerrainVertexFlags::kLake) ? 1 : 0;
}

int32_t Q_Terrain::GetWaterBodyAtPoint(const Q_Vec2& point, int32_t* id) const
{
    return GetWaterBodyAtXY(point.x, point.y, id);
}

int32_t Q_Terrain::GetWaterBodyAtXY(float x, float y, int32_t* id) const
{
    return GetWaterBodyAtVertex(TruncIndex(0.5f * x), TruncIndex(0.5f * y), id);
}

int32_t Q_Terrain::GetWaterBodyAtVertex(uint32_t column, uint32_t row, int32_t* id) const
{
    if (!m_pVertices || column > m_nWidth || row > m_nHeight)
        return 0;
    const int32_t body = m_pVertices[column + row * m_nVertexColumns].waterBody;
    if (body == 0)
        return 0;
    *id = body;
    return 1;
}

uint32_t Q_Terrain::TestWaterTriangles(Q_TerrainVertex* vertex)
{
    using namespace Q_TerrainVertexFlags;
    if (!m_pVertices || vertex < m_pVertices || vertex >= m_pVertices + VertexCount())
        return 0;
    const uint32_t k = static_cast<uint32_t>(vertex - m_pVertices);
    const uint32_t w = m_nVertexColumns;
    // 0 on the last column and row: there is no tile.
    const uint32_t code = Q_TerrainWaterTriangle::CodeOf(m_pVertices, w, m_nVertexRows, k);
    // A water triangle touching the shore pins its corners.
    const auto pin = [&](Q_TerrainVertex& p, Q_TerrainVertex& q, Q_TerrainVertex& s) {
        if (!Q_TerrainWaterTriangle::TouchesShore(p.flags, q.flags, s.flags))
            return;
        p.flags |= kPinned;
        q.flags |= kPinned;
        s.flags |= kPinned;
    };
    if (code & 0x01)
        pin(m_pVertices[k], m_pVertices[k + 1], m_pVertices[k + w]);
    if (code & 0x10)
        pin(m_pVertices[k + w + 1], m_pVertices[k + 1], m_pVertices[k + w]);
    return code;
}

uint32_t Q_Terrain::GetBlockTileCodes(uint32_t column, uint32_t row) const
{
    if (!m_pTileCodes || column > m_nWidth || row > m_nHeight || column + 2 > m_nWidth || row + 2 > m_nHeight)
        return 0;
    auto code = [this](uint32_t c, uint32_t r) {
        return static_cast<uint32_t>(m_pTileCodes[c + r * m_nVertexColumns]);
    };
    return code(column, row + 2) << 24 | code(column + 2, row + 2) << 16 | code(column, row) << 8 |
           code(column + 2, row);
}

uint32_t Q_Terrain::GetTileKindAt(float x, float y) const
{
    // Snap to the nearest block corner (a multiple of 4); exactly half way goes up.
    auto snap = [](float value) {
        const float f = std::fmod(value, 4.0f);
        return f < 2.0f ? value - f : value + (4.0f - f);
    };
    x = snap(x);
    y = snap(y);
    if (x >= static_cast<float>(m_nWorldWidth))
        x = static_cast<float>(m_nWorldWidth) - 4.0f;
    if (y >= static_cast<float>(m_nWorldHeight))
        y = static_cast<float>(m_nWorldHeight) - 4.0f;
    const uint32_t c = TruncIndex(0.5f * x);
    const uint32_t r = TruncIndex(0.5f * y);
    // A point left of or above the map has no vertex to ask.
    if (!m_pTileCodes || c > m_nWidth || r > m_nHeight)
        return kNoIndex;
    const uint8_t code = m_pTileCodes[c + r * m_nVertexColumns];
    for (auto* node = m_tileSetEntries.head; node; node = node->next)
        if (node->item && node->item->code == code)
            return node->item->kind;
    return kNoIndex;
}

uint32_t Q_Terrain::GetTileKindAtVertex(uint32_t column, uint32_t row) const
{
    return GetTileKindAt(static_cast<float>(2 * column), static_cast<float>(2 * row));
}
