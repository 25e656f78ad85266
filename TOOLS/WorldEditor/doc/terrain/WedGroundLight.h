// Light Terrain that remembers its work, so that after an edit only the
// ground the edit can have changed is lit again, with the very shades a whole
// relight of the map would give.
//
// A relight keeps, for every vertex, the height it lit, the two shades the
// shadow pass cast, the two the smoothing left and the two it wrote.  A later
// relight compares the terrain with that: where heights differ the shadows
// are cast again, as far as the changed ground can reach along each light
// (bounded by the light's elevation and the map's height range); the
// smoothing is redone, in index order, wherever what it reads changed, and
// for as long as its results change; the creases wherever their smoothed
// shade or their neighbours' heights changed.  A vertex whose shades are no
// longer the ones written (a restored vertex record, a level read) gets them
// back.
#pragma once

#include "Q_Vec3.h"

#include <cstdint>
#include <vector>

class Q_Terrain;

class CWedGroundLight {
  public:
    // The lighting of the whole map (shadow pass, smoothing, crease pass),
    // every patch relit, and all of it remembered.
    void RelightAll(Q_Terrain& terrain);
    // The lighting of the ground that changed since the last relight, as the
    // whole relight would give it; the patches whose drawn colours want
    // relighting get their mark set in `patchMarks` (one a patch, row by
    // row; sized to the terrain's patches).  False, and nothing done, when
    // nothing is remembered for a map of this size lit by these lights.
    bool RelightChanged(Q_Terrain& terrain, std::vector<uint8_t>& patchMarks);
    // Nothing remembered: the next relight is a whole one.
    void Forget();
    bool Remembers() const { return !m_heights.empty(); }

    // The vertices whose shadows the last relight cast (for tests).
    uint32_t LastCastCount() const { return m_nLastCast; }

  private:
    bool Matches(const Q_Terrain& terrain) const;
    void RememberSettings(const Q_Terrain& terrain);

    uint32_t m_nColumns = 0;
    uint32_t m_nRows = 0;
    Q_Vec3 m_lightDirections[2];
    float m_fShadowBrightness = 0.0f;
    float m_fLightOffset = 0.0f;
    // The heights the shadows were cast within (Wed_ShadowBounds).
    float m_fBottom = 0.0f;
    float m_fTop = 0.0f;
    std::vector<float> m_heights;
    std::vector<uint8_t> m_cast[2];
    std::vector<uint8_t> m_smoothed[2];
    std::vector<uint8_t> m_written[2];
    uint32_t m_nLastCast = 0;
};
