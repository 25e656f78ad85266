// Little-endian byte building for the writers of game-data files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace toolscommon {

// Appends the low `size` bytes of value, little-endian.
void AppendLE(std::vector<uint8_t>& bytes, uint64_t value, int size);

struct ByteWriter {
    std::vector<uint8_t> bytes;

    uint64_t Pos() const { return bytes.size(); }

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { Unsigned(v, 2); }
    void U32(uint32_t v) { Unsigned(v, 4); }
    void U64(uint64_t v) { Unsigned(v, 8); }
    void F32(float v);
    void F64(double v);
    void Append(std::span<const uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }

    // The engine's serialised string: flag (1 one byte a unit, 0 UTF-16), count
    // of units including the NUL, the units, the NUL.
    void String(const std::u16string& text, bool ansi);

  private:
    void Unsigned(uint64_t v, int size) { AppendLE(bytes, v, size); }
};

// Stores the low `size` bytes of value at offset, little-endian, growing the
// bytes with zeros when they end before it.
void PatchLE(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value, int size);

} // namespace toolscommon
