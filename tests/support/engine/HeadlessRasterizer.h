// The rasterizer started on an offscreen EGL window, for tests that need the
// texture, material, light and vertex-buffer managers or draw and read pixels
// back.  Only a machine without EGL's surfaceless platform skips such a test;
// a window or a start-up that fails where EGL is there fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Q_Rasterizer.h"
#include "d3d/D3DOffscreenWindow.h"

class HeadlessRasterizer {
  public:
    HeadlessRasterizer() = default;
    // Shuts a started rasterizer down and puts the driver back as at program start.
    ~HeadlessRasterizer();
    HeadlessRasterizer(const HeadlessRasterizer&) = delete;
    HeadlessRasterizer& operator=(const HeadlessRasterizer&) = delete;

    // Whether this machine can make an offscreen window at all.
    static bool IsAvailable() { return D3DOffscreenWindow::IsAvailable(); }

    // Shuts the rasterizer down and resets the driver, whoever started it.
    static void Reset();

    // The editor's windowed start-up mode: 640 x 480, 32 bits, parameter 6.
    static Q_DisplayMode EditorMode();

    // Makes the window of the size; a second call makes a new one.
    ::testing::AssertionResult CreateWindow(int32_t width, int32_t height);
    // Starts the rasterizer on the window made before, from a clean driver.
    ::testing::AssertionResult Start(const Q_DisplayMode& mode = EditorMode());
    // Both of the above.
    ::testing::AssertionResult Start(int32_t width, int32_t height, const Q_DisplayMode& mode = EditorMode());

    D3DOffscreenWindow* Window() const { return m_window.get(); }
    // What the window shows, top row first, 0xAARRGGBB per pixel.
    std::vector<uint32_t> ReadPixels() const;
    // One shown pixel's 0xRRGGBB.
    uint32_t ShownPixel(int32_t x, int32_t y) const;

    // Drops the window (after a Reset).
    void DropWindow() { m_window.reset(); }

  private:
    std::unique_ptr<D3DOffscreenWindow> m_window;
    bool m_started = false;
};

#define ZOLMARK_NO_EGL_MESSAGE "no EGL surfaceless platform on this machine"

// Skips the test on a machine without EGL, else asserts that `rasterizer`
// (a HeadlessRasterizer) starts on a window of the size.
#define START_HEADLESS(rasterizer, width, height)                                                            \
    do {                                                                                                     \
        if (!HeadlessRasterizer::IsAvailable())                                                              \
            GTEST_SKIP() << ZOLMARK_NO_EGL_MESSAGE;                                                          \
        ASSERT_TRUE((rasterizer).Start(width, height));                                                      \
    } while (0)

// Skips the test on a machine without EGL.
#define REQUIRE_EGL()                                                                                        \
    do {                                                                                                     \
        if (!HeadlessRasterizer::IsAvailable())                                                              \
            GTEST_SKIP() << ZOLMARK_NO_EGL_MESSAGE;                                                          \
    } while (0)
