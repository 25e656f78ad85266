/*
 * Textures are kept as records that own DirectDraw surfaces and are shared by name.
 * D3D7_InstallTextureFunctions must run with a device first, because the format list it gathers
 * decides which surfaces can be made. Loading or creating looks the name up, and otherwise builds
 * a surface from an image file, a fill callback or a cube map, then adds the record to g_records.
 * When surfaces are lost, D3D7_ReleaseTextureSurfaces drops them but keeps the records, and
 * D3D7_RestoreTextures rebuilds them from the same sources. The stage table holds the handles last
 * bound, so binding the same texture twice costs no device call.
 */
#include "D3D7_Texture.h"

#include "D3D7.h"
#include "Q_Fatal.h"
#include "Q_File.h"
#include "Q_List.h"
#include "Q_Rasterizer.h"
#include "Q_TextureMgr.h"
#include "d3d/D3DPixelFormat.h"
#include "d3d/Direct3DDevice.h"
#include "d3d/DirectDraw.h"
#include "d3d/DirectDrawSurface.h"

#include <bit>
#include <cmath>
#include <cstring>

// Optional hook that draws the faces of a cube map; D3D7_CreateCubeTexture calls it once the
// surfaces exist and skips it when null.
D3D7_CubeMapRenderFn D3D7_CubeMapRenderer = nullptr;

