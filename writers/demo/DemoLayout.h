// Lays out the complete demo data folder: "Varkhold.dat", the four archives,
// the tile set and a "Levels" folder holding the brush files.  The same bytes on every run;
// running it over an existing folder replaces the files it writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace demo {

// false when any part could not be written (the others are still written).
bool WriteDemoFolder(const std::filesystem::path& root);

// The eight demo brushes in the brush-file layout, and their two files in
// "Levels" (the default set and the first run's brushes).
std::vector<uint8_t> DemoBrushFile();
bool WriteDemoBrushes(const std::filesystem::path& root);

} // namespace demo
