// Q_RegionGrid: the sector map of a region map, the region id of every tile
// kept run-length encoded by rows. A row is a sequence of 3-byte runs
// {unsigned 16-bit region id (little-endian), one byte: run length - 1} that
// covers the row from x = 0; 0xffff is the id of tiles of no region.
//
// Stored record (little-endian): width, rows R (unsigned 32-bit each), the
// byte count of each row (R unsigned 32-bit), then the rows' bytes, row after
// row.
#pragma once

#include <cstdint>

class Q_File;

class Q_RegionGrid {
  public:
    static constexpr uint16_t kNoRegion = 0xffff;
    static constexpr uint32_t kRunBytes = 3;
    static constexpr uint32_t kLongestRun = 256;

    Q_RegionGrid();
    ~Q_RegionGrid();
    Q_RegionGrid(const Q_RegionGrid&) = delete;
    Q_RegionGrid& operator=(const Q_RegionGrid&) = delete;

    // Frees every row; width and rows 0.
    void Free();
    // Free, then encodes every row of the row-major id array (width x rows
    // ids).
    void Build(uint32_t width, uint32_t rows, const uint16_t* ids);
    // The id of the tile at the world position (2 world units per tile).
    // kNoRegion outside the rows, past the runs a row holds, and for
    // positions below -2 or not a number; a position in (-2, 0) is taken as
    // tile 0, as truncation gives.
    uint16_t GetAt(float x, float y) const;

    // The stored record; 1 when every transfer succeeded, 0 at the first
    // failure. Read frees first and takes the row byte counts as they stand
    // (their sum is checked against the bytes left before the rows are
    // allocated); on failure the grid is freed.
    int Write(Q_File& file) const;
    int Read(Q_File& file);

    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetRows() const { return m_nRows; }
    uint32_t GetRowBytes(uint32_t row) const { return row < m_nRows ? m_pRowBytes[row] : 0; }
    const uint8_t* GetRow(uint32_t row) const { return row < m_nRows ? m_ppRows[row] : nullptr; }

    uint32_t m_nWidth;     // tiles per row
    uint32_t m_nRows;      // rows
    uint32_t* m_pRowBytes; // byte count of each row
    uint8_t** m_ppRows;    // the runs of each row (null for a row of no bytes)

  private:
    // The one block that every row's runs lie in, row after row.
    uint8_t* m_pRowStore = nullptr;
};
