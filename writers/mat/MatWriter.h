// Writes material files (".mat") from a description held in memory, for test
// fixtures and the demo data folder. Independent of the engine: plain C++ over the
// standard library. Values are written as given, out-of-range ones included, so
// tests can build damaged files too.
//
// File layout (little-endian; colours are packed 0xAARRGGBB words; a string is the
// engine's serialised string: u8 ANSI flag, u32 unit count including the NUL, the
// units):
//   u32 version
//   versions 1, 2, 4: name, diffuse, ambient, specular, emissive, f32 power,
//     u32 min filter, u32 mag filter, u32 flags (bit 0: a texture name follows),
//     [texture name];
//     versions 2 and 4 go on with u32 address mode, u32 reserved;
//     version 4 goes on with u32 diffuse, ambient, specular, emissive source
//   versions 5, 6: name, [version 6: texture factor], diffuse, ambient, specular,
//     emissive, f32 power, u32 diffuse, ambient, specular, emissive source,
//     u32 stage mask, then 8 x (u32 word 1, u32 word 2, [texture name when the
//     stage's mask bit is set])
//   any other version: nothing after the version word
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mat {

// The default stage words of the engine: colour modulate (diffuse x current),
// alpha select diffuse, linear filters, no mip-mapping, clamp, coordinate set i.
constexpr uint32_t kDefaultWord1 = 0x36810044u;
constexpr uint32_t DefaultWord2(uint32_t stage)
{
    return stage * 4096u + 32u;
}
// The stage words of a textured stage: colour and alpha modulate texture x
// diffuse, linear filters, no mip-mapping, clamp, coordinate set i (what the
// engine gives a material's single texture).
constexpr uint32_t kTextureWord1 = 0x36800884u;
constexpr uint32_t TextureWord2(uint32_t stage)
{
    return stage * 4096u + 2u;
}

struct Stage {
    uint32_t word1 = kDefaultWord1;
    uint32_t word2 = 0;
    std::u16string texture; // written when the stage's bit of the stage mask is set
};

// How strings are serialised. Wide is what the engine writes; Ansi stores one
// byte per character (the low byte of each unit) with the ANSI flag set, a form
// the engine's reader also accepts.
enum class StringForm { Wide, Ansi };

struct Material {
    std::u16string name;
    uint32_t textureFactor = 0xFFFFFFFFu; // version 6
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t ambient = 0xFFFFFFFFu;
    uint32_t specular = 0x00000000u;
    uint32_t emissive = 0xFF000000u;
    float power = 0.0f;
    // Versions 1, 2 and 4.
    uint32_t minFilter = 2;
    uint32_t magFilter = 2;
    std::u16string texture;  // flag bit 0 is written set when this is not empty
    uint32_t extraFlags = 0; // further bits of the flags word
    uint32_t address = 3;    // versions 2 and 4
    uint32_t reserved = 0;
    // Versions 4, 5 and 6.
    uint32_t diffuseSource = 1;
    uint32_t ambientSource = 1;
    uint32_t specularSource = 2;
    uint32_t emissiveSource = 0;
    // Versions 5 and 6.
    uint32_t stageMask = 0;
    Stage stages[8];
    StringForm stringForm = StringForm::Wide;

    Material()
    {
        for (uint32_t i = 0; i < 8; ++i)
            stages[i].word2 = DefaultWord2(i);
    }
};

// The whole file of that version as bytes.
std::vector<uint8_t> Build(const Material& material, uint32_t version);

// Builds and writes the file (its folders are created); false when it cannot be
// written completely.
bool WriteFile(const Material& material, uint32_t version, const std::filesystem::path& path);
bool WriteBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& path);

// Narrow text as UTF-16, byte for byte (ASCII and Latin-1 names of fixtures).
std::u16string Text(const char* ascii);

} // namespace mat
