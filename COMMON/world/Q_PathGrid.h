// Q_PathGrid: the passability grid of one pathing category of the world. One
// bit per terrain tile, row-major (tile x, y is bit x + y x width): set means
// units of that category may stand on the tile. The world container builds one
// grid per category from the terrain, the category's limits and an optional
// mask, then blocks the map border; the level file stores every grid.
//
// Stored record (little-endian): width, height (unsigned 32-bit each), then the
// serialised Q_BitSet (set-bit count, bit count, bit count / 32 + 1 words).
#pragma once

#include "Q_BitSet.h"

#include <cstdint>

class Q_File;
class Q_Terrain;

class Q_PathGrid {
  public:
    Q_PathGrid();
    ~Q_PathGrid();
    Q_PathGrid(const Q_PathGrid&) = delete;
    Q_PathGrid& operator=(const Q_PathGrid&) = delete;

    // Width and height 0, the bit set freed.
    void Reset();
    // Reset, the size of the terrain in tiles, then Build.
    void Create(Q_Terrain& terrain, float maxSlope, float maxWaterDepth, const Q_BitSet* mask,
                const float* tileSlopes = nullptr);
    // Recomputes every bit from the terrain: a tile is passable when neither
    // of its triangles is steeper than maxSlope (degrees), the water at its
    // centre is no deeper than maxWaterDepth and the mask (when given) has its
    // bit set; tiles past the end of a shorter mask are not blocked by it.
    // Always 0.  The tiles' slopes may be given (Q_TileSlopes, current for
    // the terrain's planes) instead of being computed here.
    int Build(Q_Terrain& terrain, float maxSlope, float maxWaterDepth, const Q_BitSet* mask,
              const float* tileSlopes = nullptr);
    // The same tests for the tiles of [x0, x1) x [y0, y1) only (clipped to
    // the grid), after an edit that changed nothing elsewhere; the other
    // bits stay.  0 (nothing changed) when the grid is not the terrain's size.
    int BuildArea(Q_Terrain& terrain, float maxSlope, float maxWaterDepth, const Q_BitSet* mask, uint32_t x0,
                  uint32_t y0, uint32_t x1, uint32_t y1);
    // Clears the tile's bit.
    void Block(uint32_t x, uint32_t y);
    // The tile's bit as its mask within its 32-bit word (not 1); 0 when clear.
    uint32_t IsPassable(uint32_t x, uint32_t y) const;
    // 1 when every tile of the inclusive rectangle is passable; the corners
    // may come in any order.
    int IsAreaPassable(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const;

    // The stored record; 1 when every transfer succeeded, 0 at the first
    // failure. Read resets first and takes the sizes as they stand.
    int Write(Q_File& file) const;
    int Read(Q_File& file);

    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    const Q_BitSet& GetCells() const { return m_Cells; }

    uint32_t m_nWidth;  // tiles per row
    uint32_t m_nHeight; // rows
    Q_BitSet m_Cells;   // width x height bits

  private:
    // The tests of one tile.
    static bool IsTilePassable(Q_Terrain& terrain, uint32_t x, uint32_t y, float maxSlope,
                               float maxWaterDepth, const Q_BitSet* mask, const float* tileSlopes);
    // The bit of the tile, or -1 when the tile lies outside the grid or past
    // the bits it holds (a grid read from a file may hold fewer bits than its
    // sizes promise).
    int64_t BitOf(uint32_t x, uint32_t y) const;
};