namespace {

constexpr uint32_t kMaxFormats = 64;
constexpr DWORD kSurfaceFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
constexpr DWORD kTextureCaps = DDSCAPS_TEXTURE | DDSCAPS_WRITEONLY;
// Five entries for six faces: the positive X face is the root surface itself, held in pSurface.
// The order here fixes which face each index of pCubeFaces holds.
constexpr DWORD kCubeFaceCaps2[5] = {
    DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_NEGATIVEX, DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_POSITIVEY,
    DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_NEGATIVEY, DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_POSITIVEZ,
    DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_NEGATIVEZ};

// The records in creation order.
Q_List<Q_TextureSurface*> g_records;
// Kept in the order the device lists them; D3D7_ChooseTextureFormat takes the first match, so that
// order is also the preference.
DDPIXELFORMAT g_formats[kMaxFormats];
uint32_t g_formatCount = 0;
int32_t g_modeWord = 0;
// Handles of the textures last bound, compared with a record's hIdentifier. An entry does not
// count as a reference to the texture.
Q_TextureHandle g_stageTextures[8] = {};
// Grows with each new binding and each clearing of the table, so a reader can notice a change
// without comparing eight handles.
uint64_t g_stageTextureChanges = 0;

// True for the HAL and the transform-and-lighting HAL. Other devices get their textures in system
// memory, where software rasterizers read them.
bool IsHardwareDevice()
{
    const GUID& device = D3D7_GetDeviceDesc().deviceGUID;
    return device == IID_IDirect3DHALDevice || device == IID_IDirect3DTnLHalDevice;
}

bool IsPowerOfTwo(uint32_t n)
{
    // Clearing the lowest set bit leaves nothing for a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero is excluded first.
    return n && !(n & (n - 1));
}

uint32_t NextPowerOfTwo(uint32_t n)
{
    uint32_t p = 1;
    // 100 gives 128, and 0 gives 1. Above 2^31 the shift wraps p to 0, and the second test ends
    // the loop with 0 as the answer.
    while (p < n && p)
        p <<= 1;
    return p;
}

// What one mask of a surface format means for pixel words: where its bits
// start and how many of a channel's 8 bits it drops.
struct Channel {
    // The defaults describe a channel the format lacks: a loss of 8 shifts an 8-bit value away
    // entirely, so it contributes 0.
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t loss = 8;
};

Channel ChannelOf(uint32_t mask)
{
    Channel c;
    c.mask = mask;
    // For the green mask 0x07E0 the shift is 5, the width 6 bits and the loss 2. A zero mask must
    // skip this, since its trailing zero count is 32 and shifting a 32-bit word by that is
    // undefined.
    if (mask) {
        c.shift = static_cast<uint32_t>(std::countr_zero(mask));
        const uint32_t bits = static_cast<uint32_t>(std::popcount(mask));
        c.loss = bits >= 8 ? 0 : 8 - bits;
    }
    return c;
}

bool IsPlainRgb(const DDPIXELFORMAT& format)
{
    // The pixel loops move words of 2 or 4 bytes, so 24-bit surfaces are refused along with
    // compressed ones.
    return (format.dwFlags & DDPF_RGB) && !(format.dwFlags & DDPF_FOURCC) &&
           (format.dwRGBBitCount == 16 || format.dwRGBBitCount == 32);
}

HRESULT LockWaiting(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc, DWORD flags)
{
    HRESULT hr;
    // A null rectangle locks the whole surface and fills desc with its pointer and pitch. Only the
    // still-drawing answer is retried; other failures go back to the caller.
    do {
        hr = surface->Lock(nullptr, desc, flags | DDLOCK_WAIT, nullptr);
    } while (hr == DDERR_WASSTILLDRAWING);
    return hr;
}

void ReleaseSurfaces(Q_TextureSurface* record)
{
    // Faces come from GetAttachedSurface with a reference of their own, so they are released
    // separately and before the root. Nulling the pointers lets this run again on the same record.
    for (int i = 4; i >= 0; --i) {
        if (record->pCubeFaces[i])
            record->pCubeFaces[i]->Release();
        record->pCubeFaces[i] = nullptr;
    }
    if (record->pSurface)
        record->pSurface->Release();
    record->pSurface = nullptr;
}

void FreeRecord(Q_TextureSurface* record)
{
    // Clearing pPixels only forgets the pointer; the words it points to are not freed here.
    record->pPixels = nullptr;
    ReleaseSurfaces(record);
    // A record whose load failed was not listed yet, so not finding it is normal.
    if (Q_ListNode<Q_TextureSurface*>* node = g_records.Find(record))
        g_records.Remove(node);
    delete record;
}

Q_TextureSurface* NewRecord(const Q_String& name, Q_TextureHandle identifier, uint32_t flags)
{
    auto* record = new Q_TextureSurface();
    record->nLoadFlags = flags;
    record->bOpaque = (flags & Q_TEXLOAD_OPAQUE) ? 1 : 0;
    // Passed on as the surface's dwTextureStage, the stage the texture is meant for.
    record->nTextureStage = (flags & Q_TEXLOAD_STAGE4) ? 4 : 0;
    record->strName = name;
    record->hIdentifier = identifier;
    return record;
}

void DropLoadTrace(const Q_String& name)
{
    Q_String trace("Loading Failed: %s\n", name.GetAnsi());
}

void CheckInstalled()
{
    if (!Rasterizer_IsInstalled())
        Q_Fatal(u"Rasterizer Not Installed.");
}

HRESULT CreateThroughDirectDraw(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface)
{
    IDirectDraw7* directDraw = D3D7_GetDirectDraw();
    // The caller's pointer is left untouched in this case, which is why callers do not rely on it
    // after a failure.
    if (!directDraw)
        return E_FAIL;
    return directDraw->CreateSurface(desc, surface, nullptr);
}

HRESULT EnumTextureFormatCallback(DDPIXELFORMAT* format, void*)
{
    // Formats beyond the 64th are ignored, but the enumeration is allowed to run to its end.
    if (format && g_formatCount < kMaxFormats)
        g_formats[g_formatCount++] = *format;
    return D3DENUMRET_OK;
}

struct CubeFormatSearch {
    uint32_t depth = 0;
    bool found = false;
    DDPIXELFORMAT format;
};

HRESULT CubeFormatCallback(DDPIXELFORMAT* format, void* context)
{
    auto* search = static_cast<CubeFormatSearch*>(context);
    // Cube faces take the first plain RGB format without alpha whose depth equals the back
    // buffer's. Cancelling stops the enumeration at that first match.
    constexpr DWORD kRefused =
        DDPF_ALPHAPIXELS | DDPF_LUMINANCE | DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE | DDPF_FOURCC;
    if (!format || (format->dwFlags & kRefused) || format->dwRGBBitCount != search->depth)
        return D3DENUMRET_OK;
    search->format = *format;
    search->found = true;
    return D3DENUMRET_CANCEL;
}

// The layer's description of a stored DDS description.
DDSURFACEDESC2 FromStored(const D3D7_StoredSurfaceDesc& stored)
{
    // The stored form has the file's fixed layout, while DDSURFACEDESC2 contains a pointer whose
    // size depends on the platform, so the fields are copied one by one.
    DDSURFACEDESC2 desc;
    desc.dwFlags = stored.dwFlags;
    desc.dwHeight = stored.dwHeight;
    desc.dwWidth = stored.dwWidth;
    // One field serves as row pitch or, for block data, as the size of the whole level; dwFlags
    // tells which.
    desc.lPitch = static_cast<int32_t>(stored.dwPitchOrLinearSize);
    desc.dwBackBufferCount = stored.dwBackBufferCountOrDepth;
    desc.dwMipMapCount = stored.dwMipMapCount;
    desc.dwAlphaBitDepth = stored.dwAlphaBitDepth;
    desc.ddpfPixelFormat.dwFlags = stored.ddpfPixelFormat.dwFlags;
    desc.ddpfPixelFormat.dwFourCC = stored.ddpfPixelFormat.dwFourCC;
    desc.ddpfPixelFormat.dwRGBBitCount = stored.ddpfPixelFormat.dwRGBBitCount;
    desc.ddpfPixelFormat.dwRBitMask = stored.ddpfPixelFormat.dwRBitMask;
    desc.ddpfPixelFormat.dwGBitMask = stored.ddpfPixelFormat.dwGBitMask;
    desc.ddpfPixelFormat.dwBBitMask = stored.ddpfPixelFormat.dwBBitMask;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = stored.ddpfPixelFormat.dwRGBAlphaBitMask;
    desc.ddsCaps.dwCaps = stored.dwCaps[0];
    desc.ddsCaps.dwCaps2 = stored.dwCaps[1];
    desc.ddsCaps.dwCaps3 = stored.dwCaps[2];
    desc.ddsCaps.dwCaps4 = stored.dwCaps[3];
    desc.dwTextureStage = stored.dwTextureStage;
    return desc;
}

bool IsDxtFourCC(DWORD fourCC)
{
    return fourCC == FOURCC_DXT1 || fourCC == FOURCC_DXT2 || fourCC == FOURCC_DXT3 || fourCC == FOURCC_DXT4 ||
           fourCC == FOURCC_DXT5;
}

bool DeviceOffersFourCC(DWORD fourCC)
{
    // Searches the list gathered at start-up, so it answers false for everything until
    // D3D7_InstallTextureFunctions has run with a device.
    for (uint32_t i = 0; i < g_formatCount; ++i)
        if ((g_formats[i].dwFlags & DDPF_FOURCC) && g_formats[i].dwFourCC == fourCC)
            return true;
    return false;
}

// The driver's accessors of the table.
uint32_t GetWidth(const Q_TextureSurface* record)
{
    // These accessors accept a null record: sizes and owner count answer 0, the format
    // Q_TEXFORMAT_UNKNOWN, the tag -1, and the name is emptied.
    return record ? record->nWidth : 0;
}
uint32_t GetHeight(const Q_TextureSurface* record)
{
    return record ? record->nHeight : 0;
}
int32_t GetFormat(const Q_TextureSurface* record)
{
    return record ? record->nFormat : Q_TEXFORMAT_UNKNOWN;
}
Q_TextureHandle GetIdentifier(const Q_TextureSurface* record)
{
    return record ? record->hIdentifier : nullptr;
}
int32_t GetTag(const Q_TextureSurface* record)
{
    return record ? record->nTag : -1;
}
void SetTag(Q_TextureSurface* record, int32_t tag)
{
    if (record)
        record->nTag = tag;
}
void AddReference(Q_TextureSurface* record)
{
    if (record)
        ++record->nReferences;
}

uint32_t GetOwners(const Q_TextureSurface* record)
{
    // nReferences counts the owners beyond the first. With 2 there are three owners, and
    // D3D7_ReleaseTexture frees the record on the third call.
    return record ? record->nReferences + 1 : 0;
}

void GetName(const Q_TextureSurface* record, Q_String& name)
{
    if (record)
        name = record->strName;
    else
        name.Clear();
}
IDirectDrawSurface7* GetSurface(const Q_TextureSurface* record)
{
    return record ? record->pSurface : nullptr;
}
HRESULT GetDC(Q_TextureSurface* record, D3DDeviceContext** dc)
{
    // The surface stays locked for the device context until ReleaseDC hands it back.
    return record && record->pSurface ? record->pSurface->GetDC(dc) : E_FAIL;
}
HRESULT ReleaseDC(Q_TextureSurface* record, D3DDeviceContext* dc)
{
    return record && record->pSurface ? record->pSurface->ReleaseDC(dc) : E_FAIL;
}

} // namespace

