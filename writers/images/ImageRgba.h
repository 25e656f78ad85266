// An image held in memory for the texture writers: width x height pixels,
// top row first, each an unsigned 32-bit word 0xRRGGBBAA (red in the top byte,
// alpha in the low byte), the engine's pixel word for CPU-side texture buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace images {

struct ImageRgba {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    ImageRgba() = default;
    ImageRgba(uint32_t w, uint32_t h, uint32_t fill = 0)
        : width(w), height(h), pixels(std::size_t{w} * h, fill)
    {
    }

    uint32_t& At(uint32_t x, uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
    bool IsValid() const { return width > 0 && height > 0 && pixels.size() == std::size_t{width} * height; }

    // The next smaller mip-map level: half the size (at least 1), each pixel
    // the rounded average of the 2 x 2 pixels it covers (1 x 2 or 2 x 1 at an
    // odd edge).
    ImageRgba HalfSize() const;
};

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF)
{
    return (r & 0xFF) << 24 | (g & 0xFF) << 16 | (b & 0xFF) << 8 | (a & 0xFF);
}
constexpr uint32_t RedOf(uint32_t rgba)
{
    return rgba >> 24;
}
constexpr uint32_t GreenOf(uint32_t rgba)
{
    return (rgba >> 16) & 0xFF;
}
constexpr uint32_t BlueOf(uint32_t rgba)
{
    return (rgba >> 8) & 0xFF;
}
constexpr uint32_t AlphaOf(uint32_t rgba)
{
    return rgba & 0xFF;
}

} // namespace images
