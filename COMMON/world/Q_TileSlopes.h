// The steepest triangle of every tile in degrees, as the path grid's slope
// test takes it: the larger of acos(n.z) x 57.29578 of the tile's two planes.
// Kept between builds: a tile whose two plane normals have not changed keeps
// its value, so the many grid builds of a save or an open (each category,
// with and without its mask) take the arc cosines once per changed tile.
#pragma once

#include <cstdint>
#include <vector>

class Q_Terrain;
struct Q_TerrainVertex;

class Q_TileSlopes {
  public:
    // The table for the terrain's planes as they are now, tile (x, y) at
    // x + y x width; null without vertices.
    const float* Update(const Q_Terrain& terrain);
    // The slope of the tile whose corner vertex this is.
    static float SteepestOf(const Q_TerrainVertex& corner);

  private:
    std::vector<uint32_t> m_keys; // per tile: the bits of both planes' n.z
    std::vector<float> m_slopes;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
};
