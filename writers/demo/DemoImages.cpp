/*
 * Paints the demo's pictures texel by texel from arithmetic alone, and Tga turns a finished one
 * into file bytes. Randomness comes from Hash, which depends only on its arguments, so the same
 * call gives the same picture on every run. Hash feeds the wrapping TiledNoise, Grain layers that
 * into a texture, and Scaled, Mixed and Jitter apply the result to colours. Ground tiles and water
 * frames rely on the wrapping to meet at their edges.
 */
#include "DemoImages.h"

#include "TgaWriter.h"

#include <algorithm>
#include <cmath>

namespace demo {

using images::ImageRgba;

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    // The products wrap modulo 2^32, which is well defined for unsigned values. The shifts fold
    // high bits into low ones, since callers often use just the low bits or a remainder.
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint32_t Clamp8(int v)
{
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

uint32_t Jitter(uint32_t rgba, uint32_t amount, uint32_t noise)
{
    // With amount 6 the remainder is 0 to 12, so the offset runs from -6 to 6. One offset serves
    // all three colour channels, which changes brightness more than hue; alpha is kept.
    const int offset = amount ? static_cast<int>(noise % (2 * amount + 1)) - static_cast<int>(amount) : 0;
    return images::Rgba(Clamp8(static_cast<int>(images::RedOf(rgba)) + offset),
                        Clamp8(static_cast<int>(images::GreenOf(rgba)) + offset),
                        Clamp8(static_cast<int>(images::BlueOf(rgba)) + offset), images::AlphaOf(rgba));
}

} // namespace

ImageRgba Speckled(uint32_t size, uint32_t rgba, uint32_t amount, uint32_t seed)
{
    ImageRgba image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            image.At(x, y) = Jitter(rgba, amount, Hash(x, y, seed));
    return image;
}

ImageRgba Mask(uint32_t size, uint32_t rgba)
{
    ImageRgba image(size, size, rgba);
    // A size of 64 keeps a coloured border of 8 texels and blackens 8 to 55. The loops add the
    // border to the index because size - border would wrap for a size smaller than the border.
    const uint32_t border = std::max(1u, size / 8);
    for (uint32_t y = border; y + border < size; ++y)
        for (uint32_t x = border; x + border < size; ++x)
            image.At(x, y) = images::Rgba(0, 0, 0);
    return image;
}

ImageRgba Shadow(uint32_t size)
{
    ImageRgba image(size, size);
    const float centre = 0.5f * static_cast<float>(size - 1);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) - centre) / centre;
            const float dy = (static_cast<float>(y) - centre) / centre;
            // The corners lie about 1.41 radii from the centre. Without the limit of 1 their alpha
            // would be negative, and converting that to unsigned is undefined.
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            image.At(x, y) = images::Rgba(0, 0, 0, static_cast<uint32_t>(160.0f * (1.0f - d)));
        }
    return image;
}

namespace {

constexpr float kPi = 3.14159265f;

// Smooth noise in [0, 1] over a lattice that repeats every `period` cells;
// u and v are in lattice cells.
float TiledNoise(float u, float v, uint32_t period, uint32_t seed)
{
    const float fu = std::floor(u), fv = std::floor(v);
    const int32_t p = static_cast<int32_t>(period);
    const auto at = [&](int32_t x, int32_t y) {
        // The second remainder handles negative indices: with period 4, -1 becomes 3 and 4 becomes
        // 0. That makes the last cell blend into the first, so opposite edges of a tile join.
        x = ((x % p) + p) % p;
        y = ((y % p) + p) % p;
        return static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xFFFF) /
               65535.0f;
    };
    const int32_t x = static_cast<int32_t>(fu), y = static_cast<int32_t>(fv);
    float tu = u - fu, tv = v - fv;
    // This easing has zero slope at both ends, which hides creases along the lattice lines. 0.25
    // becomes about 0.156, while 0, 0.5 and 1 stay put.
    tu = tu * tu * (3.0f - 2.0f * tu);
    tv = tv * tv * (3.0f - 2.0f * tv);
    const float top = at(x, y) + (at(x + 1, y) - at(x, y)) * tu;
    const float bottom = at(x, y + 1) + (at(x + 1, y + 1) - at(x, y + 1)) * tu;
    return top + (bottom - top) * tv;
}

