/*
 * Converts pixels between Direct3D surface layouts and 32-bit 0xAARRGGBB words, and works out how
 * many bytes such layouts take. IsSupported is the gate: the channel arithmetic relies on the
 * contiguous, separate masks it insists on, so Decode and Encode ask it before touching memory.
 * Masked RGB formats go both ways through Widen and Narrow, whereas DXT blocks can only be
 * decoded, one 4x4 block at a time.
 */
#include "D3DPixelFormat.h"

#include <algorithm>
#include <bit>

namespace {

struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t width = 0;
};

// Counting set bits gives the width only for a contiguous mask: 0x07E0 yields shift 5 and width 6.
// A zero mask keeps width 0, which Widen and Narrow take as an absent channel.
Channel ChannelOf(uint32_t mask)
{
    Channel channel;
    channel.mask = mask;
    if (!mask)
        return channel;
    channel.shift = static_cast<uint32_t>(std::countr_zero(mask));
    channel.width = static_cast<uint32_t>(std::popcount(mask));
    return channel;
}

bool IsContiguous(uint32_t mask)
{
    // A zero mask would be shifted by 32 below, which is undefined, so it is answered first; it
    // stands for a channel the format lacks.
    if (!mask)
        return true;
    uint32_t shifted = mask >> std::countr_zero(mask);
    // A run of ones plus one shares no bit with itself: 0x3F & 0x40 is 0, but a mask with a gap
    // such as 5 gives 5 & 6 = 4.
    return (shifted & (shifted + 1)) == 0;
}

// A channel of the word widened (or narrowed) to 8 bits.
uint32_t Widen(uint32_t word, const Channel& channel, uint32_t missing)
{
    if (!channel.width)
        return missing;
    uint32_t value = (word & channel.mask) >> channel.shift;
    if (channel.width >= 8)
        return value >> (channel.width - 8);
    uint32_t out = 0;
    int bits = 0;
    // Repeats the bits until at least 8 are filled, so that full scale maps to 255. The 5-bit
    // value 22 becomes 22 << 5 | 22 = 726 with 10 bits, and 726 >> 2 is 181.
    while (bits < 8) {
        out = out << channel.width | value;
        bits += static_cast<int>(channel.width);
    }
    return out >> (bits - 8);
}

// Keeps the top bits without rounding, so a value widened from 8 bits or fewer returns unchanged:
// 181 >> 3 is 22 again. An absent channel adds no bits to the word.
uint32_t Narrow(uint32_t value8, const Channel& channel)
{
    if (!channel.width)
        return 0;
    uint32_t top = channel.width >= 8 ? value8 << (channel.width - 8) : value8 >> (8 - channel.width);
    return (top << channel.shift) & channel.mask;
}

// Fills rgb with 8-bit channels and returns the packed word itself, because DecodeBlock picks the
// palette mode by comparing the packed values.
uint32_t Expand565(uint32_t c, uint32_t rgb[3])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = r << 3 | r >> 2;
    rgb[1] = g << 2 | g >> 4;
    rgb[2] = b << 3 | b >> 2;
    return c;
}

