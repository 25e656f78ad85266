/*
 * Owns the Direct3D 7 display: DirectDraw, the surfaces, the 3D device, the gamma control and the
 * mode they were made for, all in file-level globals. D3D7_CreateDevice chooses adapter and mode
 * on the first pass and then builds the objects in a fixed order; D3D7_ReleaseDevice takes them
 * down. A resize or a mode change is a full release followed by a new creation. Frames run through
 * BeginScene, EndScene and Present, which flips full screen or copies into the window. Viewport,
 * projection and gamma are remembered here as well as sent to the device.
 */
#include "D3D7.h"

#include "D3D7_Enum.h"
#include "D3D7_FuncPtrs.h"
#include "D3D7_Texture.h"
#include "D3D7_VBuffer.h"
#include "Q_Color.h"
#include "Q_Fatal.h"
#include "Q_Matrix4.h"
#include "Q_Rasterizer.h"
#include "Q_String.h"
#include "Q_VertexBuffer.h"
#include "d3d/D3DWindow.h"
#include "d3d/Direct3D.h"
#include "d3d/Direct3DDevice.h"
#include "d3d/DirectDraw.h"
#include "d3d/DirectDrawClipper.h"
#include "d3d/DirectDrawGammaControl.h"
#include "d3d/DirectDrawSurface.h"

#include <cmath>
#include <cstring>

