// The pixel formats a texture surface of the layer can hold, and their
// conversion to and from the 32-bit 0xAARRGGBB words that the layer hands to
// OpenGL (as BGRA bytes).  GL takes no DXT data without an extension and
// none of the 16-bit layouts with arbitrary masks, so every texture reaches
// GL as 32-bit pixels made here.
//
// Formats: RGB with 16, 24 or 32 bits per pixel and any contiguous masks
// (an alpha mask with DDPF_ALPHAPIXELS), and the block formats DXT1 to DXT5
// (FourCC).  Channels narrower than 8 bits are widened by repeating their
// top bits (5 bits 10110 become 10110101), as GL widens them; a format
// without alpha gives alpha 0xFF.
#pragma once

#include "D3DTextureTypes.h"

#include <cstdint>

constexpr DWORD D3DFourCC(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<uint8_t>(a)) | static_cast<DWORD>(static_cast<uint8_t>(b)) << 8 |
           static_cast<DWORD>(static_cast<uint8_t>(c)) << 16 |
           static_cast<DWORD>(static_cast<uint8_t>(d)) << 24;
}

constexpr DWORD FOURCC_DXT1 = D3DFourCC('D', 'X', 'T', '1');
constexpr DWORD FOURCC_DXT2 = D3DFourCC('D', 'X', 'T', '2');
constexpr DWORD FOURCC_DXT3 = D3DFourCC('D', 'X', 'T', '3');
constexpr DWORD FOURCC_DXT4 = D3DFourCC('D', 'X', 'T', '4');
constexpr DWORD FOURCC_DXT5 = D3DFourCC('D', 'X', 'T', '5');

class D3DPixelFormat {
  public:
    // True for the formats above; masks must be contiguous, lie within the
    // bit count and not overlap.
    static bool IsSupported(const DDPIXELFORMAT& format);
    static bool IsBlockFormat(const DDPIXELFORMAT& format);

    // Bytes of one row (uncompressed) or of one row of 4 x 4 blocks; 0 for an
    // unsupported format.
    static uint64_t RowBytes(const DDPIXELFORMAT& format, uint32_t width);
    // Bytes of a whole width x height level; 0 for an unsupported format.
    static uint64_t LevelBytes(const DDPIXELFORMAT& format, uint32_t width, uint32_t height);

    // Turns a level (rows `pitch` bytes apart; for block formats the rows of
    // blocks) into width x height 0xAARRGGBB words, top row first.  False for
    // an unsupported format.
    static bool Decode(const DDPIXELFORMAT& format, const uint8_t* source, uint64_t pitch, uint32_t width,
                       uint32_t height, uint32_t* argb);
    // The other way for uncompressed formats: each channel keeps its top
    // bits.  False for block and unsupported formats.
    static bool Encode(const DDPIXELFORMAT& format, const uint32_t* argb, uint32_t width, uint32_t height,
                       uint8_t* target, uint64_t pitch);

    // One DXT block: 16 words, row by row.  The colour part of DXT2 to DXT5
    // always uses the four-colour palette; DXT1 uses the three-colour one with
    // transparent black when the first end colour is not above the second.
    static void DecodeBlock(DWORD fourCC, const uint8_t* block, uint32_t argb[16]);
};
