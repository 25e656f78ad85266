// What the system tells of the graphics hardware: the GL renderer's names and
// limits (read once per process, from the caller's context or a probe one)
// and the PCI ids of the display card (from /sys/class/drm).  Every question
// has an answer: when the system cannot tell, the fallbacks below are
// reported.
#pragma once

#include <cstdint>
#include <string>

struct D3DGLInfo {
    bool probed = false;             // a GL context answered
    std::string renderer = "OpenGL"; // GL_RENDERER
    std::string vendor;              // GL_VENDOR
    std::string version;             // GL_VERSION
    int32_t maxLights = 8;           // GL_MAX_LIGHTS
    int32_t maxTextureSize = 2048;   // GL_MAX_TEXTURE_SIZE
    int32_t maxTextureUnits = 8;     // GL_MAX_TEXTURE_UNITS
    bool cubeMaps = true;            // cube-map textures
};

struct D3DCardIds {
    bool found = false;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
};

class D3DSystemInfo {
  public:
    // The renderer of the process's GL, asked once: of the context current
    // on the caller's thread when there is one (read, not changed), else of
    // a headless context made on a thread of its own so that the caller's
    // thread is not disturbed.
    static const D3DGLInfo& GetGLInfo();

    // The PCI vendor and device id of the first display card under the DRM
    // class folder ("/sys/class/drm" unless changed); not found: zeros.
    static D3DCardIds GetCardIds();
    // Points the card lookup at another folder (tests); empty restores the default.
    static void SetDrmFolder(const std::string& folder);
};
