/*
 * Converts paths to the engine's form and moves whole files between disk and memory in binary
 * mode, so no line endings are translated.
 */
#include "TestFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>

std::string EnginePathText(const std::filesystem::path& path)
{
    // /tmp/a.wav becomes C:\tmp\a.wav; a relative path would get the drive prefix without a
    // leading backslash.
    std::string text = "C:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    WriteBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
