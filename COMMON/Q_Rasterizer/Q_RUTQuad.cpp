/*
 * Draws textured rectangles given directly in pixels, bypassing the world transform. Both public
 * functions fill a local four-vertex strip through BuildQuad and hand it to DrawStrip, which sets
 * the material and clipping around the draw and then undoes them.
 */
#include "Q_RUTQuad.h"

#include <cstring>

#include "Q_Color.h"
#include "Q_RUT.h"
#include "Q_RasterizerTable.h"

namespace {

void SetCorner(Q_ScreenVertex& vertex, float x, float y, float z, float rhw, uint32_t argb, const Q_Vec2& uv)
{
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.rhw = rhw;
    vertex.color = argb;
    vertex.u = uv.x;
    vertex.v = uv.y;
}

// The four corners in strip order: bottom-left, bottom-right, top-left, top-right.
void BuildQuad(Q_ScreenVertex* strip, float x, float y, float width, float height, const Q_Vec2& topLeft,
               const Q_Vec2& topRight, const Q_Vec2& bottomLeft, const Q_Vec2& bottomRight, uint32_t argb,
               float z)
{
    const float rhw = Q_RUTScreenRhw();
    // Screen y grows downward, so y + height is the bottom edge. The order matters: the strip's
    // two triangles share the edge between vertices 1 and 2.
    SetCorner(strip[0], x, y + height, z, rhw, argb, bottomLeft);
    SetCorner(strip[1], x + width, y + height, z, rhw, argb, bottomRight);
    SetCorner(strip[2], x, y, z, rhw, argb, topLeft);
    SetCorner(strip[3], x + width, y, z, rhw, argb, topRight);
}

void DrawStrip(const Q_ScreenVertex* strip, Q_Material* material, int32_t clipping)
{
    // With no material given, the quad uses whichever one is current, and the end call below then
    // leaves that one set.
    if (material)
        Rast_SetMaterial(material);
    int32_t previous = Rast_SetClipping(clipping);
    Rast_DrawTriangleStrip(strip, 4, Q_FVF_SCREENVERTEX);
    Rast_SetClipping(previous);
    Q_RUTEndMaterial(material);
}

} // namespace

float Q_RUTScreenRhw()
{
    const uint32_t bits = 0x3F800008u;
    float rhw;
    // Copies the bits unchanged; a cast would convert the integer's value instead.
    std::memcpy(&rhw, &bits, sizeof rhw);
    return rhw;
}

void Q_RUTDrawQuad(float x, float y, float width, float height, const Q_Vec2& topLeft, const Q_Vec2& topRight,
                   const Q_Vec2& bottomLeft, const Q_Vec2& bottomRight, Q_Material* material,
                   int32_t clipping, const Q_Color& colour, float z)
{
    Q_ScreenVertex strip[4];
    BuildQuad(strip, x, y, width, height, topLeft, topRight, bottomLeft, bottomRight, colour.packed, z);
    DrawStrip(strip, material, clipping);
}

void Q_RUTDrawRect(const RECT& rect, Q_Material* material, int32_t clipping, uint32_t argb, float z)
{
    Q_ScreenVertex strip[4];
    // Widened before subtracting, so a span such as -2000000000 to 2000000000 gives 4000000000
    // rather than overflowing 32 bits. A rectangle from (10, 20) to (110, 70) becomes 100 x 50 at
    // (10, 20).
    BuildQuad(strip, static_cast<float>(rect.left), static_cast<float>(rect.top),
              static_cast<float>(int64_t(rect.right) - rect.left),
              static_cast<float>(int64_t(rect.bottom) - rect.top), Q_Vec2(0.0f, 0.0f), Q_Vec2(1.0f, 0.0f),
              Q_Vec2(0.0f, 1.0f), Q_Vec2(1.0f, 1.0f), argb, z);
    DrawStrip(strip, material, clipping);
}