// Three octaves of tiled noise at (s, t) of a tile (0 to 1 across), in [0, 1].
float Grain(float s, float t, uint32_t seed)
{
    // The weights add up to 1, which keeps the sum in range. Each octave's period equals its cell
    // count across the tile, so all three repeat from one tile to the next.
    return 0.5f * TiledNoise(4 * s, 4 * t, 4, seed) + 0.3f * TiledNoise(8 * s, 8 * t, 8, seed + 1) +
           0.2f * TiledNoise(16 * s, 16 * t, 16, seed + 2);
}

uint32_t Scaled(uint32_t rgba, float factor)
{
    // Adding 0.5 rounds to nearest before the cast truncates. The clamp catches factors above 1:
    // 225 * 1.22 gives 275, which is stored as 255.
    return images::Rgba(Clamp8(static_cast<int>(static_cast<float>(images::RedOf(rgba)) * factor + 0.5f)),
                        Clamp8(static_cast<int>(static_cast<float>(images::GreenOf(rgba)) * factor + 0.5f)),
                        Clamp8(static_cast<int>(static_cast<float>(images::BlueOf(rgba)) * factor + 0.5f)),
                        images::AlphaOf(rgba));
}

uint32_t Mixed(uint32_t a, uint32_t b, float f)
{
    const auto mix = [f](uint32_t x, uint32_t y) {
        return Clamp8(static_cast<int>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * f +
                                       0.5f));
    };
    return images::Rgba(mix(images::RedOf(a), images::RedOf(b)), mix(images::GreenOf(a), images::GreenOf(b)),
                        mix(images::BlueOf(a), images::BlueOf(b)), mix(images::AlphaOf(a), images::AlphaOf(b)));
}

// One ground's texel: its colour under its own grain (the same wherever the
// colour is used, so tiles of one ground match at their edges).
uint32_t GroundTexel(uint32_t rgba, float s, float t, uint32_t x, uint32_t y)
{
    // The seed comes from the colour alone. Adding the variant or a tile number to it would make
    // neighbouring tiles of one ground differ at their seams.
    const uint32_t seed = Hash(rgba, 7, 11);
    const float grain = Grain(s, t, seed);
    const uint32_t shaded = Scaled(rgba, 0.78f + 0.44f * grain);
    return Jitter(shaded, 6, Hash(x, y, seed));
}

} // namespace

ImageRgba Ground(uint32_t size, const uint32_t corners[4], uint32_t variant)
{
    ImageRgba image(size, size);
    const float band = 0.06f; // how soft the line between two grounds is
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // North-west, north-east, south-west, south-east.
            const float w[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
            // Each ground's share, moved by its own ragged noise; the two
            // largest shares meet along a soft line.
            float best = -1, second = -1;
            uint32_t bestColour = corners[0], secondColour = corners[0];
            // Corners of equal colour count as one ground: its first corner gathers all their
            // weights and the later ones are skipped. With corners A, A, B, B both grounds have
            // 0.5 at the centre. Otherwise one colour could come out as both best and second.
            for (int i = 0; i < 4; ++i) {
                bool seen = false;
                for (int k = 0; k < i; ++k)
                    seen = seen || corners[k] == corners[i];
                if (seen)
                    continue;
                float share = 0;
                for (int k = 0; k < 4; ++k)
                    if (corners[k] == corners[i])
                        share += w[k];
                // The shift lies between -0.2 and 0.2. Its seed depends only on the colour and the
                // grain wraps, so the ragged line can continue into a neighbour with the same
                // colours along the shared edge.
                share += 0.4f * (Grain(s, t, Hash(corners[i], 3, 5)) - 0.5f);
                if (share > best) {
                    second = best;
                    secondColour = bestColour;
                    best = share;
                    bestColour = corners[i];
                } else if (share > second) {
                    second = share;
                    secondColour = corners[i];
                }
            }
            uint32_t texel = GroundTexel(bestColour, s, t, x, y);
            // With a single ground, second stays -1 and nothing is blended. Equal shares mix half
            // and half, a lead of 0.03 gives the winner 0.75, and at 0.06 it has the texel to
            // itself, so the band ends without a step.
            if (second >= 0 && best - second < band)
                texel = Mixed(GroundTexel(secondColour, s, t, x, y), texel, 0.5f + 0.5f * (best - second) / band);
            image.At(x, y) = texel;
        }
    // Variants: a few tufts or stones inside, clear of the edges.
    for (uint32_t k = 0; variant > 0 && k < 4; ++k) {
        // One hash supplies each spot: a byte each for x, y and radius, and bit 24 for lighter or
        // darker. Centres stay within 0.2 to 0.8 and radii within 0.07, so a spot ends at least
        // 0.13 from the edge and tiles still match.
        const uint32_t h = Hash(variant, k, 77);
        const float cx = 0.2f + 0.6f * static_cast<float>(h & 0xFF) / 255.0f;
        const float cy = 0.2f + 0.6f * static_cast<float>((h >> 8) & 0xFF) / 255.0f;
        const float radius = 0.03f + 0.04f * static_cast<float>((h >> 16) & 0xFF) / 255.0f;
        const float factor = (h >> 24) & 1 ? 1.22f : 0.78f;
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) - cx;
                const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) - cy;
                if (dx * dx + dy * dy < radius * radius)
                    image.At(x, y) = Scaled(image.At(x, y), factor);
            }
    }
    return image;
}

