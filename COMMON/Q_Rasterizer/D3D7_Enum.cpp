/*
 * Builds a table of usable Direct3D devices with their display modes and picks from it.
 * D3D7_EnumerateDevices runs nested callbacks: each DirectDraw driver fills g_scratch with its
 * caps and sorted modes, then each of its devices is copied into g_devices with the modes it can
 * render. D3D7_ChooseDevice records an index into that table, and D3D7_ChooseMode checks a size
 * and depth against the chosen entry, so the calls go in that order. The table and its counters
 * are shared by the whole module and stay filled until D3D7_ForgetDevices.
 */
#include "D3D7_Enum.h"

#include "D3D7_FuncPtrs.h"
#include "Q_Rasterizer.h"
#include "Q_String.h"
#include "d3d/Direct3D.h"
#include "d3d/DirectDraw.h"

#include <cstdio>
#include <cstring>

D3D7_EnumDisplayModes_FP Rast_EnumDisplayModes = nullptr;

namespace {

D3D7_DeviceInfo g_devices[D3D7_MAX_DEVICES];
// Counts every device the callback sees, including those turned down; g_kept counts the valid
// entries at the front of g_devices, so it never exceeds this.
int32_t g_reported = 0;
int32_t g_kept = 0;
// An index into g_devices, or -1 while nothing is chosen.
int32_t g_chosen = -1;
int32_t g_enumerated = 0;
int32_t g_primaryGamma = 0;

// The driver being enumerated.
D3D7_DeviceInfo g_scratch;

void CopyName(char* target, const char* source)
{
    // The 40 is the size of szName: a longer name is cut to 39 characters and the terminator, and
    // a null one becomes empty.
    std::snprintf(target, 40, "%s", source ? source : "");
}

bool ModeLess(const DDSURFACEDESC2& a, const DDSURFACEDESC2& b)
{
    // Depth weighs most, then height, then width, so 1024x768x16 sorts before 640x480x32.
    if (a.ddpfPixelFormat.dwRGBBitCount != b.ddpfPixelFormat.dwRGBBitCount)
        return a.ddpfPixelFormat.dwRGBBitCount < b.ddpfPixelFormat.dwRGBBitCount;
    if (a.dwHeight != b.dwHeight)
        return a.dwHeight < b.dwHeight;
    return a.dwWidth < b.dwWidth;
}

HRESULT EnumModeCallback(DDSURFACEDESC2* mode, void* context)
{
    auto* record = static_cast<D3D7_DeviceInfo*>(context);
    if (record->nModeCount >= D3D7_MAX_MODES)
        return DDENUMRET_OK; // the list is full: further modes are not kept
    // Insertion keeps the list sorted as modes arrive. With 640x480 and 1024x768 listed at 16
    // bits, 800x600x16 stops at index 1 and 1024x768 moves to 2. A mode equal to a listed one goes
    // in before it; duplicates are kept.
    uint32_t at = 0;
    while (at < record->nModeCount && ModeLess(record->modes[at], *mode))
        ++at;
    // Moves from the end down so that no entry is overwritten before it is copied. The check above
    // leaves room for the last one.
    for (uint32_t i = record->nModeCount; i > at; --i)
        record->modes[i] = record->modes[i - 1];
    record->modes[at] = *mode;
    ++record->nModeCount;
    return DDENUMRET_OK;
}

bool CanRender(const D3DDEVICEDESC7& desc, DWORD bits)
{
    // Depths other than 16, 24 and 32 bits, such as 8-bit palette modes, cannot be rendered to
    // here.
    switch (bits) {
    case 32:
        return desc.dwDeviceRenderBitDepth & DDBD_32;
    case 24:
        return desc.dwDeviceRenderBitDepth & DDBD_24;
    case 16:
        return desc.dwDeviceRenderBitDepth & DDBD_16;
    default:
        return false;
    }
}

HRESULT EnumDeviceCallback(char*, char* name, D3DDEVICEDESC7* desc, void* context)
{
    auto* scratch = static_cast<D3D7_DeviceInfo*>(context);
    ++g_reported;
    if (g_kept >= D3D7_MAX_DEVICES)
        return D3DENUMRET_OK; // the table is full
    // The record is built in the first free slot and counts only once g_kept moves past it. A
    // device turned down below is simply overwritten by the next one.
    D3D7_DeviceInfo& record = g_devices[g_kept];
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.desc = *desc;
    record.bHardwareRasterization = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) ? 1 : 0;
    record.bHardwareTnL = (desc->dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 1 : 0;
    record.hardwareCaps = scratch->hardwareCaps;
    record.emulationCaps = scratch->emulationCaps;
    record.bWindowed = scratch->bWindowed;
    record.guid = scratch->guid;
    record.bGuidPresent = scratch->bGuidPresent;
    // A driver with a GUID gives its own description as the name; the one without gives the
    // Direct3D device's name.
    CopyName(record.szName, scratch->bGuidPresent ? scratch->szName : name);
    // Software devices are accepted only from the driver without a GUID, so they are not listed
    // again for each further adapter.
    if (scratch->bGuidPresent && !record.bHardwareRasterization)
        return D3DENUMRET_OK;
    // Copying in order keeps the device's list sorted like the driver's.
    for (uint32_t i = 0; i < scratch->nModeCount && record.nModeCount < D3D7_MAX_MODES; ++i) {
        if (CanRender(*desc, scratch->modes[i].ddpfPixelFormat.dwRGBBitCount))
            record.modes[record.nModeCount++] = scratch->modes[i];
    }
    // A device that can render in none of the driver's modes is dropped.
    if (record.nModeCount > 0)
        ++g_kept;
    return D3DENUMRET_OK;
}

int EnumDriverCallback(GUID* guid, char* description, char*, void*, void*)
{
    void* object = nullptr;
    // A driver that cannot be opened is skipped, and the enumeration goes on with the next. The
    // same holds for one without Direct3D 7.
    if (FAILED(DirectDrawCreateEx_FP(guid, &object, IID_IDirectDraw7, nullptr)))
        return DDENUMRET_OK;
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, &object))) {
        directDraw->Release();
        return DDENUMRET_OK;
    }
    auto* direct3D = static_cast<IDirect3D7*>(object);

    std::memset(static_cast<void*>(&g_scratch), 0, sizeof(g_scratch));
    CopyName(g_scratch.szName, description);
    g_scratch.hardwareCaps = DDCAPS{};
    g_scratch.emulationCaps = DDCAPS{};
    directDraw->GetCaps(&g_scratch.hardwareCaps, &g_scratch.emulationCaps);
    if (guid) {
        g_scratch.guid = *guid;
        g_scratch.bGuidPresent = 1;
    }
    // Only the driver without a GUID, the primary display's, can count as able to render in a
    // window.
    g_scratch.bWindowed = (g_scratch.hardwareCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) && !guid ? 1 : 0;
    g_primaryGamma = (g_scratch.hardwareCaps.dwCaps2 & DDCAPS2_PRIMARYGAMMA) ? 1 : 0;

    // Modes come before devices, because EnumDeviceCallback filters the list gathered here.
    directDraw->EnumDisplayModes(0, nullptr, &g_scratch, &EnumModeCallback);
    direct3D->EnumDevices(&EnumDeviceCallback, &g_scratch);
    direct3D->Release();
    directDraw->Release();
    return DDENUMRET_OK;
}

