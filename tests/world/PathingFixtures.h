// Small terrains and path grids for the pathing tests: a terrain with only its
// vertex grid (no patches, materials or device, which the pathing code does not
// use), and path grids drawn as rows of text.
#pragma once

#include "Q_PathGrid.h"
#include "Q_Terrain.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class BareTerrain {
  public:
    // w x h tiles of flat, dry ground at the height.
    BareTerrain(uint32_t w, uint32_t h, float height = 0.0f)
    {
        terrain.m_nWidth = w;
        terrain.m_nHeight = h;
        terrain.m_nVertexColumns = w + 1;
        terrain.m_nVertexRows = h + 1;
        terrain.m_nWorldWidth = 2 * w;
        terrain.m_nWorldHeight = 2 * h;
        terrain.m_pVertices = new Q_TerrainVertex[(w + 1) * (h + 1)];
        for (uint32_t i = 0; i < (w + 1) * (h + 1); ++i) {
            Q_TerrainVertex& v = terrain.m_pVertices[i];
            v.height = height;
            v.plane1 = Q_Plane(0.0f, 0.0f, 1.0f, -height);
            v.plane2 = Q_Plane(0.0f, 0.0f, 1.0f, -height);
        }
    }

    Q_TerrainVertex& Vertex(uint32_t c, uint32_t r)
    {
        return terrain.m_pVertices[c + r * terrain.m_nVertexColumns];
    }

    // Tilts the two triangles of tile (x, y) about the y axis by the angles
    // (degrees), through the ground height at the tile's corner.
    void SetTileSlopes(uint32_t x, uint32_t y, float first, float second)
    {
        Q_TerrainVertex& v = Vertex(x, y);
        v.plane1 = Tilted(first, v.height, x, y);
        v.plane2 = Tilted(second, v.height, x, y);
    }

    // A lake of the id and level over the vertices of tile (x, y).
    void Flood(uint32_t x, uint32_t y, int32_t id, float level)
    {
        bool known = false;
        for (auto* node = terrain.m_waterBodies.head; node; node = node->next)
            known = known || node->item.id == id;
        if (!known)
            terrain.m_waterBodies.AddTail(Q_WaterBody{id, level});
        Vertex(x, y).waterBody = id;
    }

    Q_Terrain terrain;

  private:
    static Q_Plane Tilted(float degrees, float height, uint32_t x, uint32_t y)
    {
        const float radians = degrees * 0.017453292f;
        const float a = std::sin(radians), c = std::cos(radians);
        // a (px - 2x) + c (pz - height) = 0
        (void)y;
        return Q_Plane(a, 0.0f, c, -(a * 2.0f * static_cast<float>(x) + c * height));
    }
};

// The number of passable tiles of the grid.
inline uint32_t PassableCount(const Q_PathGrid& grid)
{
    uint32_t n = 0;
    for (uint32_t y = 0; y < grid.GetHeight(); ++y)
        for (uint32_t x = 0; x < grid.GetWidth(); ++x)
            n += grid.IsPassable(x, y) ? 1 : 0;
    return n;
}

// A grid from rows of text, row 0 first: '.' passable, anything else blocked.
inline void DrawGrid(Q_PathGrid& grid, const std::vector<std::string>& rows)
{
    grid.Reset();
    grid.m_nHeight = static_cast<uint32_t>(rows.size());
    grid.m_nWidth = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
    grid.m_Cells.Init(grid.m_nWidth * grid.m_nHeight);
    for (uint32_t y = 0; y < grid.m_nHeight; ++y)
        for (uint32_t x = 0; x < grid.m_nWidth; ++x)
            if (rows[y][x] == '.')
                grid.m_Cells.SetBit(x + y * grid.m_nWidth);
}
