/*
 * Builds the next smaller mip-map level by averaging each colour channel and alpha separately over
 * the source pixels of each target pixel.
 */
#include "ImageRgba.h"

namespace images {

ImageRgba ImageRgba::HalfSize() const
{
    const uint32_t w = width > 1 ? width / 2 : 1;
    const uint32_t h = height > 1 ? height / 2 : 1;
    ImageRgba half(w, h);
    // A side that is already 1 has no second pixel to average, so its step of 1 keeps At inside
    // the image.
    const uint32_t stepX = width > 1 ? 2 : 1;
    const uint32_t stepY = height > 1 ? 2 : 1;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t sum[4] = {};
            uint32_t n = 0;
            for (uint32_t dy = 0; dy < stepY; ++dy) {
                for (uint32_t dx = 0; dx < stepX; ++dx) {
                    uint32_t p = At(x * stepX + dx, y * stepY + dy);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (24 - 8 * c)) & 0xFF;
                    ++n;
                }
            }
            uint32_t out = 0;
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
            for (int c = 0; c < 4; ++c)
                out |= ((sum[c] + n / 2) / n) << (24 - 8 * c);
            half.At(x, y) = out;
        }
    }
    return half;
}

} // namespace images
