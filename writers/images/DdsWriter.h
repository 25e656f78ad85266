// Writes DDS textures for test fixtures and the demo data folder.
//
// Layout written (little-endian): the magic "DDS ", then the 124-byte surface
// description, then the top level and every further mip-map level, each level
// its rows (uncompressed, width x bytes per pixel each, no padding) or its
// blocks (DXT, see DxtEncoder.h).  The description's words in order:
//   size (124), flags, height, width, pitch or linear size, depth (0),
//   mip-map count, alpha bit depth, a reserved word, the surface pointer word
//   (0), four colour keys of two words (0), the pixel format {size (32),
//   flags, FourCC, bit count, red, green, blue and alpha masks}, the caps
//   {caps, caps2, caps3, caps4} and the texture stage (0).
#pragma once

#include "ImageRgba.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace images {

enum class DdsFormat {
    A8R8G8B8, // 32 bits with alpha
    X8R8G8B8, // 32 bits, the top byte unused
    R8G8B8,   // 24 bits
    R5G6B5,   // 16 bits
    X1R5G5B5, // 16 bits, the top bit unused
    A1R5G5B5, // 16 bits, one alpha bit
    A4R4G4B4, // 16 bits with 4-bit alpha
    Dxt1,
    Dxt3,
    Dxt5,
};

// Offsets in the file of the description's words, for fixtures that damage
// a header on purpose.
constexpr uint32_t kDdsMagicSize = 4;
constexpr uint32_t kDdsDescSize = 124;
constexpr uint32_t kDdsDataOffset = kDdsMagicSize + kDdsDescSize;
constexpr uint32_t kDdsOffsetFlags = 8;
constexpr uint32_t kDdsOffsetHeight = 12;
constexpr uint32_t kDdsOffsetWidth = 16;
constexpr uint32_t kDdsOffsetPitch = 20;
constexpr uint32_t kDdsOffsetMipMapCount = 28;
constexpr uint32_t kDdsOffsetAlphaBitDepth = 32;
constexpr uint32_t kDdsOffsetPixelFormat = 76;
constexpr uint32_t kDdsOffsetPixelFlags = 80;
constexpr uint32_t kDdsOffsetFourCC = 84;
constexpr uint32_t kDdsOffsetBitCount = 88;
constexpr uint32_t kDdsOffsetCaps = 108;

constexpr uint32_t DdsFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

struct DdsOptions {
    DdsFormat format = DdsFormat::A8R8G8B8;
    // Every level down to 1 x 1 after the top level, with the mip-map count
    // and the mip-map caps in the description.
    bool mipmaps = false;
    // The description's alpha bit depth word, written as given.
    uint32_t alphaBitDepth = 0;
};

// The whole file; empty for an image that is not valid.
std::vector<uint8_t> EncodeDds(const ImageRgba& image, const DdsOptions& options = {});

// The bytes of one level in the format (rows or blocks).
std::vector<uint8_t> EncodeDdsLevel(const ImageRgba& image, DdsFormat format);

// The number of levels of a full chain: 1 + floor(log2(max(width, height))).
uint32_t DdsMipLevelCount(uint32_t width, uint32_t height);

bool WriteDds(const std::filesystem::path& path, const ImageRgba& image, const DdsOptions& options = {});

} // namespace images
