// A window without a display: an EGL pbuffer on Mesa's surfaceless platform
// with its own OpenGL (compatibility profile) context.  Tests and tools that
// draw without a screen create the device on one of these.
#pragma once

#include "D3DWindow.h"

#include <cstdint>
#include <vector>

class D3DOffscreenWindow : public D3DWindow {
  public:
    D3DOffscreenWindow() { m_currentThroughEgl = true; }
    ~D3DOffscreenWindow() override;

    // Creates the pbuffer and its context; false (and nothing kept) when EGL
    // or the surfaceless platform is not available.
    bool Create(int32_t width, int32_t height);
    bool IsCreated() const { return m_context != nullptr; }

    bool MakeCurrent() override;
    void SwapBuffers() override;
    void GetClientSize(int32_t& width, int32_t& height) const override;
    POINT GetClientOrigin() const override { return m_origin; }
    // Moves the window and gives the pbuffer the new size (its contents are lost).
    void SetWindowPos(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetScreenSize(int32_t& width, int32_t& height) const override;
    void SetScreenSize(int32_t width, int32_t height);

    // What the window shows now, top row first, 0xAARRGGBB per pixel.
    std::vector<uint32_t> ReadPixels();

    // How many times SwapBuffers ran (a present reached the window).
    uint32_t GetSwapCount() const { return m_swaps; }

    // True when an offscreen window can be made on this machine.
    static bool IsAvailable();

  private:
    bool CreateSurface(int32_t width, int32_t height);

    void* m_context = nullptr; // EGLContext
    void* m_surface = nullptr; // EGLSurface
    void* m_config = nullptr;  // EGLConfig
    int32_t m_width = 0;
    int32_t m_height = 0;
    POINT m_origin;
    int32_t m_screenWidth = 1920;
    int32_t m_screenHeight = 1080;
    uint32_t m_swaps = 0;
};
