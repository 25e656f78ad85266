/*
 * Two independent calculations without shared state: one spreads a weight edit over a list in
 * place, the other snaps a terrain point to an even block corner.
 */
#include "VariantsDlgValues.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <cmath>

bool Wed_EditVariantWeight(std::vector<CVariantWeightEntry>& entries, size_t moved, int32_t value)
{
    if (moved >= entries.size() || entries[moved].bLocked)
        return false;
    const std::vector<CVariantWeightEntry> before = entries;
    int32_t locked = 0;
    size_t others = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].bLocked)
            locked += entries[i].nWeight;
        else if (i != moved)
            ++others;
    }
    if (others == 0)
        return false;
    // What the locked entries leave; never below 0, so no weight goes negative.
    const int32_t available = std::max(0, 100 - locked);
    const int32_t weight = std::clamp(value, 0, available);
    entries[moved].nWeight = weight;
    // With 20 locked, a value of 33 and two others, 80 is available and each share is 23. The sum
    // is then 99, so the first of the others gets 24.
    const int32_t share = (available - weight) / int32_t(others);
    int32_t sum = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].bLocked && i != moved)
            entries[i].nWeight = share;
        sum += entries[i].nWeight;
    }
    // One pass is enough, because the remainder of the division is smaller than the number of
    // other entries.
    for (size_t i = 0; sum < 100 && i < entries.size(); ++i)
        if (!entries[i].bLocked && i != moved) {
            ++entries[i].nWeight;
            ++sum;
        }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].nWeight != before[i].nWeight)
            return true;
    return false;
}

bool Wed_VariantsBlockAt(const Q_Terrain& terrain, float x, float y, int32_t& column, int32_t& row)
{
    const auto block = [](float coordinate, uint32_t cells) {
        // A coordinate of 5 gives 2.5, which rounds to 3 and steps down to 2.
        int32_t v = int32_t(std::lround(coordinate / 2.0f));
        if (v % 2)
            --v;
        // The last whole block starts at the largest even vertex two short of the edge.
        int32_t last = int32_t(cells) - 2;
        // With 9 cells the limit of 7 becomes 6, keeping the corner even after the clamp.
        if (last % 2)
            --last;
        return std::clamp(v, 0, std::max(last, 0));
    };
    if (terrain.m_nWidth < 2 || terrain.m_nHeight < 2)
        return false;
    column = block(x, terrain.m_nWidth);
    row = block(y, terrain.m_nHeight);
    return true;
}
