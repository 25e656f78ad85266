// Starts every rasterizer test from a program-start driver and puts the
// layer's switches back afterwards.
#pragma once

#include "D3D7.h"
#include "Q_Color.h"
#include "Q_Rasterizer.h"
#include "d3d/D3DCallLog.h"
#include "d3d/D3DFaults.h"
#include "d3d/D3DOffscreenWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class RasterizerFixture : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // The rasterizer was started on this window, so it is shut down before the window is
        // destroyed.
        Reset();
        window.reset();
    }

    // Runs before and after each test, so Rasterizer_Shutdown is also called when nothing was
    // started.
    static void Reset()
    {
        Rasterizer_Shutdown();
        D3D7_ResetDriver();
        D3DFaults::Reset();
        D3DCallLog::Enable(false);
        D3DCallLog::Clear();
    }

    // An offscreen window of the size; the test is skipped where there is none.
    bool MakeWindow(int32_t width, int32_t height)
    {
        if (!D3DOffscreenWindow::IsAvailable())
            return false;
        window = std::make_unique<D3DOffscreenWindow>();
        return window->Create(width, height);
    }

    // The editor's windowed start-up mode: 640 x 480, 32 bits, parameter 6.
    static Q_DisplayMode EditorMode()
    {
        Q_DisplayMode mode;
        mode.SetDefaults();
        mode.nMode = 10;
        return mode;
    }

    // MakeWindow has to come first; until then the window pointer passed on is null.
    HRESULT Start(const Q_DisplayMode* mode) { return Rasterizer_Startup(1, mode, window.get()); }

    // Pixels lie row by row, so (3, 2) in a window 64 wide is element 2 * 64 + 3 = 131. The mask
    // drops the top byte, leaving 24 bits of colour to compare.
    uint32_t ShownPixel(int32_t x, int32_t y)
    {
        std::vector<uint32_t> pixels = window->ReadPixels();
        int32_t width = 0, height = 0;
        window->GetClientSize(width, height);
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] &
               0xFFFFFF;
    }

    std::unique_ptr<D3DOffscreenWindow> window;
};

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test body
// itself. A window that cannot be created skips the test too.
#define REQUIRE_WINDOW(width, height)                                                                        \
    do {                                                                                                     \
        if (!MakeWindow(width, height))                                                                      \
            GTEST_SKIP() << "no EGL surfaceless platform on this machine";                                   \
    } while (0)
