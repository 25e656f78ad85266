// The table of driver texture functions through which the texture manager
// and its Q_Texture wrappers reach the texture records of the Direct3D 7
// driver.  D3D7_InstallTextureFunctions fills it at rasterizer start-up;
// until then every entry is null.
#pragma once

#include "Q_Image.h"
#include "d3d/D3DResults.h"

#include <cstdint>

class Q_File;
class Q_String;
class IDirectDrawSurface7;
struct D3DDeviceContext;
struct Q_TextureSurface;

// A texture handle: pointer-sized and opaque, never dereferenced.  It names
// one manager slot and the generation the slot had when the handle was made,
// so a handle of a destroyed texture, or one kept across a shut-down of the
// manager, finds nothing instead of another texture or freed memory.
struct Q_TextureHandleTag;
using Q_TextureHandle = const Q_TextureHandleTag*;

// Load flags.
constexpr uint32_t Q_TEXLOAD_16BIT = 0x40;        // wants a 16-bit device format
constexpr uint32_t Q_TEXLOAD_32BIT = 0x80;        // wants a 32-bit device format
constexpr uint32_t Q_TEXLOAD_CUBEMAP = 0x100;     // a cube map of edge 256
constexpr uint32_t Q_TEXLOAD_OPAQUE = 0x400;      // refuses pixel updates and read-back
constexpr uint32_t Q_TEXLOAD_STAGE4 = 0x40000000; // surface texture stage 4

// Answers of the load and create entries.
constexpr int32_t Q_TEXTURE_NEW = 1;
constexpr int32_t Q_TEXTURE_SHARED = 2;
constexpr int32_t Q_TEXTURE_FAILED = static_cast<int32_t>(0x80000000u);

struct Q_TextureDriver {
    // Record slot, in/out handle, name, folder (null for none), flags.
    int32_t (*pfnLoad)(Q_TextureSurface** slot, Q_TextureHandle* handle, const Q_String& name,
                       const Q_String* folder, uint32_t flags);
    // Record slot, in/out handle, name, fill callback, user data, flags.
    int32_t (*pfnCreate)(Q_TextureSurface** slot, Q_TextureHandle* handle, const Q_String& name,
                         Q_TextureFillFn fill, void* userData, uint32_t flags);
    // 1: destroyed (slot nulled) or a null slot; 0: one reference dropped.
    int32_t (*pfnRelease)(Q_TextureSurface** slot);
    // One more owner of the record, as a second load of its name makes.
    void (*pfnAddReference)(Q_TextureSurface* record);
    // How many owners the record has (1 = the first loader alone).
    uint32_t (*pfnGetOwners)(const Q_TextureSurface* record);
    uint32_t (*pfnGetWidth)(const Q_TextureSurface* record);
    uint32_t (*pfnGetHeight)(const Q_TextureSurface* record);
    int32_t (*pfnGetFormat)(const Q_TextureSurface* record);
    Q_TextureHandle (*pfnGetIdentifier)(const Q_TextureSurface* record);
    int32_t (*pfnGetTag)(const Q_TextureSurface* record);
    void (*pfnSetTag)(Q_TextureSurface* record, int32_t tag);
    void (*pfnGetName)(const Q_TextureSurface* record, Q_String& name);
    IDirectDrawSurface7* (*pfnGetSurface)(const Q_TextureSurface* record);
    // SetTexture's result, or 0 when the stage holds the texture already.
    HRESULT (*pfnSetToStage)(Q_TextureSurface* record, uint32_t stage);
    HRESULT (*pfnGetDC)(Q_TextureSurface* record, D3DDeviceContext** dc);
    HRESULT (*pfnReleaseDC)(Q_TextureSurface* record, D3DDeviceContext* dc);
    HRESULT (*pfnUpdatePixels)(Q_TextureSurface* record, uint32_t* pixels);
    // Rectangle of four floats (left, top, right, bottom) or null for all.
    void (*pfnReadBack)(Q_TextureSurface* record, uint32_t* pixels, const float* rect);
    int32_t (*pfnReadName)(Q_TextureSurface* record, Q_File& file);
    int32_t (*pfnWriteName)(const Q_TextureSurface* record, Q_File& file);
    // A record of the name loaded or made already: one more owner of it,
    // its handle and Q_TEXTURE_SHARED, as pfnLoad gives for that name;
    // otherwise 0 and nothing changed.
    int32_t (*pfnShare)(Q_TextureHandle* handle, const Q_String& name);
};

extern Q_TextureDriver Q_TextureDriverTable;
