// Terrain contents for tests that reach one terrain in two ways (refreshed
// whole or patch by patch, read from a level file or filled and refreshed)
// and compare what the two hold, bit for bit.
#pragma once

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Gives a terrain repeatable content and checks through gtest that two terrains hold equal data.
// Fill writes only vertex fields, one water body and two light colours, so the caller refreshes
// the terrain before comparing derived data such as planes or patches. Both comparisons take their
// counts from the first terrain and index the second with them, so the two must have been created
// with the same size.
struct TerrainContents {
    // Hills, a lake with its shore, varied colours, shades and light factors,
    // from a fixed seed; the same content for the same size.
    static void Fill(Q_Terrain& t)
    {
        uint32_t seed = 2024;
        // The unsigned multiplication wraps modulo 2^32, which makes the sequence the same on
        // every platform. The shift drops the low eight bits, which repeat after short periods in
        // such a generator.
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        const uint32_t columns = t.m_nVertexColumns;
        for (uint32_t r = 0; r < t.m_nVertexRows; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                Q_TerrainVertex& v = t.m_pVertices[c + r * columns];
                v.height = 6.0f * std::sin(0.21f * float(c)) * std::cos(0.17f * float(r)) + float(next() % 7) * 0.125f;
                // A number is drawn only where the test holds, so the later values depend on the
                // visiting order as well as the seed. In row 0, column 0 draws a colour, while
                // column 1 (37 % 5 = 2) stays white.
                v.color = (c * 37 + r * 11) % 5 == 0 ? next() & 0xFFFFFF : 0x00FFFFFFu;
                v.SetShades(uint16_t(r % 9 == 0 ? next() & 0xFFFF : 0xFFFF));
                // Only the light factor bits are replaced; the vertex keeps its other flags.
                v.flags = (v.flags & ~Q_TerrainVertexFlags::kLightFactorMask) |
                          ((c % 13 == 0 ? next() & 0xFF : 0xFF) << Q_TerrainVertexFlags::kLightFactorShift);
                // A round lake around a third of the map, its rim the shore.
                const float dx = float(c) - float(columns) / 3.0f, dy = float(r) - float(t.m_nVertexRows) / 3.0f;
                const float d = std::sqrt(dx * dx + dy * dy), radius = float(columns) / 5.0f + 1.0f;
                // With 20 columns the radius is 20 / 5 + 1 = 5: vertices closer than 5 are lake,
                // those from 5 up to 6 are shore. Both belong to the water body and are lowered.
                if (d < radius + 1.0f) {
                    v.waterBody = 1;
                    v.flags |= d < radius ? Q_TerrainVertexFlags::kLake : Q_TerrainVertexFlags::kShore;
                    v.height -= 3.0f;
                }
            }
        // Its id is the number the lake and shore vertices store. AddTail appends, so filling the
        // same terrain twice would leave two entries.
        Q_WaterBody lake;
        lake.id = 1;
        lake.level = 0.5f;
        t.m_waterBodies.AddTail(lake);
        t.m_lights[0].color = Q_Color(0.8f, 0.6f, 0.7f);
        t.m_lights[1].color = Q_Color(0.3f, 0.2f, 0.35f);
    }

    // Stricter than == for floats: 0.0 and -0.0 differ, while identical NaN patterns match.
    static bool SameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

    // Every field; the texture handles only with `textures`.
    static void ExpectSameVertices(const Q_Terrain& a, const Q_Terrain& b, bool textures = true)
    {
        const uint32_t count = a.m_nVertexColumns * a.m_nVertexRows;
        uint32_t differing = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const Q_TerrainVertex& x = a.m_pVertices[i];
            const Q_TerrainVertex& y = b.m_pVertices[i];
            const bool same = SameBits(&x.plane1, &y.plane1, sizeof x.plane1) &&
                              SameBits(&x.plane2, &y.plane2, sizeof x.plane2) &&
                              SameBits(x.normal, y.normal, sizeof x.normal) && x.flags == y.flags &&
                              SameBits(&x.height, &y.height, sizeof x.height) && (!textures || x.texture == y.texture) &&
                              x.color == y.color && x.GetShades() == y.GetShades() &&
                              x.waterBody == y.waterBody && SameBits(&x.reserved, &y.reserved, sizeof x.reserved);
            // Counting gives one failure with the number of differing vertices instead of one
            // failure per vertex.
            differing += same ? 0 : 1;
        }
        EXPECT_EQ(differing, 0u);
    }

    static void ExpectSamePatches(const Q_Terrain& a, const Q_Terrain& b)
    {
        for (uint32_t p = 0; p < a.m_nPatchColumns * a.m_nPatchRows; ++p) {
            const Q_TerrainPatch& x = a.m_pPatches[p];
            const Q_TerrainPatch& y = b.m_pPatches[p];
            SCOPED_TRACE(p);
            // A patch has one more vertex than tiles each way, so 16 x 16 tiles would mean 17 x 17
            // vertices.
            EXPECT_TRUE(SameBits(x.m_pPatchVertices, y.m_pPatchVertices,
                                 sizeof(Q_GroundVertex) * (x.m_nWidth + 1) * (x.m_nHeight + 1)));
            EXPECT_TRUE(SameBits(x.m_pNodeCentres, y.m_pNodeCentres, sizeof(Q_Vec3) * Q_PatchTree::kNodeCount));
            EXPECT_TRUE(SameBits(x.m_pNodeRadii, y.m_pNodeRadii, sizeof(float) * Q_PatchTree::kNodeCount));
            for (uint32_t n = 0; n < Q_PatchTree::kNodeCount; ++n)
                EXPECT_EQ(x.m_pNodes[n].flags, y.m_pNodes[n].flags) << n;
            EXPECT_TRUE(SameBits(&x.m_centre, &y.m_centre, sizeof x.m_centre));
            EXPECT_EQ(x.m_fRadius, y.m_fRadius);
            EXPECT_EQ(x.m_fLowestHeight, y.m_fLowestHeight);
            EXPECT_EQ(x.m_fHighestHeight, y.m_fHighestHeight);
            // ASSERT leaves the function on a mismatch, so the comparison below cannot run past
            // the shorter array; the remaining patches then go unchecked.
            ASSERT_EQ(x.m_nWaterVertexCount, y.m_nWaterVertexCount);
            if (x.m_nWaterVertexCount) {
                EXPECT_TRUE(SameBits(x.m_pWaterVertices, y.m_pWaterVertices,
                                     sizeof(Q_WaterVertex) * x.m_nWaterVertexCount));
            }
            // The vertex pointers lead into each terrain's own array, so their offsets from its
            // start are compared, not the addresses.
            for (uint32_t k = 0; k < x.m_nBlockCount; ++k)
                for (uint32_t i = 0; i < 9; ++i)
                    EXPECT_EQ(x.m_pBlocks[k].vertices[i] - a.m_pVertices, y.m_pBlocks[k].vertices[i] - b.m_pVertices);
        }
        EXPECT_EQ(a.m_fLowestHeight, b.m_fLowestHeight);
        EXPECT_EQ(a.m_fHighestHeight, b.m_fHighestHeight);
    }
};
