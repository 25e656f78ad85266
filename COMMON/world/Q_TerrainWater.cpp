// The terrain's part of the lakes: rebuilding every patch's water mesh,
// animating the visible water's texture and drawing it translucent over the
// ground.
#include "Q_Terrain.h"

#include "Q_Rasterizer.h"

void Q_Terrain::RebuildWaterSurfaces()
{
    for (uint32_t node = 20; node < kTopTreeNodes; ++node) {
        Q_TerrainPatch* patch = m_topNodes[node].patch;
        if (!patch)
            continue;
        int32_t built = 0;
        patch->m_bDirty = 1;
        patch->BuildWaterSurface(&built);
    }
}

void Q_Terrain::AnimateWaterTexture()
{
    if (!m_bWaterTextureAnimation)
        return;
    // The sheet holds 6 x 6 frames.
    const uint32_t frame = m_nWaterFrame % 36;
    for (Q_ListNode<Q_TerrainPatch*>* node = m_visibleWaterPatches.head; node; node = node->next)
        if (node->item)
            node->item->AnimateWater(2 * (frame % 6), 2 * (frame / 6));
}

uint32_t Q_Terrain::DrawWater()
{
    Rasterizer_SetWorld(Q_Matrix4());
    const int32_t lighting = Rast_SetLighting(0, 1);
    const int32_t zWrite = Rast_SetZWrite(0);
    uint32_t drawn = 0;
    for (Q_ListNode<Q_TerrainPatch*>* node = m_visibleWaterPatches.head; node; node = node->next)
        if (node->item)
            drawn += node->item->DrawWater();
    Rast_SetZWrite(zWrite);
    Rast_SetLighting(lighting, 1);
    return drawn;
}
