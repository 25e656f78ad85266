/*
 * Emulates the DirectDraw driver object: callers obtain it through DirectDrawCreateEx, give it a
 * window and a cooperative level, then set a mode and create surfaces. Window, level, mode and
 * gamma sit in one shared DirectDrawState that is also handed to the surfaces and textures made
 * here. A display mode is bookkeeping: it is recorded in that state, reported back, and used to
 * size a flipping primary surface. Order matters, since SetDisplayMode needs the exclusive level
 * and CreateSurface needs a window. The HRESULT calls go through D3DFaults::Enter before their
 * work and return its failure unchanged.
 */
#include "DirectDraw.h"

#include "D3DFaults.h"
#include "D3DSystemInfo.h"
#include "D3DWindow.h"
#include "Direct3D.h"
#include "DirectDrawClipper.h"
#include "DirectDrawSurface.h"
#include "DirectDrawTexture.h"

#include <cstdio>
#include <cstring>

namespace {

// Counts objects, not references: the constructor raises it and the destructor lowers it.
int g_liveDirectDraws = 0;

// The display modes the driver offers: every full-screen size the engine has
// a name for, at 16 and at 32 bits per pixel.
struct ModeSize {
    DWORD width;
    DWORD height;
};
// EnumDisplayModes reports the sizes in this order, and SetDisplayMode refuses a size that is
// absent, so an entry added here becomes both offered and accepted.
constexpr ModeSize kModeSizes[] = {{320, 200},  {320, 240},   {320, 400},  {400, 256},  {400, 300},
                                   {480, 360},  {512, 384},   {640, 350},  {640, 400},  {640, 480},
                                   {800, 600},  {856, 480},   {960, 720},  {1024, 768}, {1152, 864},
                                   {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}};
// IsListedMode spells out the same two depths by hand; change both together, or a mode could be
// enumerated and then refused.
constexpr DWORD kModeDepths[] = {16, 32};

bool IsListedMode(DWORD width, DWORD height, DWORD bits)
{
    if (bits != 16 && bits != 32)
        return false;
    for (const ModeSize& size : kModeSizes) {
        if (size.width == width && size.height == height)
            return true;
    }
    return false;
}

// Overwrites the whole description, so nothing the caller had put in it survives. The pitch is in
// bytes without padding: 640 pixels at 16 bits give 640 * 16 / 8 = 1280. A depth other than 16
// gets the 8-bit-per-channel masks.
void FillModeDesc(DDSURFACEDESC2& desc, DWORD width, DWORD height, DWORD bits)
{
    desc = DDSURFACEDESC2{};
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.lPitch = static_cast<int32_t>(width * bits / 8);
    desc.dwRefreshRate = 60;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = bits;
    if (bits == 16) {
        // Five bits of red, six of green and five of blue, from the top of the 16-bit word down.
        desc.ddpfPixelFormat.dwRBitMask = 0xF800;
        desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
        desc.ddpfPixelFormat.dwBBitMask = 0x001F;
    } else {
        desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
        desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
    }
}

// Text that is too long is cut to size - 1 characters and still terminated. Passing it through
// "%s" keeps a percent sign in a driver's string from being taken as a format.
void CopyText(char* target, size_t size, const std::string& text)
{
    std::snprintf(target, size, "%s", text.c_str());
}

} // namespace

IDirectDraw7::IDirectDraw7() : m_state(std::make_shared<DirectDrawState>())
{
    for (int i = 0; i < 256; ++i) {
        // The identity ramp: multiplying by 257 repeats the byte in both halves of the word, so 0
        // stays 0, 128 becomes 32896 and 255 reaches the full 65535.
        uint16_t level = static_cast<uint16_t>(i * 257);
        m_state->gamma.red[i] = m_state->gamma.green[i] = m_state->gamma.blue[i] = level;
    }
    ++g_liveDirectDraws;
}

