#include "d3d/D3DIndexCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Array {
    std::vector<uint16_t> indices;
    uint16_t Largest() const { return *std::max_element(indices.begin(), indices.end()); }
};

// Looks `array` up as a draw would and checks what the cache holds for it.
D3DIndexCache::Entry* LookAt(D3DIndexCache& cache, const Array& array, uint64_t generation = 0)
{
    uint16_t largest = 0;
    D3DIndexCache::Entry* entry =
        cache.Look(array.indices.data(), static_cast<uint32_t>(array.indices.size()), largest, generation);
    EXPECT_NE(nullptr, entry);
    if (!entry)
        return nullptr;
    EXPECT_EQ(array.Largest(), largest);
    EXPECT_EQ(array.indices, entry->copy);
    return entry;
}

} // namespace

// The arrays of a frame's draws are found by their addresses whatever order
// they come in, an array whose indices changed is taken as changed in any
// order, and the arrays let go after they were idle are found again as new.
TEST(D3DIndexCache, ArraysAreKnownByAddressAndContentInWhateverOrderTheyAreDrawn)
{
    D3DIndexCache cache;
    Array a{{0, 1, 2, 2, 1, 5}}, b{{3, 4, 7}}, c{{9, 8, 6}};
    D3DIndexCache::Entry* entries[3] = {};
    for (int frame = 0; frame < 3; ++frame) {
        entries[0] = LookAt(cache, a);
        entries[1] = LookAt(cache, b);
        entries[2] = LookAt(cache, c);
        cache.EndScene();
    }
    for (D3DIndexCache::Entry* entry : entries)
        ASSERT_NE(nullptr, entry);
    const Array* arrays[3] = {&a, &b, &c};
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {0, 2}, {1, 1, 2}, {2, 0, 1, 0}};
    for (const std::vector<int>& order : orders) {
        std::string trace;
        for (int i : order)
            trace += static_cast<char>('a' + i);
        SCOPED_TRACE(trace);
        for (int i : order)
            EXPECT_EQ(entries[i], LookAt(cache, *arrays[i]));
        cache.EndScene();
    }

    // b's indices change in place: found changed after a as before it, and
    // unchanged at its next look-up.
    for (const std::vector<int>& order : std::vector<std::vector<int>>{{0, 1, 2}, {1, 0, 2}}) {
        for (uint16_t& index : b.indices)
            index = static_cast<uint16_t>(index == 7 ? 2 : index + 1);
        for (int i : order) {
            D3DIndexCache::Entry* entry = LookAt(cache, *arrays[i]);
            EXPECT_EQ(entries[i], entry);
            if (i == 1)
                EXPECT_EQ(1, entry->changes) << order[0];
            else
                EXPECT_EQ(0, entry->changes);
        }
        EXPECT_EQ(0, LookAt(cache, b)->changes);
        cache.EndScene();
    }

    // b idle for longer than the cache keeps it: let go, then found as new,
    // in its old place in the order; a and c keep their entries.
    for (uint32_t scene = 0; scene < 2 * D3DIndexCache::kIdleScenes + 2; ++scene) {
        LookAt(cache, a);
        LookAt(cache, c);
        cache.EndScene();
        cache.SweepIfDue();
    }
    const size_t held = cache.GetHeldBytes();
    EXPECT_EQ((a.indices.size() + c.indices.size()) * sizeof(uint16_t), held);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(entries[0], LookAt(cache, a));
        D3DIndexCache::Entry* again = LookAt(cache, b);
        ASSERT_NE(nullptr, again);
        EXPECT_FALSE(again->filled);
        EXPECT_EQ(entries[2], LookAt(cache, c));
        cache.EndScene();
    }
    EXPECT_EQ(held + b.indices.size() * sizeof(uint16_t), cache.GetHeldBytes());
}
