// Small procedural pictures for the demo folder's textures: the same pixels on
// every run (no random source but a fixed hash of the pixel position).
#pragma once

#include "DemoNames.h"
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

// A ground tile of the grounds of its four corners, in the order of the tile
// key's letters: north-west, north-east, south-west, south-east, where north
// is the picture's top row (the terrain puts the top row at the block's upper
// row of vertices, r + 2, and the left column at its first column, c).  Each
// ground is its colour under a grain that repeats with the tile, and two
// grounds part along a ragged line through the edges' middles, so tiles that
// share an edge (and every detail size of one tile) meet without a seam.  A
// variant above 0 adds small tufts or stones inside, away from the edges.
images::ImageRgba Ground(uint32_t size, const uint32_t corners[4], uint32_t variant);

// The water surface's frame sheet: 256 x 256 texels holding 6 x 6 frames of
// 40 x 40 texels with 2-texel gutters, the first at texel 3, frame n in
// column n mod 6 and row n div 6.  Each frame is a ripple pattern that
// repeats across its width and height (the terrain lays one frame over 4 x 4
// tiles, again and again), the ripples moving on from frame to frame; the
// gutters and borders continue each frame's pattern so filtering at a frame's
// edge sees the frame itself.
constexpr uint32_t kWaterSheetSize = 256;
constexpr uint32_t kWaterFrameSize = 40;
constexpr uint32_t kWaterFrameStart = 3;
constexpr uint32_t kWaterFrameStep = 42;
images::ImageRgba WaterSheet();

// A particle atlas of columns x rows cells, each a round soft white sprite
// (the particle's colour tints it) whose alpha falls from the centre to
// nothing at the cell's rim; the sprite shrinks a little from cell to cell so
// the frames of a particle's life differ.
images::ImageRgba ParticleSprites(uint32_t size, uint32_t columns, uint32_t rows);

// A model texture: the colour under the surface's pattern (cloth weave, wood
// planks, stone courses, leaves), with a darker rim so a box's faces show.
images::ImageRgba ModelSkin(uint32_t size, uint32_t rgba, Surface surface);

// The whole TGA file (24 bits, or 32 with alpha).
std::vector<uint8_t> Tga(const images::ImageRgba& image, bool alpha = false);

} // namespace demo