// ---- start-up ----

void D3D7_InstallTextureFunctions(int32_t modeWord)
{
    g_modeWord = modeWord;
    Q_TextureDriver& table = Q_TextureDriverTable;
    table.pfnLoad = &D3D7_LoadTexture;
    table.pfnCreate = &D3D7_CreateTexture;
    table.pfnRelease = &D3D7_ReleaseTexture;
    table.pfnAddReference = &AddReference;
    table.pfnGetOwners = &GetOwners;
    table.pfnGetWidth = &GetWidth;
    table.pfnGetHeight = &GetHeight;
    table.pfnGetFormat = &GetFormat;
    table.pfnGetIdentifier = &GetIdentifier;
    table.pfnGetTag = &GetTag;
    table.pfnSetTag = &SetTag;
    table.pfnGetName = &GetName;
    table.pfnGetSurface = &GetSurface;
    table.pfnSetToStage = &D3D7_SetTextureToStage;
    table.pfnGetDC = &GetDC;
    table.pfnReleaseDC = &ReleaseDC;
    table.pfnUpdatePixels = &D3D7_UpdateTexturePixels;
    table.pfnReadBack = &D3D7_ReadBackTexture;
    table.pfnReadName = &D3D7_ReadTextureName;
    table.pfnWriteName = &D3D7_WriteTextureName;
    table.pfnShare = &D3D7_ShareTexture;

    // The list is emptied first so that formats of an earlier device do not linger. Without a
    // device it stays empty, and D3D7_ChooseTextureFormat then finds nothing.
    g_formatCount = 0;
    if (IDirect3DDevice7* device = D3D7_GetDevice())
        device->EnumTextureFormats(&EnumTextureFormatCallback, nullptr);
}

uint32_t D3D7_GetTextureFormatCount()
{
    return g_formatCount;
}

const DDPIXELFORMAT& D3D7_GetTextureFormat(uint32_t index)
{
    // An index past the end answers entry 0, so the reference is valid even when no format is
    // listed.
    return g_formats[index < g_formatCount ? index : 0];
}

// ---- loading and creation ----

Q_TextureSurface* D3D7_FindTexture(const Q_String& name)
{
    // A walk through the records from the oldest; the cost grows with the number of textures.
    for (Q_ListNode<Q_TextureSurface*>* node = g_records.head; node; node = node->next)
        if (node->item->strName == name)
            return node->item;
    return nullptr;
}

int32_t D3D7_ShareTexture(Q_TextureHandle* handle, const Q_String& name)
{
    CheckInstalled();
    // Never loads: a null handle or an unknown name answers 0 and changes nothing. A hit adds one
    // owner, who must release it later.
    Q_TextureSurface* found = handle ? D3D7_FindTexture(name) : nullptr;
    if (!found)
        return 0;
    ++found->nReferences;
    *handle = found->hIdentifier;
    return Q_TEXTURE_SHARED;
}

// The handle works both ways. On entry it holds the identifier a new record will carry; when the
// name is already loaded it is overwritten with that record's identifier, and the slot is left
// alone. The slot is written only when a new record was made.
int32_t D3D7_LoadTexture(Q_TextureSurface** slot, Q_TextureHandle* handle, const Q_String& name,
                         const Q_String* folder, uint32_t flags)
{
    CheckInstalled();
    if (!slot || !handle)
        return Q_TEXTURE_FAILED;
    if (Q_TextureSurface* found = D3D7_FindTexture(name)) {
        ++found->nReferences;
        *handle = found->hIdentifier;
        return Q_TEXTURE_SHARED;
    }
    Q_TextureSurface* record = NewRecord(name, *handle, flags);
    // A cube map reads no file: its name serves for lookup, and its faces are D3D7_CUBE_EDGE
    // pixels on a side.
    if (flags & Q_TEXLOAD_CUBEMAP) {
        record->bCube = 1;
        if (!D3D7_CreateCubeTexture(record, D3D7_CUBE_EDGE)) {
            FreeRecord(record);
            return Q_TEXTURE_FAILED;
        }
    } else if (FAILED(D3D7_LoadByExtension(name, record))) {
        DropLoadTrace(name);
        FreeRecord(record);
        return Q_TEXTURE_FAILED;
    }
    *slot = record;
    if (folder)
        record->strFolder = *folder;
    // Listing comes last, so a failed load never becomes visible to D3D7_FindTexture.
    g_records.AddTail(record);
    return Q_TEXTURE_NEW;
}

