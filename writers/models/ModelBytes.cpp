/*
 * Appends numbers, vectors, colours and strings to a growing byte vector and writes such vectors
 * to disk. The larger appenders build on PutU16, PutU32 and PutF32, and the order of their calls
 * is the stored order.
 */
#include "ModelBytes.h"

#include "ByteWriter.h"
#include "FileBytes.h"

#include <bit>

namespace models {

// For example, 0x8000FF00 gives a = 128 / 255, about 0.502, g = 1 and r = b = 0.
Color ColorFromArgb(uint32_t argb)
{
    Color c;
    c.a = float((argb >> 24) & 0xFF) / 255.0f;
    c.r = float((argb >> 16) & 0xFF) / 255.0f;
    c.g = float((argb >> 8) & 0xFF) / 255.0f;
    c.b = float(argb & 0xFF) / 255.0f;
    c.packed = argb;
    return c;
}

void PutU16(Bytes& out, uint32_t value)
{
    toolscommon::AppendLE(out, value, 2);
}

void PutU32(Bytes& out, uint32_t value)
{
    toolscommon::AppendLE(out, value, 4);
}

void PutF32(Bytes& out, float value)
{
    PutU32(out, std::bit_cast<uint32_t>(value));
}

void PutVec2(Bytes& out, const Vec2& value)
{
    PutF32(out, value.u);
    PutF32(out, value.v);
}

void PutVec3(Bytes& out, const Vec3& value)
{
    PutF32(out, value.x);
    PutF32(out, value.y);
    PutF32(out, value.z);
}

void PutColor(Bytes& out, const Color& value)
{
    PutF32(out, value.r);
    PutF32(out, value.g);
    PutF32(out, value.b);
    PutF32(out, value.a);
    PutU32(out, value.packed);
}

void PutQuat(Bytes& out, const Quat& value)
{
    PutF32(out, value.w);
    PutF32(out, value.x);
    PutF32(out, value.y);
    PutF32(out, value.z);
}

void PutString(Bytes& out, const std::string& text)
{
    out.push_back(0);
    if (text.empty()) {
        PutU32(out, 0);
        return;
    }
    // The count includes the NUL: "hero" is stored as 5 units, 15 bytes with the flag and the
    // count.
    PutU32(out, uint32_t(text.size() + 1));
    // unsigned char keeps bytes from 0x80 up as 0x00xx units; a signed char would be sign-extended
    // to 0xFFxx.
    for (unsigned char c : text)
        PutU16(out, c);
    PutU16(out, 0);
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    return toolscommon::WriteFileBytes(path, bytes);
}

} // namespace models
