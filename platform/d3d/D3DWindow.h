// A window the Direct3D layer draws into: the seam between the device and
// whatever shows its pictures.  The editor's 3D view implements it on its GL
// canvas; D3DOffscreenWindow implements it on an EGL pbuffer that needs no
// display.  Besides the GL context it answers the few window questions the
// driver asks (client size, screen position, moving and sizing, the style word).
#pragma once

#include "D3DTypes.h"

#include <cstdint>

class D3DWindow {
  public:
    D3DWindow() = default;
    D3DWindow(const D3DWindow&) = delete;
    D3DWindow& operator=(const D3DWindow&) = delete;
    // Surfaces still made on this window drop their GL objects and report lost.
    virtual ~D3DWindow();

    // Makes the window's GL context current on this thread; false when it cannot.
    virtual bool MakeCurrent() = 0;
    // The GL framebuffer whose contents the window shows (0: the default one).
    virtual uint32_t GetFramebuffer() const { return 0; }
    // Shows what was drawn into the framebuffer.
    virtual void SwapBuffers() = 0;

    // The client area in pixels.
    virtual void GetClientSize(int32_t& width, int32_t& height) const = 0;
    // The screen position of the client area's top-left corner.
    virtual POINT GetClientOrigin() const { return POINT{}; }
    // Moves and sizes the window (position in screen coordinates).
    virtual void SetWindowPos(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // The size of the screen the window lives on.
    virtual void GetScreenSize(int32_t& width, int32_t& height) const;
    // The window's style word, kept for the driver's switch to full screen and back.
    virtual uint32_t GetStyle() const { return m_style; }
    virtual void SetStyle(uint32_t style) { m_style = style; }
    // Redraws the window's frame and menu (after the desktop was shown again).
    virtual void RedrawFrame() {}

    // True for a window whose context is made current only through D3DEgl,
    // so that it is still current while D3DEgl's framebuffer count (which
    // every switch moves) stands where it stood when it was last made current.
    bool IsCurrentThroughEgl() const { return m_currentThroughEgl; }

  protected:
    bool m_currentThroughEgl = false;

  private:
    uint32_t m_style = 0x16CF0000; // an ordinary visible, captioned, sizable child frame
};
