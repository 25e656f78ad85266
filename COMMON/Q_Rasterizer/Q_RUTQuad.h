// Screen-space quads: four pre-transformed vertices drawn as one triangle
// strip, for overlays in pixels (the mini-map, the editor's screen markers).
// Lighting is left as it is; the device's clipping is set to the given flag
// for the draw and put back afterwards.
#pragma once

#include <cstdint>

#include "Q_RUTVertex.h"
#include "Q_Vec2.h"
#include "d3d/D3DTypes.h"

class Q_Color;
class Q_Material;

// The reciprocal w of every screen vertex: the bit pattern 0x3F800008
// (1.0000010), just above 1.
float Q_RUTScreenRhw();

// The quad of `width` x `height` pixels with its top-left corner at (x, y), at
// depth z, in the colour, with the four texture pairs at its corners.  The
// material, when given, is set for the draw and cleared after it.  The strip
// runs bottom-left, bottom-right, top-left, top-right.
void Q_RUTDrawQuad(float x, float y, float width, float height, const Q_Vec2& topLeft, const Q_Vec2& topRight,
                   const Q_Vec2& bottomLeft, const Q_Vec2& bottomRight, Q_Material* material,
                   int32_t clipping, const Q_Color& colour, float z);
// The same for a rectangle in pixels, textured 0..1 over it (v 0 at the top),
// with the packed colour as given.
void Q_RUTDrawRect(const RECT& rect, Q_Material* material, int32_t clipping, uint32_t argb, float z);
