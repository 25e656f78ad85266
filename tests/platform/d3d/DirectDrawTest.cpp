/*
 * Checks the DirectDraw and Direct3D objects on their own, with no surface or device created: what
 * they enumerate, the caps, display mode and adapter identity they report, and which requests they
 * refuse. Apart from the driver test, whose creations are meant to fail, a test gets its object
 * from DirectDrawCreateEx and releases it at the end. The callbacks at the top receive the address
 * of a vector as their context, copy what they are handed into it and ask for more, so the
 * assertions run once the enumeration has returned. The desktop depth and the DRM folder are set
 * through static calls, not on the object under test.
 */
#include "D3DTestChain.h"

#include "d3d/D3DSystemInfo.h"
#include "TempDir.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

class DirectDraw : public D3DTest {};

int CountDriver(GUID* guid, char* description, char*, void* context, void*)
{
    // The void pointer drops the type, so this cast has to name exactly the vector type whose
    // address the test passes.
    auto* seen = static_cast<std::vector<std::string>*>(context);
    // A null GUID marks the primary driver. The prefix keeps that fact in the text, giving
    // "primary " or "guid " followed by the description.
    seen->push_back(std::string(guid ? "guid " : "primary ") + description);
    return DDENUMRET_OK;
}

HRESULT CollectMode(DDSURFACEDESC2* mode, void* context)
{
    // The structure is copied, so the list does not depend on the enumerator keeping its own one
    // alive after the callback.
    static_cast<std::vector<DDSURFACEDESC2>*>(context)->push_back(*mode);
    return DDENUMRET_OK;
}

HRESULT CollectDevice(char*, char* name, D3DDEVICEDESC7* desc, void* context)
{
    auto* devices = static_cast<std::vector<std::pair<std::string, D3DDEVICEDESC7>>*>(context);
    devices->emplace_back(name, *desc);
    return D3DENUMRET_OK;
}

HRESULT CollectFormat(DDPIXELFORMAT* format, void* context)
{
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
    return D3DENUMRET_OK;
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    // An ofstream does not create folders, so without this the open would fail and the text would
    // be lost silently.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test reads it through the code under test.
    std::ofstream(file) << text;
}

} // namespace

TEST_F(DirectDraw, EnumeratesThePrimaryDisplayDriverOnly)
{
    std::vector<std::string> seen;
    // The flags ask for secondary and non-display devices as well, yet one entry is expected.
    ASSERT_EQ(DirectDrawEnumerateExA(&CountDriver, &seen,
                                     DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                                         DDENUM_NONDISPLAYDEVICES),
              DD_OK);
    ASSERT_EQ(seen.size(), 1u);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(seen[0].rfind("primary ", 0), 0u);
    void* object = nullptr;
    GUID other{1, 2, 3, {}};
    EXPECT_EQ(DirectDrawCreateEx(&other, &object, IID_IDirectDraw7, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    // Here the null driver is acceptable and the interface is at fault: Direct3D is reached by
    // QueryInterface on a DirectDraw object, not created directly.
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirect3D7, nullptr), E_NOINTERFACE);
}

