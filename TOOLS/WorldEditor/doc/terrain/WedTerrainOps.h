// Terrain operations only the editor needs: the lighting with shadows and
// soft creases, and a few queries.  Shade 1 (of light 0) is kept in the
// vertex flags' light-factor bits 12..19, shade 2 (of light 1) in the high
// byte of the vertex's shade word.
#pragma once

#include "Q_Vec3.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class Q_Terrain;
struct Q_TerrainGrid;

// The shadow pass, the smoothing with preset 0, the crease pass, then every
// patch relit (not rebuilt).
void Wed_RecalculateLighting(Q_Terrain& terrain);

// Each vertex's two shades from whether the lights reach it and at what
// angle; the terrain's shadow brightness is the least light a vertex gets.
void Wed_ShadowPass(Q_Terrain& terrain);
// Both shades smoothed in place with a 5 x 5 kernel: preset 0 soft, 1 narrow,
// any other none (only clamps).
void Wed_SmoothShades(Q_Terrain& terrain, int32_t preset);
// Darkens shade 1 in creases by the mean of four angle factors (each 0.5..1).
void Wed_CreasePass(Q_Terrain& terrain);

// The passes' work at one vertex, for a relight of part of the map that
// gives what the whole passes give there.
//
// A light's direction normalised and turned round, towards the light.
Q_Vec3 Wed_TowardsLight(const Q_Vec3& direction);
// The heights the shadow pass casts within, for ground whose heights lie
// within [lowest, highest]: the tools' range of heights, a little more, or
// the ground's own where it lies beyond.
void Wed_ShadowBounds(float lowest, float highest, float& bottom, float& top);
void Wed_ShadowBounds(const Q_Terrain& terrain, float& bottom, float& top);
// The shade the shadow pass gives vertex (column, row) from the light that
// lies in direction `towardsLight` (Wed_TowardsLight), casting within the
// bounds (Wed_ShadowBounds).
uint8_t Wed_CastShade(Q_Terrain& terrain, uint32_t column, uint32_t row, const Q_Vec3& towardsLight,
                      float bottom, float top);
// The same over a grid of vertices laid out as the terrain's (a copy of
// them), with the terrain's shadow brightness and light offset.
uint8_t Wed_CastShade(const Q_TerrainGrid& grid, float shadowBrightness, float lightOffset, uint32_t column,
                      uint32_t row, const Q_Vec3& towardsLight, float bottom, float top);
// The shade the smoothing gives vertex (column, row) of a grid of columns x
// rows: the pass runs in place in index order, so the vertices before it are
// read from `smoothed` and it and those after it from `cast`.
uint8_t Wed_SmoothedShade(const uint8_t* smoothed, const uint8_t* cast, uint32_t columns, uint32_t rows,
                          uint32_t column, uint32_t row, int32_t preset);
// Whether the taps of the smoothing at vertex (column, row), two vertices
// or more from every edge of the map, are even: those before it (read
// smoothed) all shade `before`, the others (read as cast, its own too) all
// shade `after`.  On even ground the pass meets such vertices over and over.
bool Wed_EvenTaps(const uint8_t* smoothed, const uint8_t* cast, uint32_t columns, uint32_t rows,
                  uint32_t column, uint32_t row, uint8_t before, uint8_t after);
// For a vertex with even taps that smooths to `before` (its smoothed shade
// written): whether the next vertex of the row, two vertices or more from
// every edge, has the same even taps (the column of taps it reads anew
// holds them too), and so smooths to `before` as well.
// (Inline: the even ground of a large map meets it tens of thousands of
// times in a relight.)
inline bool Wed_EvenTapsGoOn(const uint8_t* smoothed, const uint8_t* cast, uint32_t columns, uint32_t rows,
                             uint32_t column, uint32_t row, uint8_t before, uint8_t after)
{
    if (column < 2 || row < 2 || column + 3 >= columns || row + 2 >= rows)
        return false;
    const size_t w = columns, reach = column + 3 + size_t(row) * w;
    return ((smoothed[reach - 2 * w] ^ before) | (smoothed[reach - w] ^ before) | (cast[reach] ^ after) |
            (cast[reach + w] ^ after) | (cast[reach + 2 * w] ^ after)) == 0;
}
// Whether Wed_EvenTapsGoOn holds at `column` and at each of the seven
// vertices after it (the next eight vertices keep the even taps): the eight
// columns of taps they read anew, looked at eight bytes at a time.
// (Inline: the settled shade's spread over a large map's even ground is tens
// of thousands of vertices long.)
inline bool Wed_EvenTapsGoOnEight(const uint8_t* smoothed, const uint8_t* cast, uint32_t columns,
                                  uint32_t rows, uint32_t column, uint32_t row, uint8_t before, uint8_t after)
{
    if (column < 2 || row < 2 || column + 10 >= columns || row + 2 >= rows)
        return false;
    const size_t w = columns, reach = column + 3 + size_t(row) * w;
    const auto eight = [](const uint8_t* at) {
        uint64_t bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        return bytes;
    };
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t b = kOnes * before, a = kOnes * after;
    return ((eight(smoothed + reach - 2 * w) ^ b) | (eight(smoothed + reach - w) ^ b) |
            (eight(cast + reach) ^ a) | (eight(cast + reach + w) ^ a) | (eight(cast + reach + 2 * w) ^ a)) ==
           0;
}
// Whether none of the eight bytes from `at` is `shade`.
inline bool Wed_NoneOfEightIs(const uint8_t* at, uint8_t shade)
{
    uint64_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t x = bytes ^ (kOnes * shade);
    // A byte of x is 0 exactly where a byte is the shade.
    return ((x - kOnes) & ~x & (kOnes << 7)) == 0;
}
// The crease pass's factor at a vertex (the mean of the four, 0.5..1), and
// a shade darkened by it.
float Wed_CreaseFactorAt(const Q_Terrain& terrain, uint32_t column, uint32_t row);
float Wed_CreaseFactorAt(const Q_TerrainGrid& grid, uint32_t column, uint32_t row);
uint8_t Wed_Creased(uint8_t shade, float factor);

// Percentage of vertices under water or on a shore.
float Wed_GetWaterCoverage(const Q_Terrain& terrain);

// Rolling hills for a new map of `side` tiles a side: one height a vertex,
// (side + 1) x (side + 1), row by row, from 0 to `range`.  The same seed
// gives the same hills; `detail` (0..100) adds ever smaller bumps over the
// broad ones.
std::vector<float> Wed_RandomHeights(uint32_t side, int32_t detail, float range, uint32_t seed);
