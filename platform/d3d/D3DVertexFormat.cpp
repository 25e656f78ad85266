/*
 * Turns a flexible vertex format code into byte offsets and a stride, and rewrites pre-transformed
 * vertices as homogeneous points. Shared runs Decode on a code it has not stored yet and hands out
 * the stored layout from then on. ConvertPreTransformed steps by the stride, so it needs a layout
 * that Decode has accepted.
 */
#include "D3DVertexFormat.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

const D3DVertexFormat* D3DVertexFormat::Shared(DWORD code)
{
    // Nodes keep their place as the table grows.
    static std::unordered_map<DWORD, D3DVertexFormat> formats;
    if (auto found = formats.find(code); found != formats.end())
        return &found->second;
    D3DVertexFormat format;
    // A refused code is not stored, so it is decoded again each time it is asked for.
    if (!format.Decode(code))
        return nullptr;
    return &formats.emplace(code, format).first->second;
}

bool D3DVertexFormat::Decode(DWORD code)
{
    *this = D3DVertexFormat{};
    if (code & (D3DFVF_RESERVED0 | D3DFVF_RESERVED1 | D3DFVF_RESERVED2))
        return false;
    uint32_t offset = 0;
    switch (code & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        offset = 16;
        preTransformed = true;
        break;
    // The position codes go up by 2 from XYZRHW, so XYZB1 gives 12 + 4 * 1 = 16 bytes and XYZB5
    // gives 32.
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        // The blend weights follow the position; the device does no blending and skips them.
        offset = 12 + 4 * (((code & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2);
        break;
    default:
        return false;
    }
    texCount = (code & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8)
        return false;
    if (code & D3DFVF_NORMAL) {
        hasNormal = true;
        normalOffset = offset;
        offset += 12;
    }
    if (code & D3DFVF_DIFFUSE) {
        hasDiffuse = true;
        diffuseOffset = offset;
        offset += 4;
    }
    if (code & D3DFVF_SPECULAR) {
        hasSpecular = true;
        specularOffset = offset;
        offset += 4;
    }
    for (uint32_t i = 0; i < texCount; ++i) {
        // Indexed by the set's two-bit code, where 0 means 2 floats: XYZ with a normal and one
        // such set has its coordinates at 24 and a stride of 32.
        static constexpr uint32_t kSizes[4] = {2, 3, 4, 1};
        texSize[i] = kSizes[(code >> (16 + 2 * i)) & 3];
        texOffset[i] = offset;
        offset += 4 * texSize[i];
    }
    fvf = code;
    stride = offset;
    return true;
}

void D3DVertexFormat::ConvertPreTransformed(const uint8_t* source, uint8_t* dest, uint32_t count) const
{
    // The whole vertices are copied first and only the positions rewritten in place; source and
    // dest must not overlap.
    std::memcpy(dest, source, static_cast<size_t>(stride) * count);
    for (uint32_t i = 0; i < count; ++i) {
        float position[4];
        uint8_t* vertex = dest + static_cast<size_t>(stride) * i;
        std::memcpy(position, vertex, sizeof(position));
        float w = 1.0f;
        if (position[3] != 0.0f && std::isfinite(position[3]))
            w = 1.0f / position[3];
        // The reciprocal of a tiny finite value can still overflow to infinity.
        if (!std::isfinite(w))
            w = 1.0f;
        // A vertex (100, 50, 0.25, 0.5) has w = 2 and becomes (200, 100, 0.5, 2).
        position[0] *= w;
        position[1] *= w;
        position[2] *= w;
        position[3] = w;
        std::memcpy(vertex, position, sizeof(position));
    }
}