TEST_F(DirectDraw, ListsTheEngineModesAtSixteenAndThirtyTwoBits)
{
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    std::vector<DDSURFACEDESC2> modes;
    ASSERT_EQ(directDraw->EnumDisplayModes(0, nullptr, &modes, &CollectMode), DD_OK);
    // An exact count, so adding or removing a mode means changing this number too.
    EXPECT_EQ(modes.size(), 38u);
    bool found856 = false;
    for (const DDSURFACEDESC2& mode : modes) {
        EXPECT_TRUE(mode.ddpfPixelFormat.dwRGBBitCount == 16 || mode.ddpfPixelFormat.dwRGBBitCount == 32);
        // The whole condition is evaluated before it is or-ed in, so one match at either depth
        // keeps the flag set for the rest of the loop.
        found856 |= mode.dwWidth == 856 && mode.dwHeight == 480;
    }
    EXPECT_TRUE(found856);

    DDCAPS caps, emulation;
    ASSERT_EQ(directDraw->GetCaps(&caps, &emulation), DD_OK);
    EXPECT_TRUE(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(caps.dwCaps2 & DDCAPS2_PRIMARYGAMMA);
    EXPECT_EQ(caps.dwSize, 380u);
    // Release returns the references left, so zero shows that enumerating and reading caps kept
    // none.
    EXPECT_EQ(directDraw->Release(), 0u);
}

TEST_F(DirectDraw, WindowedDisplayModeIsTheDesktops)
{
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    DDSURFACEDESC2 mode;
    ASSERT_EQ(directDraw->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
    // The depth changes under a live object, so the second query has to read the desktop again and
    // not repeat 32.
    D3DFaults::SetDesktopBitDepth(16);
    ASSERT_EQ(directDraw->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    // No cooperative level has been set on this object, so it has no right to change the mode.
    EXPECT_EQ(directDraw->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    directDraw->Release();
}

TEST_F(DirectDraw, OneDeviceWithHardwareRasterisationAndZFormats)
{
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    // The variable is reused for the Direct3D interface; directDraw keeps the first pointer, and
    // both need their own Release.
    ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
    auto* direct3D = static_cast<IDirect3D7*>(object);
    std::vector<std::pair<std::string, D3DDEVICEDESC7>> devices;
    ASSERT_EQ(direct3D->EnumDevices(&CollectDevice, &devices), D3D_OK);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].first, D3DSystemInfo::GetGLInfo().renderer);
    const D3DDEVICEDESC7& desc = devices[0].second;
    EXPECT_TRUE(desc.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION);
    EXPECT_TRUE(desc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(desc.dwDeviceRenderBitDepth & DDBD_32);
    EXPECT_TRUE(desc.dwDeviceRenderBitDepth & DDBD_16);
    EXPECT_TRUE(desc.deviceGUID == IID_IDirect3DTnLHalDevice);
    EXPECT_GE(desc.dwMaxActiveLights, 8u);

    std::vector<DDPIXELFORMAT> formats;
    ASSERT_EQ(direct3D->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, &CollectFormat, &formats), D3D_OK);
    // The order matters as well as the count: 16 bits comes first and the 32-bit format with
    // stencil comes last.
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].dwZBufferBitDepth(), 16u);
    EXPECT_EQ(formats[2].dwFlags, DDPF_ZBUFFER | DDPF_STENCILBUFFER);
    EXPECT_EQ(formats[2].dwZBufferBitDepth(), 32u);
    EXPECT_EQ(direct3D->EnumZBufferFormats(GUID{}, &CollectFormat, &formats), D3DERR_INVALID_DEVICE);

    // Direct3D goes first, so the zero below also shows that the queried interface left no
    // reference behind.
    direct3D->Release();
    EXPECT_EQ(directDraw->Release(), 0u);
}

TEST_F(DirectDraw, DeviceIdentifierReadsTheCardFromTheDrmFolder)
{
    TempDir temp;
    // Neither this connector entry nor the renderD128 node below may be taken for the card: their
    // vendors, 0x9999 and 0x8086, differ from the 0x121A expected from card1.
    WriteText(temp / "card0-HDMI-A-1" / "device" / "vendor", "0x9999\n");
    // The files hold hexadecimal text with a line end, so "0x121a\n" must parse to 0x121A and
    // "0x0005\n" to 5.
    WriteText(temp / "card1" / "device" / "vendor", "0x121a\n");
    WriteText(temp / "card1" / "device" / "device", "0x0005\n");
    WriteText(temp / "renderD128" / "device" / "vendor", "0x8086\n");
    D3DSystemInfo::SetDrmFolder(temp.Path().string());
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    DDDEVICEIDENTIFIER2 id;
    ASSERT_EQ(directDraw->GetDeviceIdentifier(&id, 0), DD_OK);
    EXPECT_EQ(id.dwVendorId, 0x121Au);
    EXPECT_EQ(id.dwDeviceId, 5u);
    EXPECT_EQ(std::string(id.szDescription), D3DSystemInfo::GetGLInfo().renderer);

    // No card the system tells of: zeros, and still a description.
    D3DSystemInfo::SetDrmFolder((temp / "missing").string());
    // The same object is asked again, so the folder has to be read on this call. As id still holds
    // 0x121A and 5, the zeros must really be written.
    ASSERT_EQ(directDraw->GetDeviceIdentifier(&id, 0), DD_OK);
    EXPECT_EQ(id.dwVendorId, 0u);
    EXPECT_EQ(id.dwDeviceId, 0u);
    EXPECT_STRNE(id.szDescription, "");
    // The folder setting is static and outlives this object, so it must not go on naming a path of
    // this test.
    D3DSystemInfo::SetDrmFolder("");
    directDraw->Release();
}

TEST_F(DirectDraw, SurfacesNeedACooperativeLevel)
{
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* surface = nullptr;
    // The description is a complete request for a primary surface; the missing cooperative level
    // is what stops it.
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_NOHWND);
    // The window is null here too, but the error differs: full screen without exclusive is judged
    // a bad flag combination before the window matters.
    EXPECT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    directDraw->Release();
}