int32_t D3D7_CreateTexture(Q_TextureSurface** slot, Q_TextureHandle* handle, const Q_String& name,
                           Q_TextureFillFn fill, void* userData, uint32_t flags)
{
    CheckInstalled();
    if (!slot || !handle)
        return Q_TEXTURE_FAILED;
    if (Q_TextureSurface* found = D3D7_FindTexture(name)) {
        ++found->nReferences;
        *handle = found->hIdentifier;
        return Q_TEXTURE_SHARED;
    }
    // Checked after the lookup, so a caller may pass no callback for a name that already exists.
    if (!fill)
        return Q_TEXTURE_FAILED;
    Q_Image image;
    image.Clear();
    // Runs only for a new name. Both a zero result and an image without pixels count as failure,
    // before any record is allocated.
    if (!fill(&image, userData) || !image.pPixels)
        return Q_TEXTURE_FAILED;
    Q_TextureSurface* record = NewRecord(name, *handle, flags);
    record->nWidth = image.nWidth;
    record->nHeight = image.nHeight;
    record->nBitsPerPixel = image.nBitsPerPixel;
    record->bAlpha = image.bAlpha;
    record->nFormat = image.nFormat;
    record->pPixels = image.pPixels;
    // D3D7_RestoreTexture calls the callback again, so it and its user data must stay valid as
    // long as the record lives.
    record->pfnFill = fill;
    record->pUserData = userData;
    if (FAILED(D3D7_LoadByExtension(name, record))) {
        DropLoadTrace(name);
        FreeRecord(record);
        return Q_TEXTURE_FAILED;
    }
    *slot = record;
    g_records.AddTail(record);
    return Q_TEXTURE_NEW;
}

HRESULT D3D7_LoadByExtension(const Q_String& name, Q_TextureSurface* record)
{
    Q_String extension;
    name.GetExtension(extension);
    // Every other name, with or without an extension, goes to D3D7_CreateTextureSurface, which
    // reads a TGA only when the record brings no pixels.
    if (extension == Q_String("dds"))
        return D3D7_LoadDDS(record);
    return D3D7_CreateTextureSurface(record);
}

// The code is read and written: for 16 bits with alpha, ARGB1555 asks for 1-5-5-5 and any other
// code for 4-4-4-4, which then replaces it. An opaque 16-bit request takes 5-6-5 in the same way,
// while a 32-bit request leaves the code alone. Alpha has to match on both sides. On failure desc
// is unchanged.
int32_t D3D7_ChooseTextureFormat(uint32_t depth, int32_t alpha, int32_t* code, DDSURFACEDESC2* desc)
{
    for (uint32_t i = 0; i < g_formatCount; ++i) {
        const DDPIXELFORMAT& format = g_formats[i];
        if (!(format.dwFlags & DDPF_RGB) || format.dwRGBBitCount != depth)
            continue;
        // Only the width of each mask counts, not its position, so a format with red and blue
        // exchanged also matches; ChannelOf later takes the positions from the masks.
        const int a = std::popcount(format.dwRGBAlphaBitMask), r = std::popcount(format.dwRBitMask),
                  g = std::popcount(format.dwGBitMask), b = std::popcount(format.dwBBitMask);
        const bool hasAlpha = (format.dwFlags & DDPF_ALPHAPIXELS) != 0;
        bool take = false;
        if (alpha && hasAlpha) {
            if (depth == 16 && *code == Q_TEXFORMAT_ARGB1555) {
                take = a == 1 && r == 5 && g == 5 && b == 5;
            } else if (depth == 16) {
                take = a == 4 && r == 4 && g == 4 && b == 4;
                if (take)
                    *code = Q_TEXFORMAT_ARGB4444;
            } else if (depth == 32) {
                take = a == 8 && r == 8 && g == 8 && b == 8;
            }
        } else if (!alpha && !hasAlpha) {
            if (depth == 16) {
                take = r == 5 && g == 6 && b == 5;
                if (take)
                    *code = Q_TEXFORMAT_RGB565;
            } else if (depth == 32) {
                take = r == 8 && g == 8 && b == 8;
            }
        }
        if (take) {
            desc->ddpfPixelFormat = format;
            return 1;
        }
    }
    return 0;
}

// pPixels is null on every return, successful or not. A later restore therefore starts again from
// the file or the callback.
HRESULT D3D7_CreateTextureSurface(Q_TextureSurface* record)
{
    if (!record->pPixels) {
        Q_Image image;
        image.Clear();
        image.strFileName = record->strName;
        if (FAILED(Q_TextureMgr::LoadTGA(&image)))
            return E_FAIL;
        record->nWidth = image.nWidth;
        record->nHeight = image.nHeight;
        record->nFormat = image.nFormat;
        record->nBitsPerPixel = image.nBitsPerPixel;
        record->bAlpha = image.bAlpha;
        record->pPixels = image.pPixels;
    }
    if (record->pSurface) {
        record->pSurface->Release();
        record->pSurface = nullptr;
    }
    IDirect3DDevice7* device = D3D7_GetDevice();
    D3DDEVICEDESC7 caps;
    if (!device || FAILED(device->GetCaps(&caps))) {
        record->pPixels = nullptr;
        return E_FAIL;
    }

    DDSURFACEDESC2 desc;
    desc.dwFlags = kSurfaceFlags;
    desc.ddsCaps.dwCaps = kTextureCaps;
    // An opaque texture is promised not to be locked again after loading, so the driver may
    // rearrange it. D3D7_UpdateTexturePixels and D3D7_ReadBackTexture refuse such records for the
    // same reason.
    desc.ddsCaps.dwCaps2 = record->bOpaque ? (DDSCAPS2_DONOTPERSIST | DDSCAPS2_OPAQUE)
                                           : (DDSCAPS2_DONOTPERSIST | DDSCAPS2_HINTDYNAMIC);
    desc.dwTextureStage = record->nTextureStage;
    // Managed textures leave the move to video memory to Direct3D. The managed flag cannot be
    // combined with system memory, hence the either-or.
    if (IsHardwareDevice())
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    else
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    // The surface keeps the source's size; a device that wants powers of two
    // only hears of it.
    desc.dwWidth = record->nWidth;
    desc.dwHeight = record->nHeight;
    if ((caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_POW2) &&
        (!IsPowerOfTwo(record->nWidth) || !IsPowerOfTwo(record->nHeight))) {
        Q_String trace(
            "RASTERIZER WARNING, promoting texture (%s) from OldWidth: %d, OldHeight %d to NewWidth: "
            "%d, NewHeight: %d\n",
            record->strName.GetAnsi(), static_cast<int32_t>(record->nWidth),
            static_cast<int32_t>(record->nHeight), static_cast<int32_t>(NextPowerOfTwo(record->nWidth)),
            static_cast<int32_t>(NextPowerOfTwo(record->nHeight)));
    }

    // The load flags win over the image's format, and the format over its bit count. An ARGB32
    // image with alpha and the 16-bit flag thus asks for depth 16 and receives 4-4-4-4.
    uint32_t depth = record->nBitsPerPixel;
    if (record->nLoadFlags & Q_TEXLOAD_16BIT)
        depth = 16;
    else if (record->nLoadFlags & Q_TEXLOAD_32BIT)
        depth = 32;
    else if (record->nFormat == Q_TEXFORMAT_ARGB32 || record->nFormat == Q_TEXFORMAT_XRGB32)
        depth = 32;
    else if (record->nFormat == Q_TEXFORMAT_ARGB1555 || record->nFormat == Q_TEXFORMAT_RGB565)
        depth = 16;
    int32_t code = record->nFormat;
    // A device without the wanted depth gets a second try at 16 bits.
    if (!D3D7_ChooseTextureFormat(depth, record->bAlpha, &code, &desc) &&
        !D3D7_ChooseTextureFormat(16, record->bAlpha, &code, &desc)) {
        record->pPixels = nullptr;
        return E_FAIL;
    }
    // The code must be stored before the upload, which checks nFormat.
    record->nFormat = code;

    HRESULT hr = CreateThroughDirectDraw(&desc, &record->pSurface);
    if (FAILED(hr)) {
        record->pSurface = nullptr;
        record->pPixels = nullptr;
        return hr;
    }
    hr = D3D7_UploadPixels(record);
    record->pPixels = nullptr;
    return hr;
}

