// Lays out the complete demo data folder: "Varkhold.dat", the four archives,
// the tile set and an empty "Levels" folder.  The same bytes on every run;
// running it over an existing folder replaces the files it writes.
#pragma once

#include <filesystem>

namespace demo {

// false when any part could not be written (the others are still written).
bool WriteDemoFolder(const std::filesystem::path& root);

} // namespace demo
