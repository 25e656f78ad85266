// The records, flags and identifiers of our DirectDraw 7 / Direct3D 7 layer:
// only what the engine's driver fills in or reads back, with the field names
// and flag values the driver is written against.  None of these records is
// stored in a file; they live in memory only.
#pragma once

#include "D3DResults.h"

#include <cstdint>

using DWORD = uint32_t;
using D3DCOLOR = uint32_t; // 0xAARRGGBB
using D3DVALUE = float;

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

// Interface and device identifiers.  Our own values: nothing outside this
// layer compares them with anything but each other.
struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};
using REFIID = const GUID&;
using REFCLSID = const GUID&;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}

extern const GUID IID_IDirectDraw7;
extern const GUID IID_IDirect3D7;
extern const GUID IID_IDirectDrawGammaControl;
extern const GUID IID_IDirect3DRGBDevice;
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DTnLHalDevice;

// ---- DirectDraw ------------------------------------------------------------

// DDSURFACEDESC2::dwFlags
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;

// DDSCAPS2::dwCaps
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;

// DDPIXELFORMAT::dwFlags
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;
constexpr DWORD DDPF_STENCILBUFFER = 0x00004000;

// SetCooperativeLevel
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_FPUSETUP = 0x00000800;

// DirectDrawEnumerateEx
constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x00000001;
constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x00000002;
constexpr DWORD DDENUM_NONDISPLAYDEVICES = 0x00000004;

// SetDisplayMode
constexpr DWORD DDSDM_STANDARDVGAMODE = 0x00000001;

// Blt / Flip / Lock
constexpr DWORD DDBLT_ASYNC = 0x00000200;
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;

// DDCAPS::dwCaps2
constexpr DWORD DDCAPS2_PRIMARYGAMMA = 0x00020000;
constexpr DWORD DDCAPS2_CANRENDERWINDOWED = 0x00080000;

// Render bit depths of a Direct3D device (D3DDEVICEDESC7::dwDeviceRenderBitDepth
// and dwDeviceZBufferBitDepth).
constexpr DWORD DDBD_8 = 0x00000800;
constexpr DWORD DDBD_16 = 0x00000400;
constexpr DWORD DDBD_24 = 0x00000200;
constexpr DWORD DDBD_32 = 0x00000100;

struct DDPIXELFORMAT {
    DWORD dwSize = sizeof(DDPIXELFORMAT);
    DWORD dwFlags = 0;
    DWORD dwFourCC = 0;
    DWORD dwRGBBitCount = 0; // also the Z-buffer bit depth (dwZBufferBitDepth)
    DWORD dwRBitMask = 0;    // also the stencil bit depth
    DWORD dwGBitMask = 0;    // also the Z bit mask
    DWORD dwBBitMask = 0;    // also the stencil bit mask
    DWORD dwRGBAlphaBitMask = 0;

    DWORD& dwZBufferBitDepth() { return dwRGBBitCount; }
    DWORD dwZBufferBitDepth() const { return dwRGBBitCount; }
    DWORD& dwStencilBitDepth() { return dwRBitMask; }
    DWORD dwStencilBitDepth() const { return dwRBitMask; }
};

struct DDSCAPS2 {
    DWORD dwCaps = 0;
    DWORD dwCaps2 = 0;
    DWORD dwCaps3 = 0;
    DWORD dwCaps4 = 0;
};

struct DDSURFACEDESC2 {
    DWORD dwSize = sizeof(DDSURFACEDESC2);
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    int32_t lPitch = 0;
    DWORD dwBackBufferCount = 0;
    DWORD dwMipMapCount = 0;
    DWORD dwRefreshRate = 0;
    void* lpSurface = nullptr;
    DWORD dwAlphaBitDepth = 0;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage = 0;
};

struct DDCAPS {
    DWORD dwSize = 380; // the size the driver asks for
    DWORD dwCaps = 0;
    DWORD dwCaps2 = 0;
    DWORD dwVidMemTotal = 0;
    DWORD dwVidMemFree = 0;
};

