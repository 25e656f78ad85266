// Small procedural pictures for the demo folder's textures: the same pixels on
// every run (no random source but a fixed hash of the pixel position).
#pragma once

#include "ImageRgba.h"

#include <cstdint>
#include <vector>

namespace demo {

// A surface of the colour with a soft noise of +-amount on each channel; seed
// picks the noise, so variants of one ground differ.
images::ImageRgba Speckled(uint32_t size, uint32_t rgba, uint32_t amount, uint32_t seed);

// A team or clan mask: black (the part that takes the team colour) inside a
// border of the colour.
images::ImageRgba Mask(uint32_t size, uint32_t rgba);

// A round soft shadow: black, alpha falling from the centre to the edge.
images::ImageRgba Shadow(uint32_t size);

// A ground tile whose four corners are the given colours, blended across.
images::ImageRgba Corners(uint32_t size, const uint32_t corners[4], uint32_t seed);

// The whole TGA file (24 bits, or 32 with alpha).
std::vector<uint8_t> Tga(const images::ImageRgba& image, bool alpha = false);

} // namespace demo
