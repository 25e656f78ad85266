// Starts every rasterizer test from a program-start driver and puts the
// layer's switches back afterwards.  The tests make the offscreen window and
// start the rasterizer themselves: start-up is what many of them test.
#pragma once

#include "D3D7.h"
#include "HeadlessRasterizer.h"
#include "Q_Color.h"
#include "Q_Rasterizer.h"
#include "d3d/D3DCallLog.h"
#include "d3d/D3DFaults.h"
#include "d3d/D3DOffscreenWindow.h"

#include <gtest/gtest.h>

#include <vector>

class RasterizerFixture : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        headless.DropWindow();
        window = nullptr;
    }

    static void Reset()
    {
        HeadlessRasterizer::Reset();
        D3DFaults::Reset();
        D3DCallLog::Enable(false);
        D3DCallLog::Clear();
    }

    // An offscreen window of the size (see REQUIRE_WINDOW).
    ::testing::AssertionResult MakeWindow(int32_t width, int32_t height)
    {
        ::testing::AssertionResult made = headless.CreateWindow(width, height);
        window = headless.Window();
        return made;
    }

    // The editor's windowed start-up mode: 640 x 480, 32 bits, parameter 6.
    static Q_DisplayMode EditorMode() { return HeadlessRasterizer::EditorMode(); }

    HRESULT Start(const Q_DisplayMode* mode) { return Rasterizer_Startup(1, mode, window); }

    uint32_t ShownPixel(int32_t x, int32_t y) const { return headless.ShownPixel(x, y); }

    HeadlessRasterizer headless;
    D3DOffscreenWindow* window = nullptr;
};

// Skips the test on a machine without EGL, else asserts that the window of
// the size is made.
#define REQUIRE_WINDOW(width, height)                                                                        \
    do {                                                                                                     \
        REQUIRE_EGL();                                                                                       \
        ASSERT_TRUE(MakeWindow(width, height));                                                              \
    } while (0)