uint32_t Argb(uint32_t a, const uint32_t rgb[3])
{
    return a << 24 | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

uint32_t Read16(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

bool IsDxtFourCC(DWORD fourCC)
{
    return fourCC == FOURCC_DXT1 || fourCC == FOURCC_DXT2 || fourCC == FOURCC_DXT3 || fourCC == FOURCC_DXT4 ||
           fourCC == FOURCC_DXT5;
}

} // namespace

bool D3DPixelFormat::IsBlockFormat(const DDPIXELFORMAT& format)
{
    return (format.dwFlags & DDPF_FOURCC) && IsDxtFourCC(format.dwFourCC);
}

bool D3DPixelFormat::IsSupported(const DDPIXELFORMAT& format)
{
    if (format.dwFlags & DDPF_FOURCC)
        return IsDxtFourCC(format.dwFourCC);
    if (!(format.dwFlags & DDPF_RGB))
        return false;
    // Palettized and other 8-bit RGB formats stop here, since pixels must be 2, 3 or 4 whole
    // bytes.
    const uint32_t bits = format.dwRGBBitCount;
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    const uint32_t alpha = (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0;
    const uint32_t masks[4] = {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask, alpha};
    const uint64_t limit = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    uint32_t seen = 0;
    for (uint32_t mask : masks) {
        // Each mask must be one run of bits, fit in the pixel and overlap no earlier mask. A zero
        // alpha mask passes, while zero colour masks are refused at the end.
        if (!IsContiguous(mask) || mask > limit || (seen & mask))
            return false;
        seen |= mask;
    }
    return format.dwRBitMask && format.dwGBitMask && format.dwBBitMask;
}

uint64_t D3DPixelFormat::RowBytes(const DDPIXELFORMAT& format, uint32_t width)
{
    if (!IsSupported(format))
        return 0;
    if (IsBlockFormat(format)) {
        // Part blocks count whole: a width of 5 takes (5 + 3) / 4 = 2 blocks, 16 bytes in DXT1 and
        // 32 in the other formats. Even a width of 0 counts as one block.
        const uint64_t blocks = std::max<uint64_t>(1, (uint64_t{width} + 3) / 4);
        return blocks * (format.dwFourCC == FOURCC_DXT1 ? 8 : 16);
    }
    return uint64_t{width} * (format.dwRGBBitCount / 8);
}

uint64_t D3DPixelFormat::LevelBytes(const DDPIXELFORMAT& format, uint32_t width, uint32_t height)
{
    // Height is counted in rows of blocks here, so a 5x5 DXT1 level takes 2 rows of 16 bytes, 32
    // in all. An unsupported format gives 0 through RowBytes.
    const uint64_t rows = IsBlockFormat(format) ? std::max<uint64_t>(1, (uint64_t{height} + 3) / 4) : height;
    return RowBytes(format, width) * rows;
}

// Reads 8 bytes for DXT1 and 16 for the others, whose alpha half comes before the colour half.
// DXT2 and DXT4 colours are returned as stored, with no division by alpha.
void D3DPixelFormat::DecodeBlock(DWORD fourCC, const uint8_t* block, uint32_t argb[16])
{
    uint32_t alpha[16];
    const uint8_t* colour = block;
    if (fourCC == FOURCC_DXT2 || fourCC == FOURCC_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // The even pixel of each pair sits in the low nibble; doubling the nibble widens it,
            // so 0xA becomes 0xAA.
            uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
            alpha[i] = nibble << 4 | nibble;
        }
        colour = block + 8;
    } else if (fourCC == FOURCC_DXT4 || fourCC == FOURCC_DXT5) {
        const uint32_t a0 = block[0], a1 = block[1];
        uint32_t levels[8] = {a0, a1};
        // The order of the two end values selects the mode. With 200 and 60 there are six steps
        // between them, from 180 down to 80; with 50 and 100 there are four, from 60 to 90, and
        // the last two entries are fixed at 0 and 255.
        if (a0 > a1) {
            for (uint32_t k = 1; k < 7; ++k)
                levels[k + 1] = ((7 - k) * a0 + k * a1) / 7;
        } else {
            for (uint32_t k = 1; k < 5; ++k)
                levels[k + 1] = ((5 - k) * a0 + k * a1) / 5;
            levels[6] = 0;
            levels[7] = 255;
        }
        // The 3-bit indices cross byte borders (pixel 5 uses bits 15 to 17), so all 48 bits are
        // gathered into one word first.
        uint64_t indices = 0;
        for (int k = 0; k < 6; ++k)
            indices |= uint64_t{block[2 + k]} << (8 * k);
        for (int i = 0; i < 16; ++i)
            alpha[i] = levels[(indices >> (3 * i)) & 7];
        colour = block + 8;
    } else {
        std::fill(alpha, alpha + 16, 0xFFu);
    }

    uint32_t palette[4][3];
    const uint32_t c0 = Expand565(Read16(colour), palette[0]);
    const uint32_t c1 = Expand565(Read16(colour + 2), palette[1]);
    // Only DXT1 has the three-colour mode, and equal end colours select it too. Between 255 and 0
    // it gives a middle value of 127, where the four-colour mode gives 170 and 85.
    const bool threeColour = fourCC == FOURCC_DXT1 && c0 <= c1;
    for (int k = 0; k < 3; ++k) {
        if (threeColour) {
            palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
            palette[3][k] = 0;
        } else {
            palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
            palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
        }
    }
    const uint32_t indices = uint32_t{colour[4]} | uint32_t{colour[5]} << 8 | uint32_t{colour[6]} << 16 |
                             uint32_t{colour[7]} << 24;
    for (int i = 0; i < 16; ++i) {
        const uint32_t index = (indices >> (2 * i)) & 3;
        uint32_t a = alpha[i];
        // Index 3 in this mode is transparent black; its colour was already set to 0 in the
        // palette.
        if (threeColour && index == 3)
            a = 0;
        argb[i] = Argb(a, palette[index]);
    }
}

bool D3DPixelFormat::Decode(const DDPIXELFORMAT& format, const uint8_t* source, uint64_t pitch,
                            uint32_t width, uint32_t height, uint32_t* argb)
{
    if (!IsSupported(format))
        return false;
    if (IsBlockFormat(format)) {
        const uint32_t blockBytes = format.dwFourCC == FOURCC_DXT1 ? 8 : 16;
        for (uint32_t by = 0; by < height; by += 4) {
            // For block formats the pitch is the distance between rows of blocks, not rows of
            // pixels.
            const uint8_t* row = source + (by / 4) * pitch;
            for (uint32_t bx = 0; bx < width; bx += 4) {
                uint32_t block[16];
                // The whole block is read even for a 1x1 level, so the source must hold it in
                // full; the loops below drop pixels beyond the right and bottom edges.
                DecodeBlock(format.dwFourCC, row + (bx / 4) * blockBytes, block);
                for (uint32_t y = 0; y < 4 && by + y < height; ++y)
                    for (uint32_t x = 0; x < 4 && bx + x < width; ++x)
                        argb[size_t{by + y} * width + bx + x] = block[y * 4 + x];
            }
        }
        return true;
    }
    const Channel red = ChannelOf(format.dwRBitMask), green = ChannelOf(format.dwGBitMask),
                  blue = ChannelOf(format.dwBBitMask),
                  alpha = ChannelOf((format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0);
    const uint32_t bytes = format.dwRGBBitCount / 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source + y * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t word = 0;
            // Pixels are gathered byte by byte, lowest first, which also serves 3-byte pixels and
            // unaligned rows. A format without alpha decodes as opaque.
            for (uint32_t k = 0; k < bytes; ++k)
                word |= uint32_t{row[x * bytes + k]} << (8 * k);
            argb[size_t{y} * width + x] = Widen(word, alpha, 0xFF) << 24 | Widen(word, red, 0) << 16 |
                                          Widen(word, green, 0) << 8 | Widen(word, blue, 0);
        }
    }
    return true;
}