namespace {

// What a call answers when there is no device to carry it out.
constexpr HRESULT kNoDevice = D3DERR_INVALID_DEVICE;
// The window style of a full-screen display.
constexpr uint32_t kFullScreenStyle = 0x90080000u;

IDirectDraw7* g_pDD = nullptr;
IDirect3D7* g_pD3D = nullptr;
IDirect3DDevice7* g_pDevice = nullptr;
IDirectDrawSurface7* g_pPrimary = nullptr;
IDirectDrawSurface7* g_pBackBuffer = nullptr;
IDirectDrawSurface7* g_pZBuffer = nullptr;
IDirectDrawGammaControl* g_pGammaControl = nullptr;

D3DWindow* g_hWnd = nullptr;
// Decides how the surfaces are built and also how they are released, so it may change only while
// no device exists.
int32_t g_bFullScreen = 0;
int32_t g_bDeviceReady = 0;
Q_DisplayMode g_DisplayMode;
int32_t g_nScreenWidth = 640;
int32_t g_nScreenHeight = 480;
RECT g_rcClient;
RECT g_rcScreen;
D3DVIEWPORT7 g_Viewport;
D3DDEVICEDESC7 g_DeviceDesc;
DDPIXELFORMAT g_ZFormat;
DWORD g_dwZMemory = DDSCAPS_VIDEOMEMORY;
int32_t g_bZFormatFound = 0;
float g_fGamma = 1.0f;
DDGAMMARAMP g_GammaRamp;
Rast_DeviceCaps g_DeviceCaps;
Q_Matrix4 g_Projection;
uint32_t g_nTriangles = 0;
uint32_t g_dwSavedStyle = 0;
// Set once enumeration, device choice and mode check have all succeeded.
int32_t g_bChoiceMade = 0;

// Index = mode type - 1.  Type 12 is 865 pixels wide here.
struct ModeSize {
    int32_t width;
    int32_t height;
};
const ModeSize kModeSizes[] = {{320, 200},  {320, 240},   {320, 400},  {400, 256},  {400, 300},
                               {480, 360},  {512, 384},   {640, 350},  {640, 400},  {640, 480},
                               {800, 600},  {865, 480},   {960, 720},  {1024, 768}, {1152, 864},
                               {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}};

// The outputs are left alone for an unknown type, which lets callers preload a fallback. Type 10
// reads index 9, 640 x 480; types 0 and 20 are refused, as the table has 19 rows.
bool ModeTypeSize(int32_t type, int32_t& width, int32_t& height)
{
    if (type < 1 || type > static_cast<int32_t>(sizeof(kModeSizes) / sizeof(kModeSizes[0])))
        return false;
    width = kModeSizes[type - 1].width;
    height = kModeSizes[type - 1].height;
    return true;
}

// Copies the elements in their order, without a transpose: element 14 lands in row 3, column 2,
// where Direct3D expects the depth translation.
void ToD3DMatrix(const Q_Matrix4& from, D3DMATRIX& to)
{
    std::memcpy(&to.m[0][0], from.m, sizeof(from.m));
}

// A null GUID selects the primary display driver and is used when the choice carries none. The
// cooperative level has to be set before surfaces are created, and the full-screen mode change
// relies on the exclusive level asked for here.
HRESULT CreateDirectDraw()
{
    const D3D7_DeviceInfo* chosen = D3D7_GetChosenDevice();
    GUID guid = chosen ? chosen->guid : GUID{};
    void* object = nullptr;
    HRESULT hr = DirectDrawCreateEx_FP(chosen && chosen->bGuidPresent ? &guid : nullptr, &object,
                                       IID_IDirectDraw7, nullptr);
    if (FAILED(hr))
        return hr;
    g_pDD = static_cast<IDirectDraw7*>(object);
    hr = g_pDD->SetCooperativeLevel(g_hWnd, g_bFullScreen
                                                ? DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE
                                                : DDSCL_NORMAL | DDSCL_FPUSETUP);
    if (FAILED(hr))
        return hr;
    if (!g_bFullScreen) {
        DDSURFACEDESC2 desktop;
        hr = g_pDD->GetDisplayMode(&desktop);
        if (FAILED(hr))
            return hr;
        // Windowed, the desktop's depth is the depth in force.
        if (static_cast<int32_t>(desktop.ddpfPixelFormat.dwRGBBitCount) != g_DisplayMode.nBitsPerPixel)
            g_DisplayMode.nBitsPerPixel = static_cast<int32_t>(desktop.ddpfPixelFormat.dwRGBBitCount);
    }
    return DD_OK;
}

HRESULT FindDeviceCallback(char*, char*, D3DDEVICEDESC7* desc, void*)
{
    const D3D7_DeviceInfo* chosen = D3D7_GetChosenDevice();
    if (chosen && desc->deviceGUID == chosen->desc.deviceGUID) {
        g_DeviceDesc = *desc;
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

// Remembers the latest format whose flags match the request exactly and stops at one whose depth
// equals the colour depth. On a 16-bit display a 24-bit format seen first is kept for the moment;
// a later 16-bit one replaces it and ends the search. Without an equal depth, the last match
// stands.
HRESULT EnumZBufferCallback(DDPIXELFORMAT* format, void* context)
{
    if (!format || !context)
        return D3DENUMRET_CANCEL;
    auto* request = static_cast<DDPIXELFORMAT*>(context);
    if (g_DisplayMode.nBitsPerPixel == 32)
        request->dwFlags |= DDPF_STENCILBUFFER;
    if (format->dwFlags != request->dwFlags)
        return D3DENUMRET_OK;
    *request = *format;
    g_bZFormatFound = 1;
    if (static_cast<int32_t>(format->dwZBufferBitDepth()) == g_DisplayMode.nBitsPerPixel)
        return D3DENUMRET_CANCEL;
    return D3DENUMRET_OK;
}

HRESULT CreateDirect3D()
{
    void* object = nullptr;
    HRESULT hr = g_pDD->QueryInterface(IID_IDirect3D7, &object);
    if (FAILED(hr))
        return hr;
    g_pD3D = static_cast<IDirect3D7*>(object);
    hr = g_pD3D->EnumDevices(&FindDeviceCallback, nullptr);
    if (FAILED(hr))
        return hr;
    const GUID& device = g_DeviceDesc.deviceGUID;
    g_dwZMemory = (device == IID_IDirect3DHALDevice || device == IID_IDirect3DTnLHalDevice)
                      ? DDSCAPS_VIDEOMEMORY
                      : DDSCAPS_SYSTEMMEMORY;
    g_ZFormat = DDPIXELFORMAT{};
    g_ZFormat.dwFlags = g_DisplayMode.bStencil ? DDPF_ZBUFFER | DDPF_STENCILBUFFER : DDPF_ZBUFFER;
    g_bZFormatFound = 0;
    hr = g_pD3D->EnumZBufferFormats(device, &EnumZBufferCallback, &g_ZFormat);
    if (FAILED(hr))
        return hr;
    // -1 is negative and so counts as a failed HRESULT, which stops the creation before a depth
    // buffer is asked for with no usable format.
    return g_bZFormatFound ? D3D_OK : -1;
}

HRESULT CreateWindowedSurfaces()
{
    int32_t width = 0, height = 0;
    g_hWnd->GetClientSize(width, height);
    g_rcClient = RECT{0, 0, width, height};
    POINT origin = g_hWnd->GetClientOrigin();
    g_rcScreen = RECT{origin.x, origin.y, origin.x + width, origin.y + height};
    g_nScreenWidth = width;
    g_nScreenHeight = height;

    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    HRESULT hr = g_pDD->CreateSurface(&desc, &g_pPrimary, nullptr);
    if (FAILED(hr))
        return hr;
    // The clipper keeps the copy in Present inside the visible part of the window. The primary
    // surface holds its own reference after SetClipper, so the local one is released on success
    // and failure alike.
    IDirectDrawClipper* clipper = nullptr;
    hr = g_pDD->CreateClipper(0, &clipper, nullptr);
    if (FAILED(hr))
        return hr;
    hr = clipper->SetHWnd(0, g_hWnd);
    if (SUCCEEDED(hr))
        hr = g_pPrimary->SetClipper(clipper);
    clipper->Release();
    if (FAILED(hr))
        return hr;

    desc = DDSURFACEDESC2{};
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    return g_pDD->CreateSurface(&desc, &g_pBackBuffer, nullptr);
}

HRESULT CreateFullScreenSurfaces()
{
    int32_t width = 0, height = 0;
    ModeTypeSize(g_DisplayMode.nMode, width, height);
    g_nScreenWidth = width;
    g_nScreenHeight = height;
    g_rcClient = RECT{0, 0, width, height};
    DWORD flags =
        (width == 320 && height == 200 && g_DisplayMode.nBitsPerPixel == 8) ? DDSDM_STANDARDVGAMODE : 0;
    HRESULT hr = g_pDD->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                       static_cast<DWORD>(g_DisplayMode.nBitsPerPixel), 0, flags);
    if (FAILED(hr))
        return hr;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    desc.dwBackBufferCount = 2;
    hr = g_pDD->CreateSurface(&desc, &g_pPrimary, nullptr);
    if (FAILED(hr))
        return hr;
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    hr = g_pPrimary->GetAttachedSurface(&caps, &g_pBackBuffer);
    if (FAILED(hr))
        return hr;
    g_pBackBuffer->AddRef();
    return DD_OK;
}

// Devices that remove hidden surfaces without a depth buffer get none, and g_pZBuffer stays null.
// Otherwise the buffer has the size of the back buffer and is attached before the 3D device is
// created, because the device takes up the depth buffer it finds on its target at that moment.
HRESULT CreateZBuffer()
{
    if (g_DeviceDesc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR)
        return DD_OK;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(g_nScreenWidth);
    desc.dwHeight = static_cast<DWORD>(g_nScreenHeight);
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | g_dwZMemory;
    desc.ddpfPixelFormat = g_ZFormat;
    HRESULT hr = g_pDD->CreateSurface(&desc, &g_pZBuffer, nullptr);
    if (FAILED(hr))
        return hr;
    return g_pBackBuffer->AddAttachedSurface(g_pZBuffer);
}

HRESULT CreateD3DDevice()
{
    DDSURFACEDESC2 mode;
    HRESULT hr = g_pDD->GetDisplayMode(&mode);
    if (FAILED(hr))
        return hr;
    // The depth tested is that of the display mode in force, not the one in g_DisplayMode.
    // Palettised modes of 8 bits or fewer end here as a failure.
    if (mode.ddpfPixelFormat.dwRGBBitCount <= 8)
        return -1;
    hr = g_pD3D->CreateDevice(g_DeviceDesc.deviceGUID, g_pBackBuffer, &g_pDevice);
    if (FAILED(hr))
        return hr;
    return g_pDevice->SetRenderTarget(g_pBackBuffer, 0);
}

void UpdateDeviceCaps()
{
    const D3D7_DeviceInfo* chosen = D3D7_GetChosenDevice();
    const D3DDEVICEDESC7& desc = chosen ? chosen->desc : g_DeviceDesc;
    g_DeviceCaps.bValid = 1;
    g_DeviceCaps.bZBiasTriangles = (desc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBIAS) ? 1 : 0;
    g_DeviceCaps.bZBiasLines = (desc.dpcLineCaps.dwRasterCaps & D3DPRASTERCAPS_ZBIAS) ? 1 : 0;
    g_DeviceCaps.bCubeMaps = (desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_CUBEMAP) ? 1 : 0;
}

// The order follows the dependencies: Direct3D comes from DirectDraw and supplies the depth
// format, the depth buffer is attached to the back buffer, and the device draws into both. Only
// then can a viewport be set.
HRESULT CreateSurfacesAndDevice()
{
    HRESULT hr = CreateDirectDraw();
    if (FAILED(hr))
        return hr;
    hr = CreateDirect3D();
    if (FAILED(hr))
        return hr;
    hr = g_bFullScreen ? CreateFullScreenSurfaces() : CreateWindowedSurfaces();
    if (FAILED(hr))
        return hr;
    hr = CreateZBuffer();
    if (FAILED(hr))
        return hr;
    hr = CreateD3DDevice();
    if (FAILED(hr))
        return hr;
    UpdateDeviceCaps();
    Q_Viewport whole;
    whole.width = static_cast<uint32_t>(g_nScreenWidth);
    whole.height = static_cast<uint32_t>(g_nScreenHeight);
    hr = D3D7_SetViewport(whole);
    if (SUCCEEDED(hr)) {
        // The restore hooks are optional, hence the null tests. They come last because textures
        // and vertex buffers need a working device to be put back on.
        if (Rast_RestoreTextures)
            Rast_RestoreTextures();
        if (Rast_RestoreVertexBuffers)
            Rast_RestoreVertexBuffers();
    }
    return hr;
}

template <class T> void ReleaseOnce(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace

// ---- creation and release ----

HRESULT D3D7_CreateDevice(const Q_DisplayMode* mode, D3DWindow* window)
{
    // A first creation that failed before the device and mode were chosen is
    // begun again by the next one, rather than going on without a choice.
    if (!g_hWnd || !g_bChoiceMade) {
        // Only this first pass takes `mode` and `window`. Once the choice is made both arguments
        // are ignored, so a caller that wants another mode writes it to g_DisplayMode beforehand,
        // as D3D7_SetDisplayMode does.
        g_hWnd = window;
        if (mode) {
            g_DisplayMode = *mode;
            int32_t width = 0, height = 0;
            if (ModeTypeSize(g_DisplayMode.nMode, width, height)) {
                g_nScreenWidth = width;
                g_nScreenHeight = height;
            }
        }
        HRESULT hr = D3D7_EnumerateDevices();
        if (FAILED(hr))
            return hr;
        hr = D3D7_ChooseDevice(g_DisplayMode, &g_bFullScreen);
        if (FAILED(hr))
            return hr;
        int32_t width = 0, height = 0;
        D3D7_GetScreenSize(&width, &height);
        hr = D3D7_ChooseMode(g_DisplayMode, width, height);
        if (FAILED(hr))
            return hr;
        g_bChoiceMade = 1;
    }
    if (!g_hWnd)
        return DDERR_NOHWND;
    if (!D3D7_LoadDirectDraw())
        return E_FAIL;
    HRESULT hr = CreateSurfacesAndDevice();
    if (SUCCEEDED(hr)) {
        D3D7_SetDefaultStates();
        g_bDeviceReady = 1;
    }
    return hr;
}

// Goes against the order of creation: textures and vertex buffers first, the device before the
// surfaces it draws into, DirectDraw after everything made from it, and last the library, whose
// code the interfaces run. The ready flag falls before any of this.
void D3D7_ReleaseDevice()
{
    g_bDeviceReady = 0;
    D3D7_ReleaseDeviceObjects();
    if (g_pDD)
        g_pDD->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    if (g_pGammaControl) {
        uint32_t left = 0;
        do {
            left = g_pGammaControl->Release();
            Q_String trace("Releasing DirectDraw Gamma Control (%d)\n", static_cast<int32_t>(left));
        } while (left > 0);
        g_pGammaControl = nullptr;
    }
    if (g_pDevice) {
        uint32_t left = 0;
        // Releasing until the count is 0 also drops references taken elsewhere, so a pointer from
        // D3D7_GetDevice must not be kept across a release. The same holds for DirectDraw and the
        // gamma control; ReleaseOnce gives up a single reference.
        do {
            left = g_pDevice->Release();
            Q_String trace("Releasing D3D Device (%d)\n", static_cast<int32_t>(left));
        } while (left > 0);
        g_pDevice = nullptr;
    }
    if (!g_bFullScreen)
        ReleaseOnce(g_pBackBuffer);
    g_pBackBuffer = nullptr; // full screen it went with the flip chain
    ReleaseOnce(g_pZBuffer);
    ReleaseOnce(g_pPrimary);
    ReleaseOnce(g_pD3D);
    if (g_pDD) {
        uint32_t left = 0;
        do {
            left = g_pDD->Release();
            Q_String trace("Releasing DirectDraw (%d)\n", static_cast<int32_t>(left));
        } while (left > 0);
        g_pDD = nullptr;
    }
    D3D7_UnloadDirectDraw();
}

void D3D7_ReleaseDeviceObjects()
{
    // The texture and vertex-buffer modules give back their device objects
    // here; their records stay for the restore after the next creation.
    D3D7_ReleaseTextureSurfaces();
    D3D7_ReleaseVertexBufferObjects();
}

// The old surfaces have the old client size, so they go before the window is moved, and the
// creation then reads the new size from the window. Full screen the rectangle is not used and the
// device is just rebuilt.
HRESULT D3D7_ResizeWindow(const RECT* rect)
{
    D3D7_ReleaseDeviceObjects();
    D3D7_ReleaseDevice();
    if (!g_bFullScreen && g_hWnd && rect)
        g_hWnd->SetWindowPos(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return D3D7_CreateDevice(&g_DisplayMode, g_hWnd);
}

HRESULT D3D7_SetDisplayMode(const Q_DisplayMode* mode, const RECT* rect)
{
    if (!mode)
        return DDERR_INVALIDPARAMS;
    // A new device starts without the old transforms, so view and projection are saved before the
    // release and sent again after the creation. The aspect is worked out anew: going from 640 x
    // 480 to 1280 x 1024 changes it from 1.333 to 1.25.
    Q_LookAt savedView = Rasterizer_CurrentLookAt;
    Q_ProjectionParams savedProjection = Rasterizer_CurrentProjection;
    // Must run while g_bFullScreen still describes the old mode, because that flag decides whether
    // the back buffer is released by itself or goes with the flip chain.
    D3D7_ReleaseDevice();
    Q_DisplayMode old = g_DisplayMode;
    g_DisplayMode = *mode;
    if (g_DisplayMode.bFullScreen) {
        g_bFullScreen = 1;
        if (g_hWnd) {
            g_dwSavedStyle = g_hWnd->GetStyle();
            g_hWnd->SetStyle(kFullScreenStyle);
        }
    } else if (rect) {
        g_bFullScreen = 0;
        if (g_hWnd) {
            if (old.bFullScreen)
                g_hWnd->SetStyle(g_dwSavedStyle);
            int32_t screenWidth = 0, screenHeight = 0;
            g_hWnd->GetScreenSize(screenWidth, screenHeight);
            int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
            g_hWnd->SetWindowPos((screenWidth - w) / 2, (screenHeight - h) / 2, w, h);
        }
    }
    HRESULT hr = D3D7_CreateDevice(&g_DisplayMode, g_hWnd);
    Rasterizer_SetLookAt(nullptr, savedView);
    int32_t width = 0, height = 0;
    D3D7_GetScreenSize(&width, &height);
    savedProjection.aspect = static_cast<float>(width) / static_cast<float>(height);
    Rasterizer_SetProjectionParams(nullptr, savedProjection);
    return hr;
}

// ---- frames ----

HRESULT D3D7_BeginScene()
{
    if (!g_pDevice)
        return kNoDevice;
    if (g_pDD)
        g_pDD->TestCooperativeLevel();
    return g_pDevice->BeginScene();
}

HRESULT D3D7_EndScene()
{
    return g_pDevice ? g_pDevice->EndScene() : kNoDevice;
}

HRESULT D3D7_Clear(uint32_t flags, const Q_Color& colour)
{
    if (!g_pDevice)
        return kNoDevice;
    // The single rectangle limits the clear to the client area. Depth is cleared to 1.0, the
    // farthest value, and stencil to 0; `flags` selects which of the buffers are touched.
    D3DRECT rect{g_rcClient.left, g_rcClient.top, g_rcClient.right, g_rcClient.bottom};
    return g_pDevice->Clear(1, &rect, flags, colour.packed, 1.0f, 0);
}

HRESULT D3D7_Present()
{
    if (!g_pPrimary)
        return DDERR_SURFACELOST;
    // Full screen the buffers change places; in a window the client area of the back buffer is
    // copied to g_rcScreen, which therefore has to follow the window.
    HRESULT hr = g_bFullScreen
                     ? g_pPrimary->Flip(nullptr, DDFLIP_WAIT)
                     : g_pPrimary->Blt(&g_rcScreen, g_pBackBuffer, &g_rcClient, DDBLT_ASYNC, nullptr);
    // The lost frame is not shown again. Restored surfaces have undefined contents, and the error
    // still goes back so that the caller can tell the frame has to be redrawn.
    if (hr == DDERR_SURFACELOST)
        D3D7_RestoreSurfaces(1);
    return hr;
}

void D3D7_RestoreSurfaces(int32_t flag)
{
    if (!flag)
        return;
    for (IDirectDrawSurface7* surface : {g_pPrimary, g_pBackBuffer, g_pZBuffer}) {
        if (surface && FAILED(surface->IsLost()))
            surface->Restore();
    }
}

HRESULT D3D7_FlipToGDISurface(int32_t redrawFrame)
{
    if (!g_pDD || !g_bFullScreen)
        return 0;
    HRESULT hr = g_pDD->FlipToGDISurface();
    if (redrawFrame && g_hWnd)
        g_hWnd->RedrawFrame();
    return hr;
}

// ---- the window and the mode ----

void D3D7_SetWindowOrigin(int32_t x, int32_t y)
{
    if (g_bFullScreen)
        return;
    // Only the target of the windowed copy moves; the size stays. With the origin at 100, 50 a 640
    // x 480 area runs to 740, 530. Until this is called after a move, Present goes on copying to
    // the old place.
    g_rcScreen = RECT{x, y, x + g_nScreenWidth, y + g_nScreenHeight};
}

void D3D7_GetScreenSize(int32_t* width, int32_t* height)
{
    int32_t w = g_nScreenWidth, h = g_nScreenHeight;
    // Full screen the size comes from the mode table, so it already fits a new mode before its
    // surfaces exist. A type outside the table yields 0 x 0 rather than the last known size.
    if (g_bFullScreen && !ModeTypeSize(g_DisplayMode.nMode, w, h))
        w = h = 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

int32_t D3D7_GetColorDepth()
{
    return g_DisplayMode.nBitsPerPixel;
}

int32_t D3D7_IsFullScreen()
{
    return g_bFullScreen;
}

int32_t D3D7_IsDeviceReady()
{
    return g_bDeviceReady;
}

int32_t D3D7_GetDisplayModeParam()
{
    return g_DisplayMode.nParam;
}

void D3D7_GetDeviceCaps(Rast_DeviceCaps* caps)
{
    if (caps)
        *caps = g_DeviceCaps;
}

HRESULT D3D7_GetBackBufferDC(D3DDeviceContext** dc)
{
    if (!g_pBackBuffer) {
        if (dc)
            *dc = nullptr;
        return DDERR_SURFACELOST;
    }
    return g_pBackBuffer->GetDC(dc);
}

HRESULT D3D7_ReleaseBackBufferDC(D3DDeviceContext* dc)
{
    return g_pBackBuffer ? g_pBackBuffer->ReleaseDC(dc) : DDERR_NODC;
}

// ---- viewport and projection ----

HRESULT D3D7_SetViewport(const Q_Viewport& viewport)
{
    D3DVIEWPORT7 sent{viewport.x, viewport.y, viewport.width, viewport.height, viewport.minZ, viewport.maxZ};
    // In a window the corner is held inside the client area and the size between 1 and the client
    // size: with 640 x 480, a width of 0 becomes 1 and a width of 1000 becomes 640. Full-screen
    // values pass unchanged.
    if (!g_bFullScreen) {
        const uint32_t left = static_cast<uint32_t>(g_rcClient.left),
                       top = static_cast<uint32_t>(g_rcClient.top);
        const uint32_t right = static_cast<uint32_t>(g_rcClient.right);
        const uint32_t bottom = static_cast<uint32_t>(g_rcClient.bottom);
        if (sent.dwX < left)
            sent.dwX = left;
        else if (sent.dwX > right)
            sent.dwX = right;
        if (sent.dwY < top)
            sent.dwY = top;
        else if (sent.dwY > bottom)
            sent.dwY = bottom;
        if (sent.dwWidth < 1)
            sent.dwWidth = 1;
        else if (sent.dwWidth > right - left)
            sent.dwWidth = right - left;
        if (sent.dwHeight < 1)
            sent.dwHeight = 1;
        else if (sent.dwHeight > bottom - top)
            sent.dwHeight = bottom - top;
    }
    g_Viewport = sent;
    return g_pDevice ? g_pDevice->SetViewport(&g_Viewport) : kNoDevice;
}

HRESULT D3D7_GetViewport(Q_Viewport* viewport)
{
    HRESULT hr = g_pDevice ? g_pDevice->GetViewport(&g_Viewport) : kNoDevice;
    if (viewport)
        *viewport = Q_Viewport{g_Viewport.dwX,      g_Viewport.dwY,    g_Viewport.dwWidth,
                               g_Viewport.dwHeight, g_Viewport.dvMinZ, g_Viewport.dvMaxZ};
    return hr;
}

HRESULT D3D7_SetDepthRange(float minZ, float maxZ)
{
    if (!g_pDevice)
        return kNoDevice;
    // Read back first, so that only the depth range changes and the rectangle in force is kept.
    g_pDevice->GetViewport(&g_Viewport);
    g_Viewport.dvMinZ = minZ;
    g_Viewport.dvMaxZ = maxZ;
    return g_pDevice->SetViewport(&g_Viewport);
}

// Builds a left-handed projection whose depth, after the division by z, runs from 0 at zNear to 1
// at zFar. With zNear 1 and zFar 101, q is 1.01 and element 14 is -1.01: z = 1 gives 0, and z =
// 101 gives 101 / 101 = 1. The angle is in radians, and a right angle gives a vertical scale of 1.
HRESULT D3D7_SetPerspective(Q_Matrix4* out, float verticalFov, float aspect, float zNear, float zFar)
{
    float d = zFar - zNear;
    // This test and the next one each guard a division, by d for q and by s for w. The absolute
    // value lets a reversed range pass; only a distance near zero is refused.
    if (std::fabs(d) < 0.01f) {
        Q_Fatal(u"Near and Far clip planes are too close.");
        return E_INVALIDARG;
    }
    float s = std::sin(verticalFov / 2.0f);
    if (std::fabs(s) < 0.01f) {
        Q_Fatal(u"Vertical FOV is too small.");
        return E_INVALIDARG;
    }
    float w = std::cos(verticalFov / 2.0f) / s;
    float q = zFar / d;
    Q_Matrix4 projection;
    projection.Zero();
    projection.m[0] = w * aspect;
    projection.m[5] = w;
    projection.m[10] = q;
    projection.m[11] = 1.0f;
    projection.m[14] = -q * zNear;
    if (out)
        *out = projection;
    g_Projection = projection;
    if (!g_pDevice)
        return kNoDevice;
    D3DMATRIX sent;
    ToD3DMatrix(projection, sent);
    return g_pDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &sent);
}

HRESULT D3D7_SetProjectionMatrix(const Q_Matrix4& matrix)
{
    Q_Matrix4 projection;
    projection.Zero();
    // Takes just the five elements that D3D7_SetPerspective fills; the rest, element 15 included,
    // are forced to 0.
    for (int i : {0, 5, 10, 11, 14})
        projection.m[i] = matrix.m[i];
    g_Projection = projection;
    if (!g_pDevice)
        return kNoDevice;
    D3DMATRIX sent;
    ToD3DMatrix(projection, sent);
    return g_pDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &sent);
}

// Unlike D3D7_SetProjectionMatrix this also keeps element 15, which an orthographic projection
// needs as 1. It does not touch g_Projection, so D3D7_GetProjectionCopy goes on returning the
// earlier matrix.
HRESULT D3D7_ApplyProjectionMatrix(const Q_Matrix4& matrix, Q_Matrix4* copy)
{
    if (copy) {
        Q_Matrix4 product; // identity x the matrix
        product.Multiply(matrix);
        *copy = product;
    }
    Q_Matrix4 projection;
    projection.Zero();
    for (int i : {0, 5, 10, 11, 14, 15})
        projection.m[i] = matrix.m[i];
    if (!g_pDevice)
        return kNoDevice;
    D3DMATRIX sent;
    ToD3DMatrix(projection, sent);
    return g_pDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &sent);
}

// ---- gamma ----

float D3D7_SetGamma(float gamma)
{
    if (!D3D7_GetPrimaryGammaFlag())
        return 1.0f;
    // Queried from the primary surface on first use and kept until D3D7_ReleaseDevice, so a new
    // surface gets a new control.
    if (!g_pGammaControl) {
        void* object = nullptr;
        if (!g_pPrimary || FAILED(g_pPrimary->QueryInterface(IID_IDirectDrawGammaControl, &object)))
            return 1.0f;
        g_pGammaControl = static_cast<IDirectDrawGammaControl*>(object);
    }
    if (gamma < 0.01f)
        gamma = 0.01f;
    else if (gamma > 10.0f)
        gamma = 10.0f;
    float previous = g_fGamma;
    g_fGamma = gamma;
    // The ramp is a straight line scaled by gamma, not a power curve. At 1.0 entry 255 becomes
    // 65280; at 2.0 entry 128 would be 65536 and is cut to 65535, so it and the entries above it
    // are at full brightness. Without the cut the value would not fit 16 bits.
    for (int i = 0; i < 256; ++i) {
        float v = static_cast<float>(i) * gamma * 256.0f;
        if (v < 0.0f)
            v = 0.0f;
        else if (v > 65535.0f)
            v = 65535.0f;
        uint16_t level = static_cast<uint16_t>(v);
        g_GammaRamp.red[i] = g_GammaRamp.green[i] = g_GammaRamp.blue[i] = level;
    }
    g_pGammaControl->SetGammaRamp(0, &g_GammaRamp);
    return previous;
}

float D3D7_GetGamma()
{
    return g_fGamma;
}

const DDGAMMARAMP& D3D7_GetGammaRamp()
{
    return g_GammaRamp;
}

// ---- device facts ----

HRESULT D3D7_GetDeviceIdentifier(uint32_t* vendorId, uint32_t* deviceId, Q_String* description)
{
    if (!g_pDD)
        return kNoDevice;
    DDDEVICEIDENTIFIER2 identifier;
    HRESULT hr = g_pDD->GetDeviceIdentifier(&identifier, 0);
    if (FAILED(hr))
        return hr;
    if (vendorId)
        *vendorId = identifier.dwVendorId;
    if (deviceId)
        *deviceId = identifier.dwDeviceId;
    if (description)
        description->AssignAnsi(identifier.szDescription, sizeof(identifier.szDescription));
    return hr;
}

HRESULT D3D7_ValidateDevice(uint32_t* passes)
{
    if (!g_pDevice)
        return kNoDevice;
    DWORD count = 0;
    HRESULT hr = g_pDevice->ValidateDevice(&count);
    if (passes)
        *passes = count;
    return hr;
}

void D3D7_ResetTriangleCount()
{
    g_nTriangles = 0;
}

uint32_t D3D7_GetTriangleCount()
{
    return g_nTriangles;
}

// Hands out the counter itself rather than its value, so code that draws can add to it in place
// until D3D7_ResetTriangleCount starts it again.
uint32_t& D3D7_TriangleCounter()
{
    return g_nTriangles;
}

int32_t D3D7_GetMaxActiveLights()
{
    return static_cast<int32_t>(g_DeviceDesc.dwMaxActiveLights);
}

IDirect3D7* D3D7_GetDirect3D()
{
    return g_pD3D;
}

IDirectDraw7* D3D7_GetDirectDraw()
{
    return g_pDD;
}

IDirect3DDevice7* D3D7_GetDevice()
{
    return g_pDevice;
}

IDirectDrawSurface7* D3D7_GetBackBuffer()
{
    return g_pBackBuffer;
}

const D3DDEVICEDESC7& D3D7_GetDeviceDesc()
{
    return g_DeviceDesc;
}

const Q_Matrix4& D3D7_GetProjectionCopy()
{
    return g_Projection;
}

D3DWindow* D3D7_GetWindow()
{
    return g_hWnd;
}

void D3D7_ResetDriver()
{
    // The vertex-buffer entries the start-up filled go too (the shut-down
    // keeps them), so a buffer asked for afterwards is refused as at start.
    Q_VertexBuffer::ResetDriver();
    // Has to come before g_bFullScreen is cleared below, since the release still reads that flag.
    D3D7_ReleaseDevice();
    D3D7_ForgetDevices();
    g_hWnd = nullptr;
    g_bFullScreen = 0;
    g_DisplayMode.SetDefaults();
    g_nScreenWidth = 640;
    g_nScreenHeight = 480;
    g_rcClient = RECT{};
    g_rcScreen = RECT{};
    g_fGamma = 1.0f;
    g_DeviceCaps = Rast_DeviceCaps{};
    g_dwSavedStyle = 0;
    g_bChoiceMade = 0;
}
