// Whole-file writing for the writers of game-data files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace toolscommon {

// Writes the bytes as the whole file, replacing an old one; false when it cannot
// be written.
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace toolscommon
