// The process's one EGL display on Mesa's surfaceless platform, shared by
// every offscreen window and by the probe that names the GL renderer.
#pragma once

#include <cstdint>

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

    // Binds a framebuffer (glBindFramebuffer) for the layer and counts the
    // bind, as context switches and framebuffer deletions are counted too: a
    // device that sees the count unchanged since its own bind knows its
    // target is still bound, and binds nothing before its next draw.  Code
    // outside the layer may rebind the read framebuffer only.
    static void BindFramebuffer(unsigned target, unsigned framebuffer);
    static void NoteFramebufferChange();
    static uint64_t GetFramebufferChanges();

    // Counts the textures and buffers the layer deletes on this thread.  GL
    // unbinds a deleted object wherever the current context had it bound and
    // may hand its name out again, so a device's record of the textures and
    // vertex buffer bound is stale once the count moves.
    static void NoteObjectDeleted();
    static uint64_t GetObjectDeletions();
};
