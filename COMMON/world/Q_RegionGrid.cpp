#include "Q_RegionGrid.h"

#include "Q_File.h"

Q_RegionGrid::Q_RegionGrid() : m_nWidth(0), m_nRows(0), m_pRowBytes(nullptr), m_ppRows(nullptr) {}

Q_RegionGrid::~Q_RegionGrid()
{
    Free();
}

void Q_RegionGrid::Free()
{
    delete[] m_pRowStore;
    delete[] m_ppRows;
    delete[] m_pRowBytes;
    m_pRowStore = nullptr;
    m_ppRows = nullptr;
    m_pRowBytes = nullptr;
    m_nWidth = 0;
    m_nRows = 0;
}

void Q_RegionGrid::Build(uint32_t width, uint32_t rows, const uint16_t* ids)
{
    Free();
    m_nWidth = width;
    m_nRows = rows;
    if (!rows)
        return;
    m_pRowBytes = new uint32_t[rows]();
    m_ppRows = new uint8_t*[rows]();
    if (!width || !ids)
        return; // rows without tiles hold no run
    // The runs of every row are counted first, so that all of them go into
    // one block.
    uint64_t total = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint16_t* line = ids + static_cast<uint64_t>(row) * width;
        // A run ends where the id changes; widths above 256 would also end
        // one every 256 tiles, which keeps the length within its byte.
        uint32_t runs = 1;
        uint32_t length = 1;
        for (uint32_t x = 1; x < width; ++x) {
            if (line[x] != line[x - 1] || length == kLongestRun) {
                ++runs;
                length = 0;
            }
            ++length;
        }
        m_pRowBytes[row] = runs * kRunBytes;
        total += m_pRowBytes[row];
    }
    m_pRowStore = new uint8_t[total];
    uint8_t* out = m_pRowStore;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint16_t* line = ids + static_cast<uint64_t>(row) * width;
        m_ppRows[row] = out;
        uint32_t start = 0;
        for (uint32_t x = 1; x <= width; ++x) {
            if (x < width && line[x] == line[start] && x - start < kLongestRun)
                continue;
            out[0] = static_cast<uint8_t>(line[start]);
            out[1] = static_cast<uint8_t>(line[start] >> 8);
            out[2] = static_cast<uint8_t>(x - start - 1);
            out += kRunBytes;
            start = x;
        }
    }
}

namespace {

// The tile of a world coordinate, truncated towards zero; -1 for one below
// tile 0 or too large to be a tile (and for NaN).
int64_t TileOf(float world)
{
    const float tile = world * 0.5f;
    if (!(tile > -1.0f && tile < 16777216.0f))
        return -1;
    return static_cast<int64_t>(tile);
}

} // namespace

uint16_t Q_RegionGrid::GetAt(float x, float y) const
{
    const int64_t column = TileOf(x);
    const int64_t row = TileOf(y);
    if (column < 0 || row < 0 || row >= m_nRows || !m_ppRows || !m_ppRows[row])
        return kNoRegion;
    // A row read from a file may hold fewer (or more) tiles than the width;
    // the walk stops at its last whole run.
    const uint8_t* runs = m_ppRows[row];
    const uint32_t count = m_pRowBytes[row] / kRunBytes;
    int64_t end = 0;
    for (uint32_t i = 0; i < count; ++i, runs += kRunBytes) {
        end += static_cast<int64_t>(runs[2]) + 1;
        if (column < end)
            return static_cast<uint16_t>(runs[0] | (runs[1] << 8));
    }
    return kNoRegion;
}

int Q_RegionGrid::Write(Q_File& file) const
{
    if (!file.Write(&m_nWidth, sizeof(uint32_t), 1, 0))
        return 0;
    if (!file.Write(&m_nRows, sizeof(uint32_t), 1, 0))
        return 0;
    if (!m_nRows)
        return 1;
    if (!file.Write(m_pRowBytes, sizeof(uint32_t), m_nRows, 0))
        return 0;
    for (uint32_t row = 0; row < m_nRows; ++row)
        if (m_pRowBytes[row] && !file.Write(m_ppRows[row], 1, m_pRowBytes[row], 0))
            return 0;
    return 1;
}

int Q_RegionGrid::Read(Q_File& file)
{
    Free();
    uint32_t width = 0;
    uint32_t rows = 0;
    if (!file.Read(&width, sizeof(uint32_t), 1) || !file.Read(&rows, sizeof(uint32_t), 1))
        return 0;
    m_nWidth = width;
    if (!rows)
        return 1;
    if (!file.HasRemaining(sizeof(uint32_t), rows))
        return 0;
    m_nRows = rows;
    m_pRowBytes = new uint32_t[rows];
    if (!file.Read(m_pRowBytes, sizeof(uint32_t), rows)) {
        Free();
        return 0;
    }
    // All the rows' bytes must be there before the row table is allocated;
    // they follow one another, and are read in one transfer into one block.
    uint64_t total = 0;
    for (uint32_t row = 0; row < rows; ++row)
        total += m_pRowBytes[row];
    if ((total >> 32) || !file.HasRemaining(1, total)) {
        Free();
        return 0;
    }
    m_ppRows = new uint8_t*[rows]();
    if (!total)
        return 1;
    m_pRowStore = new uint8_t[total];
    if (!file.Read(m_pRowStore, 1, uint32_t(total))) {
        Free();
        return 0;
    }
    uint8_t* next = m_pRowStore;
    for (uint32_t row = 0; row < rows; ++row) {
        if (m_pRowBytes[row])
            m_ppRows[row] = next;
        next += m_pRowBytes[row];
    }
    return 1;
}
