// A rectangle of terrain tiles, [x0, x1) x [y0, y1): what a height edit may
// have changed, so that what depends on the ground is redone there only.
#pragma once

#include "CBrushVertex.h"

#include "Q_List.h"

#include <cstdint>

class Q_Terrain;
struct Q_TerrainVertex;

struct CWedTileArea {
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;

    bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }
    // The smallest area holding both.
    void Add(const CWedTileArea& other)
    {
        if (other.IsEmpty())
            return;
        if (IsEmpty()) {
            *this = other;
            return;
        }
        x0 = x0 < other.x0 ? x0 : other.x0;
        y0 = y0 < other.y0 ? y0 : other.y0;
        x1 = x1 > other.x1 ? x1 : other.x1;
        y1 = y1 > other.y1 ? y1 : other.y1;
    }
};

// The tiles that touch any of the vertices (a vertex is a corner of up to four
// tiles), clipped to the terrain; empty for no vertices or entries off the map.
CWedTileArea Wed_TilesAroundVertices(const Q_Terrain& terrain, const Q_List<CBrushVertex>& vertices);
// The same for vertices given by their indices.
CWedTileArea Wed_TilesAroundIndices(const Q_Terrain& terrain, const Q_List<int32_t>& indices);
// The same for a list of the terrain's own vertex records, from its first node.
CWedTileArea Wed_TilesAroundRecords(const Q_Terrain& terrain, const Q_ListNode<Q_TerrainVertex*>* first);
