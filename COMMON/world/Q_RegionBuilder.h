// Q_RegionBuilder: cuts the passable tiles of one path grid into rectangular
// regions, numbers them by size, finds which regions touch which (and along
// which tiles), joins touching regions into connected groups, gives every
// region a centroid and a display colour that differs from its neighbours'
// colours, and leaves the result for the region map to copy.
//
// Rectangles are taken greedily: each search finds the free rectangle with the
// best score (large and square) in a sweep over the columns from the highest x
// down, and the searches go on until no free tile is left. In square mode (the
// world's category 0) regions are at most 10 x 10 tiles.
//
// A column's runs of free tiles only change when a region is taken at or to
// the right of it, so each column keeps its histogram and its best candidates
// from the last search, and a search sweeps again only the columns that a new
// region can have changed: the greedy result is the same as a full sweep's, at
// a fraction of the cost.
#pragma once

#include "Q_List.h"
#include "Q_Region.h"

#include <cstdint>
#include <vector>

class Q_PathGrid;
class Q_Terrain;

class Q_RegionBuilder {
  public:
    static constexpr uint16_t kNoRegion = 0xffff;
    static constexpr uint32_t kSquareSide = 10;
    // The world coordinate of the mean tile centre of `count` tiles whose
    // x (or y) coordinates add up to `sum`, as a built region's centroid has
    // it (every step in single precision).
    static float CentreOf(uint32_t sum, uint32_t count);

    // An inclusive rectangle of tiles.
    struct Rectangle {
        uint32_t x0 = 0;
        uint32_t x1 = 0;
        uint32_t y0 = 0;
        uint32_t y1 = 0;
    };

    Q_RegionBuilder();
    ~Q_RegionBuilder();
    Q_RegionBuilder(const Q_RegionBuilder&) = delete;
    Q_RegionBuilder& operator=(const Q_RegionBuilder&) = delete;

    // Destroys every region and frees the grids; square mode stays.
    void Clear();
    // Clear, then regions, numbers, neighbours, groups, centroids and colours
    // for the passable tiles of the grid over the terrain's size.
    void Build(const Q_Terrain& terrain, const Q_PathGrid& pathGrid);
    // The region with that id, null when none.
    Q_Region* FindRegion(uint32_t id) const;
    // Inside the map, passable and not yet taken by a region.
    bool IsFree(uint32_t x, uint32_t y) const;

    void SetSquareMode(uint32_t on) { m_bSquareMode = on; }
    uint32_t GetSquareMode() const { return m_bSquareMode; }

    // The score of a rectangle of a columns and b rows: area^2 x (1 - (a + b -
    // 1) / (2 x area)) in single precision, at least 1. Squarer wins among
    // equal areas.
    static uint32_t Score(uint32_t a, uint32_t b);

    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    // Region id of every tile, row-major; kNoRegion where none.
    const uint16_t* GetRegionIds() const { return m_pRegionIds; }
    const Q_List<Q_Region*>& GetRegions() const { return m_Regions; }

  private:
    struct StackEntry {
        int32_t nHeight; // the run height below this one
        int32_t nStart;  // the row the run starts at
    };
    // What one column's sweep found among the rectangles whose left edge it is.
    struct ColumnCandidates {
        bool found = false;     // any free tile in the column
        bool hasSquare = false; // square mode: a candidate cut on both sides
        Rectangle square;       // the first such one
        uint32_t bestScore = 0; // the first candidate of the highest score
        Rectangle best;
    };

    bool FindBestRectangle(Rectangle& rect);
    // The histogram of column n from that of column n + 1, and its candidates.
    void SweepColumn(uint32_t n);
    void AddRegion(const Rectangle& rect, uint32_t id);
    void NumberRegions();
    void FindNeighbors(Q_Region& region);
    void AddNeighborCell(Q_Region& region, uint32_t x, uint32_t y, uint32_t otherId);
    void AssignGroups();
    void ComputeRegionStats();
    void AssignColors();
    // Regions by id, for the passes that follow neighbour ids.
    void IndexRegions(Q_Region** byId) const;

    uint32_t m_nHistogramLength;
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    uint16_t* m_pRegionIds;
    const Q_Terrain* m_pTerrain;
    const Q_PathGrid* m_pPathGrid;
    Q_List<Q_Region*> m_Regions;
    std::vector<StackEntry> m_Stack;
    uint32_t m_bSquareMode;
    // Free tiles (passable, not yet taken), row-major.
    std::vector<uint8_t> m_free;
    // Per column: the histogram (height + 1 entries) and its candidates.
    std::vector<int16_t> m_columnHistograms;
    std::vector<ColumnCandidates> m_columns;
    // Columns below this one must be swept again; those from it up are current.
    uint32_t m_nStaleColumns = 0;
};
