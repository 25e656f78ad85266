// Draws shapes on a running rasterizer into a 64 x 64 offscreen window and
// reads the pixels back.  The camera looks straight down from (0, 0, 10) onto
// the origin with y up on the screen and a 90 degree field of view, so a point
// (x, y, 0) lands on the pixel (32 + 3.2 x, 32 - 3.2 y).
#pragma once

#include "RasterizerFixture.h"

#include <cstdlib>

class RUTScene : public RasterizerFixture {
  protected:
    static constexpr int32_t kSize = 64;

    // Starts the rasterizer, sets the camera, clears to black and begins the
    // frame; false when the device did not start.
    bool BeginFrame()
    {
        Q_DisplayMode mode = EditorMode();
        if (Start(&mode) < 0)
            return false;
        Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 100.0f);
        Rasterizer_SetView(nullptr, Q_Vec3(0, 0, 10), Q_Vec3(0, 0, 0), Q_Vec3(0, 1, 0));
        Rasterizer_SetWorld(Q_Matrix4());
        Rast_Clear(3, Q_Color(0xFF000000u));
        Rast_BeginScene();
        return true;
    }

    void EndFrame()
    {
        Rast_EndScene();
        Rast_Present();
        shown = window->ReadPixels();
    }

    // The colour (0xRRGGBB) shown at the pixel.
    uint32_t At(int32_t x, int32_t y) const
    {
        return shown[static_cast<size_t>(y) * kSize + static_cast<size_t>(x)] & 0xFFFFFF;
    }
    // Whether the colour is shown within `reach` pixels of (x, y): lines may
    // fall on either side of a pixel boundary.
    bool ShownNear(int32_t x, int32_t y, uint32_t colour, int32_t reach = 1) const
    {
        for (int32_t dy = -reach; dy <= reach; ++dy)
            for (int32_t dx = -reach; dx <= reach; ++dx)
                if (At(x + dx, y + dy) == colour)
                    return true;
        return false;
    }

    std::vector<uint32_t> shown;
};

#define REQUIRE_FRAME()                                                                                      \
    do {                                                                                                     \
        REQUIRE_WINDOW(RUTScene::kSize, RUTScene::kSize);                                                    \
        ASSERT_TRUE(BeginFrame());                                                                           \
    } while (0)
