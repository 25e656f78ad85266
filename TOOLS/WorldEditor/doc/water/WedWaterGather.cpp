/*
 * Fills the lakes with water gather points at a spacing set by the document's density, or removes
 * them all, using one history step per point. Each run keeps its own started flag, which groups
 * its steps under the first that applies.
 */
#include "WedWaterGather.h"

#include "CPointSteps.h"
#include "WedDoc.h"

#include "Q_PathGrid.h"
#include "Q_Terrain.h"

#include <vector>

namespace {

// The pathing category whose water the gatherers use.
constexpr int32_t kGatherCategory = 3;

} // namespace

void Wed_ApplyRunStep(CWedDoc& doc, CHistoryStep* step, bool& started)
{
    if (Wed_ApplyStep(doc, step, started))
        started = true;
}

float Wed_WaterGatherSpacing(int32_t density)
{
    // Falls linearly from 20 at density 0 to 5 at density 100; 50 gives 12.5.
    return float(100 - density) / 100.0f * 15.0f + 5.0f;
}

void Wed_GenerateWaterGatherPoints(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain || !terrain->m_pVertices)
        return;
    const Q_PathGrid* grid = doc.m_World.GetPathGrid(kGatherCategory);
    if (!grid)
        return;
    const float spacing = Wed_WaterGatherSpacing(doc.m_nWaterPointDensity);
    const float spacingSquared = spacing * spacing;
    const uint32_t width = terrain->m_nWidth, tiles = terrain->m_nWidth * terrain->m_nHeight;
    bool started = false;
    for (uint32_t i = 0; i < tiles; ++i) {
        const uint32_t column = i % width, row = i / width;
        if (!terrain->IsWaterVertex(column, row, 0) || !grid->IsPassable(column, row))
            continue;
        // Tiles are counted by the tile width, but vertices are stored by vertex columns, so the
        // index is worked out anew.
        const Q_TerrainVertex& vertex = terrain->m_pVertices[column + row * terrain->m_nVertexColumns];
        const Q_Vec3 position(2.0f * float(column), 2.0f * float(row), vertex.height);
        bool farEnough = true;
        // The list is walked afresh for each candidate because points placed earlier in this run
        // count too. Distances are compared squared, and a point exactly at the spacing is
        // accepted.
        for (const Q_ListNode<CMapMarker*>* node = doc.m_WaterGathers.head; node && farEnough; node = node->next)
            farEnough = node->item->m_vPosition.DistanceSquaredXY(position) >= spacingSquared;
        if (farEnough)
            Wed_ApplyRunStep(doc, new CPlaceWaterGatherPointStep(&doc, position), started);
    }
}

void Wed_ClearWaterGatherPoints(CWedDoc& doc)
{
    // The steps take the points out of the list: walk a copy.
    std::vector<const CMapMarker*> points;
    for (const Q_ListNode<CMapMarker*>* node = doc.m_WaterGathers.head; node; node = node->next)
        points.push_back(node->item);
    bool started = false;
    for (const CMapMarker* point : points)
        Wed_ApplyRunStep(doc, new CDeleteWaterGatherPointsStep(&doc, *point), started);
}
