// Block compression of the DXT1, DXT3 and DXT5 formats for the DDS writer.
// Each 4 x 4 block of pixels becomes 8 bytes (DXT1) or 16 bytes (DXT3, DXT5);
// blocks at the right and bottom edges of an image whose size is not a
// multiple of 4 repeat their last column and row.
//
// Colour block (8 bytes): two 5-6-5 end colours c0 and c1 (little-endian
// words) and sixteen 2-bit indices, the first pixel in the lowest bits.  With
// c0 > c1 the indices pick c0, c1, (2 c0 + c1) / 3 and (c0 + 2 c1) / 3; with
// c0 <= c1 (DXT1 only) c0, c1, (c0 + c1) / 2 and transparent black.  DXT3
// puts 64 bits of explicit 4-bit alpha before the colour block, DXT5 two
// 8-bit end alphas and sixteen 3-bit indices.
//
// The encoder takes the two visible colours of the block farthest apart as
// its end points and gives each pixel the nearest palette entry: simple,
// exact for blocks of one or two 5-6-5 colours, good enough for fixtures and
// demo data.
#pragma once

#include "ImageRgba.h"

#include <cstdint>
#include <vector>

namespace images {

enum class DxtKind { Dxt1, Dxt3, Dxt5 };

// Bytes of one block.
constexpr uint32_t DxtBlockBytes(DxtKind kind)
{
    return kind == DxtKind::Dxt1 ? 8 : 16;
}
// Bytes of a whole level of width x height pixels.
uint64_t DxtLevelBytes(DxtKind kind, uint32_t width, uint32_t height);

// One block of 16 pixels (row by row); DXT1 makes pixels with alpha below
// 0x80 transparent.
void EncodeDxtBlock(DxtKind kind, const uint32_t pixels[16], uint8_t* out);

// The blocks of the whole image, row of blocks by row of blocks.
std::vector<uint8_t> EncodeDxt(DxtKind kind, const ImageRgba& image);

} // namespace images
