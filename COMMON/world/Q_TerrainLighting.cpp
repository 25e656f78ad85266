// The lit colour of a terrain vertex, as the ground draws it.
#include "Q_Terrain.h"

#include <cmath>

uint32_t Q_Terrain::ComputeLitColor(const Q_TerrainVertex& vertex) const
{
    const float factor = static_cast<float>(vertex.GetLightFactor()) / 255.0f;
    const float shade0 = static_cast<float>(vertex.shade[0]) / 255.0f;
    const float shade1 = static_cast<float>(vertex.shade[1]) / 255.0f;
    const Q_Color& light0 = m_lights[0].color;
    const Q_Color& light1 = m_lights[1].color;
    // The light factor scales only light 0; light 2 takes no part.
    auto channel = [&](uint32_t shift, float l0, float l1) {
        const float x = static_cast<float>((vertex.color >> shift) & 0xFF) / 255.0f;
        float value = x * factor * shade0 * l0 + x * shade1 * l1;
        value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        return static_cast<uint32_t>(std::nearbyint(value * 255.0f)) << shift;
    };
    return 0xFF000000u | channel(16, light0.r, light1.r) | channel(8, light0.g, light1.g) |
           channel(0, light0.b, light1.b);
}
