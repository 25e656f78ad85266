// The terrain's part of the lakes: rebuilding every patch's water mesh,
// animating the visible water's texture and drawing it translucent over the
// ground.
#include "Q_Terrain.h"

#include "Q_Rasterizer.h"

void Q_Terrain::RebuildWaterSurfaces()
{
    m_bGroundDrawsStale = true;
    for (uint32_t node = 20; node < kTopTreeNodes; ++node) {
        Q_TerrainPatch* patch = m_topNodes[node].patch;
        if (!patch)
            continue;
        int32_t built = 0;
        patch->m_bDirty = 1;
        patch->BuildWaterSurface(&built);
    }
}

Q_Matrix4 Q_Terrain::GetWaterCloudShadowTransform() const
{
    const float size = static_cast<float>(m_nCloudShadowSize ? m_nCloudShadowSize : 1);
    Q_Matrix4 transform;
    transform.m[8] = m_waterShadowShift.x / size;
    transform.m[9] = -m_waterShadowShift.y / size;
    return transform;
}

void Q_Terrain::AnimateWaterTexture()
{
    if (!m_bWaterTextureAnimation)
        return;
    // The water's cloud shadows drift with this frame's offset; a frame that
    // is not animated keeps the last one, as the coordinates stood then.
    if (m_bCloudShadows) {
        const float size = static_cast<float>(m_nCloudShadowSize ? m_nCloudShadowSize : 1);
        m_waterShadowShift.Set(size / 2.0f - m_cloudShadowOffset.x, size / 2.0f - m_cloudShadowOffset.y, 0.0f);
    }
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
    const bool shadows = m_bCloudShadows && Rast_SetTextureTransform;
    if (shadows) {
        const Q_Matrix4 drift = GetWaterCloudShadowTransform();
        Rast_SetTextureTransform(1, &drift);
    }
    uint32_t drawn = 0;
    for (Q_ListNode<Q_TerrainPatch*>* node = m_visibleWaterPatches.head; node; node = node->next)
        if (node->item)
            drawn += node->item->DrawWater();
    if (shadows)
        Rast_SetTextureTransform(1, nullptr);
    Rast_SetZWrite(zWrite);
    Rast_SetLighting(lighting, 1);
    return drawn;
}
