/*
 * Renders the scene around a point into the six faces of a cube texture, and loads, releases and
 * displays such textures. D3D7_RenderCubeMap remembers its request in g_request and hands the
 * faces to RenderFaces, which draws each view off screen by calling the requester back and then
 * copies it into the face. RenderNewCube repeats the remembered request when the texture driver
 * makes a cube, so the picture survives re-creation. RenderFaces replaces device state and the
 * shared Rasterizer_ camera values while it works, and puts them back before returning.
 */
#include "D3D7_EnvMap.h"

#include "D3D7.h"
#include "D3D7_Texture.h"
#include "Q_Matrix4.h"
#include "Q_RasterContext.h"
#include "Q_Rasterizer.h"
#include "Q_Texture.h"
#include "Q_TextureMgr.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DDevice.h"
#include "d3d/DirectDraw.h"
#include "d3d/DirectDrawSurface.h"

#include <cmath>
#include <cstring>

namespace {

// Outlives the call that set it: the callback and its user value must stay usable until another
// request replaces them or D3D7_ForgetCubeMapRequest clears them.
D3D7_CubeMapRequest g_request;

// The faces in the order they are rendered: viewing direction and up vector
// in engine coordinates (z up).
struct FaceView {
    Q_Vec3 direction;
    Q_Vec3 up;
};
// Entry i is the view drawn into faces[i]. The two views along z take their up vector from the y
// axis, since an up vector parallel to the viewing direction defines no orientation.
const FaceView kFaces[6] = {
    {Q_Vec3(1, 0, 0), Q_Vec3(0, 0, 1)},  {Q_Vec3(-1, 0, 0), Q_Vec3(0, 0, 1)},
    {Q_Vec3(0, 0, 1), Q_Vec3(0, -1, 0)}, {Q_Vec3(0, 0, -1), Q_Vec3(0, 1, 0)},
    {Q_Vec3(0, 1, 0), Q_Vec3(0, 0, 1)},  {Q_Vec3(0, -1, 0), Q_Vec3(0, 0, 1)},
};

// Blue with zero alpha, seen wherever the callback draws nothing.
constexpr D3DCOLOR kFaceClear = 0x000000FF;

// Parameters the projection can be rebuilt from (those of a projection once set).
bool ProjectionIsSet(const Q_ProjectionParams& params)
{
    // Written as negated comparisons so that a NaN range fails as well. Parameters still at zero
    // fail here, while a near plane of 1 and a far plane of 1000 pass.
    if (!(std::fabs(params.zFar - params.zNear) >= 0.01f) || !(params.aspect != 0.0f))
        return false;
    // A field of view close to zero would make the projection's scale blow up. For 90 degrees the
    // sine of the half angle is about 0.71, which passes.
    return std::fabs(std::sin(params.fov / 2.0f)) >= 0.01f;
}

// The six face surfaces of a cube record, positive X first; false when it has none.
bool FacesOf(const Q_TextureSurface* record, IDirectDrawSurface7* faces[6])
{
    if (!record || !record->bCube || !record->pSurface)
        return false;
    // The record keeps the first face in pSurface and the other five in pCubeFaces. Single entries
    // may be null, so users of the array check each one.
    faces[0] = record->pSurface;
    for (int i = 0; i < 5; ++i)
        faces[i + 1] = record->pCubeFaces[i];
    return true;
}

// A render target of the size with a Z buffer in the back buffer's Z format.
// The faces are texture surfaces: the scene is drawn here and copied into them.
IDirectDrawSurface7* MakeFaceTarget(uint32_t width, uint32_t height)
{
    IDirectDraw7* directDraw = D3D7_GetDirectDraw();
    IDirectDrawSurface7* backBuffer = D3D7_GetBackBuffer();
    if (!directDraw || !backBuffer)
        return nullptr;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7* target = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &target, nullptr)))
        return nullptr;
    if (IDirectDrawSurface7* backZ = backBuffer->GetZBuffer()) {
        DDSURFACEDESC2 zDesc;
        backZ->GetSurfaceDesc(&zDesc);
        // The description read from the back buffer's Z surface keeps its pixel format, but only
        // these fields are marked valid, and size and caps are replaced below.
        zDesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        zDesc.dwWidth = width;
        zDesc.dwHeight = height;
        zDesc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        IDirectDrawSurface7* zBuffer = nullptr;
        if (SUCCEEDED(directDraw->CreateSurface(&zDesc, &zBuffer, nullptr))) {
            // The attachment holds its own reference, so the local one is given up at once and the
            // Z buffer goes away with the target.
            target->AddAttachedSurface(zBuffer);
            zBuffer->Release();
        }
    }
    return target;
}

