// Q_RegionMap: the stored form of the regions of one pathing category: one
// sector per region (sector i describes the region with id i) and the sector
// map, the run-length encoded region id of every tile. The world fills one
// per category from a region builder, asks it for mean heights and
// reachability, and the level file writes and reads it.
//
// Stored record (little-endian): width, height, sector count S (unsigned
// 32-bit each), S sector records in index order, then the grid record.
#pragma once

#include "Q_RegionGrid.h"
#include "Q_Sector.h"

#include <cstdint>

class Q_File;
class Q_PathGrid;
class Q_RegionBuilder;

class Q_RegionMap {
  public:
    static constexpr uint32_t kNone = 0xffff;
    // The largest width and height a stored map may have.
    static constexpr uint32_t kMaxSide = 256;

    Q_RegionMap();
    ~Q_RegionMap();
    Q_RegionMap(const Q_RegionMap&) = delete;
    Q_RegionMap& operator=(const Q_RegionMap&) = delete;

    // Destroys the sectors; width, height and count 0; frees the grid.
    void Reset();
    // Reset, then one sector per region of the built builder, the distances
    // between neighbouring centroids and the grid of its region ids. The
    // builder is only read.
    void BuildFromRegions(const Q_RegionBuilder& builder);

    // Whether the map describes the grid's passable tiles as a build from
    // that grid would: of the grid's size, every passable tile in a region
    // and no other tile in one, each region exactly the rectangle of its
    // bounds, and two regions in one group exactly when a chain of regions
    // touching at sides or corners joins them, the groups numbered in the
    // order of their lowest region.  And each region as the build leaves
    // it: its own index as id, its tile count, its centre that of its tiles
    // (and a finite height), finite colours; as neighbours exactly the
    // regions touching it, each once, the lists of two neighbours naming
    // each other, each with the distance between the two centres and the
    // neighbour's tiles along the border, each once; and the portal to each
    // as the build draws it (a sector of the older form has none).  (A map
    // read from a file is held to this before it stands in for a build.)
    bool Describes(const Q_PathGrid& grid) const;
    // 0 when there is no sector array.
    uint32_t GetSectorCount() const;
    // The region id of the tile at the world position (0xffff for tiles of no
    // region and outside the map); 0xffff when there is no sector array.
    uint32_t GetRegionAt(float x, float y) const;
    // The sector's group; 0xffff without a sector array or for an index not
    // below the count.
    uint32_t GetRegionGroup(uint32_t index) const;
    // The sector of that index, null when there is none.
    const Q_Sector* GetSector(uint32_t index) const;

    // The stored record; 1 when every transfer succeeded, 0 at the first
    // failure. Read resets first, fails for a width or height of 0 or above
    // 256, and checks every count against the bytes left before it
    // allocates; a failed read leaves the map as far as it was read (its
    // sectors whole, the grid freed).
    int Write(Q_File& file) const;
    int Read(Q_File& file);

    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    const Q_RegionGrid& GetGrid() const { return m_Grid; }

    uint32_t m_nWidth;       // tiles per row
    uint32_t m_nHeight;      // rows
    uint32_t m_nSectorCount; // number of sectors
    Q_Sector* m_pSectors;    // sector i is region i; null when the map is empty
    Q_RegionGrid m_Grid;     // region id per tile

  private:
    // The checks of Describes past the partition, the groups and the
    // neighbour lists' regions.
    bool HoldsTheBuildsDetails() const;

    // The one block that the arrays of every read sector lie in (null for a
    // built map, whose sectors own theirs, and when no sector has any).
    uint8_t* m_pSectorStore = nullptr;
};