// Source words hold red in the top byte, then green, blue and alpha in the lowest. The array must
// have one word per surface pixel, with no padding between rows.
HRESULT D3D7_UploadPixels(Q_TextureSurface* record)
{
    if (!record->pSurface || !record->pPixels)
        return E_FAIL;
    DDSURFACEDESC2 desc;
    HRESULT hr = LockWaiting(record->pSurface, &desc, DDLOCK_WRITEONLY);
    if (FAILED(hr))
        return hr;
    // Pixel words go into 16- and 32-bit RGB surfaces only; block data (a DDS
    // loaded natively) would be overrun.
    if (!IsPlainRgb(desc.ddpfPixelFormat)) {
        record->pSurface->Unlock(nullptr);
        return E_FAIL;
    }
    switch (record->nFormat) {
    case Q_TEXFORMAT_ARGB32:
    case Q_TEXFORMAT_XRGB32:
    case Q_TEXFORMAT_ARGB1555:
    case Q_TEXFORMAT_ARGB4444:
    case Q_TEXFORMAT_RGB565:
        break;
    // The surface is unlocked before the fatal error is raised, so it is not left locked.
    default:
        record->pSurface->Unlock(nullptr);
        Q_Fatal(u"Invalid Texture Format");
        return E_FAIL;
    }
    const Channel red = ChannelOf(desc.ddpfPixelFormat.dwRBitMask),
                  green = ChannelOf(desc.ddpfPixelFormat.dwGBitMask),
                  blue = ChannelOf(desc.ddpfPixelFormat.dwBBitMask),
                  alpha = ChannelOf(desc.ddpfPixelFormat.dwRGBAlphaBitMask);
    const bool wide = desc.ddpfPixelFormat.dwRGBBitCount == 32;
    auto* row = static_cast<uint8_t*>(desc.lpSurface);
    // Rows advance by the pitch in bytes, which can exceed the width times the pixel size.
    for (uint32_t y = 0; y < desc.dwHeight; ++y, row += desc.lPitch) {
        for (uint32_t x = 0; x < desc.dwWidth; ++x) {
            const uint32_t word = record->pPixels[static_cast<size_t>(y) * desc.dwWidth + x];
            // Each channel drops its low bits, moves to its place and is masked. For 5-6-5 the
            // word 0xFF8040FF gives red 31, green 32 and blue 8, so 0xF800 + 0x0400 + 0x0008 =
            // 0xFC08; alpha has no mask and adds 0.
            const uint32_t sum = (((word >> 24) >> red.loss) << red.shift & red.mask) +
                                 ((((word >> 16) & 0xFF) >> green.loss) << green.shift & green.mask) +
                                 ((((word >> 8) & 0xFF) >> blue.loss) << blue.shift & blue.mask) +
                                 (((word & 0xFF) >> alpha.loss) << alpha.shift & alpha.mask);
            if (wide) {
                std::memcpy(row + x * 4, &sum, 4);
            } else {
                const uint16_t low = static_cast<uint16_t>(sum);
                std::memcpy(row + x * 2, &low, 2);
            }
        }
    }
    record->pSurface->Unlock(nullptr);
    return 0;
}

int32_t D3D7_ReadDDSHeader(Q_File& file, D3D7_StoredSurfaceDesc* stored)
{
    uint32_t magic = 0;
    // Success leaves the file positioned on the first byte of the top level, where D3D7_LoadDDS
    // measures and reads on.
    if (!file.Read(&magic, 4, 1) || magic != D3D7_DDS_MAGIC)
        return 0;
    return file.Read(stored, sizeof(D3D7_StoredSurfaceDesc), 1);
}

