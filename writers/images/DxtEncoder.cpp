/*
 * Compresses images into DXT blocks. EncodeDxt cuts the image into 4 x 4 blocks and has
 * EncodeDxtBlock write each one straight into a buffer sized by DxtLevelBytes. A DXT1 block is a
 * colour part alone; the other kinds put 8 bytes of alpha before it. The order of the two stored
 * end colours tells a decoder which palette to build, so EncodeColour settles that order before it
 * computes palette and indices.
 */
#include "DxtEncoder.h"

#include <algorithm>

namespace images {

namespace {

// Rounds to the nearest step instead of cutting off: 128 in five bits is (128 * 31 + 127) / 255 =
// 16.
uint32_t To565(uint32_t r, uint32_t g, uint32_t b)
{
    return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255);
}

// Repeats the top bits in the freed low bits so that the full range is reached: 31 becomes 248 | 7
// = 255, and 0 stays 0.
void From565(uint32_t c, uint32_t rgb[3])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = r << 3 | r >> 2;
    rgb[1] = g << 2 | g >> 4;
    rgb[2] = b << 3 | b >> 2;
}

// Squared distance over red, green and blue; alpha plays no part. The differences are signed, and
// the largest sum, 3 * 255 * 255 = 195075, fits an int.
uint32_t Distance(const uint32_t a[3], uint32_t pixel)
{
    const int dr = static_cast<int>(a[0]) - static_cast<int>(RedOf(pixel));
    const int dg = static_cast<int>(a[1]) - static_cast<int>(GreenOf(pixel));
    const int db = static_cast<int>(a[2]) - static_cast<int>(BlueOf(pixel));
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

void Put16(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

// The colour part of a block.  transparent[i] marks DXT1 pixels that take
// index 3 of the three-colour palette; any such pixel chooses that palette.
void EncodeColour(const uint32_t pixels[16], const bool transparent[16], bool allowThreeColour, uint8_t* out)
{
    // The end points: the two visible pixels farthest apart.
    int first = -1, second = -1;
    uint32_t widest = 0;
    bool anyTransparent = false;
    for (int i = 0; i < 16; ++i) {
        if (transparent[i]) {
            anyTransparent = true;
            continue;
        }
        // The first visible pixel seeds both ends, so a block of one colour still has end points.
        // If no pixel is visible, first stays -1 and both ends become black.
        if (first < 0)
            first = second = i;
        const uint32_t c[3] = {RedOf(pixels[i]), GreenOf(pixels[i]), BlueOf(pixels[i])};
        for (int j = 0; j < i; ++j) {
            if (transparent[j])
                continue;
            uint32_t d = Distance(c, pixels[j]);
            if (d > widest) {
                widest = d;
                first = i;
                second = j;
            }
        }
    }
    uint32_t hi[3] = {0, 0, 0}, lo[3] = {0, 0, 0};
    if (first >= 0) {
        hi[0] = RedOf(pixels[first]), hi[1] = GreenOf(pixels[first]), hi[2] = BlueOf(pixels[first]);
        lo[0] = RedOf(pixels[second]), lo[1] = GreenOf(pixels[second]), lo[2] = BlueOf(pixels[second]);
    }
    uint32_t c0 = To565(hi[0], hi[1], hi[2]);
    uint32_t c1 = To565(lo[0], lo[1], lo[2]);
    // Without a transparent pixel even DXT1 uses the four-colour palette, which has finer steps.
    const bool threeColour = allowThreeColour && anyTransparent;
    // The order is tested on the packed 5-6-5 words because those are what a decoder compares: c0
    // <= c1 means three colours, c0 > c1 four.
    if (threeColour) {
        if (c0 > c1)
            std::swap(c0, c1);
    } else if (c0 < c1) {
        std::swap(c0, c1);
    }
    uint32_t palette[4][3];
    From565(c0, palette[0]);
    From565(c1, palette[1]);
    uint32_t entries = 4;
    // Equal end points cannot signal four colours. Outside three-colour mode the search is then
    // held to entry 0, as index 3 would read as transparent in DXT1. In three-colour mode visible
    // pixels may use entries 0 to 2 only.
    if (threeColour || c0 == c1) {
        for (int k = 0; k < 3; ++k) {
            palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
            palette[3][k] = 0;
        }
        entries = threeColour ? 3 : 1;
    } else {
        for (int k = 0; k < 3; ++k) {
            palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
            palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
        }
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (transparent[i] && threeColour) {
            best = 3;
        } else {
            uint32_t bestDistance = Distance(palette[0], pixels[i]);
            for (uint32_t e = 1; e < entries; ++e) {
                uint32_t d = Distance(palette[e], pixels[i]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = e;
                }
            }
        }
        // Two bits a pixel: pixel 0 takes bits 0-1 and pixel 15 bits 30-31.
        indices |= best << (2 * i);
    }
    Put16(out, c0);
    Put16(out + 2, c1);
    for (int k = 0; k < 4; ++k)
        out[4 + k] = static_cast<uint8_t>(indices >> (8 * k));
}

void EncodeInterpolatedAlpha(const uint32_t pixels[16], uint8_t* out)
{
    // The extremes start crossed so that the first pixel replaces both; afterwards a0 is the
    // maximum and a1 the minimum.
    uint32_t a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, AlphaOf(pixels[i]));
        a1 = std::min(a1, AlphaOf(pixels[i]));
    }
    uint32_t levels[8] = {a0, a1};
    // With a0 > a1 there are six steps between the ends: 255 and 0 give 6 * 255 / 7 = 218 as level
    // 2. The other branch is reached only when all alphas are equal, and level 0 then matches
    // exactly.
    if (a0 > a1) {
        for (uint32_t k = 1; k < 7; ++k)
            levels[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (uint32_t k = 1; k < 5; ++k)
            levels[k + 1] = ((5 - k) * a0 + k * a1) / 5;
        levels[6] = 0;
        levels[7] = 255;
    }
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        const uint32_t a = AlphaOf(pixels[i]);
        // 256 is above any possible distance, so level 0 is always accepted first, and ties keep
        // the lower index.
        uint32_t best = 0, bestDistance = 256;
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t d = a > levels[k] ? a - levels[k] : levels[k] - a;
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        // Sixteen 3-bit indices need 48 bits, hence the 64-bit word and the six bytes written
        // below.
        indices |= uint64_t{best} << (3 * i);
    }
    out[0] = static_cast<uint8_t>(a0);
    out[1] = static_cast<uint8_t>(a1);
    for (int k = 0; k < 6; ++k)
        out[2 + k] = static_cast<uint8_t>(indices >> (8 * k));
}

} // namespace

