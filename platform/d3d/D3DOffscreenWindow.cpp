/*
 * Gives Direct3D drawing a target without a screen by pairing an EGL pbuffer surface with an
 * OpenGL context. The config chosen in Create is kept and used again whenever a resize needs
 * another surface, while the context lives on until the window is destroyed. Drawing ends in a
 * flush and a count, and ReadPixels makes the context current itself before it copies the default
 * framebuffer out. Until Create has succeeded, the other methods only store or report values.
 */
#include "D3DOffscreenWindow.h"

#include "D3DEgl.h"

#include <EGL/egl.h>
#include <algorithm>
#include "D3DGL.h"

namespace {

EGLConfig ChooseConfig(EGLDisplay display)
{
    // The colour sizes are minimums. Depth and stencil are not asked for, so drawing straight to
    // the pbuffer cannot count on having either.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be tested as well.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

} // namespace

D3DOffscreenWindow::~D3DOffscreenWindow()
{
    EGLDisplay display = D3DEgl::GetDisplay();
    if (!display)
        return;
    // EGL puts off destroying a context or surface that is still current, so this one is released
    // first. Another window's current context is left alone.
    if (D3DEgl::IsContextCurrent(m_context))
        D3DEgl::MakeCurrent(nullptr, nullptr);
    if (m_surface)
        eglDestroySurface(display, m_surface);
    if (m_context)
        eglDestroyContext(display, m_context);
}

bool D3DOffscreenWindow::IsAvailable()
{
    EGLDisplay display = D3DEgl::GetDisplay();
    return display && ChooseConfig(display);
}

bool D3DOffscreenWindow::Create(int32_t width, int32_t height)
{
    if (m_context || width <= 0 || height <= 0)
        return false;
    EGLDisplay display = D3DEgl::GetDisplay();
    if (!display)
        return false;
    // The bound API is per-thread EGL state that starts as OpenGL ES, so desktop OpenGL must be
    // bound before eglCreateContext.
    EGLConfig config = ChooseConfig(display);
    if (!config || !eglBindAPI(EGL_OPENGL_API))
        return false;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return false;
    m_config = config;
    m_context = context;
    if (!CreateSurface(width, height)) {
        eglDestroyContext(display, context);
        m_context = nullptr;
        return false;
    }
    return MakeCurrent();
}

// Replaces m_surface without destroying the previous one, so a caller that resizes must hold on to
// the old handle. On failure the surface and size stay as they were.
bool D3DOffscreenWindow::CreateSurface(int32_t width, int32_t height)
{
    EGLDisplay display = D3DEgl::GetDisplay();
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, m_config, attributes);
    if (surface == EGL_NO_SURFACE)
        return false;
    m_surface = surface;
    m_width = width;
    m_height = height;
    return true;
}

bool D3DOffscreenWindow::MakeCurrent()
{
    if (!m_context)
        return false;
    if (D3DEgl::IsCurrent(m_surface, m_context))
        return true;
    return D3DEgl::MakeCurrent(m_surface, m_context);
}

void D3DOffscreenWindow::SwapBuffers()
{
    if (!m_context)
        return;
    // A pbuffer has a single buffer: what was drawn is what it shows.
    glFlush();
    ++m_swaps;
}

void D3DOffscreenWindow::GetClientSize(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
}

void D3DOffscreenWindow::SetWindowPos(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The origin is stored even when the size is unchanged or unusable; only a real change of size
    // goes on to replace the pbuffer.
    m_origin = POINT{x, y};
    if (!m_context || width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    EGLDisplay display = D3DEgl::GetDisplay();
    EGLSurface old = m_surface;
    bool wasCurrent = D3DEgl::IsContextCurrent(m_context);
    // The new surface is made before the old one goes, so a failure here leaves the window drawing
    // to the old one at its old size.
    if (!CreateSurface(width, height))
        return;
    if (wasCurrent)
        D3DEgl::MakeCurrent(m_surface, m_context);
    eglDestroySurface(display, old);
}

void D3DOffscreenWindow::GetScreenSize(int32_t& width, int32_t& height) const
{
    width = m_screenWidth;
    height = m_screenHeight;
}

void D3DOffscreenWindow::SetScreenSize(int32_t width, int32_t height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

std::vector<uint32_t> D3DOffscreenWindow::ReadPixels()
{
    std::vector<uint32_t> pixels;
    if (!MakeCurrent())
        return pixels;
    pixels.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    std::vector<uint32_t> rows(pixels.size());
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    D3DEgl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA bytes read as a little-endian word give 0xAARRGGBB. With four bytes per pixel, rows
    // need no padding at the alignment of 4.
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    D3DEgl::BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    // GL keeps the bottom row first; the window's callers count rows from the top.
    for (int32_t y = 0; y < m_height; ++y) {
        const uint32_t* source =
            rows.data() + static_cast<size_t>(m_height - 1 - y) * static_cast<size_t>(m_width);
        // With a height of 3, output row 0 comes from GL row 2 and output row 2 from GL row 0.
        std::copy(source, source + m_width,
                  pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width));
    }
    return pixels;
}