HRESULT D3D7_LoadDDS(Q_TextureSurface* record)
{
    if (record->pSurface) {
        record->pSurface->Release();
        record->pSurface = nullptr;
    }
    IDirect3DDevice7* device = D3D7_GetDevice();
    D3DDEVICEDESC7 caps;
    if (!device || FAILED(device->GetCaps(&caps)))
        return E_FAIL;
    Q_File file;
    if (!file.OpenRead(record->strName))
        return E_FAIL;
    D3D7_StoredSurfaceDesc stored;
    if (!D3D7_ReadDDSHeader(file, &stored))
        return E_FAIL;

    DDSURFACEDESC2 desc = FromStored(stored);
    // Pitch, linear size and mip count describe the file; the new surface determines its own
    // pitch, so these flags must not reach CreateSurface.
    desc.dwFlags &= ~(DDSD_PITCH | DDSD_MIPMAPCOUNT | DDSD_LINEARSIZE);
    desc.dwFlags |= kSurfaceFlags;
    desc.dwMipMapCount = 0; // only the top level is read
    desc.ddsCaps.dwCaps = kTextureCaps;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_DONOTPERSIST;
    if (IsHardwareDevice())
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    else
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    desc.dwTextureStage = record->nTextureStage;
    record->nWidth = desc.dwWidth;
    record->nHeight = desc.dwHeight;
    record->nBitsPerPixel = desc.ddpfPixelFormat.dwRGBBitCount;
    record->bAlpha = desc.dwAlphaBitDepth ? 1 : 0;
    record->pPixels = nullptr;

    // The top level the header announces must be in the file before any
    // surface is made for it.
    const DDPIXELFORMAT& fileFormat = desc.ddpfPixelFormat;
    const bool blocks = D3DPixelFormat::IsBlockFormat(fileFormat);
    // Computed in 64 bits because the sizes come from the file: 65536 by 65536 pixels at 32 bits
    // need 2^34 bytes, which would wrap in 32 bits. A 256-pixel row at 16 bits takes 512 bytes.
    const uint64_t rowBytes = uint64_t{desc.dwWidth} * fileFormat.dwRGBBitCount / 8;
    const uint64_t levelBytes = blocks ? D3DPixelFormat::LevelBytes(fileFormat, desc.dwWidth, desc.dwHeight)
                                       : rowBytes * desc.dwHeight;
    if (desc.dwWidth == 0 || desc.dwHeight == 0 || levelBytes == 0 || !file.HasRemaining(levelBytes, 1))
        return E_FAIL;

    // nFormat is not taken from the file here; it is what the record held before the load, and
    // anything but the two 32-bit codes asks for 16.
    const uint32_t depth =
        (record->nFormat == Q_TEXFORMAT_ARGB32 || record->nFormat == Q_TEXFORMAT_XRGB32) ? 32 : 16;
    const DWORD fourCC = (fileFormat.dwFlags & DDPF_FOURCC) ? fileFormat.dwFourCC : 0;
    const DWORD hint = record->bOpaque ? DDSCAPS2_OPAQUE : DDSCAPS2_HINTDYNAMIC;
    bool convert = false;
    DDSURFACEDESC2 second;
    // A DXT format the device lists is used as it is. Anything else, plain RGB included, is read
    // into a surface of the file's format and then copied into a second one whose format the
    // device offers.
    if (!(IsDxtFourCC(fourCC) && DeviceOffersFourCC(fourCC))) {
        uint32_t wantedDepth = depth;
        int32_t wantedAlpha = record->bAlpha;
        // DXT1 asks for 16 bits and DXT5 for 32, both with alpha whatever the header said. The
        // 16-bit fallback below applies to them too.
        if (fourCC == FOURCC_DXT1) {
            wantedDepth = 16;
            wantedAlpha = 1;
        } else if (fourCC == FOURCC_DXT5) {
            wantedDepth = 32;
            wantedAlpha = 1;
        }
        // Copied before the hint is added to desc; the size and texture stage carry over, while
        // the pixel format is replaced by the chosen one.
        second = desc;
        int32_t code = record->nFormat;
        if (!D3D7_ChooseTextureFormat(wantedDepth, wantedAlpha, &code, &second) &&
            !D3D7_ChooseTextureFormat(16, wantedAlpha, &code, &second))
            return E_FAIL;
        second.ddsCaps.dwCaps2 = hint;
        record->nFormat = code;
        convert = true;
    }
    desc.ddsCaps.dwCaps2 |= hint;

    HRESULT hr = CreateThroughDirectDraw(&desc, &record->pSurface);
    if (FAILED(hr)) {
        record->pSurface = nullptr;
        return hr;
    }
    DDSURFACEDESC2 locked;
    hr = LockWaiting(record->pSurface, &locked, DDLOCK_WRITEONLY);
    if (FAILED(hr))
        return hr;
    int32_t read = 1;
    // Block data comes in one piece and lPitch then means its total size. Comparing it with
    // levelBytes keeps the read within what was verified above.
    if (locked.dwFlags & DDSD_LINEARSIZE) {
        // The surface's own size, which the check above found in the file.
        const uint32_t size = static_cast<uint32_t>(locked.lPitch);
        read = size <= levelBytes && file.Read(locked.lpSurface, size, 1);
    } else if (rowBytes <= static_cast<uint64_t>(locked.lPitch)) {
        auto* row = static_cast<uint8_t*>(locked.lpSurface);
        // Rows are packed in the file but may be padded in the surface, so they are read one at a
        // time. A file row wider than the pitch is refused above, since it would run into the next
        // row.
        for (uint32_t y = 0; y < desc.dwHeight && read; ++y, row += locked.lPitch)
            read = file.Read(row, static_cast<uint32_t>(rowBytes), 1);
    } else {
        read = 0;
    }
    file.Close();
    // Unlocked before the read result is tested, so a short file does not leave the surface
    // locked. On failure the record keeps the surface, and D3D7_LoadTexture releases it through
    // FreeRecord.
    record->pSurface->Unlock(nullptr);
    if (!read)
        return E_FAIL;

    if (convert) {
        second.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
        second.ddsCaps.dwCaps &= ~DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface7* converted = nullptr;
        hr = CreateThroughDirectDraw(&second, &converted);
        if (FAILED(hr))
            return hr;
        // The blit performs the format conversion, including decompression of DXT blocks.
        // Afterwards the record owns the converted surface and the one in the file's format is
        // released.
        hr = converted->Blt(nullptr, record->pSurface, nullptr, DDBLT_WAIT, nullptr);
        record->pSurface->Release();
        record->pSurface = converted;
    }
    return hr;
}

