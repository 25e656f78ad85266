// Q_PathingCategory: one pathing category of the world (walkers, floaters and
// the others), with its limits, its mask of blocked tiles, its passability grid
// and its region map.  Q_PathingCategoryDesc is the host's description of a
// category for Q_World::SetPathingCategories.
#pragma once

#include "Q_BitSet.h"
#include "Q_String.h"

#include <cstdint>

class Q_PathGrid;
class Q_RegionMap;

struct Q_PathingCategoryDesc {
    Q_String displayName;
    Q_String categoryName; // "PATHING_CATEGORY_WALKER" ...
    int32_t type = -1;     // the category's type number in the game database
    float maxSlope = 0.0f; // degrees
    float maxDepth = 0.0f; // world units
};

class Q_PathingCategory {
  public:
    Q_PathingCategory();
    ~Q_PathingCategory();
    Q_PathingCategory(const Q_PathingCategory&) = delete;
    Q_PathingCategory& operator=(const Q_PathingCategory&) = delete;

    // Deletes the mask, the region map and the grid and clears the
    // regions-built flag; the limits, name and type stay.
    void ReleasePathing();

    float maxSlope;         // steepest passable triangle, degrees
    float maxDepth;         // deepest passable water, world units
    Q_String name;          // "PATHING_CATEGORY_WALKER" ...
    int32_t type;           // -1 in a fresh entry
    Q_BitSet* mask;         // owned; a clear bit blocks the tile; none for types 0 and 1
    Q_RegionMap* regionMap; // owned; none for type 1
    Q_PathGrid* grid;       // owned
    uint32_t regionsBuilt;  // 1 once the map holds regions of the current terrain
};
