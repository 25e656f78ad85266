// Writes TGA images for test fixtures and the demo data folder.
//
// Layout written (little-endian): the 18-byte header {ID length, colour-map
// type, image type, colour-map first entry (u16), colour-map length (u16),
// colour-map entry bits, x origin (u16), y origin (u16), width (u16), height
// (u16), bits per pixel, descriptor}, the image ID, the colour map (when one
// is asked for), then the pixels.  Pixels are stored B, G, R (and A) bytes;
// 16-bit pixels as a little-endian word with red in bits 10-14, green 5-9,
// blue 0-4 and the alpha bit 15; 8-bit pixels as grey levels.  Rows go bottom
// row first unless the descriptor's top-left bit (0x20) is set.  Run-length
// packets, when asked for, never cross a row.
#pragma once

#include "ImageRgba.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace images {

constexpr uint32_t kTgaHeaderSize = 18;
constexpr uint8_t kTgaDescriptorTopLeft = 0x20;

struct TgaOptions {
    // 8 (grey: the pixel's luminance), 16 (1-5-5-5), 24 or 32.
    uint32_t bitsPerPixel = 32;
    // Run-length packets (image types 10 and 11) instead of raw pixels.
    bool rle = false;
    // Rows top row first (descriptor bit 5) instead of bottom row first.
    bool topLeftOrigin = false;
    // The image ID field written after the header (at most 255 bytes).
    std::string imageId;
    // The image type written; 0 chooses it: 2 true colour (3 for 8-bit
    // grey), plus 8 with run-length packets.  Any other value is written as
    // given and the pixels are encoded as chosen by bitsPerPixel and rle.
    uint8_t imageType = 0;
    // The colour-map type written.  1 also writes a colour map of
    // colorMapLength zero entries of 24 bits after the ID.
    uint8_t colorMapType = 0;
    uint16_t colorMapLength = 0;
};

// The whole file; empty when the image is not valid, is larger than 65535
// pixels on a side or the depth is not one of the four above.
std::vector<uint8_t> EncodeTga(const ImageRgba& image, const TgaOptions& options = {});

// Writes EncodeTga's bytes to the file (its folders must exist); false when
// nothing could be encoded or written.
bool WriteTga(const std::filesystem::path& path, const ImageRgba& image, const TgaOptions& options = {});

} // namespace images
