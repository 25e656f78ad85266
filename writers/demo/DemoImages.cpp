#include "DemoImages.h"

#include "TgaWriter.h"

#include <algorithm>
#include <cmath>

namespace demo {

using images::ImageRgba;

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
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
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            image.At(x, y) = images::Rgba(0, 0, 0, static_cast<uint32_t>(160.0f * (1.0f - d)));
        }
    return image;
}

ImageRgba Corners(uint32_t size, const uint32_t corners[4], uint32_t seed)
{
    // Corners in the tile key's order: top left, top right, bottom right, bottom left.
    ImageRgba image(size, size);
    const float last = static_cast<float>(size - 1);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / last;
            const float v = static_cast<float>(y) / last;
            const float w[4] = {(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v};
            float r = 0, g = 0, b = 0;
            for (int i = 0; i < 4; ++i) {
                r += w[i] * static_cast<float>(images::RedOf(corners[i]));
                g += w[i] * static_cast<float>(images::GreenOf(corners[i]));
                b += w[i] * static_cast<float>(images::BlueOf(corners[i]));
            }
            const uint32_t plain =
                images::Rgba(Clamp8(static_cast<int>(r + 0.5f)), Clamp8(static_cast<int>(g + 0.5f)),
                             Clamp8(static_cast<int>(b + 0.5f)));
            image.At(x, y) = Jitter(plain, 12, Hash(x, y, seed));
        }
    return image;
}

std::vector<uint8_t> Tga(const ImageRgba& image, bool alpha)
{
    images::TgaOptions options;
    options.bitsPerPixel = alpha ? 32 : 24;
    return images::EncodeTga(image, options);
}

} // namespace demo