void RenderFaces(IDirectDrawSurface7* const faces[6], const D3D7_CubeMapRequest& request)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    IDirectDrawSurface7* backBuffer = D3D7_GetBackBuffer();
    if (!device || !backBuffer || !request.callback || request.width == 0 || request.height == 0)
        return;

    // Everything the loop and the callback's setup replace is saved first, the derived projection
    // values included, because they may have to go back without being recomputed.
    D3DVIEWPORT7 savedViewport;
    device->GetViewport(&savedViewport);
    const Q_Matrix4 savedWorld = Rasterizer_WorldMatrix;
    const Q_LookAt savedLookAt = Rasterizer_CurrentLookAt;
    const Q_ProjectionParams savedProjection = Rasterizer_CurrentProjection;
    const Q_Matrix4 savedProjectionMatrix = Rasterizer_ProjectionMatrix;
    const float savedDerived[4] = {Rasterizer_InverseAspect, Rasterizer_VerticalFov, Rasterizer_HalfWidth,
                                   Rasterizer_HalfHeight};
    DWORD savedAntialias = 0;
    device->GetRenderState(D3DRENDERSTATE_ANTIALIAS, &savedAntialias);

    // Only the size changes: the origin and depth range stay those of the current viewport.
    D3DVIEWPORT7 faceViewport = savedViewport;
    faceViewport.dwWidth = request.width;
    faceViewport.dwHeight = request.height;
    device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_SORTINDEPENDENT);
    // The target changes between scenes only: a scene in progress is closed
    // and opened again afterwards.
    const bool inScene = device->IsInScene();
    if (inScene)
        device->EndScene();

    // The target must reach as far as the viewport's far corner: an origin of 10,20 with 128x128
    // faces needs 138x148. If it cannot be made, no face is drawn but the restore below still
    // runs.
    if (IDirectDrawSurface7* target =
            MakeFaceTarget(faceViewport.dwX + request.width, faceViewport.dwY + request.height)) {
        RECT area{static_cast<int32_t>(faceViewport.dwX), static_cast<int32_t>(faceViewport.dwY),
                  static_cast<int32_t>(faceViewport.dwX + request.width),
                  static_cast<int32_t>(faceViewport.dwY + request.height)};
        for (int i = 0; i < 6; ++i) {
            if (!faces[i])
                continue;
            // Target, viewport and camera are set again for each face, so changes the callback
            // makes to them do not carry over to the next one.
            device->SetRenderTarget(target, 0);
            device->SetViewport(&faceViewport);
            Rasterizer_SetWorld(Q_Matrix4());
            const Q_Vec3& d = kFaces[i].direction;
            // The look-at point lies one unit from the centre along the face's direction: a centre
            // of 10,5,2 looks at 11,5,2 for the first face.
            Rasterizer_SetView(nullptr, request.centre,
                               Q_Vec3(request.centre.x + d.x, request.centre.y + d.y, request.centre.z + d.z),
                               kFaces[i].up);
            // A 90 degree field of view with a square aspect makes the six views meet at their
            // edges and cover every direction once.
            Rasterizer_SetProjection(nullptr, 1.5707963f, 1.0f, 1.0f, 1000.0f);
            device->BeginScene();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFaceClear, 1.0f, 0);
            request.callback(request.userValue);
            device->EndScene();
            // Copied after the scene is closed. Only the viewport's area is read, and the null
            // destination fills the whole face, so a face of another size gets a scaled picture.
            faces[i]->Blt(nullptr, target, &area, DDBLT_WAIT, nullptr);
        }
        // The device goes back to the back buffer before the target it was drawing to is released.
        device->SetRenderTarget(backBuffer, 0);
        target->Release();
    }

    // The viewport follows the render target, as it has to fit the surface being drawn to.
    device->SetViewport(&savedViewport);
    device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, savedAntialias);
    Rasterizer_SetWorld(savedWorld);
    Q_Matrix4 matrix;
    Rasterizer_SetLookAt(&matrix, savedLookAt);
    // The usual case rebuilds the matrix and its derived values from the saved parameters.
    if (ProjectionIsSet(savedProjection)) {
        Rasterizer_SetProjectionParams(&matrix, savedProjection);
    } else {
        // No projection was ever set: the one in force goes back as it was
        // rather than being rebuilt from parameters that cannot make one.
        Rasterizer_CurrentProjection = savedProjection;
        Rasterizer_ProjectionMatrix = savedProjectionMatrix;
        Rasterizer_InverseAspect = savedDerived[0];
        Rasterizer_VerticalFov = savedDerived[1];
        Rasterizer_HalfWidth = savedDerived[2];
        Rasterizer_HalfHeight = savedDerived[3];
        Rast_ApplyProjectionMatrix(savedProjectionMatrix, &matrix);
        // Comes last, once the projection values it belongs with are back in place.
        Rasterizer_UpdateFrustum();
    }
    if (inScene)
        device->BeginScene();
}

// The texture driver's cube renderer: a cube made or made again shows the
// scene of the last request.
void RenderNewCube(Q_TextureSurface* record)
{
    IDirectDrawSurface7* faces[6] = {};
    // Does nothing before the first request, or for a record that is not a cube.
    if (g_request.callback && FacesOf(record, faces))
        RenderFaces(faces, g_request);
}

