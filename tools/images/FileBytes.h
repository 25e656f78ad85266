// Little-endian byte building and whole-file writing for the image writers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace images {

struct ByteWriter {
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

// Writes the bytes as the whole file; false when it cannot be written.
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace images