int32_t FindFirst(bool (*passes)(const D3D7_DeviceInfo&))
{
    // The earliest enumerated match wins.
    for (int32_t i = 0; i < g_kept; ++i) {
        if (passes(g_devices[i]))
            return i;
    }
    return -1;
}

} // namespace

int32_t D3D7_GetPrimaryGammaFlag()
{
    return g_primaryGamma;
}

HRESULT D3D7_EnumerateDevices()
{
    // Set only after at least one device was kept, so a failed enumeration is tried again at the
    // next call.
    if (g_enumerated)
        return DD_OK;
    if (!D3D7_LoadDirectDraw())
        return E_FAIL;
    g_reported = 0;
    g_kept = 0;
    HRESULT result = DirectDrawEnumerateEx_FP(&EnumDriverCallback, nullptr,
                                              DDENUM_ATTACHEDSECONDARYDEVICES |
                                                  DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    // The two counters tell no devices at all from devices that were all turned down; either error
    // replaces the enumeration's own result.
    if (g_reported == 0)
        return D3D7_ERR_NODEVICEREPORTED;
    if (g_kept == 0)
        return D3D7_ERR_NODEVICEKEPT;
    g_enumerated = 1;
    return result;
}

HRESULT D3D7_ChooseDevice(const Q_DisplayMode& mode, int32_t* fullScreen)
{
    int32_t found = -1;
    if (mode.bFullScreen) {
        *fullScreen = 1;
        // Hardware transform and lighting is preferred, and plain hardware rasterization is the
        // second choice.
        found =
            FindFirst([](const D3D7_DeviceInfo& d) { return d.bHardwareRasterization && d.bHardwareTnL; });
        if (found < 0)
            found = FindFirst([](const D3D7_DeviceInfo& d) { return d.bHardwareRasterization != 0; });
    } else {
        *fullScreen = 0;
        found = FindFirst([](const D3D7_DeviceInfo& d) {
            return d.bHardwareRasterization && d.bWindowed && d.bHardwareTnL;
        });
        if (found < 0)
            found =
                FindFirst([](const D3D7_DeviceInfo& d) { return d.bHardwareRasterization && d.bWindowed; });
    }
    // The last resort is any device that can render in a window, software included. A full-screen
    // request that ends here is turned into a windowed one.
    if (found < 0) {
        *fullScreen = 0;
        found = FindFirst([](const D3D7_DeviceInfo& d) { return d.bWindowed != 0; });
    }
    // An earlier choice stays in force when nothing matches.
    if (found < 0)
        return D3D7_ERR_NOMATCH;
    g_chosen = found;
    return DD_OK;
}

HRESULT D3D7_ChooseMode(Q_DisplayMode& mode, int32_t width, int32_t height)
{
    const D3D7_DeviceInfo* device = D3D7_GetChosenDevice();
    if (!device)
        return D3D7_ERR_NOMATCH;
    auto lists = [&](uint32_t bits) {
        for (uint32_t i = 0; i < device->nModeCount; ++i) {
            const DDSURFACEDESC2& listed = device->modes[i];
            if (listed.dwWidth == static_cast<DWORD>(width) &&
                listed.dwHeight == static_cast<DWORD>(height) && listed.ddpfPixelFormat.dwRGBBitCount == bits)
                return true;
        }
        return false;
    };
    if (lists(static_cast<uint32_t>(mode.nBitsPerPixel)))
        return DD_OK;
    // A request for 1024x768x32 on a device listing only 1024x768x16 succeeds with the depth set
    // to 16. The depth stays at 16 even when that search fails too.
    if (mode.nBitsPerPixel == 32) {
        mode.nBitsPerPixel = 16;
        if (lists(16))
            return DD_OK;
    }
    return D3D7_ERR_NOMATCH;
}

const D3D7_DeviceInfo* D3D7_GetChosenDevice()
{
    // Points into the shared table, so the entry's contents change if the devices are forgotten
    // and enumerated again.
    return g_chosen >= 0 ? &g_devices[g_chosen] : nullptr;
}

int32_t D3D7_GetReportedDeviceCount()
{
    return g_reported;
}

int32_t D3D7_GetKeptDeviceCount()
{
    return g_kept;
}

const D3D7_DeviceInfo* D3D7_GetKeptDevice(int32_t index)
{
    return index >= 0 && index < g_kept ? &g_devices[index] : nullptr;
}

void D3D7_ForgetDevices()
{
    g_reported = 0;
    g_kept = 0;
    g_chosen = -1;
    g_enumerated = 0;
    g_primaryGamma = 0;
}

void D3D7_EnumDisplayModes(uint32_t flags, D3D7_DisplayModeCallback callback, void* userData)
{
    // Enumerates on first use, so this may be called before any device is created.
    if (!callback || FAILED(D3D7_EnumerateDevices()))
        return;
    const bool fullScreen = (flags & 8) != 0;
    bool want16 = (flags & 1) != 0, want32 = (flags & 2) != 0;
    if (!want16 && !want32)
        want16 = want32 = true;
    for (int32_t i = 0; i < g_kept; ++i) {
        const D3D7_DeviceInfo& device = g_devices[i];
        // Software devices are left out, and windowed requests also need a device able to render
        // in a window.
        if (!device.bHardwareRasterization || (!fullScreen && !device.bWindowed))
            continue;
        for (uint32_t m = 0; m < device.nModeCount; ++m) {
            const DDSURFACEDESC2& listed = device.modes[m];
            Q_DisplayMode mode;
            mode.bFullScreen = fullScreen ? 1 : 0;
            mode.bStencil = 0;
            mode.nParam = 1;
            mode.nReserved = device.bHardwareTnL;
            mode.nMode = Rasterizer_DisplayModeFromSize(static_cast<int32_t>(listed.dwWidth),
                                                        static_cast<int32_t>(listed.dwHeight));
            // Zero means the size has no display mode number in the engine, so it is not offered.
            if (mode.nMode == 0)
                continue;
            uint32_t bits = listed.ddpfPixelFormat.dwRGBBitCount;
            // Depths other than 16 and 32 are never reported, even if the device can render 24
            // bits.
            if ((bits == 16 && want16) || (bits == 32 && want32)) {
                mode.nBitsPerPixel = static_cast<int32_t>(bits);
                Q_String text("%s - %ux%ux%u\n", static_cast<const char*>(device.szName), listed.dwWidth,
                              listed.dwHeight, bits);
                callback(userData, &mode, text);
            }
        }
    }
}
