/*
 * Starts a category with no pathing objects and frees those it owns, on request or at destruction.
 */
#include "Q_PathingCategory.h"

#include "Q_PathGrid.h"
#include "Q_RegionMap.h"

Q_PathingCategory::Q_PathingCategory()
    : maxSlope(0.0f), maxDepth(0.0f), type(-1), mask(nullptr), regionMap(nullptr), grid(nullptr),
      regionsBuilt(0)
{
}

Q_PathingCategory::~Q_PathingCategory()
{
    ReleasePathing();
}

void Q_PathingCategory::ReleasePathing()
{
    delete grid;
    // Nulled, so the destructor's repeat call deletes nothing twice.
    grid = nullptr;
    delete regionMap;
    regionMap = nullptr;
    delete mask;
    mask = nullptr;
    regionsBuilt = 0;
}