uint64_t DxtLevelBytes(DxtKind kind, uint32_t width, uint32_t height)
{
    // Rounds up to whole blocks, in 64 bits so that adding 3 cannot wrap. A 5 x 4 image has 2 x 1
    // blocks, 16 bytes in DXT1.
    const uint64_t blocksX = std::max<uint64_t>(1, (uint64_t{width} + 3) / 4);
    const uint64_t blocksY = std::max<uint64_t>(1, (uint64_t{height} + 3) / 4);
    return blocksX * blocksY * DxtBlockBytes(kind);
}

void EncodeDxtBlock(DxtKind kind, const uint32_t pixels[16], uint8_t* out)
{
    bool transparent[16] = {};
    if (kind == DxtKind::Dxt1) {
        for (int i = 0; i < 16; ++i)
            transparent[i] = AlphaOf(pixels[i]) < 0x80;
        EncodeColour(pixels, transparent, true, out);
        return;
    }
    if (kind == DxtKind::Dxt3) {
        for (int i = 0; i < 16; i += 2) {
            // Alpha rounded to four bits, 128 becoming 8; the even pixel goes into the low half of
            // the byte.
            const uint32_t lowPixel = (AlphaOf(pixels[i]) * 15 + 127) / 255;
            const uint32_t highPixel = (AlphaOf(pixels[i + 1]) * 15 + 127) / 255;
            out[i / 2] = static_cast<uint8_t>(lowPixel | highPixel << 4);
        }
    } else {
        EncodeInterpolatedAlpha(pixels, out);
    }
    // The flags are all false here: these kinds hold alpha in the first 8 bytes, and their colour
    // part keeps to four colours.
    EncodeColour(pixels, transparent, false, out + 8);
}

std::vector<uint8_t> EncodeDxt(DxtKind kind, const ImageRgba& image)
{
    if (!image.IsValid())
        return {};
    std::vector<uint8_t> out(static_cast<size_t>(DxtLevelBytes(kind, image.width, image.height)));
    uint8_t* at = out.data();
    for (uint32_t by = 0; by < image.height; by += 4) {
        for (uint32_t bx = 0; bx < image.width; bx += 4) {
            uint32_t block[16];
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                    block[y * 4 + x] =
                        image.At(std::min(bx + x, image.width - 1), std::min(by + y, image.height - 1));
            EncodeDxtBlock(kind, block, at);
            at += DxtBlockBytes(kind);
        }
    }
    return out;
}

} // namespace images
