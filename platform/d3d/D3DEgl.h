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
    static bool IsCurrent(const void* surface, const void* context)
    {
        return context && t_current.context == context && t_current.surface == surface;
    }
    // Whether this thread last made the context current, with any surface.
    static bool IsContextCurrent(const void* context) { return context && t_current.context == context; }

    // Binds a framebuffer (glBindFramebuffer) for the layer and counts the
    // bind, as context switches and framebuffer deletions are counted too: a
    // device that sees the count unchanged since its own bind knows its
    // target is still bound, and binds nothing before its next draw.  Code
    // outside the layer may rebind the read framebuffer only.
    static void BindFramebuffer(unsigned target, unsigned framebuffer);
    static void NoteFramebufferChange() { ++t_framebufferChanges; }
    static uint64_t GetFramebufferChanges() { return t_framebufferChanges; }

    // Counts the textures and buffers the layer deletes on this thread.  GL
    // unbinds a deleted object wherever the current context had it bound and
    // may hand its name out again, so a device's record of the textures and
    // vertex buffer bound is stale once the count moves.
    static void NoteObjectDeleted() { ++t_objectDeletions; }
    static uint64_t GetObjectDeletions() { return t_objectDeletions; }

  private:
    // What this thread made current last through the layer, and its counts;
    // read inline by every draw (constant-initialised, so no access wrapper).
    struct Current {
        const void* surface;
        const void* context;
    };
    static inline constinit thread_local Current t_current{nullptr, nullptr};
    static inline constinit thread_local uint64_t t_framebufferChanges = 0;
    static inline constinit thread_local uint64_t t_objectDeletions = 0;
};