IDirectDraw7::~IDirectDraw7()
{
    --g_liveDirectDraws;
    // The state is reference counted and may outlive this object; whoever still holds it finds no
    // window from here on.
    m_state->window = nullptr;
}

int IDirectDraw7::GetLiveCount()
{
    return g_liveDirectDraws;
}

HRESULT IDirectDraw7::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::QueryInterface"); FAILED(hr))
        return hr;
    // Asking for the object's own interface adds a reference to it, while asking for IDirect3D7
    // makes a new object at each query, so two queries give two distinct pointers.
    if (iid == IID_IDirectDraw7) {
        AddRef();
        *object = this;
        return DD_OK;
    }
    if (iid == IID_IDirect3D7) {
        *object = new IDirect3D7(this);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

HRESULT IDirectDraw7::SetCooperativeLevel(D3DWindow* window, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::SetCooperativeLevel", "%p, 0x%X",
                                      static_cast<void*>(window), flags);
        FAILED(hr))
        return hr;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // The exclusive and full-screen flags are accepted together or not at all; either one alone is
    // refused. The checks come before the first write to the state, so a refused call leaves the
    // previous level, mode and window as they were.
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0))
        return DDERR_INVALIDPARAMS;
    if (exclusive && !window)
        return DDERR_NOHWND;
    if (!(flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE)))
        return DDERR_INVALIDPARAMS;
    if (!exclusive) {
        // Leaving exclusive mode gives the desktop its mode back.
        m_state->modeWidth = m_state->modeHeight = m_state->modeBits = 0;
    }
    m_state->exclusive = exclusive;
    m_state->cooperativeFlags = flags;
    // A null window at the normal level keeps the window set earlier, so surfaces can still be
    // created afterwards.
    if (window)
        m_state->window = window;
    return DD_OK;
}

// No lost or restored state is tracked here: the answer is whatever D3DFaults::Enter returns.
HRESULT IDirectDraw7::TestCooperativeLevel()
{
    return D3DFaults::Enter("IDirectDraw7::TestCooperativeLevel");
}

HRESULT IDirectDraw7::FlipToGDISurface()
{
    return D3DFaults::Enter("IDirectDraw7::FlipToGDISurface");
}

HRESULT IDirectDraw7::GetDisplayMode(DDSURFACEDESC2* desc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::GetDisplayMode"); FAILED(hr))
        return hr;
    if (!desc)
        return DDERR_INVALIDPARAMS;
    // A width of zero means that no mode is set. Testing the width is enough because the three
    // mode fields are set and cleared together.
    if (m_state->modeWidth) {
        FillModeDesc(*desc, m_state->modeWidth, m_state->modeHeight, m_state->modeBits);
        return DD_OK;
    }
    // These sizes stand when there is no window to ask.
    int32_t width = 1920, height = 1080;
    if (m_state->window)
        m_state->window->GetScreenSize(width, height);
    FillModeDesc(*desc, static_cast<DWORD>(width), static_cast<DWORD>(height), D3DFaults::DesktopBitDepth());
    return DD_OK;
}

// Records the mode without touching the screen or the window; the refresh rate and flags go no
// further than the Enter call. The size must be in the table, so 1920 x 1080 is refused even where
// GetDisplayMode reports it as the desktop.
HRESULT IDirectDraw7::SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refreshRate, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::SetDisplayMode", "%u, %u, %u, %u, %u", width, height,
                                      bits, refreshRate, flags);
        FAILED(hr))
        return hr;
    if (!m_state->exclusive)
        return DDERR_NOEXCLUSIVEMODE;
    if (!IsListedMode(width, height, bits))
        return DDERR_INVALIDMODE;
    m_state->modeWidth = width;
    m_state->modeHeight = height;
    m_state->modeBits = bits;
    return DD_OK;
}

