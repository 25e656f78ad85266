/*
 * Holds the environment-map hooks as program-wide pointers. A context empties them both when built
 * and when released, so one made after start-up has filled them clears them for every user.
 */
#include "Q_RasterContext.h"

#include "Q_TextureMgr.h"

Rasterizer_LoadEnvironmentMap_FP Rasterizer_LoadEnvironmentMap = nullptr;
Rasterizer_ReleaseEnvironmentMap_FP Rasterizer_ReleaseEnvironmentMap = nullptr;
Rasterizer_RenderCubeMap_FP Rasterizer_RenderCubeMap = nullptr;
Rasterizer_ShowCubeMapFaces_FP Rasterizer_ShowCubeMapFaces = nullptr;

void Rasterizer_ClearEnvironmentMapHooks()
{
    Rasterizer_LoadEnvironmentMap = nullptr;
    Rasterizer_ReleaseEnvironmentMap = nullptr;
    Rasterizer_RenderCubeMap = nullptr;
    Rasterizer_ShowCubeMapFaces = nullptr;
}

Q_RasterContext::Q_RasterContext()
{
    Rasterizer_ClearEnvironmentMapHooks();
}

void Q_RasterContext::Release()
{
    Rasterizer_ClearEnvironmentMapHooks();
    // The handle is nulled afterwards, so the destructor following an explicit Release gives
    // nothing back twice.
    if (m_hTexture)
        Q_TextureMgr::ReleaseTexture(m_hTexture);
    m_hTexture = nullptr;
    for (uint32_t& word : m_nWords)
        word = 0;
}