ImageRgba WaterSheet()
{
    ImageRgba image(kWaterSheetSize, kWaterSheetSize);
    const uint32_t deep = images::Rgba(14, 48, 118), light = images::Rgba(48, 110, 188),
                   crest = images::Rgba(185, 220, 240);
    // Which frame a texel belongs to along one axis, and where in that frame
    // (the borders and gutters continue the frame around them).
    const auto place = [](uint32_t texel, uint32_t& frame, float& at) {
        // The clamp gives texels past the sixth frame to that frame instead of starting a seventh.
        const int32_t f = std::clamp((static_cast<int32_t>(texel) - 2) / static_cast<int32_t>(kWaterFrameStep), 0, 5);
        const int32_t local = static_cast<int32_t>(texel) - static_cast<int32_t>(kWaterFrameStart) -
                              f * static_cast<int32_t>(kWaterFrameStep);
        const int32_t size = static_cast<int32_t>(kWaterFrameSize);
        frame = static_cast<uint32_t>(f);
        // Positions outside the frame wrap to its other side, so -1 reads as size - 1. The half
        // texel samples at the centre.
        at = (static_cast<float>(((local % size) + size) % size) + 0.5f) / static_cast<float>(size);
    };
    for (uint32_t y = 0; y < kWaterSheetSize; ++y)
        for (uint32_t x = 0; x < kWaterSheetSize; ++x) {
            uint32_t column = 0, row = 0;
            float s = 0, t = 0;
            place(x, column, s);
            place(y, row, t);
            // Frames count along the rows: row 1, column 3 is frame 9, a quarter turn. Frame 35
            // stops one step short of a full turn, which leads back to frame 0.
            const float phase = 2 * kPi * static_cast<float>(row * 6 + column) / 36.0f;
            // Whole waves across the frame, so it repeats; whole turns of the
            // phase over the 36 frames, so the sheet loops.
            const float wave = 0.5f * std::sin(2 * kPi * (2 * s + t) + phase) +
                               0.3f * std::sin(2 * kPi * (3 * t - s) - 2 * phase) +
                               0.2f * std::sin(2 * kPi * (3 * s - 2 * t) + 3 * phase);
            // The three amplitudes add up to 1, so wave stays within -1 and 1 and level within 0
            // and 1.
            const float level = 0.5f + 0.5f * wave;
            uint32_t texel = Mixed(deep, light, level);
            // The crest colour fades in from nothing at 0.82 to full at 1; a level of 0.91 is half
            // crest.
            if (level > 0.82f)
                texel = Mixed(texel, crest, (level - 0.82f) / 0.18f);
            image.At(x, y) = texel;
        }
    return image;
}

