// The tile set names its terrain types by one-letter codes; the texture
// painter looks for a tile per combination of codes on a cell's four corners:
// "Primary\cccc00.tga" for each type (with variants 01, 02, ...),
// "Binary_ab\....00.tga" for the 14 mixed corner patterns of two types and
// "Ternary_abc\....00.tga" for the 36 patterns that hold three.  A
// name's four letters are the corner types in the order of the terrain's
// block key: the block's north-west (c, r + 2), north-east (c + 2, r + 2),
// south-west (c, r) and south-east (c + 2, r) corners; the terrain draws a
// tile's top row along the block's north edge.  The archives are mounted
// without flat names, so the folders matter.
#include "DemoTerrain.h"

#include "DemoImages.h"
#include "DemoNames.h"
#include "TileSetWriter.h"
#include "ZpkWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

namespace demo {

namespace {

// Variants past the base tile of each uniform tile, as many as the painter's
// weight table has non-zero weights for the set's index 0, so a uniform fill
// always finds a tile.
uint32_t VariantCount(char code)
{
    return code == 'G' ? 13 : code == 'D' ? 10 : 0;
}

std::vector<DemoTerrainType> SortedTypes()
{
    std::vector<DemoTerrainType> types = TerrainTypes();
    std::sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return types;
}

std::string TileName(const std::string& folder, const char corners[4], uint32_t variant)
{
    char number[8];
    std::snprintf(number, sizeof(number), "%02u", variant);
    return folder + "\\" + std::string(corners, 4) + number + ".tga";
}

uint32_t RgbaOfCode(char code)
{
    for (const DemoTerrainType& t : TerrainTypes())
        if (t.code == code)
            return (t.color & 0x00FFFFFFu) << 8 | 0xFFu; // 0xAARRGGBB to 0xRRGGBBAA
    return images::Rgba(255, 0, 255);
}

} // namespace

std::vector<std::string> TileTextureNames()
{
    std::vector<std::string> names;
    const std::vector<DemoTerrainType> types = SortedTypes();
    for (const DemoTerrainType& t : types) {
        const char corners[4] = {t.code, t.code, t.code, t.code};
        for (uint32_t v = 0; v <= VariantCount(t.code); ++v)
            names.push_back(TileName("Primary", corners, v));
    }
    for (size_t i = 0; i < types.size(); ++i)
        for (size_t j = i + 1; j < types.size(); ++j) {
            const char a = types[i].code, b = types[j].code;
            const std::string folder = std::string("Binary_") + a + b;
            for (uint32_t m = 1; m <= 14; ++m) {
                char corners[4];
                for (int c = 0; c < 4; ++c)
                    corners[c] = (m >> (3 - c)) & 1 ? b : a;
                names.push_back(TileName(folder, corners, 0));
            }
        }
    // Where three types meet: every pattern of the three that holds each.
    for (size_t i = 0; i < types.size(); ++i)
        for (size_t j = i + 1; j < types.size(); ++j)
            for (size_t k = j + 1; k < types.size(); ++k) {
                const char letters[3] = {types[i].code, types[j].code, types[k].code};
                const std::string folder = std::string("Ternary_") + letters[0] + letters[1] + letters[2];
                for (int w = 0; w < 81; ++w) {
                    const int digits[4] = {w / 27, w / 9 % 3, w / 3 % 3, w % 3};
                    bool has[3] = {};
                    for (int d : digits)
                        has[d] = true;
                    if (!has[0] || !has[1] || !has[2])
                        continue;
                    const char corners[4] = {letters[digits[0]], letters[digits[1]], letters[digits[2]],
                                             letters[digits[3]]};
                    names.push_back(TileName(folder, corners, 0));
                }
            }
    return names;
}

bool WriteDemoTileSet(const std::filesystem::path& root)
{
    const std::filesystem::path terrain = root / "Terrain";
    std::error_code error;
    std::filesystem::create_directories(terrain, error);

    tileset::TileSet set;
    set.version = 4;
    set.terrainClass = 0;
    set.setName = tileset::Text(kTileSetName);
    for (const DemoTerrainType& t : TerrainTypes())
        set.entries.push_back({tileset::Text(t.name), static_cast<uint8_t>(t.code), {}, t.kind, t.color});
    bool ok = tileset::WriteFile(set, terrain / (std::string(kTileSetName) + ".tts"));

    // One archive per detail level, the textures doubling in size each level.
    const struct {
        const char* suffix;
        uint32_t size;
    } levels[3] = {{"_LOW", 32}, {"_MEDIUM", 64}, {"_HIGH", 128}};
    const std::vector<std::string> names = TileTextureNames();
    for (const auto& level : levels) {
        zpk::ZpkWriter zpk;
        for (const std::string& name : names) {
            // The file name's four letters are the key's corners in its byte
            // order, the picture's corners in Ground's order.
            const size_t file = name.rfind('\\') + 1;
            const uint32_t corners[4] = {RgbaOfCode(name[file]), RgbaOfCode(name[file + 1]),
                                         RgbaOfCode(name[file + 2]), RgbaOfCode(name[file + 3])};
            const uint32_t variant = static_cast<uint32_t>(std::stoul(name.substr(file + 4, 2)));
            ok = zpk.Add(name, Tga(Ground(level.size, corners, variant))) && ok;
        }
        ok = zpk.Write(terrain / (std::string(kTileSetName) + level.suffix + ".ZPK")) && ok;
    }
    return ok;
}

} // namespace demo