int32_t D3D7_CreateCubeTexture(Q_TextureSurface* record, uint32_t edge)
{
    ReleaseSurfaces(record);
    record->nWidth = record->nHeight = edge;
    IDirectDrawSurface7* backBuffer = D3D7_GetBackBuffer();
    IDirect3DDevice7* device = D3D7_GetDevice();
    DDSURFACEDESC2 backDesc;
    if (!backBuffer || !device || FAILED(backBuffer->GetSurfaceDesc(&backDesc)))
        return 0;
    CubeFormatSearch search;
    // The faces take the back buffer's depth because they are render targets.
    search.depth = backDesc.ddpfPixelFormat.dwRGBBitCount;
    device->EnumTextureFormats(&CubeFormatCallback, &search);
    if (!search.found)
        return 0;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = edge;
    desc.ddpfPixelFormat = search.format;
    // DDSCAPS_3DDEVICE lets the device draw into the faces, and DDSCAPS_COMPLEX is needed because
    // the faces are attached to one root surface.
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_COMPLEX;
    if (!IsHardwareDevice())
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    if (FAILED(CreateThroughDirectDraw(&desc, &record->pSurface))) {
        record->pSurface = nullptr;
        return 0;
    }
    for (int i = 0; i < 5; ++i) {
        DDSCAPS2 faceCaps;
        faceCaps.dwCaps2 = kCubeFaceCaps2[i];
        if (FAILED(record->pSurface->GetAttachedSurface(&faceCaps, &record->pCubeFaces[i]))) {
            // Releases the root and the faces obtained so far, so a failure leaves no partial cube
            // map.
            ReleaseSurfaces(record);
            return 0;
        }
    }
    // Called last because the renderer may need the root and all five attached faces.
    if (D3D7_CubeMapRenderer)
        D3D7_CubeMapRenderer(record);
    return 1;
}

// ---- restore and release ----

HRESULT D3D7_RestoreTexture(Q_TextureSurface* record)
{
    // The record's origin decides how it is rebuilt: a cube map is created and drawn again, a
    // callback is asked for its pixels, and the rest are read from their files.
    if (record->bCube)
        return D3D7_CreateCubeTexture(record, D3D7_CUBE_EDGE) ? 0 : E_FAIL;
    if (record->pfnFill) {
        Q_Image image;
        image.Clear();
        if (!record->pfnFill(&image, record->pUserData))
            return E_FAIL;
        // Only the pixels are taken over; width and height stay from the first call, so the
        // callback must deliver an image of the same size.
        record->pPixels = image.pPixels;
    } else if (record->pPixels) {
        // The words of a pixel update are not kept: the file is read again.
        record->pPixels = nullptr;
        record->nWidth = record->nHeight = 0;
        record->nFormat = Q_TEXFORMAT_UNKNOWN;
        record->bAlpha = 0;
        record->nBitsPerPixel = 32;
    }
    // A relative name was valid from the folder given at load time, so that folder becomes the
    // working directory for the reload and the previous one is put back afterwards.
    if (!record->strName.IsAbsolutePath() && !record->strFolder.IsEmpty()) {
        char16_t saved[260] = {};
        const int32_t haveSaved = Q_File::GetWorkingDirectory(saved, 260);
        Q_File::SetWorkingDirectory(record->strFolder);
        HRESULT hr = D3D7_LoadByExtension(record->strName, record);
        if (haveSaved)
            Q_File::SetWorkingDirectory(Q_String(saved));
        return hr;
    }
    return D3D7_LoadByExtension(record->strName, record);
}

void D3D7_RestoreTextures()
{
    // The handles survive while the surfaces are replaced. Without clearing,
    // D3D7_SetTextureToStage would find the same handle and skip the call that binds the new
    // surface.
    D3D7_ClearStageTextures();
    // A texture that cannot be restored does not stop the others; its result is not passed on.
    for (Q_ListNode<Q_TextureSurface*>* node = g_records.head; node; node = node->next)
        D3D7_RestoreTexture(node->item);
}

void D3D7_ReleaseTextureSurfaces()
{
    D3D7_ClearStageTextures();
    // The records keep their names, owners and callbacks, which is what D3D7_RestoreTextures
    // needs.
    for (Q_ListNode<Q_TextureSurface*>* node = g_records.head; node; node = node->next)
        ReleaseSurfaces(node->item);
}

int32_t D3D7_ReleaseTexture(Q_TextureSurface** slot)
{
    if (!slot || !*slot)
        return 1;
    Q_TextureSurface* record = *slot;
    // While other owners remain the answer is 0 and the slot keeps its pointer. The last release
    // frees the record, clears the slot and answers 1, as does an empty slot.
    if (record->nReferences > 0) {
        --record->nReferences;
        return 0;
    }
    FreeRecord(record);
    *slot = nullptr;
    return 1;
}

uint32_t D3D7_GetTextureRecordCount()
{
    return g_records.count;
}

// ---- stages, updates and read-back ----

Q_TextureHandle D3D7_GetStageTexture(uint32_t stage)
{
    return stage < 8 ? g_stageTextures[stage] : nullptr;
}

void D3D7_ClearStageTextures()
{
    // Only the memory of the bindings is cleared; the device is not told to unbind anything.
    for (Q_TextureHandle& texture : g_stageTextures)
        texture = nullptr;
    ++g_stageTextureChanges;
}

uint64_t D3D7_GetStageTextureChanges()
{
    return g_stageTextureChanges;
}

