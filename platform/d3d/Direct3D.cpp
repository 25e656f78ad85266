/*
 * Describes the one GL-backed device, lists the depth formats and creates devices on render
 * targets. GetDeviceDesc fills the description from the GL limits, and both EnumDevices and
 * CreateDevice use it, so a program is told the same as its device holds. The HRESULT methods pass
 * through D3DFaults::Enter first and return its failure before doing anything else.
 */
#include "Direct3D.h"

#include "D3DFaults.h"
#include "D3DSystemInfo.h"
#include "Direct3DDevice.h"
#include "DirectDraw.h"
#include "DirectDrawSurface.h"

#include <algorithm>
#include <malloc.h>
#include <mutex>
#include <string>
#include <vector>

void IDirect3D7::KeepHeapForDraws()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // 32 MiB is the largest threshold the C library takes.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    });
}

IDirect3D7::IDirect3D7(IDirectDraw7* directDraw) : m_directDraw(directDraw)
{
    // Held until the destructor, so the DirectDraw object outlives this one.
    m_directDraw->AddRef();
}

IDirect3D7::~IDirect3D7()
{
    m_directDraw->Release();
}

void IDirect3D7::GetDeviceDesc(D3DDEVICEDESC7& desc)
{
    const D3DGLInfo& gl = D3DSystemInfo::GetGLInfo();
    desc = D3DDEVICEDESC7{};
    desc.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    for (D3DPRIMCAPS* caps : {&desc.dpcTriCaps, &desc.dpcLineCaps}) {
        caps->dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_ZBIAS;
        caps->dwTextureCaps = gl.cubeMaps ? D3DPTEXTURECAPS_CUBEMAP : 0;
    }
    desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    desc.dwMinTextureWidth = desc.dwMinTextureHeight = 1;
    desc.dwMaxTextureWidth = desc.dwMaxTextureHeight = static_cast<DWORD>(gl.maxTextureSize);
    desc.dwMaxActiveLights = static_cast<DWORD>(gl.maxLights);
    desc.dvMaxVertexW = 1e10f;
    desc.deviceGUID = IID_IDirect3DTnLHalDevice;
    // Kept within 1 to 8, as Direct3D 7 has eight texture stages: a GL that reports 32 units gives
    // 8, one that reports 0 gives 1.
    uint16_t stages = static_cast<uint16_t>(std::clamp(gl.maxTextureUnits, 1, 8));
    desc.wMaxTextureBlendStages = stages;
    desc.wMaxSimultaneousTextures = stages;
}

HRESULT IDirect3D7::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3D7::EnumDevices"); FAILED(hr))
        return hr;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    const D3DGLInfo& gl = D3DSystemInfo::GetGLInfo();
    D3DDEVICEDESC7 desc;
    GetDeviceDesc(desc);
    std::string description = "OpenGL " + (gl.version.empty() ? std::string("device") : gl.version);
    // The callback takes writable, null-terminated text, so it gets copies that live until it
    // returns.
    std::vector<char> descriptionText(description.begin(), description.end());
    descriptionText.push_back('\0');
    std::vector<char> nameText(gl.renderer.begin(), gl.renderer.end());
    nameText.push_back('\0');
    // The callback's answer is not read: with a single device there is no enumeration left to
    // stop.
    callback(descriptionText.data(), nameText.data(), &desc, context);
    return D3D_OK;
}

HRESULT IDirect3D7::EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3D7::EnumZBufferFormats"); FAILED(hr))
        return hr;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    if (device != IID_IDirect3DTnLHalDevice && device != IID_IDirect3DHALDevice &&
        device != IID_IDirect3DRGBDevice)
        return D3DERR_INVALID_DEVICE;
    struct Format {
        DWORD flags;
        DWORD zBits;
        DWORD stencilBits;
        DWORD zMask;
        DWORD stencilMask;
    };
    // The bit depth counts Z and stencil together: the last format's 32 bits are 24 of Z and 8 of
    // stencil, as its masks show.
    const Format formats[] = {{DDPF_ZBUFFER, 16, 0, 0xFFFF, 0},
                              {DDPF_ZBUFFER, 24, 0, 0xFFFFFF, 0},
                              {DDPF_ZBUFFER | DDPF_STENCILBUFFER, 32, 8, 0xFFFFFF, 0xFF000000}};
    for (const Format& format : formats) {
        DDPIXELFORMAT pixelFormat;
        pixelFormat.dwFlags = format.flags;
        pixelFormat.dwZBufferBitDepth() = format.zBits;
        pixelFormat.dwStencilBitDepth() = format.stencilBits;
        // In DDPIXELFORMAT the Z mask shares its place with the green mask and the stencil mask
        // with the blue one.
        pixelFormat.dwGBitMask = format.zMask;
        pixelFormat.dwBBitMask = format.stencilMask;
        // Cancelling ends the list early but still counts as success.
        if (callback(&pixelFormat, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT IDirect3D7::CreateDevice(REFCLSID device, IDirectDrawSurface7* target, IDirect3DDevice7** created)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3D7::CreateDevice", "%p", static_cast<void*>(target));
        FAILED(hr))
        return hr;
    if (!created)
        return DDERR_INVALIDPARAMS;
    *created = nullptr;
    if (device != IID_IDirect3DTnLHalDevice && device != IID_IDirect3DHALDevice &&
        device != IID_IDirect3DRGBDevice)
        return D3DERR_INVALID_DEVICE;
    // From here on a refusal leaves *created null. A surface that is no render target is told
    // apart from a lost one and from one whose window has no usable context, each with its own
    // code.
    if (!target || !target->IsRenderTarget())
        return DDERR_INVALIDCAPS;
    if (target->IsLostNow())
        return DDERR_SURFACELOST;
    if (!target->MakeCurrent())
        return DDERR_NOHWND;
    // Runs before the device exists, so the heap limits already hold at its first draw.
    KeepHeapForDraws();
    D3DDEVICEDESC7 desc;
    GetDeviceDesc(desc);
    *created = new IDirect3DDevice7(target, desc);
    return D3D_OK;
}
