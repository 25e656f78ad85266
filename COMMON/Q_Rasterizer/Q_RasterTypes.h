// The rasterizer's small records: the display mode handed to device creation,
// the viewport, the projection and view parameters and the device features.
#pragma once

#include "Q_Vec3.h"

#include <cstdint>

// The mode the device is created in: six 32-bit words in this order.
struct Q_DisplayMode {
    int32_t nMode = 11;         // full-screen resolution type 1..19 (11: 800 x 600)
    int32_t nBitsPerPixel = 32; // colour depth asked for
    int32_t bFullScreen = 0;    // 0 windowed
    int32_t nReserved = 0;      // never read by the device
    int32_t nParam = 6;         // handed back unchanged by Rast_GetDisplayModeParam
    int32_t bStencil = 0;       // non-zero: a Z buffer with a stencil part

    void SetDefaults() { *this = Q_DisplayMode{}; }
};
static_assert(sizeof(Q_DisplayMode) == 24);

struct Q_Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// Field of view in radians, horizontal; aspect is width / height.
struct Q_ProjectionParams {
    float fov = 0.0f;
    float aspect = 0.0f;
    float zNear = 0.0f;
    float zFar = 0.0f;
};

struct Q_LookAt {
    Q_Vec3 eye;
    Q_Vec3 target;
    Q_Vec3 up;
};

// What the device can do, filled at device creation.
struct Rast_DeviceCaps {
    int32_t bValid = 0;
    int32_t bZBiasTriangles = 0;
    int32_t bZBiasLines = 0;
    int32_t bCubeMaps = 0;
};
