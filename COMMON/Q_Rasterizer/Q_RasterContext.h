// The 3D view's environment-map context, and the four environment-map hooks
// that the rasterizer start-up fills with the driver's operations
// (D3D7_EnvMap.h).  Nothing in the editor calls through the hooks; they are
// published for a host that renders environment maps.
#pragma once

#include "D3D7_EnvMap.h"
#include "Q_TextureDriver.h"

#include <cstdint>

using Rasterizer_LoadEnvironmentMap_FP = int32_t (*)(Q_TextureHandle* handle, const Q_String& name);
using Rasterizer_ReleaseEnvironmentMap_FP = int32_t (*)(Q_TextureHandle handle);
using Rasterizer_RenderCubeMap_FP = void (*)(Q_TextureHandle handle, const Q_Vec3& centre,
                                             D3D7_CubeMapRenderCallback callback, uintptr_t userValue,
                                             uint32_t width, uint32_t height);
using Rasterizer_ShowCubeMapFaces_FP = void (*)(Q_TextureHandle handle);

extern Rasterizer_LoadEnvironmentMap_FP Rasterizer_LoadEnvironmentMap;
extern Rasterizer_ReleaseEnvironmentMap_FP Rasterizer_ReleaseEnvironmentMap;
extern Rasterizer_RenderCubeMap_FP Rasterizer_RenderCubeMap;
extern Rasterizer_ShowCubeMapFaces_FP Rasterizer_ShowCubeMapFaces;

// Empties the four hooks.
void Rasterizer_ClearEnvironmentMapHooks();

class Q_RasterContext {
  public:
    Q_TextureHandle m_hTexture = nullptr;
    uint32_t m_nWords[4] = {};

    // Clears the hooks and zeroes the record.
    Q_RasterContext();
    ~Q_RasterContext() { Release(); }
    Q_RasterContext(const Q_RasterContext&) = delete;
    Q_RasterContext& operator=(const Q_RasterContext&) = delete;

    // Clears the hooks, gives the texture back to the texture manager and zeroes the record.
    void Release();
};