Q_TextureSurface* RecordOf(Q_TextureHandle handle)
{
    Q_Texture* texture = Q_TextureMgr::GetTexture(handle);
    return texture ? texture->GetRecord() : nullptr;
}

} // namespace

int32_t D3D7_LoadEnvironmentMap(Q_TextureHandle* handle, const Q_String& name)
{
    Rast_DeviceCaps caps;
    D3D7_GetDeviceCaps(&caps);
    // Without cube map support the call reports failure and leaves the handle untouched.
    if (!handle || !caps.bCubeMaps)
        return 0;
    *handle = Q_TextureMgr::LoadTexture(name, Q_TEXLOAD_CUBEMAP);
    return *handle ? 1 : 0;
}

int32_t D3D7_ReleaseEnvironmentMap(Q_TextureHandle handle)
{
    return Q_TextureMgr::ReleaseTexture(handle);
}

void D3D7_RenderCubeMap(Q_TextureHandle handle, const Q_Vec3& centre, D3D7_CubeMapRenderCallback callback,
                        uintptr_t userValue, uint32_t width, uint32_t height)
{
    // A null callback is ignored completely, so the earlier request stays remembered.
    if (!callback)
        return;
    // Stored before the handle is looked at: even if it has no cube faces now, a cube made later
    // is drawn from this request. The request is not tied to one handle, so any cube that is made
    // again uses the latest.
    g_request.centre = centre;
    g_request.callback = callback;
    g_request.userValue = userValue;
    g_request.width = width;
    g_request.height = height;
    IDirectDrawSurface7* faces[6] = {};
    if (FacesOf(RecordOf(handle), faces))
        RenderFaces(faces, g_request);
}

void D3D7_ShowCubeMapFaces(Q_TextureHandle handle)
{
    Q_TextureSurface* record = RecordOf(handle);
    IDirectDrawSurface7* faces[6] = {};
    IDirect3DDevice7* device = D3D7_GetDevice();
    IDirectDraw7* directDraw = D3D7_GetDirectDraw();
    if (!device || !directDraw || !FacesOf(record, faces))
        return;
    // Records the cube in the stage cache; the loop then binds its squares on the device directly,
    // without the cache knowing.
    D3D7_SetTextureToStage(record, 0);
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    float rhw;
    // These bits are 1 plus 8 steps of the float's last place, about 1.00000095.
    const uint32_t rhwBits = 0x3F800008u; // just above 1
    std::memcpy(&rhw, &rhwBits, sizeof(rhw));
    for (int i = 0; i < 6; ++i) {
        if (!faces[i])
            continue;
        // A face of a cube texture samples as the cube; a plain copy of it shows as a square.
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(faces[i]->GetWidth());
        desc.dwHeight = static_cast<DWORD>(faces[i]->GetHeight());
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        IDirectDrawSurface7* square = nullptr;
        if (FAILED(directDraw->CreateSurface(&desc, &square, nullptr)))
            continue;
        square->Blt(nullptr, faces[i], nullptr, DDBLT_WAIT, nullptr);
        // The faces stand side by side along the top of the screen, 64 pixels square: face 2
        // covers x from 128 to 192, and all six end at 384.
        const float left = 64.0f * static_cast<float>(i), right = left + 64.0f;
        // Strip order, bottom pair then top pair. Positions are already in screen space, so no
        // camera or matrix affects them.
        const Vertex quad[4] = {{left, 64.0f, 0.0001f, rhw, 0xFFFFFFFF, 0.0f, 1.0f},
                                {right, 64.0f, 0.0001f, rhw, 0xFFFFFFFF, 1.0f, 1.0f},
                                {left, 0.0f, 0.0001f, rhw, 0xFFFFFFFF, 0.0f, 0.0f},
                                {right, 0.0f, 0.0001f, rhw, 0xFFFFFFFF, 1.0f, 0.0f}};
        device->SetTexture(0, square);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad, 4, 0);
        square->Release();
    }
    // Stage 0 holds the cube again, as the stage cache says.
    device->SetTexture(0, record->pSurface);
}

void D3D7_InstallEnvironmentMaps()
{
    Rasterizer_LoadEnvironmentMap = &D3D7_LoadEnvironmentMap;
    Rasterizer_ReleaseEnvironmentMap = &D3D7_ReleaseEnvironmentMap;
    Rasterizer_RenderCubeMap = &D3D7_RenderCubeMap;
    Rasterizer_ShowCubeMapFaces = &D3D7_ShowCubeMapFaces;
    // Hooks into texture creation, so cubes made after a device is created again are redrawn
    // without the engine asking.
    D3D7_CubeMapRenderer = &RenderNewCube;
}

const D3D7_CubeMapRequest& D3D7_GetCubeMapRequest()
{
    return g_request;
}

void D3D7_ForgetCubeMapRequest()
{
    // Drops the callback too, so cubes made from now on stay undrawn until the next request.
    g_request = D3D7_CubeMapRequest{};
}
