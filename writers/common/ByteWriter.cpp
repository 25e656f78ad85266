/*
 * Supplies the little-endian primitives behind ByteWriter: floats travel as their bit patterns
 * through the integer methods, and integers end up in AppendLE. PatchLE instead overwrites bytes
 * at a known offset.
 */
#include "ByteWriter.h"

#include <cstring>

namespace toolscommon {

void AppendLE(std::vector<uint8_t>& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void ByteWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ByteWriter::F64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
}

void ByteWriter::String(const std::u16string& text, bool ansi)
{
    U8(ansi ? 1 : 0);
    U32(static_cast<uint32_t>(text.size() + 1));
    for (char16_t unit : text) {
        if (ansi)
            U8(static_cast<uint8_t>(unit));
        else
            U16(unit);
    }
    if (ansi)
        U8(0);
    else
        U16(0);
}

void PatchLE(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value, int size)
{
    // Patching 4 bytes at offset 6 of a 3-byte vector grows it to 10, leaving zeros at 3 to 5.
    if (bytes.size() < offset + size)
        bytes.resize(offset + size, 0);
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace toolscommon
