// Q_BoneGizmo: the wire shape that shows one bone of a skeleton: a double
// pyramid whose base is a diamond of the gizmo's size around the bone's
// origin, with one apex pointing along the bone to its child (at least half
// the size away) and a short one pointing back.  Q_DrawBoneWire draws it
// between a bone and its child, Q_DrawBoneMarkerWire as a marker on a bone
// that ends a chain.  Both work in the rasterizer's current world matrix and
// put it back afterwards.
#pragma once

#include <cstdint>

#include "Q_Color.h"
#include "Q_Matrix4.h"
#include "Q_RUTVertex.h"

struct Q_BoneGizmo {
    static constexpr uint32_t kLineCount = 12;

    Q_ColorVertex vertices[kLineCount * 2];
    float size = 0.0f;
    Q_Color colour;

    // The 12 segments for a bone of the given length along local z, every
    // vertex in the colour's packed word.
    void Build(float length);
    // Unlit lines with the driver's default material; the lighting state is
    // put back afterwards.
    void Draw() const;
};

// The bone frame of A towards B: A's origin, z along the line to B's origin,
// x and y from A's y axis; A itself when its z axis already points that way.
Q_Matrix4 Q_BoneFrame(const Q_Matrix4& a, const Q_Matrix4& b);

// A bone from the parent's matrix to the child's (both relative to the
// current world matrix), as long as the distance between their origins.
void Q_DrawBoneWire(const Q_Matrix4& parent, const Q_Matrix4& child, float size, const Q_Color& colour);
// A bone of length 0 at the matrix (relative to the current world matrix).
void Q_DrawBoneMarkerWire(const Q_Matrix4& matrix, float size, const Q_Color& colour);
