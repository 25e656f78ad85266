// Terrain tests run on a headless rasterizer: Q_Terrain::Create needs the
// material, light, texture and vertex-buffer managers that its start-up makes.
#pragma once

#include "HeadlessRasterizer.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>

class TerrainFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Reset();
        START_HEADLESS(rasterizer, 64, 64);
    }
    void TearDown() override
    {
        terrain.reset();
        Reset();
        rasterizer.DropWindow();
    }
    static void Reset()
    {
        HeadlessRasterizer::Reset();
        // The ground stream's write position outlives every terrain: each
        // test starts at the buffer's start, as the first in a program does.
        Q_Terrain::s_nGroundWritePosition = 0;
    }

    // A created terrain of w x h tiles.
    Q_Terrain& Make(uint32_t w, uint32_t h)
    {
        terrain = std::make_unique<Q_Terrain>();
        EXPECT_EQ(terrain->Create(w, h, nullptr), 1);
        return *terrain;
    }

    Q_TerrainVertex& At(uint32_t column, uint32_t row)
    {
        return terrain->m_pVertices[column + row * terrain->m_nVertexColumns];
    }

    // What the patch refresh does for the height queries after heights changed.
    void RefreshPlanes()
    {
        for (uint32_t i = 0; i < terrain->m_nPatchColumns * terrain->m_nPatchRows; ++i)
            terrain->m_pPatches[i].ComputePlanesAndNormals();
    }

    HeadlessRasterizer rasterizer;
    std::unique_ptr<Q_Terrain> terrain;
};
