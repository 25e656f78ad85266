// Q_AtlasAnim: the atlas animation state every particle carries -- which cell
// of its atlas it shows, how far it is through the animation and the texture
// coordinates of its four corners.
#pragma once

#include <cstdint>

#include "Q_ParticleAtlasCache.h"
#include "Q_Vec2.h"

class Q_AtlasAnim {
  public:
    Q_AtlasAnim();

    // The atlas the next Start begins on; null for none.
    void SetAtlas(Q_ParticleAtlas* value) { atlas = value; }
    // The first cell by the atlas's start mode; nothing without an atlas.
    void Start();
    // Advances the animation by dt seconds.
    void Step(float dt);
    // Texture coordinate pair of corner i (0 ... 3).
    const Q_Vec2& GetCorner(uint32_t i) const { return corners[i & 3]; }
    // Writes the coordinates of the current frame into the corners.
    void SetCell();

    Q_ParticleAtlas* atlas = nullptr;
    uint32_t frame = 0;
    float time = 0.0f;
    uint32_t givenStartFrame = 0;
    uint32_t direction = 0; // 0 forward, 1 backward
    Q_Vec2 corners[4];
};
