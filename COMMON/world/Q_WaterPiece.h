// The lakes' surface mesh as the patches keep it: water vertices in the
// device's water format, grouped into pieces of at most 4 x 4 tiles, one per
// depth-2 node of a patch's level-of-detail tree, so that the patch cull can
// keep or drop a piece by its sphere.
#pragma once

#include <cstdint>

// The water vertex format 0x242 as the device takes it.
struct Q_WaterVertex {
    float x, y, z;
    uint32_t diffuse; // 0xAARRGGBB; the alpha is the translucency
    float u0, v0;     // water texture
    float u1, v1;     // cloud shadow
};
static_assert(sizeof(Q_WaterVertex) == 32, "water vertex: position, colour, two coordinate pairs");

// One piece of a patch's water, stored by value in the patch's piece list;
// the node entry it hangs at points at the stored record.
struct Q_WaterPiece {
    uint32_t node = 0;        // LOD node number, 20..83
    uint32_t index = 0;       // place in the patch's numbering: its sphere
    uint32_t vertexCount = 0; // three per triangle
    uint32_t firstVertex = 0; // in the patch's water vertices
};
