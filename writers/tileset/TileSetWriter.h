// Writes tile-set files ("Terrain\" + name + ".tts") from a description held
// in memory, for test fixtures and the demo data folder.  Independent of the
// engine: plain C++ over the standard library.  Values are written as given,
// so tests can build damaged files too.
//
// File layout (little-endian; a string is the engine's serialised string: u8
// ANSI flag, u32 unit count including the NUL, the units):
//   u32 version
//   version 4 only: s32 terrain class, set name
//   u32 entry count, then per entry:
//     version 1: name, u8 code
//     version 2: name, u8 code, second name, u32 kind
//     versions 3 and 4: name, u8 code, second name, u32 kind, u32 colour
//       (packed 0xAARRGGBB)
//   u32 tile count, then the tile texture names
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tileset {

struct Entry {
    std::u16string name;
    uint8_t code = 0;
    std::u16string secondName;
    uint32_t kind = 0;
    uint32_t color = 0xFFFFFFFFu;
};

struct TileSet {
    uint32_t version = 4;
    int32_t terrainClass = 1;
    std::u16string setName;
    std::vector<Entry> entries;
    std::vector<std::u16string> tiles;
    // Written in place of the number of entries (damaged files).
    std::optional<uint32_t> entryCount;
};

// The whole file as bytes.  Versions other than 1 to 3 are laid out as 4.
std::vector<uint8_t> Build(const TileSet& tileSet);

// Builds and writes the file (its folders are created); false when it cannot
// be written completely.
bool WriteFile(const TileSet& tileSet, const std::filesystem::path& path);

// Narrow text as UTF-16, byte for byte (ASCII and Latin-1 names of fixtures).
std::u16string Text(const char* ascii);

} // namespace tileset
