// A shallow lake on a document's flat terrain, for the water gather tests.
#pragma once

#include "WedDoc.h"

#include "Q_Terrain.h"

// Vertices first..last in both directions become lake 1, half a unit deep
// under water at level 0 (shallow enough for pathing category 3), and the
// path grids are rebuilt.
inline void MakeShallowLake(CWedDoc& doc, uint32_t first, uint32_t last)
{
    Q_Terrain& terrain = *doc.GetTerrain();
    for (uint32_t row = first; row <= last; ++row)
        for (uint32_t column = first; column <= last; ++column) {
            Q_TerrainVertex& v = terrain.m_pVertices[column + row * terrain.m_nVertexColumns];
            v.height = -0.5f;
            v.waterBody = 1;
            v.flags |= Q_TerrainVertexFlags::kLake;
        }
    terrain.m_waterBodies.Clear();
    terrain.m_waterBodies.AddTail(Q_WaterBody{1, 0.0f});
    terrain.RefreshAllPatches(1, 0);
    doc.m_World.RebuildPathGrids(0);
}

// No lake left anywhere.
inline void ClearLake(CWedDoc& doc)
{
    Q_Terrain& terrain = *doc.GetTerrain();
    for (uint32_t i = 0; i < terrain.m_nVertexColumns * (terrain.m_nHeight + 1); ++i) {
        terrain.m_pVertices[i].waterBody = 0;
        terrain.m_pVertices[i].flags &= ~Q_TerrainVertexFlags::kLake;
    }
    terrain.m_waterBodies.Clear();
    doc.m_World.RebuildPathGrids(0);
}
