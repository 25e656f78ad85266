// Terrain tests run on a headless rasterizer: Q_Terrain::Create needs the
// material, light, texture and vertex-buffer managers that its start-up makes.
#pragma once

#include "D3D7.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "d3d/D3DOffscreenWindow.h"

#include <gtest/gtest.h>

#include <memory>

class TerrainFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Reset();
        if (!D3DOffscreenWindow::IsAvailable())
            GTEST_SKIP() << "no EGL surfaceless platform on this machine";
        window = std::make_unique<D3DOffscreenWindow>();
        ASSERT_TRUE(window->Create(64, 64));
        Q_DisplayMode mode;
        mode.SetDefaults();
        mode.nMode = 10;
        ASSERT_GE(Rasterizer_Startup(1, &mode, window.get()), 0);
    }
    void TearDown() override
    {
        terrain.reset();
        Reset();
        window.reset();
    }
    static void Reset()
    {
        Rasterizer_Shutdown();
        D3D7_ResetDriver();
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

    std::unique_ptr<D3DOffscreenWindow> window;
    std::unique_ptr<Q_Terrain> terrain;
};
