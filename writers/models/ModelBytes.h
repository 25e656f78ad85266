// Little-endian appenders shared by the model-data writers (mesh, skeleton,
// skin, bone boxes, models), and the plain records (vectors, colours,
// rotations) the mesh and skeleton formats store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace models {

using Bytes = std::vector<uint8_t>;

struct Vec2 {
    float u = 0.0f;
    float v = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The engine's 20-byte colour: four floats and the packed 0xAARRGGBB word, as
// held and stored.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    uint32_t packed = 0;
};
// The channels of a packed word, the word kept as it is.
Color ColorFromArgb(uint32_t argb);

// Stored in the order w, x, y, z.
struct Quat {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

void PutU16(Bytes& out, uint32_t value);
void PutU32(Bytes& out, uint32_t value);
void PutF32(Bytes& out, float value);
void PutVec2(Bytes& out, const Vec2& value);
void PutVec3(Bytes& out, const Vec3& value);
void PutColor(Bytes& out, const Color& value);
void PutQuat(Bytes& out, const Quat& value);
// The engine's serialised string: u8 0 (UTF-16), u32 units including the NUL,
// the UTF-16LE units; an empty text is written with a count of 0.  The text is
// taken as Latin-1, one unit per byte.
void PutString(Bytes& out, const std::string& text);

// Writes the bytes to a file, creating its folders; false on any failure.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace models
