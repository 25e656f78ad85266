#include "WedTileArea.h"

#include "Q_Terrain.h"

#include <algorithm>

namespace {

// The box of the vertices whose indices `next` gives (false when done),
// grown to the tiles they are corners of.
template <typename Next> CWedTileArea TilesAround(const Q_Terrain& terrain, Next next)
{
    CWedTileArea area;
    const uint32_t columns = terrain.m_nVertexColumns;
    const uint32_t count = columns * terrain.m_nVertexRows;
    if (!columns)
        return area;
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    for (int64_t index; next(index);) {
        if (index < 0 || uint64_t(index) >= count)
            continue;
        const uint32_t column = uint32_t(index) % columns, row = uint32_t(index) / columns;
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    if (left == UINT32_MAX)
        return area;
    // Vertex (c, r) is a corner of tiles c - 1 and c in rows r - 1 and r.
    area.x0 = left > 0 ? left - 1 : 0;
    area.y0 = top > 0 ? top - 1 : 0;
    area.x1 = std::min(right + 1, terrain.m_nWidth);
    area.y1 = std::min(bottom + 1, terrain.m_nHeight);
    return area;
}

} // namespace

CWedTileArea Wed_TilesAroundVertices(const Q_Terrain& terrain, const Q_List<CBrushVertex>& vertices)
{
    const Q_ListNode<CBrushVertex>* node = vertices.head;
    return TilesAround(terrain, [&](int64_t& index) {
        if (!node)
            return false;
        index = node->item.index;
        node = node->next;
        return true;
    });
}

CWedTileArea Wed_TilesAroundIndices(const Q_Terrain& terrain, const Q_List<int32_t>& indices)
{
    const Q_ListNode<int32_t>* node = indices.head;
    return TilesAround(terrain, [&](int64_t& index) {
        if (!node)
            return false;
        index = node->item;
        node = node->next;
        return true;
    });
}

CWedTileArea Wed_TilesAroundRecords(const Q_Terrain& terrain, const Q_ListNode<Q_TerrainVertex*>* first)
{
    const Q_ListNode<Q_TerrainVertex*>* node = first;
    return TilesAround(terrain, [&](int64_t& index) {
        if (!node)
            return false;
        // A record that is not one of the terrain's own lies off the map.
        index = terrain.m_pVertices ? int64_t(node->item - terrain.m_pVertices) : -1;
        node = node->next;
        return true;
    });
}