struct DDDEVICEIDENTIFIER2 {
    char szDriver[512] = {};
    char szDescription[512] = {};
    DWORD dwVendorId = 0;
    DWORD dwDeviceId = 0;
    DWORD dwSubSysId = 0;
    DWORD dwRevision = 0;
};

struct DDGAMMARAMP {
    uint16_t red[256] = {};
    uint16_t green[256] = {};
    uint16_t blue[256] = {};
};

// ---- Direct3D --------------------------------------------------------------

// D3DDEVICEDESC7::dwDevCaps
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x00080000;

// D3DPRIMCAPS::dwRasterCaps and dwTextureCaps
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x00000010;
constexpr DWORD D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x00008000;
constexpr DWORD D3DPRASTERCAPS_ZBIAS = 0x00004000;
constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x00000800;

struct D3DPRIMCAPS {
    DWORD dwSize = sizeof(D3DPRIMCAPS);
    DWORD dwMiscCaps = 0;
    DWORD dwRasterCaps = 0;
    DWORD dwZCmpCaps = 0;
    DWORD dwSrcBlendCaps = 0;
    DWORD dwDestBlendCaps = 0;
    DWORD dwAlphaCmpCaps = 0;
    DWORD dwShadeCaps = 0;
    DWORD dwTextureCaps = 0;
    DWORD dwTextureFilterCaps = 0;
    DWORD dwTextureBlendCaps = 0;
    DWORD dwTextureAddressCaps = 0;
};

struct D3DDEVICEDESC7 {
    DWORD dwDevCaps = 0;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth = 0;
    DWORD dwDeviceZBufferBitDepth = 0;
    DWORD dwMinTextureWidth = 0;
    DWORD dwMinTextureHeight = 0;
    DWORD dwMaxTextureWidth = 0;
    DWORD dwMaxTextureHeight = 0;
    DWORD dwMaxActiveLights = 0;
    D3DVALUE dvMaxVertexW = 0;
    GUID deviceGUID;
    uint16_t wMaxTextureBlendStages = 0;
    uint16_t wMaxSimultaneousTextures = 0;
    DWORD dwMaxUserClipPlanes = 0;
};

struct D3DVIEWPORT7 {
    DWORD dwX = 0;
    DWORD dwY = 0;
    DWORD dwWidth = 0;
    DWORD dwHeight = 0;
    D3DVALUE dvMinZ = 0.0f;
    D3DVALUE dvMaxZ = 1.0f;
};

// A 4x4 matrix as Direct3D uses it: row vectors, so the translation is _41.._43.
struct D3DMATRIX {
    float m[4][4] = {};
};

struct D3DRECT {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
    // The texture stages' coordinate transforms, stage 0..7.
    D3DTRANSFORMSTATE_TEXTURE0 = 16,
    D3DTRANSFORMSTATE_TEXTURE1 = 17,
    D3DTRANSFORMSTATE_TEXTURE2 = 18,
    D3DTRANSFORMSTATE_TEXTURE3 = 19,
    D3DTRANSFORMSTATE_TEXTURE4 = 20,
    D3DTRANSFORMSTATE_TEXTURE5 = 21,
    D3DTRANSFORMSTATE_TEXTURE6 = 22,
    D3DTRANSFORMSTATE_TEXTURE7 = 23,
};

// IDirect3DDevice7::Clear flags
constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;
constexpr DWORD D3DCLEAR_STENCIL = 0x00000004;

// ---- Callbacks -------------------------------------------------------------

using LPDDENUMCALLBACKEXA = int (*)(GUID* guid, char* description, char* name, void* context, void* monitor);
using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* mode, void* context);
using LPD3DENUMDEVICESCALLBACK7 = HRESULT (*)(char* description, char* name, D3DDEVICEDESC7* desc,
                                              void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// ---- A device context on a surface ----------------------------------------

class IDirectDrawSurface7;

// What a surface's GetDC hands out in place of a GDI device context: the
// surface's pixels in memory, top row first, 32 bits per pixel as 0xAARRGGBB
// (bytes B, G, R, A).  A writer sets `modified`; ReleaseDC then puts the
// pixels back on the surface.
struct D3DDeviceContext {
    IDirectDrawSurface7* surface = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // bytes per row
    uint32_t* bits = nullptr;
    bool modified = false;
};
