// The 3D view's window-free parts run on a started offscreen rasterizer: the
// camera sets the rasterizer's view, picks cast rays through it and the
// terrain needs the managers its start-up makes.
#pragma once

#include "HeadlessRasterizer.h"
#include "Q_Camera.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>

class ViewFixture : public ::testing::Test {
  protected:
    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 150;

    void SetUp() override
    {
        Q_Terrain::s_nGroundWritePosition = 0;
        START_HEADLESS(rasterizer, kWidth, kHeight);
        window = rasterizer.Window();
    }
    void TearDown() override
    {
        terrain.reset();
        HeadlessRasterizer::Reset();
    }

    // A flat terrain of w x h tiles at `height`, refreshed for drawing and picking.
    Q_Terrain& MakeTerrain(uint32_t w, uint32_t h, float height = 0.0f)
    {
        terrain = std::make_unique<Q_Terrain>();
        EXPECT_EQ(terrain->Create(w, h, nullptr), 1);
        for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
            terrain->m_pVertices[i].height = height;
        terrain->RefreshAllPatches(1, 1);
        terrain->m_bBusy = 0;
        return *terrain;
    }

    // The camera orbiting `target` at the given distance and angles, applied.
    void Aim(const Q_Vec3& target, float distance, float yaw, float pitch)
    {
        camera.SetProjection(0.7853982f, static_cast<float>(kWidth) / kHeight, 5.0f, 300.0f);
        camera.SetTarget(target);
        camera.SetOrbitDegrees(distance, yaw, pitch);
        camera.Apply();
    }

    HeadlessRasterizer rasterizer;
    D3DOffscreenWindow* window = nullptr;
    std::unique_ptr<Q_Terrain> terrain;
    Q_Camera camera;
};
