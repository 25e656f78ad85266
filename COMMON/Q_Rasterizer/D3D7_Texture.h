// The Direct3D 7 texture driver: the real texture records (Q_TextureSurface),
// reference-counted and found by name, loaded from TGA or DDS files or filled
// by a caller's callback, converted into a pixel format the device offers,
// rebuilt after every device creation, bound to texture stages and able to
// copy rendered pixels back.  The texture manager reaches it only through
// the driver texture table that D3D7_InstallTextureFunctions fills.
//
// CPU pixels here are 0xRRGGBBAA words (red in the top byte).
#pragma once

#include "Q_Image.h"
#include "Q_String.h"
#include "Q_TextureDriver.h"
#include "d3d/D3DTextureTypes.h"

#include <cstdint>

class Q_File;
class IDirectDrawSurface7;

struct Q_TextureSurface {
    Q_String strName;                      // the name loaded or created with; compared for sharing
    Q_String strFolder;                    // the working directory to load from (empty for absolute names)
    Q_TextureHandle hIdentifier = nullptr; // the first wrapper's handle; the stage-cache key
    int32_t nFormat = Q_TEXFORMAT_UNKNOWN;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nBitsPerPixel = 32;
    uint32_t nTextureStage = 0; // 4 with Q_TEXLOAD_STAGE4
    uint32_t nLoadFlags = 0;
    int32_t nTag = -1;
    int32_t bAlpha = 0;
    int32_t bCube = 0;
    int32_t bOpaque = 0; // Q_TEXLOAD_OPAQUE: no pixel updates, no read-back
    Q_TextureFillFn pfnFill = nullptr;
    void* pUserData = nullptr;
    uint32_t nReferences = 0; // further sharers; 0 = one owner
    IDirectDrawSurface7* pSurface = nullptr;
    uint32_t* pPixels = nullptr;             // source words awaiting upload, or of the last update; not owned
    IDirectDrawSurface7* pCubeFaces[5] = {}; // negative X, positive Y, negative Y, positive Z, negative Z
};

// The surface description a DDS file stores after its "DDS " magic, byte for
// byte: the 32-bit layout of DDSURFACEDESC2.
struct D3D7_StoredPixelFormat {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwFourCC;
    uint32_t dwRGBBitCount;
    uint32_t dwRBitMask;
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwRGBAlphaBitMask;
};
static_assert(sizeof(D3D7_StoredPixelFormat) == 32);

struct D3D7_StoredSurfaceDesc {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHeight;
    uint32_t dwWidth;
    uint32_t dwPitchOrLinearSize;
    uint32_t dwBackBufferCountOrDepth;
    uint32_t dwMipMapCount;
    uint32_t dwAlphaBitDepth;
    uint32_t dwReserved;
    uint32_t dwSurface; // a pointer in memory; meaningless in a file
    uint32_t dwColorKeys[8];
    D3D7_StoredPixelFormat ddpfPixelFormat;
    uint32_t dwCaps[4];
    uint32_t dwTextureStage;
};
static_assert(sizeof(D3D7_StoredSurfaceDesc) == 124);

constexpr uint32_t D3D7_DDS_MAGIC = 0x20534444; // "DDS "
constexpr uint32_t D3D7_CUBE_EDGE = 256;

// ---- start-up ----
// Fills the driver texture table and enumerates the texture formats of the
// device then current (up to 64; further ones are ignored).
void D3D7_InstallTextureFunctions(int32_t modeWord);
uint32_t D3D7_GetTextureFormatCount();
const DDPIXELFORMAT& D3D7_GetTextureFormat(uint32_t index);

// ---- the table's entries ----
int32_t D3D7_LoadTexture(Q_TextureSurface** slot, Q_TextureHandle* handle, const Q_String& name,
                         const Q_String* folder, uint32_t flags);
int32_t D3D7_CreateTexture(Q_TextureSurface** slot, Q_TextureHandle* handle, const Q_String& name,
                           Q_TextureFillFn fill, void* userData, uint32_t flags);
int32_t D3D7_ReleaseTexture(Q_TextureSurface** slot);
HRESULT D3D7_SetTextureToStage(Q_TextureSurface* record, uint32_t stage);
HRESULT D3D7_UpdateTexturePixels(Q_TextureSurface* record, uint32_t* pixels);
void D3D7_ReadBackTexture(Q_TextureSurface* record, uint32_t* pixels, const float* rect);
int32_t D3D7_ReadTextureName(Q_TextureSurface* record, Q_File& file);
int32_t D3D7_WriteTextureName(const Q_TextureSurface* record, Q_File& file);
int32_t D3D7_ShareTexture(Q_TextureHandle* handle, const Q_String& name);

// ---- the rasterizer slot and the device's calls ----
// Rast_RestoreTextures: rebuilds every record on the new device, in creation order.
void D3D7_RestoreTextures();
HRESULT D3D7_RestoreTexture(Q_TextureSurface* record);
// Device release: every record's surfaces go, the records stay.
void D3D7_ReleaseTextureSurfaces();

// ---- the steps ----
Q_TextureSurface* D3D7_FindTexture(const Q_String& name);
HRESULT D3D7_LoadByExtension(const Q_String& name, Q_TextureSurface* record);
HRESULT D3D7_CreateTextureSurface(Q_TextureSurface* record);
// Puts the first enumerated format that suits (depth, alpha) into the
// description; may refine the code.  1 found, 0 not.
int32_t D3D7_ChooseTextureFormat(uint32_t depth, int32_t alpha, int32_t* code, DDSURFACEDESC2* desc);
HRESULT D3D7_UploadPixels(Q_TextureSurface* record);
HRESULT D3D7_LoadDDS(Q_TextureSurface* record);
// Reads and checks the magic and the stored description at the file's position.
int32_t D3D7_ReadDDSHeader(Q_File& file, D3D7_StoredSurfaceDesc* stored);
int32_t D3D7_CreateCubeTexture(Q_TextureSurface* record, uint32_t edge);
int32_t D3D7_SameDepth(IDirectDrawSurface7* a, IDirectDrawSurface7* b);
// The surface's pixels as 0xRRGGBBAA words at row x width + column.
HRESULT D3D7_ReadSurfacePixels(IDirectDrawSurface7* surface, uint32_t* pixels, uint32_t width);

// The texture bound to each of the 8 stages as the stage cache knows it;
// cleared at every device creation and release.
Q_TextureHandle D3D7_GetStageTexture(uint32_t stage);
void D3D7_ClearStageTextures();
// Moves whenever the texture recorded for a stage changes (a bind or a
// clear), so that a caller can tell that the stages still hold what it bound.
uint64_t D3D7_GetStageTextureChanges();

// The records alive, in creation order.
uint32_t D3D7_GetTextureRecordCount();

// Renders all six faces of a new cube map; set by the environment-map
// renderer when it is installed, null otherwise.
using D3D7_CubeMapRenderFn = void (*)(Q_TextureSurface* record);
extern D3D7_CubeMapRenderFn D3D7_CubeMapRenderer;
