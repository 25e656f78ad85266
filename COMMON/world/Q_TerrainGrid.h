// The ground's vertex grid as picking reads it: the vertices (heights and
// the planes of their two triangles) and the grid's size, without the rest
// of the terrain.  A copy of the vertices can be picked against on another
// thread while the terrain itself is edited.
#pragma once

#include "Q_Geometry.h"
#include "Q_Segment.h"
#include "Q_TerrainVertex.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <limits>

class Q_Terrain;

struct Q_TerrainGrid {
    const Q_TerrainVertex* vertices = nullptr;
    uint32_t width = 0; // tiles
    uint32_t height = 0;
    uint32_t vertexColumns = 0;
    uint32_t vertexRows = 0;
    uint32_t worldWidth = 0; // world units
    uint32_t worldHeight = 0;
    // The vertices' planes are those of their heights, as a refresh makes
    // them: a segment that stays above a tile's corners cannot meet its
    // triangles, and the walk passes over such tiles without testing them
    // (the same answer, sooner).  Off, every tile along the walk is tested,
    // as picking needs while an edit has left planes behind the heights.
    bool planesFitHeights = false;
    // With planesFitHeights: no vertex is higher than this, and a row (or
    // column) of the walk whose tiles the segment stays well above all along
    // is passed over as a whole, the walk's own steps kept, instead of tile
    // by tile.  Not a number (a height not known, or one that is not a
    // number): every tile is looked at.
    float groundTop = std::numeric_limits<float>::quiet_NaN();
    // How far outside a triangle (in its projection) a crossing still counts
    // as on it.  The lighting keeps the exact test its shades are made with;
    // picking allows more (Q_Terrain::IntersectSegment).
    float triangleTolerance = kQ_TriangleTolerance;

    Q_TerrainGrid() = default;
    // The terrain's own vertices.
    explicit Q_TerrainGrid(const Q_Terrain& terrain);
    // Other vertices laid out as the terrain's are (a copy of them).
    Q_TerrainGrid(const Q_Terrain& terrain, const Q_TerrainVertex* vertexCopy);

    // 1 and the first ground point along the segment (and its triangle's
    // normal when asked for); 0 when it misses the ground inside the map.
    int32_t IntersectSegment(const Q_Segment& segment, Q_Vec3* hit, Q_Vec3* normal) const;
    // The height of the triangle under (x, y).
    float GetGroundHeight(float x, float y) const;
    void GetVertexPos(Q_Vec3& out, uint32_t column, uint32_t row) const
    {
        out.Set(static_cast<float>(2 * column), static_cast<float>(2 * row),
                vertices[column + row * vertexColumns].height);
    }

  private:
    int32_t TestTile(uint32_t column, uint32_t row, const Q_Segment& segment, int32_t firstFirst, Q_Vec3* hit,
                     Q_Vec3* normal) const;
};
