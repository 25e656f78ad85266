// What the Variants popup decides without its window: which block a picked
// point opens, and how a weight edit spreads over a tile's variants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Q_Terrain;

// One column of the popup: the weight of the tile or one of its variants,
// and whether its lock box is ticked.
struct CVariantWeightEntry {
    int32_t nWeight = 0;
    bool bLocked = false;
};

// The weight edit when entry `moved`'s slider went to `value`.  A locked entry
// keeps its weight.  Otherwise the entry takes the value, at most what the
// locked entries leave (100 less their sum), and the other unlocked entries
// share the rest equally, the remainder going one by one to them in order,
// so the weights sum to 100 (unless the locked ones alone pass it).  With no
// other unlocked entry the weight stays.  Returns true when any weight changed.
bool Wed_EditVariantWeight(std::vector<CVariantWeightEntry>& entries, size_t moved, int32_t value);

// The block (lowest corner column and row, both even) under a terrain point:
// x / 2 to the nearest vertex, one less when odd, and never a block that
// reaches past the grid.  False without a whole block on the terrain.
bool Wed_VariantsBlockAt(const Q_Terrain& terrain, float x, float y, int32_t& column, int32_t& row);
