// The layout of a flexible vertex format: where each part of a vertex lies
// and how long a vertex is.  Direct3D packs a vertex as position (3 floats, 4
// with the reciprocal w of a pre-transformed vertex, plus any blend weights),
// normal, diffuse and specular colours (0xAARRGGBB words) and the texture
// coordinate sets (1 to 4 floats each), in this order.
#pragma once

#include "D3DDrawTypes.h"

#include <cstdint>

struct D3DVertexFormat {
    DWORD fvf = 0;
    uint32_t stride = 0;
    bool preTransformed = false; // XYZRHW: screen x, y, depth z and 1 / w
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    uint32_t normalOffset = 0;
    uint32_t diffuseOffset = 0;
    uint32_t specularOffset = 0;
    uint32_t texCount = 0;
    uint32_t texOffset[8] = {};
    uint32_t texSize[8] = {}; // floats per set

    // Decodes `fvf`; false for a code Direct3D refuses (no position, reserved
    // bits, more than eight coordinate sets).
    bool Decode(DWORD code);

    // The decoded layout of `code`, one for the whole program, so that the
    // many buffers of one format share a single copy that stays in cache;
    // null for a code Decode refuses.  The layout lives until the program ends.
    static const D3DVertexFormat* Shared(DWORD code);

    // Copies `count` pre-transformed vertices with each position (x, y, z,
    // 1 / w) turned into the homogeneous point (x w, y w, z w, w); a reciprocal
    // w of 0 or one that is not finite counts as 1.
    void ConvertPreTransformed(const uint8_t* source, uint8_t* dest, uint32_t count) const;
};
