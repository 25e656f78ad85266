// Q_RingOffsetTable: a precomputed sweep pattern for a square window of 41 x 41
// grid points around a centre point. For every point it keeps the offset in a
// row-major map grid of a given row width, its one or two parents one step
// closer to the centre, and the order of all points by their distance from the
// centre, cut into unit rings. A caller can then sweep outwards from any grid
// point in rings of growing radius and decide each point from its parents.
//
// The map document owns one table and rebuilds it for the terrain's vertex
// grid whenever a map is created or opened.
#pragma once

#include <cstdint>

// One non-centre point of the window.
struct Q_RingOffsetEntry {
    float fX;           // 2 x dx: world units, 2 per grid step
    float fY;           // 2 x dy
    int32_t nIndex;     // window index (dy + 20) x 41 + (dx + 20)
    int32_t nParentA;   // window index of the diagonal neighbour toward the centre
    int32_t nParentB;   // window index of the dominant-axis neighbour (parent A on axes and diagonals)
    int32_t nMapOffset; // dy x map width + dx
};

static_assert(sizeof(Q_RingOffsetEntry) == 24);

class Q_RingOffsetTable {
  public:
    static constexpr int32_t kSide = 41;                      // window side
    static constexpr int32_t kHalf = kSide / 2;               // 20
    static constexpr int32_t kPoints = kSide * kSide;         // 1681
    static constexpr int32_t kCentre = kHalf * kSide + kHalf; // 840
    static constexpr float kScratchCentre = -3.4028235e38f;

    Q_RingOffsetTable();
    ~Q_RingOffsetTable();
    Q_RingOffsetTable(const Q_RingOffsetTable&) = delete;
    Q_RingOffsetTable& operator=(const Q_RingOffsetTable&) = delete;

    // Frees the arrays; map width, map height and the built flag become 0.
    void Release();
    // Release, then builds the table for a map grid of that row width. The row
    // count is kept but not used.
    void Build(int32_t mapWidth, int32_t mapHeight);
    // The map offset of a window point: (index mod 41 - 20) + (index div 41 - 20) x map width.
    int32_t GetMapOffset(int32_t index) const;

    uint32_t GetRingCount() const { return m_nRingCount; }
    // The 1680 non-centre points, nearest first; null before Build.
    const Q_RingOffsetEntry* GetEntries() const { return m_pEntries; }
    // Ring start k: the first entry whose distance from the centre exceeds k + 1.
    const Q_RingOffsetEntry* GetRingStart(uint32_t ring) const
    {
        return m_ppRingStarts && ring < m_nRingCount ? m_ppRingStarts[ring] : nullptr;
    }
    // The sweep's work values by window index; only the centre is preset.
    float* GetScratch() { return m_pScratch; }
    const float* GetScratch() const { return m_pScratch; }
    uint32_t IsBuilt() const { return m_bBuilt; }
    uint32_t GetMapWidth() const { return m_nMapWidth; }
    uint32_t GetMapHeight() const { return m_nMapHeight; }

  private:
    uint32_t m_nRingCount;
    Q_RingOffsetEntry* m_pEntries;
    Q_RingOffsetEntry** m_ppRingStarts;
    float* m_pScratch;
    uint32_t m_bBuilt;
    uint32_t m_nMapWidth;
    uint32_t m_nMapHeight;
};
