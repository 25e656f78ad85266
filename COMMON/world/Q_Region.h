// The records the region builder leaves for the region map: one Q_Region per
// rectangle of passable tiles, with its tiles and, per touching region, the
// tiles of that region along the shared border.
#pragma once

#include "Q_Color.h"
#include "Q_List.h"
#include "Q_Vec3.h"

#include <cstdint>

// One tile, by column and row.
struct Q_RegionCell {
    uint32_t x = 0;
    uint32_t y = 0;

    bool operator==(const Q_RegionCell& other) const { return x == other.x && y == other.y; }
};

// One touching region: its id and its tiles that touch this region
// (8-connected), each once, in the order found.
struct Q_RegionNeighbor {
    uint32_t id = 0;
    Q_List<Q_RegionCell> cells{64, 64};
};

struct Q_Region {
    static constexpr uint32_t kNone = 0xffff;

    uint32_t id = kNone;    // region number
    uint32_t group = kNone; // connected group
    uint32_t sortKey = 0;   // scratch value of the builder's sorts
    Q_Color color;          // display colour; transparent black until coloured
    Q_Vec3 centroid;        // world x, y of the mean tile centre; z = ground height + 0.075
    uint32_t cellCount = 0;
    uint32_t minX = 0; // inclusive tile bounds
    uint32_t maxX = 0;
    uint32_t minY = 0;
    uint32_t maxY = 0;
    Q_List<Q_RegionCell> cells{64, 64};         // in the order they were added
    Q_List<Q_RegionNeighbor> neighbors{64, 64}; // most recently discovered first
};