HRESULT IDirectDraw7::RestoreDisplayMode()
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::RestoreDisplayMode"); FAILED(hr))
        return hr;
    // Does not require the exclusive level, and is harmless when no mode is set: GetDisplayMode
    // simply goes back to the window's screen size.
    m_state->modeWidth = m_state->modeHeight = m_state->modeBits = 0;
    return DD_OK;
}

HRESULT IDirectDraw7::EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                                       LPDDENUMMODESCALLBACK2 callback)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::EnumDisplayModes", "0x%X", flags); FAILED(hr))
        return hr;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // With no filter the callback runs 38 times, 19 sizes at two depths. A filter field counts
    // only if its flag is set, and the flagged ones must all match: a width of 640 alone leaves
    // three sizes, so six calls.
    for (const ModeSize& size : kModeSizes) {
        for (DWORD bits : kModeDepths) {
            if (filter && (filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != size.width)
                continue;
            if (filter && (filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != size.height)
                continue;
            if (filter && (filter->dwFlags & DDSD_PIXELFORMAT) &&
                filter->ddpfPixelFormat.dwRGBBitCount != bits)
                continue;
            // Built afresh for each call, so what a callback writes into it cannot reach the next
            // mode.
            DDSURFACEDESC2 desc;
            FillModeDesc(desc, size.width, size.height, bits);
            // Stopping early is the caller's choice, not an error, hence DD_OK.
            if (callback(&desc, context) == DDENUMRET_CANCEL)
                return DD_OK;
        }
    }
    return DD_OK;
}

HRESULT IDirectDraw7::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::GetCaps"); FAILED(hr))
        return hr;
    if (!driverCaps && !emulationCaps)
        return DDERR_INVALIDPARAMS;
    if (driverCaps) {
        // The caller's dwSize is saved across the clearing, which would otherwise wipe it.
        DWORD size = driverCaps->dwSize;
        *driverCaps = DDCAPS{};
        driverCaps->dwSize = size;
        driverCaps->dwCaps2 = DDCAPS2_CANRENDERWINDOWED | DDCAPS2_PRIMARYGAMMA;
        // A fixed 256 MiB (268435456 bytes), not a measurement: total and free are equal however
        // many surfaces exist.
        driverCaps->dwVidMemTotal = driverCaps->dwVidMemFree = 256u << 20;
    }
    if (emulationCaps) {
        DWORD size = emulationCaps->dwSize;
        *emulationCaps = DDCAPS{};
        emulationCaps->dwSize = size;
    }
    return DD_OK;
}

HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::CreateSurface", "0x%X, 0x%X, %ux%u",
                                      desc ? desc->dwFlags : 0u, desc ? desc->ddsCaps.dwCaps : 0u,
                                      desc ? desc->dwWidth : 0u, desc ? desc->dwHeight : 0u);
        FAILED(hr))
        return hr;
    if (!desc || !surface || outer || !(desc->dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!m_state->window)
        return DDERR_NOCOOPERATIVELEVELSET;

    DWORD caps = desc->ddsCaps.dwCaps;
    // Plain textures leave here, before the size and format checks below. A texture that is also a
    // primary surface or a Z buffer stays on the surface path.
    if ((caps & DDSCAPS_TEXTURE) && !(caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_ZBUFFER)))
        return DirectDrawTexture::Create(m_state, *desc, surface);
    // A copy, so that the size worked out for a flipping primary does not alter the caller's
    // description.
    DDSURFACEDESC2 made = *desc;
    IDirectDrawSurface7::Kind kind = IDirectDrawSurface7::Kind::Colour;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        kind = IDirectDrawSurface7::Kind::Primary;
        if (caps & DDSCAPS_FLIP) {
            if (!m_state->exclusive)
                return DDERR_NOEXCLUSIVEMODE;
            if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) ||
                desc->dwBackBufferCount == 0)
                return DDERR_INVALIDCAPS;
            int32_t width = 0, height = 0;
            m_state->window->GetClientSize(width, height);
            // The recorded mode wins over the window's client area: after SetDisplayMode(800, 600,
            // ...) the chain is 800 x 600 whatever size the window has.
            made.dwWidth = m_state->modeWidth ? m_state->modeWidth : static_cast<DWORD>(width);
            made.dwHeight = m_state->modeHeight ? m_state->modeHeight : static_cast<DWORD>(height);
        }
    } else {
        if ((caps & DDSCAPS_ZBUFFER)) {
            kind = IDirectDrawSurface7::Kind::ZBuffer;
            if (!(desc->dwFlags & DDSD_PIXELFORMAT) || !(desc->ddpfPixelFormat.dwFlags & DDPF_ZBUFFER))
                return DDERR_INVALIDPIXELFORMAT;
        }
        // Surfaces other than the primary have no size to fall back on, so both dimensions must be
        // flagged and nonzero.
        if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 ||
            desc->dwHeight == 0)
            return DDERR_INVALIDPARAMS;
        DWORD limit = static_cast<DWORD>(D3DSystemInfo::GetGLInfo().maxTextureSize);
        if (desc->dwWidth > limit || desc->dwHeight > limit)
            return DDERR_TOOBIGSIZE;
    }
    IDirectDrawSurface7* made_surface = new IDirectDrawSurface7(m_state, kind, made);
    // The context has to be current before Initialise can create GL objects. Either failure
    // releases the new surface, and the caller's pointer stays null as set above.
    if (!made_surface->MakeCurrent()) {
        made_surface->Release();
        return DDERR_NOHWND;
    }
    if (!made_surface->Initialise()) {
        made_surface->Release();
        return DDERR_OUTOFVIDEOMEMORY;
    }
    *surface = made_surface;
    return DD_OK;
}

HRESULT IDirectDraw7::CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::CreateClipper", "%u", flags); FAILED(hr))
        return hr;
    if (!clipper || outer)
        return DDERR_INVALIDPARAMS;
    *clipper = new IDirectDrawClipper();
    return DD_OK;
}

HRESULT IDirectDraw7::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirectDraw7::GetDeviceIdentifier", "%u", flags); FAILED(hr))
        return hr;
    if (!identifier)
        return DDERR_INVALIDPARAMS;
    *identifier = DDDEVICEIDENTIFIER2{};
    const D3DGLInfo& gl = D3DSystemInfo::GetGLInfo();
    D3DCardIds card = D3DSystemInfo::GetCardIds();
    CopyText(identifier->szDriver, sizeof(identifier->szDriver), gl.vendor.empty() ? "OpenGL" : gl.vendor);
    CopyText(identifier->szDescription, sizeof(identifier->szDescription), gl.renderer);
    identifier->dwVendorId = card.vendorId;
    identifier->dwDeviceId = card.deviceId;
    return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* guid, void** object, REFIID iid, void* outer)
{
    if (HRESULT hr = D3DFaults::Enter("DirectDrawCreateEx", "%s", guid ? "guid" : "null"); FAILED(hr))
        return hr;
    if (!object || outer)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // DirectDrawEnumerateExA reports its one driver with a null GUID, so an enumerated GUID passed
    // back here is accepted.
    if (guid)
        return DDERR_INVALIDDIRECTDRAWGUID; // one driver: the primary display's
    if (iid != IID_IDirectDraw7)
        return E_NOINTERFACE;
    *object = new IDirectDraw7();
    return DD_OK;
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("DirectDrawEnumerateExA", "0x%X", flags); FAILED(hr))
        return hr;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // Writable arrays rather than literals, because the callback takes non-const strings. They
    // last only for the call, so a callback must copy what it wants to keep. Its return value is
    // ignored, as there is no second driver to go on to.
    char description[] = "Primary display driver";
    char name[] = "display";
    callback(nullptr, description, name, context, nullptr);
    return DD_OK;
}
