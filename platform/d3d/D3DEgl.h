// The process's one EGL display on Mesa's surfaceless platform, shared by
// every offscreen window and by the probe that names the GL renderer.
#pragma once

class D3DEgl {
  public:
    // The initialised display (an EGLDisplay), or null when there is none;
    // the first call initialises it, later calls answer the same display.
    static void* GetDisplay();

    // Makes the context (an EGLContext) current on this thread with the
    // surface (an EGLSurface) for drawing and reading, or releases the
    // current one for null, and remembers what is current.  Every context the
    // layer makes current goes through here, so IsCurrent answers without
    // asking EGL: the device makes its window current before every draw, and
    // Mesa's own query costs a system call each time.
    static bool MakeCurrent(void* surface, void* context);
    // Whether this thread last made the context current with the surface.
    static bool IsCurrent(const void* surface, const void* context);
    // Whether this thread last made the context current, with any surface.
    static bool IsContextCurrent(const void* context);
};
