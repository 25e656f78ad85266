// Q_Sector: the stored form of one region of a region map: its id, group,
// centroid, colour, tile bounds, its neighbours with the tiles along each
// shared border and the distance to each neighbour's centroid, and the portal
// segment along which it meets each neighbour.
//
// Stored record (little-endian): the marker 0xFFFFFFFE; id, group, neighbour
// count n; centroid x, y, z; colour r, g, b, a (floats) and packed ARGB; cell
// count; min x, max x, min y, max y; n neighbours {id, distance, border tile
// count m, m unsigned 16-bit tile indices}; n portals {id, ax, ay, bx, by}.
// An older form starts with any other value and ends after the neighbours.
#pragma once

#include "Q_Color.h"
#include "Q_Vec3.h"

#include <cstdint>

class Q_File;
struct Q_Region;

// One touching sector: its id, the distance between the two centroids and
// the neighbour's tiles along the shared border, each as y x width + x.  The
// tiles lie among the sector's border cells.
struct Q_SectorNeighbor {
    uint32_t id = 0;
    float distance = 0.0f;
    uint32_t cellCount = 0;
    uint16_t* cells = nullptr;
};

// The segment, in world units, along which a sector meets one neighbour.
// Kept as stored: 20 bytes.
struct Q_SectorPortal {
    uint32_t id;
    float ax;
    float ay;
    float bx;
    float by;
};

static_assert(sizeof(Q_SectorPortal) == 20);

class Q_Sector {
  public:
    static constexpr uint32_t kNone = 0xffff;
    static constexpr uint32_t kMarker = 0xFFFFFFFEu;
    // The fixed part of the record, marker included: the least a record takes.
    static constexpr uint32_t kFixedBytes = 68;
    // A neighbour without border tiles.
    static constexpr uint32_t kNeighborBytes = 12;

    Q_Sector();
    ~Q_Sector();
    Q_Sector(const Q_Sector&) = delete;
    Q_Sector& operator=(const Q_Sector&) = delete;

    // Frees the neighbours and portals; the empty sector (id and group 0xffff,
    // everything else 0).
    void Reset();
    // Reset, then copies the builder region: its fields, its neighbour
    // entries in list order (distances 0 until the map sets them) and the
    // portal to each of them. The width turns tiles into indices.
    void SetFromRegion(const Q_Region& region, uint32_t width);

    // The portal to neighbour `id` whose tiles along the border lie within
    // [bx0, bx1] x [by0, by1], as SetFromRegion makes it from this sector's
    // bounds.
    Q_SectorPortal PortalTo(uint32_t neighborId, uint32_t bx0, uint32_t bx1, uint32_t by0,
                            uint32_t by1) const;

    // One record; 1 when every transfer succeeded, 0 at the first failure.
    // Read resets first; counts are checked against the bytes left before
    // anything is allocated. A sector without portals (read from the older
    // form) is written in the older form, so the record stays readable.
    int Write(Q_File& file) const;
    int Read(Q_File& file);

    // Reads count records one after another into sectors[0 .. count) (each
    // reset first) and lays the arrays of all of them out in one block,
    // given to `store` (null when no sector has any; the caller frees it
    // with delete[] after the sectors): a region map's thousands of sectors
    // then take one allocation.  1 when every record was read; else 0, the
    // sectors before the failing record whole (their arrays in `store`),
    // the failing one and those after it empty.
    static int ReadRecords(Q_File& file, Q_Sector* sectors, uint32_t count, uint8_t*& store);

    uint32_t id;
    uint32_t group;
    uint32_t neighborCount; // the length of both arrays below
    Q_Vec3 centroid;        // world x, y of the mean tile centre; z = ground height + 0.075
    Q_Color color;          // display colour
    uint32_t cellCount;
    uint32_t minX; // inclusive tile bounds
    uint32_t maxX;
    uint32_t minY;
    uint32_t maxY;
    Q_SectorNeighbor* neighbors; // most recently discovered first
    Q_SectorPortal* portals;     // the same order; null for the older form
    // Every neighbour's border tiles, neighbour after neighbour, in one
    // array (a map has thousands of neighbours); null when there are none.
    uint16_t* borderCells;
    // The one block that the three arrays above lie in, when the sector owns
    // it; null when there are none or they lie in their region map's block.
    uint8_t* storage;
};