HRESULT D3D7_SetTextureToStage(Q_TextureSurface* record, uint32_t stage)
{
    if (!record || stage >= 8)
        return E_INVALIDARG;
    // A repeated binding answers 0 without touching the device or the change counter.
    if (g_stageTextures[stage] == record->hIdentifier)
        return 0;
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device)
        return E_FAIL;
    g_stageTextures[stage] = record->hIdentifier;
    ++g_stageTextureChanges;
    return device->SetTexture(stage, record->pSurface);
}

HRESULT D3D7_UpdateTexturePixels(Q_TextureSurface* record, uint32_t* pixels)
{
    if (!record || record->bOpaque)
        return E_FAIL;
    // The pointer stays in the record after the upload; D3D7_RestoreTexture takes it as the sign
    // that the image was replaced and resets the record before reading the file. A null pointer
    // makes the upload fail.
    record->pPixels = pixels;
    return D3D7_UploadPixels(record);
}

int32_t D3D7_SameDepth(IDirectDrawSurface7* a, IDirectDrawSurface7* b)
{
    DDSURFACEDESC2 da, db;
    if (!a || !b || FAILED(a->GetSurfaceDesc(&da)) || FAILED(b->GetSurfaceDesc(&db)))
        return 0;
    // Only the bit count is compared, so 5-6-5 and 1-5-5-5 count as equal. A surface that is null
    // or cannot be described counts as different.
    return da.ddpfPixelFormat.dwRGBBitCount == db.ddpfPixelFormat.dwRGBBitCount;
}

// The reverse of D3D7_UploadPixels. The caller's array needs width words for each row of the
// surface, because width is the spacing of its rows.
HRESULT D3D7_ReadSurfacePixels(IDirectDrawSurface7* surface, uint32_t* pixels, uint32_t width)
{
    DDSURFACEDESC2 desc;
    HRESULT hr = LockWaiting(surface, &desc, DDLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    // Block data holds no pixel words to read.
    if (!IsPlainRgb(desc.ddpfPixelFormat)) {
        surface->Unlock(nullptr);
        return E_FAIL;
    }
    const Channel red = ChannelOf(desc.ddpfPixelFormat.dwRBitMask),
                  green = ChannelOf(desc.ddpfPixelFormat.dwGBitMask),
                  blue = ChannelOf(desc.ddpfPixelFormat.dwBBitMask),
                  alpha = ChannelOf(desc.ddpfPixelFormat.dwRGBAlphaBitMask);
    const bool wide = desc.ddpfPixelFormat.dwRGBBitCount == 32;
    const auto* row = static_cast<const uint8_t*>(desc.lpSurface);
    // When the surface is narrower than the array, the words to the right are left as they were.
    const uint32_t columns = desc.dwWidth < width ? desc.dwWidth : width;
    for (uint32_t y = 0; y < desc.dwHeight; ++y, row += desc.lPitch) {
        for (uint32_t x = 0; x < columns; ++x) {
            uint32_t word = 0;
            if (wide) {
                std::memcpy(&word, row + x * 4, 4);
            } else {
                uint16_t low = 0;
                std::memcpy(&low, row + x * 2, 2);
                word = low;
            }
            // Dropped bits come back as zeros: 0xFC08 from a 5-6-5 surface reads as red 248, green
            // 128, blue 64 and alpha 0, so 0xF8804000.
            auto channel = [word](const Channel& c) { return ((word & c.mask) >> c.shift) << c.loss & 0xFF; };
            pixels[static_cast<size_t>(y) * width + x] =
                channel(red) << 24 | channel(green) << 16 | channel(blue) << 8 | channel(alpha);
        }
    }
    surface->Unlock(nullptr);
    return 0;
}

void D3D7_ReadBackTexture(Q_TextureSurface* record, uint32_t* pixels, const float* rect)
{
    if (!record || record->bOpaque || !pixels || !record->pSurface)
        return;
    IDirectDrawSurface7* backBuffer = D3D7_GetBackBuffer();
    if (!backBuffer)
        return;
    RECT source{0, 0, static_cast<int32_t>(record->nWidth), static_cast<int32_t>(record->nHeight)};
    // The four floats are left, top, right and bottom, cut toward zero: 10.9 becomes 10. Without
    // them the area of the texture's size at the top left of the back buffer is used.
    if (rect)
        source = RECT{static_cast<int32_t>(std::trunc(rect[0])), static_cast<int32_t>(std::trunc(rect[1])),
                      static_cast<int32_t>(std::trunc(rect[2])), static_cast<int32_t>(std::trunc(rect[3]))};
    if (D3D7_SameDepth(record->pSurface, backBuffer)) {
        // The null destination means the whole surface, so another source size is stretched to
        // fit. On this path the texture itself also receives the picture.
        record->pSurface->Blt(nullptr, backBuffer, &source, DDBLT_WAIT, nullptr);
        D3D7_ReadSurfacePixels(record->pSurface, pixels, record->nWidth);
        return;
    }
    DDSURFACEDESC2 backDesc;
    if (FAILED(backBuffer->GetSurfaceDesc(&backDesc)))
        return;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = record->nWidth;
    desc.dwHeight = record->nHeight;
    desc.ddpfPixelFormat = backDesc.ddpfPixelFormat;
    // With a different depth the copy goes through a system memory surface in the back buffer's
    // format, and the texture keeps its contents.
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_HINTDYNAMIC;
    IDirectDrawSurface7* temporary = nullptr;
    if (FAILED(CreateThroughDirectDraw(&desc, &temporary)))
        return;
    temporary->Blt(nullptr, backBuffer, &source, DDBLT_WAIT, nullptr);
    D3D7_ReadSurfacePixels(temporary, pixels, record->nWidth);
    temporary->Release();
}

// ---- the name's stored form ----

int32_t D3D7_ReadTextureName(Q_TextureSurface* record, Q_File& file)
{
    // Only the name is stored, not the image. A null record reads or writes nothing and answers 0.
    return record ? record->strName.Read(file) : 0;
}

int32_t D3D7_WriteTextureName(const Q_TextureSurface* record, Q_File& file)
{
    return record ? record->strName.Write(file) : 0;
}
