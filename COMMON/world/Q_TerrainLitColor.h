// The lit colour of terrain vertices for loops over many of them: the lights'
// colours taken once, the byte-to-unit conversions from a table, and the last
// vertex's result kept, since neighbouring vertices mostly share colour,
// shades and light factor.  Gives exactly what Q_Terrain::ComputeLitColor
// gives (the same single-precision steps in the same order).
#pragma once

#include "Q_TerrainVertex.h"

#include <array>
#include <cstdint>

class Q_Terrain;

namespace Q_TerrainLitColorDetail {
// b / 255 for every byte b, rounded as the division at run time rounds.
constexpr std::array<float, 256> UnitTable()
{
    std::array<float, 256> table{};
    for (uint32_t b = 0; b < 256; ++b)
        table[b] = static_cast<float>(b) / 255.0f;
    return table;
}
} // namespace Q_TerrainLitColorDetail

class Q_TerrainLitColor {
  public:
    explicit Q_TerrainLitColor(const Q_Terrain& terrain);

    uint32_t Of(const Q_TerrainVertex& vertex)
    {
        const uint32_t colour = vertex.color & 0x00FFFFFFu;
        const uint32_t factor = vertex.flags & Q_TerrainVertexFlags::kLightFactorMask;
        const uint32_t shades = vertex.GetShades();
        if (m_bHaveLast && colour == m_nLastColour && factor == m_nLastFactor && shades == m_nLastShades)
            return m_nLastLit;
        m_bHaveLast = true;
        m_nLastColour = colour;
        m_nLastFactor = factor;
        m_nLastShades = shades;
        m_nLastLit = Compute(colour, factor >> Q_TerrainVertexFlags::kLightFactorShift, shades & 0xFF,
                             shades >> 8);
        return m_nLastLit;
    }

    // 0xFF000000 | the lit channels of the colour's bytes (red in 16..23).
    uint32_t Compute(uint32_t colour, uint32_t factorByte, uint32_t shade0Byte, uint32_t shade1Byte) const
    {
        const float factor = s_unit[factorByte];
        const float shade0 = s_unit[shade0Byte];
        const float shade1 = s_unit[shade1Byte];
        return 0xFF000000u | Channel(colour, 16, factor, shade0, shade1, m_light0[0], m_light1[0]) |
               Channel(colour, 8, factor, shade0, shade1, m_light0[1], m_light1[1]) |
               Channel(colour, 0, factor, shade0, shade1, m_light0[2], m_light1[2]);
    }

  private:
    static uint32_t Channel(uint32_t colour, uint32_t shift, float factor, float shade0, float shade1, float l0,
                            float l1)
    {
        const float x = s_unit[(colour >> shift) & 0xFF];
        // The light factor scales only light 0; light 2 takes no part.
        float value = x * factor * shade0 * l0 + x * shade1 * l1;
        // Written so that NaN (a light colour no file should hold) gives 0.
        value = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
        return RoundToInteger(value * 255.0f) << shift;
    }

    // The nearest integer, ties to even, of a value in [0, 2^23): adding 2^23
    // leaves no fraction bits, so the addition rounds as the hardware does.
    static uint32_t RoundToInteger(float value)
    {
        constexpr float kShift = 8388608.0f;
        const float big = value + kShift;
        return static_cast<uint32_t>(big - kShift);
    }

    static constexpr std::array<float, 256> s_unit = Q_TerrainLitColorDetail::UnitTable();

    float m_light0[3];
    float m_light1[3];
    bool m_bHaveLast = false;
    uint32_t m_nLastColour = 0;
    uint32_t m_nLastFactor = 0;
    uint32_t m_nLastShades = 0;
    uint32_t m_nLastLit = 0;
};
