/*
 * Opens the shared EGL display and carries out the context and framebuffer switches whose results
 * the inline queries of D3DEgl report. The display belongs to the process, while the record of
 * what is current and the change counts belong to each thread.
 */
#include "D3DEgl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

#include "D3DGL.h"

namespace {

EGLDisplay OpenDisplay()
{
    // Asked without a display, EGL answers with its client extensions, or null where it does not
    // support such a query.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay display = EGL_NO_DISPLAY;
    if (extensions) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return EGL_NO_DISPLAY;
    return display;
}

} // namespace

void* D3DEgl::GetDisplay()
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    // A failed opening is kept as well: later calls get null again and do not retry.
    std::call_once(once, [] { display = OpenDisplay(); });
    return display;
}

bool D3DEgl::MakeCurrent(void* surface, void* context)
{
    EGLDisplay display = GetDisplay();
    if (!display)
        return false;
    // Counted before the outcome is known, so a failed switch also makes devices bind their target
    // again.
    ++t_framebufferChanges;
    if (!context) {
        t_current = Current{nullptr, nullptr};
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    // The API choice is per thread and starts as OpenGL ES, so it has to be set before a desktop
    // GL context is made current or asked for.
    eglBindAPI(EGL_OPENGL_API);
    const bool made = eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
    // A failed switch may leave the old context current or none: ask EGL.
    t_current =
        made ? Current{surface, context} : Current{eglGetCurrentSurface(EGL_DRAW), eglGetCurrentContext()};
    return made;
}

void D3DEgl::BindFramebuffer(unsigned target, unsigned framebuffer)
{
    glBindFramebuffer(target, framebuffer);
    ++t_framebufferChanges;
}
