#include "Q_TerrainVertexRecord.h"

#include <cstring>

namespace {

void PutU16(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* out, uint32_t v)
{
    PutU16(out, static_cast<uint16_t>(v));
    PutU16(out + 2, static_cast<uint16_t>(v >> 16));
}

uint16_t GetU16(const uint8_t* in)
{
    return static_cast<uint16_t>(in[0] | in[1] << 8);
}

uint32_t GetU32(const uint8_t* in)
{
    return static_cast<uint32_t>(GetU16(in)) | static_cast<uint32_t>(GetU16(in + 2)) << 16;
}

uint32_t FloatBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

namespace Q_TerrainVertexRecord {

void Encode(const Fields& f, uint8_t* out)
{
    PutU32(out + 0, FloatBits(f.height));
    PutU16(out + 4, static_cast<uint16_t>(f.color >> 8));
    out[6] = static_cast<uint8_t>(f.color);
    PutU16(out + 7, f.shades);
    out[9] = f.tileCode;
    PutU32(out + 10, static_cast<uint32_t>(f.texture));
    PutU32(out + 14, static_cast<uint32_t>(f.waterBody));
    PutU16(out + 18, static_cast<uint16_t>(f.flags >> 12));
    out[20] = static_cast<uint8_t>((f.flags & 3u) | ((f.flags >> 30) & 3u) << 2);
}

Fields Decode(const uint8_t* in)
{
    Fields f;
    f.height = BitsFloat(GetU32(in + 0));
    f.color = static_cast<uint32_t>(GetU16(in + 4)) << 8 | in[6];
    f.shades = GetU16(in + 7);
    f.tileCode = in[9];
    f.texture = static_cast<int32_t>(GetU32(in + 10));
    f.waterBody = static_cast<int32_t>(GetU32(in + 14));
    const uint32_t bits = in[20];
    f.flags = static_cast<uint32_t>(GetU16(in + 18)) << 12 | ((bits >> 2) & 3u) << 30 | (bits & 3u);
    return f;
}

Fields DecodeOld(const uint8_t* in)
{
    Fields f;
    f.height = BitsFloat(GetU32(in + 0));
    f.color = GetU32(in + 4);
    f.shades = static_cast<uint16_t>(GetU32(in + 8));
    f.tileCode = in[12];
    f.texture = static_cast<int32_t>(GetU32(in + 13));
    f.waterBody = static_cast<int32_t>(GetU32(in + 17));
    f.flags = GetU32(in + 21);
    return f;
}

} // namespace Q_TerrainVertexRecord
