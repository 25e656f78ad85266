#include "WedTileArea.h"

#include "Q_Terrain.h"

#include <algorithm>

CWedTileArea Wed_TilesAroundVertices(const Q_Terrain& terrain, const Q_List<CBrushVertex>& vertices)
{
    CWedTileArea area;
    const uint32_t columns = terrain.m_nVertexColumns;
    const uint32_t count = columns * terrain.m_nVertexRows;
    if (!columns)
        return area;
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    for (const Q_ListNode<CBrushVertex>* node = vertices.head; node; node = node->next) {
        const int32_t index = node->item.index;
        if (index < 0 || uint32_t(index) >= count)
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