ImageRgba ParticleSprites(uint32_t size, uint32_t columns, uint32_t rows)
{
    // Transparent texels are white too, so filtering at a sprite's rim does not pull in a dark
    // fringe. Only alpha shapes the sprites.
    ImageRgba image(size, size, images::Rgba(255, 255, 255, 0));
    const uint32_t cellWidth = size / columns, cellHeight = size / rows;
    for (uint32_t cell = 0; cell < columns * rows; ++cell) {
        const uint32_t left = (cell % columns) * cellWidth, top = (cell / columns) * cellHeight;
        // For 64 texels in 2 by 2 cells the radii are 15, 13.5, 12 and 10.5. The texel taken off
        // keeps a sprite clear of its neighbours. The factor reaches zero at cell 10, so this
        // suits ten cells at most.
        const float radius = (0.5f * static_cast<float>(std::min(cellWidth, cellHeight)) - 1.0f) *
                             (1.0f - 0.1f * static_cast<float>(cell));
        const float cx = 0.5f * static_cast<float>(cellWidth), cy = 0.5f * static_cast<float>(cellHeight);
        for (uint32_t y = 0; y < cellHeight; ++y)
            for (uint32_t x = 0; x < cellWidth; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f - cx) / radius;
                const float dy = (static_cast<float>(y) + 0.5f - cy) / radius;
                const float d2 = dx * dx + dy * dy;
                // Squaring lets the alpha reach zero smoothly at the radius. A d2 of 0.5 gives
                // 0.25, stored as alpha 64.
                const float fall = d2 < 1.0f ? (1.0f - d2) * (1.0f - d2) : 0.0f;
                image.At(left + x, top + y) =
                    images::Rgba(255, 255, 255, static_cast<uint32_t>(255.0f * fall + 0.5f));
            }
    }
    return image;
}

ImageRgba ModelSkin(uint32_t size, uint32_t rgba, Surface surface)
{
    ImageRgba image(size, size);
    // The minimum of 2 keeps the divisions and remainders by step valid for sizes below 8.
    const uint32_t step = std::max(2u, size / 8);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // Cloth and Stone multiply this factor further, while Wood and Foliage replace it.
            float factor = 0.85f + 0.3f * Grain(s, t, Hash(rgba, 1, 2));
            uint32_t colour = rgba;
            switch (surface) {
            case Surface::Cloth:
                // A face-coloured head at the top, a belt, a fine weave.
                if (t < 0.22f)
                    colour = images::Rgba(225, 180, 140, images::AlphaOf(rgba));
                else if (t > 0.52f && t < 0.6f)
                    factor *= 0.55f;
                if ((x + y) % 4 == 0)
                    factor *= 0.9f;
                break;
            case Surface::Wood:
                // Upright planks with dark joints and a grain along them.
                factor = 0.8f + 0.3f * TiledNoise(2 * s, 16 * t, 16, Hash(x / step, 9, 3)) * 1.0f;
                if (x % step == 0)
                    factor *= 0.55f;
                break;
            case Surface::Stone: {
                // Courses of blocks, every other course shifted by half a block.
                const uint32_t course = y / step;
                const uint32_t shifted = x + (course % 2) * step / 2;
                if (y % step == 0 || shifted % (2 * step) == 0)
                    colour = images::Rgba(200, 195, 185, images::AlphaOf(rgba));
                else
                    factor *= 0.85f + 0.25f * static_cast<float>(Hash(shifted / (2 * step), course, 5) & 0xFF) / 255.0f;
                break;
            }
            case Surface::Foliage:
                // Clumps of leaves, light on dark.
                factor = 0.6f + 0.8f * Grain(2 * s, 2 * t, Hash(rgba, 4, 4));
                break;
            }
            image.At(x, y) = Jitter(Scaled(colour, factor), 4, Hash(x, y, rgba));
        }
    // A darker rim, so the faces of a box tell apart.
    const uint32_t rim = std::max(1u, size / 32);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            if (x < rim || y < rim || x + rim >= size || y + rim >= size)
                image.At(x, y) = Scaled(image.At(x, y), 0.6f);
    return image;
}

std::vector<uint8_t> Tga(const ImageRgba& image, bool alpha)
{
    images::TgaOptions options;
    // At 24 bits there is no room for alpha, so pictures that need transparency must pass true.
    options.bitsPerPixel = alpha ? 32 : 24;
    return images::EncodeTga(image, options);
}

} // namespace demo
