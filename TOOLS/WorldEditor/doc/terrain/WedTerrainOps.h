// Terrain operations only the editor needs: the lighting with shadows and
// soft creases, and a few queries.  Shade 1 (of light 0) is kept in the
// vertex flags' light-factor bits 12..19, shade 2 (of light 1) in the high
// byte of the vertex's shade word.
#pragma once

#include <cstdint>
#include <vector>

class Q_Terrain;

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

// Percentage of vertices under water or on a shore.
float Wed_GetWaterCoverage(const Q_Terrain& terrain);

// Rolling hills for a new map of `side` tiles a side: one height a vertex,
// (side + 1) x (side + 1), row by row, from 0 to `range`.  The same seed
// gives the same hills; `detail` (0..100) adds ever smaller bumps over the
// broad ones.
std::vector<float> Wed_RandomHeights(uint32_t side, int32_t detail, float range, uint32_t seed);
