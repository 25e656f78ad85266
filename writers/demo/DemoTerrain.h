// The demo tile set: "Terrain\Meadow.tts" and its three detail archives
// "Terrain\Meadow_LOW.ZPK", "_MEDIUM.ZPK" and "_HIGH.ZPK".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// The texture entries of every detail archive: combination folder + "\" +
// four corner codes + variant number + ".tga".
std::vector<std::string> TileTextureNames();

bool WriteDemoTileSet(const std::filesystem::path& root);

} // namespace demo
