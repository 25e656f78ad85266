// Environment maps of the Direct3D 7 driver: cube textures loaded through the
// texture manager, the scene rendered into their six faces from a point, and
// a diagnostic that shows the faces on the screen.  Start-up publishes the four
// operations in the environment-map hooks (Q_RasterContext.h) and lets the
// texture driver render every cube it makes or remakes with the last request.
#pragma once

#include "Q_TextureDriver.h"
#include "Q_Vec3.h"

#include <cstdint>

class Q_String;

// Draws the scene; called once per face with the request's user value.
using D3D7_CubeMapRenderCallback = void (*)(uintptr_t userValue);

// 1 and a handle for a cube map of edge 256, 0 when the device has no cube
// maps or the texture cannot be made.
int32_t D3D7_LoadEnvironmentMap(Q_TextureHandle* handle, const Q_String& name);
int32_t D3D7_ReleaseEnvironmentMap(Q_TextureHandle handle);
// Renders the six faces from `centre` with a square view of 90 degrees, each
// face cleared first; the faces' viewport is the device's with the given size.
// The request is kept (without a callback nothing happens at all) so cubes
// made again later show the scene again.  Render target, viewport, world,
// view and projection are put back afterwards.
void D3D7_RenderCubeMap(Q_TextureHandle handle, const Q_Vec3& centre, D3D7_CubeMapRenderCallback callback,
                        uintptr_t userValue, uint32_t width, uint32_t height);
// Draws the six faces as 64 x 64 squares in a row at the top left of the target.
void D3D7_ShowCubeMapFaces(Q_TextureHandle handle);

// Fills the environment-map hooks and installs the cube renderer of the texture driver.
void D3D7_InstallEnvironmentMaps();

// The last render request, for checks.
struct D3D7_CubeMapRequest {
    Q_Vec3 centre;
    D3D7_CubeMapRenderCallback callback = nullptr;
    uintptr_t userValue = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
const D3D7_CubeMapRequest& D3D7_GetCubeMapRequest();
// Forgets the request (tests).
void D3D7_ForgetCubeMapRequest();
