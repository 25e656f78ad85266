// Whole-file reading and writing for test fixtures, and the engine's form of
// their paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The engine's form of a POSIX path: a drive prefix and backslashes.
std::string EnginePathText(const std::filesystem::path& path);

// Writes the bytes as the whole file, creating its folder first.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
