// The lit colour of a terrain vertex, as the ground draws it.
#include "Q_Terrain.h"
#include "Q_TerrainLitColor.h"

// Copies the colours of lights 0 and 1, so a later light change misses an existing
// Q_TerrainLitColor, while ComputeLitColor builds a new one per call.
Q_TerrainLitColor::Q_TerrainLitColor(const Q_Terrain& terrain)
{
    const Q_Color& light0 = terrain.m_lights[0].color;
    const Q_Color& light1 = terrain.m_lights[1].color;
    m_light0[0] = light0.r;
    m_light0[1] = light0.g;
    m_light0[2] = light0.b;
    m_light1[0] = light1.r;
    m_light1[1] = light1.g;
    m_light1[2] = light1.b;
}

uint32_t Q_Terrain::ComputeLitColor(const Q_TerrainVertex& vertex) const
{
    // The colour's top byte has no effect: Compute masks out three channels and sets alpha to
    // 0xFF.
    return Q_TerrainLitColor(*this).Compute(vertex.color, vertex.GetLightFactor(), vertex.shade[0],
                                            vertex.shade[1]);
}
