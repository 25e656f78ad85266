// The process's one EGL display on Mesa's surfaceless platform, shared by
// every offscreen window and by the probe that names the GL renderer.
#pragma once

class D3DEgl {
  public:
    // The initialised display (an EGLDisplay), or null when there is none;
    // the first call initialises it, later calls answer the same display.
    static void* GetDisplay();
};
