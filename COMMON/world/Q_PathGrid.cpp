#include "Q_PathGrid.h"

#include "Q_File.h"
#include "Q_Terrain.h"
#include "Q_TileSlopes.h"

#include <cmath>

Q_PathGrid::Q_PathGrid() : m_nWidth(0), m_nHeight(0) {}

Q_PathGrid::~Q_PathGrid()
{
    Reset();
    m_Cells.Free();
}

void Q_PathGrid::Reset()
{
    m_nWidth = 0;
    m_nHeight = 0;
    m_Cells.Free();
}

void Q_PathGrid::Create(Q_Terrain& terrain, float maxSlope, float maxWaterDepth, const Q_BitSet* mask,
                        const float* tileSlopes)
{
    Reset();
    m_nWidth = terrain.m_nWidth;
    m_nHeight = terrain.m_nHeight;
    Build(terrain, maxSlope, maxWaterDepth, mask, tileSlopes);
}

bool Q_PathGrid::IsTilePassable(Q_Terrain& terrain, uint32_t x, uint32_t y, float maxSlope,
                                float maxWaterDepth, const Q_BitSet* mask, const float* tileSlopes)
{
    bool passable = true;
    // The tile's corner vertex carries the planes of its two triangles.
    const float steepest = tileSlopes ? tileSlopes[x + y * terrain.m_nWidth]
                                      : Q_TileSlopes::SteepestOf(terrain.m_pVertices[x + y * terrain.m_nVertexColumns]);
    if (steepest > maxSlope)
        passable = false;
    // Without water bodies every depth is 0.
    float depth = 0.0f;
    if (terrain.m_waterBodies.head)
        terrain.GetWaterDepth(2.0f * static_cast<float>(x) + 1.0f, 2.0f * static_cast<float>(y) + 1.0f, &depth);
    if (depth > maxWaterDepth)
        passable = false;
    // A mask blocks only the tiles it holds a clear bit for: one made before
    // the terrain was known, or a level's that is shorter than the terrain,
    // leaves the rest to the other tests.
    const uint32_t bit = x + y * terrain.m_nWidth;
    if (mask && bit < mask->bitCount && !mask->TestBit(bit))
        passable = false;
    return passable;
}

int Q_PathGrid::Build(Q_Terrain& terrain, float maxSlope, float maxWaterDepth, const Q_BitSet* mask,
                      const float* tileSlopes)
{
    const uint32_t w = terrain.m_nWidth;
    const uint32_t h = terrain.m_nHeight;
    m_Cells.Init(w * h);
    if (!terrain.m_pVertices)
        return 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (IsTilePassable(terrain, x, y, maxSlope, maxWaterDepth, mask, tileSlopes))
                m_Cells.SetBit(x + y * w);
    return 0;
}

int Q_PathGrid::BuildArea(Q_Terrain& terrain, float maxSlope, float maxWaterDepth, const Q_BitSet* mask,
                          uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    const uint32_t w = terrain.m_nWidth;
    const uint32_t h = terrain.m_nHeight;
    if (!terrain.m_pVertices || m_nWidth != w || m_nHeight != h || m_Cells.bitCount != w * h ||
        !m_Cells.words)
        return 0;
    x1 = x1 < w ? x1 : w;
    y1 = y1 < h ? y1 : h;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            if (IsTilePassable(terrain, x, y, maxSlope, maxWaterDepth, mask, nullptr))
                m_Cells.SetBit(x + y * w);
            else
                m_Cells.ClearBit(x + y * w);
        }
    }
    return 1;
}

int64_t Q_PathGrid::BitOf(uint32_t x, uint32_t y) const
{
    if (x >= m_nWidth || y >= m_nHeight || !m_Cells.words)
        return -1;
    const uint64_t bit = uint64_t{x} + uint64_t{y} * m_nWidth;
    return bit < m_Cells.bitCount ? static_cast<int64_t>(bit) : -1;
}

void Q_PathGrid::Block(uint32_t x, uint32_t y)
{
    const int64_t bit = BitOf(x, y);
    if (bit >= 0)
        m_Cells.ClearBit(static_cast<uint32_t>(bit));
}

uint32_t Q_PathGrid::IsPassable(uint32_t x, uint32_t y) const
{
    const int64_t bit = BitOf(x, y);
    if (bit < 0)
        return 0;
    return m_Cells.words[bit / 32] & (1u << (bit % 32));
}

int Q_PathGrid::IsAreaPassable(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const
{
    if (x0 > x1) {
        const uint32_t t = x0;
        x0 = x1;
        x1 = t;
    }
    if (y0 > y1) {
        const uint32_t t = y0;
        y0 = y1;
        y1 = t;
    }
    // Column by column; wide counters so a rectangle reaching the largest
    // coordinate still ends.
    for (uint64_t x = x0; x <= x1; ++x)
        for (uint64_t y = y0; y <= y1; ++y)
            if (!IsPassable(static_cast<uint32_t>(x), static_cast<uint32_t>(y)))
                return 0;
    return 1;
}

int Q_PathGrid::Write(Q_File& file) const
{
    if (!file.Write(&m_nWidth, sizeof(uint32_t), 1, 0))
        return 0;
    if (!file.Write(&m_nHeight, sizeof(uint32_t), 1, 0))
        return 0;
    return m_Cells.Write(file);
}

// The bit set's reader checks its word count against what the file holds
// before it allocates, so a damaged record fails without a large allocation.
int Q_PathGrid::Read(Q_File& file)
{
    Reset();
    if (!file.Read(&m_nWidth, sizeof(uint32_t), 1))
        return 0;
    if (!file.Read(&m_nHeight, sizeof(uint32_t), 1))
        return 0;
    return m_Cells.Read(file);
}