bool D3DPixelFormat::Encode(const DDPIXELFORMAT& format, const uint32_t* argb, uint32_t width,
                            uint32_t height, uint8_t* target, uint64_t pitch)
{
    // There is no DXT compressor here, so block formats are refused with the target untouched.
    if (!IsSupported(format) || IsBlockFormat(format))
        return false;
    const Channel red = ChannelOf(format.dwRBitMask), green = ChannelOf(format.dwGBitMask),
                  blue = ChannelOf(format.dwBBitMask),
                  alpha = ChannelOf((format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0);
    const uint32_t bytes = format.dwRGBBitCount / 8;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = target + y * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = argb[size_t{y} * width + x];
            // In R5G6B5, 0xFF804020 becomes 0x8000 | 0x0200 | 0x0004 = 0x8204, stored as the bytes
            // 04 82. Bits outside the masks are written as 0, and bytes between the row's end and
            // the pitch are not written.
            const uint32_t word = Narrow(p >> 24, alpha) | Narrow((p >> 16) & 0xFF, red) |
                                  Narrow((p >> 8) & 0xFF, green) | Narrow(p & 0xFF, blue);
            for (uint32_t k = 0; k < bytes; ++k)
                row[x * bytes + k] = static_cast<uint8_t>(word >> (8 * k));
        }
    }
    return true;
}
