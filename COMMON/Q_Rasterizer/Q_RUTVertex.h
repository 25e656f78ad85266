// The vertex layouts of the render-utility shapes, with their flexible-vertex-
// format codes.  Each is handed to the rasterizer's draw entries as it lies in
// memory, so the field order and sizes are the device's contract: colours are
// packed 0xAARRGGBB words (Q_Color::packed).  The mini-map draws with the
// screen vertex as well.
#pragma once

#include <cstdint>

#include "Q_Vec3.h"

// Position, diffuse colour.
constexpr uint32_t Q_FVF_COLORVERTEX = 0x42;
// Position, normal, diffuse colour.
constexpr uint32_t Q_FVF_LITCOLORVERTEX = 0x52;
// Position, normal, diffuse colour, one texture-coordinate pair.
constexpr uint32_t Q_FVF_RUTMESHVERTEX = 0x152;
// Pre-transformed position (screen x, y, depth z, reciprocal w), diffuse
// colour, one texture-coordinate pair.
constexpr uint32_t Q_FVF_SCREENVERTEX = 0x144;

struct Q_ColorVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t color = 0;

    void Set(const Q_Vec3& position, uint32_t argb)
    {
        x = position.x;
        y = position.y;
        z = position.z;
        color = argb;
    }
};
static_assert(sizeof(Q_ColorVertex) == 16);

struct Q_LitColorVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    uint32_t color = 0;

    void Set(const Q_Vec3& position, const Q_Vec3& normal, uint32_t argb)
    {
        x = position.x;
        y = position.y;
        z = position.z;
        nx = normal.x;
        ny = normal.y;
        nz = normal.z;
        color = argb;
    }
};
static_assert(sizeof(Q_LitColorVertex) == 28);

struct Q_RutMeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    uint32_t color = 0;
    float u = 0.0f;
    float v = 0.0f;

    void Set(const Q_Vec3& position, const Q_Vec3& normal, uint32_t argb, float u_, float v_)
    {
        x = position.x;
        y = position.y;
        z = position.z;
        nx = normal.x;
        ny = normal.y;
        nz = normal.z;
        color = argb;
        u = u_;
        v = v_;
    }
};
static_assert(sizeof(Q_RutMeshVertex) == 36);

struct Q_ScreenVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 0.0f;
    uint32_t color = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(Q_ScreenVertex) == 28);
