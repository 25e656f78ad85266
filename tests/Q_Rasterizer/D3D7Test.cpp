/*
 * Drives the Direct3D 7 rasterizer through its table of Rast_ functions and checks what reaches a
 * simulated DirectDraw and Direct3D. Evidence comes from the call log, the live object counts, the
 * state read back from the device and the pixels shown in the window. Tests that need a device
 * open a window and call Start; others only install the table, to see what its functions answer
 * when no device exists. The call log is switched on just before the step of interest, so that its
 * counts leave out the start-up.
 */
#include "RasterizerFixture.h"

#include "D3D7_Enum.h"
#include "D3D7_Transforms.h"
#include "d3d/Direct3DDevice.h"
#include "d3d/DirectDraw.h"
#include "d3d/DirectDrawSurface.h"
#include "win32/Win32Platform.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class D3D7 : public RasterizerFixture {};
// GoogleTest runs suites whose names end in DeathTest before the others, which is why these tests
// have a suite of their own.
class D3D7DeathTest : public RasterizerFixture {};

// Callback for the mode enumeration: userData is the caller's vector. It copies both the record
// and the text, so the list does not depend on how long the enumerator keeps them.
void CollectMode(void* userData, const Q_DisplayMode* mode, const Q_String& text)
{
    auto* seen = static_cast<std::vector<std::pair<Q_DisplayMode, std::string>>*>(userData);
    seen->emplace_back(*mode, text.GetAnsi());
}

} // namespace

TEST_F(D3D7, NullRecordKeepsTheDefaultModeAndTakesTheWindowsSize)
{
    REQUIRE_WINDOW(48, 40);
    // Results here are HRESULTs, where a failure is negative; any value from 0 up counts as
    // success.
    ASSERT_GE(Start(nullptr), 0);
    EXPECT_EQ(Rast_IsFullScreen(), 0);
    EXPECT_EQ(Rast_GetColorDepth(), 32);
    EXPECT_EQ(Rast_GetDisplayModeParam(), 6);
    int32_t width = 0, height = 0;
    Rast_GetScreenSize(&width, &height);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 40);
    Rast_DeviceCaps caps;
    Rast_GetDeviceCaps(&caps);
    EXPECT_EQ(caps.bValid, 1);
    EXPECT_EQ(caps.bZBiasTriangles, 1);
    EXPECT_EQ(caps.bCubeMaps, 1);
    EXPECT_GE(Rast_GetMaxActiveLights(), 8);
    uint32_t passes = 0;
    EXPECT_EQ(Rast_ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
}

TEST_F(D3D7, WindowedTheDesktopDepthReplacesTheRequest)
{
    REQUIRE_WINDOW(16, 16);
    // This has to come before Start, because the colour depth is settled when the device is
    // created.
    D3DFaults::SetDesktopBitDepth(16);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    EXPECT_EQ(Rast_GetColorDepth(), 16);
}

TEST_F(D3D7, FullScreenRunsInTheModesSizeAndFlips)
{
    REQUIRE_WINDOW(64, 48);
    Q_DisplayMode mode = EditorMode();
    mode.bFullScreen = 1;
    ASSERT_GE(Start(&mode), 0);
    EXPECT_EQ(Rast_IsFullScreen(), 1);
    int32_t width = 0, height = 0;
    Rast_GetScreenSize(&width, &height);
    // The size now comes from the display mode, 640 x 480, and no longer from the 64 x 48 window.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    ASSERT_EQ(Rast_Clear(D3DCLEAR_TARGET, Q_Color(0xFF804020u)), D3D_OK);
    D3DCallLog::Enable(true);
    ASSERT_EQ(Rast_Present(), DD_OK);
    // In full screen the picture is shown by flipping the surfaces. The shown pixel carries no
    // alpha, so 0xFF804020 reads back as 0x804020.
    EXPECT_EQ(D3DCallLog::Count("IDirectDrawSurface7::Flip"), 1u);
    EXPECT_EQ(ShownPixel(32, 24), 0x804020u);
    EXPECT_EQ(Rast_FlipToGDISurface(1), DD_OK);
    Rasterizer_Shutdown();
    // Both counts must reach 0: a surface still referenced anywhere in the rasterizer would show
    // up here.
    EXPECT_EQ(IDirectDraw7::GetLiveCount(), 0);
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), 0);
}

TEST_F(D3D7, PresentBeforeAnyDeviceAnswersSurfaceLostAndCallsNothing)
{
    Rasterizer_InstallD3D7();
    D3DCallLog::Enable(true);
    EXPECT_EQ(Rast_Present(), DDERR_SURFACELOST);
    EXPECT_EQ(Rast_FlipToGDISurface(1), 0);
    // The log is empty although two functions were called, so they answer by themselves and do not
    // touch DirectDraw without a device.
    EXPECT_TRUE(D3DCallLog::Entries().empty());
    // Nor does anything else need a device to answer.
    EXPECT_EQ(Rast_BeginScene(), D3DERR_INVALID_DEVICE);
    EXPECT_EQ(Rast_Clear(1, Q_Color()), D3DERR_INVALID_DEVICE);
    // A made-up non-null pointer that is never followed. It shows that the failing call sets its
    // result to null and does not leave the old value behind.
    D3DDeviceContext* dc = reinterpret_cast<D3DDeviceContext*>(1);
    EXPECT_EQ(Rast_GetBackBufferDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(dc, nullptr);
    // The return value is the gamma held before the call, 1.0 by default, and is available without
    // a device.
    EXPECT_EQ(Rast_SetGamma(2.0f), 1.0f);
}

TEST_F(D3D7, WindowedViewportIsClampedToTheClientArea)
{
    REQUIRE_WINDOW(64, 32);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    struct Case {
        Q_Viewport asked;
        Q_Viewport sent;
    };
    // An empty request grows to 1 x 1, an oversized one is cut to the 64 x 32 client area, and one
    // that fits goes through unchanged.
    const Case cases[] = {
        {{0, 0, 0, 0, 0.0f, 1.0f}, {0, 0, 1, 1, 0.0f, 1.0f}},
        {{0, 0, 100, 100, 0.0f, 1.0f}, {0, 0, 64, 32, 0.0f, 1.0f}},
        {{8, 4, 16, 8, 0.25f, 0.75f}, {8, 4, 16, 8, 0.25f, 0.75f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rast_SetViewport(c.asked), D3D_OK);
        Q_Viewport kept;
        ASSERT_EQ(Rast_GetViewport(&kept), D3D_OK);
        EXPECT_EQ(kept.x, c.sent.x);
        EXPECT_EQ(kept.width, c.sent.width);
        EXPECT_EQ(kept.height, c.sent.height);
        EXPECT_EQ(kept.maxZ, c.sent.maxZ);
    }
    // Changing the depth range keeps the rectangle of the last viewport, so x is still 8 from the
    // third case.
    EXPECT_EQ(Rast_SetDepthRange(0.5f, 0.6f), D3D_OK);
    Q_Viewport kept;
    Rast_GetViewport(&kept);
    EXPECT_EQ(kept.x, 8u);
    EXPECT_EQ(kept.minZ, 0.5f);
    EXPECT_EQ(kept.maxZ, 0.6f);
}

TEST_F(D3D7, ClearCoversTheClientRectangleWithinTheViewport)
{
    REQUIRE_WINDOW(32, 32);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    Rast_Clear(D3DCLEAR_TARGET, Q_Color(0xFF000000u));
    // The viewport covers columns 16 to 31, so the second clear must leave column 15 black and
    // turn column 16 white.
    Rast_SetViewport(Q_Viewport{16, 0, 16, 32, 0.0f, 1.0f});
    Rast_Clear(D3DCLEAR_TARGET, Q_Color(0xFFFFFFFFu));
    Rast_Present();
    EXPECT_EQ(ShownPixel(15, 5), 0x000000u);
    EXPECT_EQ(ShownPixel(16, 5), 0xFFFFFFu);
}

TEST_F(D3D7, GammaIsClampedAndAStraightRamp)
{
    REQUIRE_WINDOW(16, 16);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0); // start-up sets 1.0
    // Each call returns the previous value after clamping: 0.0 is kept as 0.01, and that is what
    // the next call returns.
    EXPECT_EQ(Rast_SetGamma(0.0f), 1.0f);
    EXPECT_EQ(D3D7_GetGamma(), 0.01f);
    EXPECT_EQ(Rast_SetGamma(25.0f), 0.01f);
    EXPECT_EQ(D3D7_GetGamma(), 10.0f);
    // At gamma 10 the last entry would be 255 * 10 * 256 = 652,800, so it stops at the 16-bit
    // maximum and does not wrap.
    EXPECT_EQ(D3D7_GetGammaRamp().red[255], 65535);
    EXPECT_EQ(Rast_SetGamma(0.5f), 10.0f);
    // Entries are index * gamma * 256: 100 * 0.5 * 256 = 12,800, and entry 1 below gives 128.
    EXPECT_EQ(D3D7_GetGammaRamp().green[100], static_cast<uint16_t>(100 * 0.5f * 256.0f));
    EXPECT_EQ(D3D7_GetGammaRamp().blue[1], 128);
}

TEST_F(D3D7, PerspectiveAcceptsPlanesExactlyAHundredthApart)
{
    Rasterizer_InstallD3D7();
    Q_Matrix4 out;
    EXPECT_EQ(Rast_SetPerspective(&out, 1.0f, 1.0f, 0.0f, 0.01f),
              D3DERR_INVALID_DEVICE); // no device to send to
    // With near 0 and far 0.01, far / (far - near) is 1. The matrix is filled in even though
    // sending it fails, so callers can use the result without a device.
    EXPECT_FLOAT_EQ(out.m[10], 1.0f);
    EXPECT_EQ(out.m[11], 1.0f);
    EXPECT_EQ(out.m[15], 0.0f);
}

TEST_F(D3D7DeathTest, PerspectiveWithPlanesCloserThanAHundredthIsFatal)
{
    if (Win32_IsDebuggerPresent())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    Rasterizer_InstallD3D7();
    Q_Matrix4 out;
    // 0.0099 lies just under the limit that the test above accepts, so the two together pin the
    // comparison down.
    EXPECT_EXIT(Rast_SetPerspective(&out, 1.0f, 1.0f, 0.0f, 0.0099f), testing::ExitedWithCode(1),
                "Orvane Fatal: Near and Far clip planes are too close\\.");
    // The planes are far apart here, so only the check of the field of view can end the process.
    EXPECT_EXIT(Rast_SetPerspective(&out, 0.01f, 1.0f, 1.0f, 100.0f), testing::ExitedWithCode(1),
                "Orvane Fatal: Vertical FOV is too small\\.");
}

TEST_F(D3D7DeathTest, MissingDirectDrawLibraryIsFatal)
{
    if (Win32_IsDebuggerPresent())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    // Each statement then runs in a newly started process. The faults are set inside the
    // statements and so never reach this process or the other statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            D3DFaults::FailCall("LoadLibraryA", E_FAIL);
            Rasterizer_Startup(1, nullptr, nullptr);
        },
        testing::ExitedWithCode(1), "Orvane Fatal: Direct Draw \\(ddraw\\.dll\\) is not installed\\.");
    EXPECT_EXIT(
        {
            D3DFaults::FailCall("GetProcAddress(DirectDrawCreateEx)", E_FAIL);
            Rasterizer_Startup(1, nullptr, nullptr);
        },
        testing::ExitedWithCode(1), "Failed to load Direct Draw 7 \\(DirectDrawCreateEx_FP\\)\\.");
}

TEST_F(D3D7, SecondCreationKeepsTheModeHeldBefore)
{
    REQUIRE_WINDOW(32, 32);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    // Releasing the device does not forget the display mode; the creation below shows which parts
    // survive.
    Rast_ReleaseDevice();
    EXPECT_EQ(Rast_IsDeviceReady(), 0);
    EXPECT_EQ(Rast_Present(), DDERR_SURFACELOST);
    int32_t reported = D3D7_GetReportedDeviceCount();
    Q_DisplayMode other = EditorMode();
    other.bFullScreen = 1;
    other.nParam = 9;
    // The new record asks for full screen and parameter 9, but the rasterizer stays windowed with
    // parameter 6: a record counts only for the first creation.
    ASSERT_GE(Rast_CreateDevice(&other, window), 0);
    EXPECT_EQ(Rast_IsDeviceReady(), 1);
    EXPECT_EQ(Rast_IsFullScreen(), 0);
    EXPECT_EQ(Rast_GetDisplayModeParam(), 6);
    EXPECT_EQ(D3D7_GetReportedDeviceCount(), reported); // not enumerated again
}

TEST_F(D3D7, ResizeReleasesAndRecreatesAtTheNewSize)
{
    REQUIRE_WINDOW(32, 32);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    D3DCallLog::Enable(true);
    // The rectangle is given by its edges: 90 - 10 = 80 wide and 60 - 20 = 40 high.
    RECT rect{10, 20, 90, 60};
    ASSERT_GE(Rast_ResizeWindow(&rect), 0);
    EXPECT_EQ(D3DCallLog::Count("IDirect3D7::CreateDevice"), 1u);
    EXPECT_EQ(D3DCallLog::Count("IDirect3D7::EnumDevices"),
              1u); // finding the chosen device again, no enumeration
    EXPECT_EQ(D3DCallLog::Count("DirectDrawEnumerateExA"), 0u);
    int32_t width = 0, height = 0;
    Rast_GetScreenSize(&width, &height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 40);
    EXPECT_EQ(window->GetClientOrigin().x, 10);
    Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF0000FFu));
    ASSERT_EQ(Rast_Present(), DD_OK);
    // The bottom right pixel of the new size shows that the recreated back buffer covers the whole
    // client area.
    EXPECT_EQ(ShownPixel(79, 39), 0x0000FFu);
}

TEST_F(D3D7, DisplayModeSwitchRestoresViewAndProjection)
{
    REQUIRE_WINDOW(64, 48);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    // View and projection are set before the switch, because the new device starts without them
    // and the rasterizer has to send its remembered values again.
    Rasterizer_SetProjection(nullptr, 1.0f, 4.0f / 3.0f, 1.0f, 300.0f);
    Rasterizer_SetView(nullptr, Q_Vec3(1, 2, 3), Q_Vec3(4, 5, 6), Q_Vec3(0, 0, 1));
    uint32_t style = window->GetStyle();

    Q_DisplayMode full = EditorMode();
    full.bFullScreen = 1;
    full.nMode = 11;
    ASSERT_GE(Rast_SetDisplayMode(&full, nullptr), 0);
    EXPECT_EQ(Rast_IsFullScreen(), 1);
    // The style is WS_POPUP, WS_VISIBLE and WS_SYSMENU combined: a window without border or
    // caption.
    EXPECT_EQ(window->GetStyle(), 0x90080000u);
    EXPECT_EQ(Rasterizer_CurrentLookAt.eye.y, 2.0f);
    // The aspect ratio is worked out anew from the 800 x 600 mode, replacing the 4:3 given above,
    // while the far plane keeps its 300.
    EXPECT_FLOAT_EQ(Rasterizer_CurrentProjection.aspect, 800.0f / 600.0f);
    EXPECT_EQ(Rasterizer_CurrentProjection.zFar, 300.0f);

    Q_DisplayMode windowed = EditorMode();
    RECT rect{0, 0, 100, 50};
    ASSERT_GE(Rast_SetDisplayMode(&windowed, &rect), 0);
    EXPECT_EQ(Rast_IsFullScreen(), 0);
    // Going back to a window restores the style noted before the switch, so the full-screen style
    // must not overwrite the saved one.
    EXPECT_EQ(window->GetStyle(), style);
    int32_t screenWidth = 0, screenHeight = 0;
    window->GetScreenSize(screenWidth, screenHeight);
    // The rectangle supplies only the size; the window is centred on the screen whatever its left
    // edge says.
    EXPECT_EQ(window->GetClientOrigin().x, (screenWidth - 100) / 2);
    int32_t width = 0, height = 0;
    Rast_GetScreenSize(&width, &height);
    EXPECT_EQ(width, 100);
    EXPECT_FLOAT_EQ(Rasterizer_CurrentProjection.aspect, 2.0f);
    Rast_Clear(D3DCLEAR_TARGET, Q_Color(0xFF00FFFFu));
    ASSERT_EQ(Rast_Present(), DD_OK);
    EXPECT_EQ(ShownPixel(99, 49), 0x00FFFFu);
}

TEST_F(D3D7, EnumeratedDisplayModesCarryTheirTypeAndText)
{
    std::vector<std::pair<Q_DisplayMode, std::string>> seen;
    // The first argument selects the kind of mode: 2 yields windowed 32-bit records here, while 8
    // | 1 further down yields a full-screen 16-bit one first. Neither call needs a window or a
    // device.
    D3D7_EnumDisplayModes(2, &CollectMode, &seen);
    ASSERT_EQ(seen.size(), 19u);
    for (const auto& [mode, text] : seen) {
        EXPECT_EQ(mode.nBitsPerPixel, 32);
        EXPECT_EQ(mode.nParam, 1);
        EXPECT_EQ(mode.bFullScreen, 0);
        EXPECT_GE(mode.nMode, 1);
    }
    // Sorted by depth, then height, then width: 320 x 200 comes first.
    EXPECT_EQ(seen[0].first.nMode, 1);
    EXPECT_NE(seen[0].second.find(" - 320x200x32\n"), std::string::npos);
    bool has856 = false;
    for (const auto& entry : seen)
        has856 |= entry.first.nMode == 12;
    EXPECT_TRUE(has856);
    // The callback only appends, so the list must be emptied or the second count would include the
    // first 19 modes.
    seen.clear();
    D3D7_EnumDisplayModes(8 | 1, &CollectMode, &seen);
    ASSERT_EQ(seen.size(), 19u);
    EXPECT_EQ(seen[0].first.bFullScreen, 1);
    EXPECT_EQ(seen[0].first.nBitsPerPixel, 16);
}

TEST_F(D3D7, WorldAndViewReachTheDeviceWithZMirrored)
{
    REQUIRE_WINDOW(16, 16);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    Q_Matrix4 world;
    world.SetTranslationXYZ(1, 2, 3);
    ASSERT_EQ(Rasterizer_SetWorld(world), D3D_OK);
    D3DMATRIX sent;
    D3D7_GetDevice()->GetTransform(D3DTRANSFORMSTATE_WORLD, &sent);
    EXPECT_EQ(sent.m[3][0], 1.0f);
    // The world matrix is sent with its third column negated, which turns the z translation 3 into
    // -3 and the diagonal element into -1.
    EXPECT_EQ(sent.m[3][2], -3.0f);
    EXPECT_EQ(sent.m[2][2], -1.0f);

    Q_Matrix4 view;
    ASSERT_EQ(Rasterizer_SetView(&view, Q_Vec3(0, -10, 0), Q_Vec3(0, 0, 0), Q_Vec3(0, 0, 1)), D3D_OK);
    D3D7_GetDevice()->GetTransform(D3DTRANSFORMSTATE_VIEW, &sent);
    for (int i = 0; i < 16; ++i) {
        // Elements 8 to 11 are the third row. The view matrix has that row negated, not the column
        // as in the world matrix.
        float expected = (i >= 8 && i < 12) ? -view.m[i] : view.m[i];
        EXPECT_EQ((&sent.m[0][0])[i], expected) << i;
    }
    // The engine's product of world and view is the device's.
    Q_Matrix4 engine = world;
    engine.Multiply(view);
    Q_Matrix4 device = D3D7_GetWorldCopy();
    device.Multiply(D3D7_GetViewCopy());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(device.m[i], engine.m[i], 1e-5) << i;
}

TEST_F(D3D7, ATextureTransformReachesItsStageAsGivenAndANullOneSwitchesItOff)
{
    REQUIRE_WINDOW(16, 16);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    IDirect3DDevice7* device = D3D7_GetDevice();
    Q_Matrix4 shift;
    shift.m[8] = 0.25f; // two coordinates move by the third row
    shift.m[9] = -0.5f;
    ASSERT_EQ(Rast_SetTextureTransform(1, &shift), D3D_OK);
    D3DMATRIX sent;
    ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_TEXTURE1, &sent), D3D_OK);
    // Texture coordinates are not mirrored: the matrix goes as it is.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((&sent.m[0][0])[i], shift.m[i]) << i;
    DWORD flags = 0;
    device->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, D3DTTFF_COUNT2);
    // Stage 0 must stay disabled, which shows that the transform affects only the stage it was
    // given for.
    device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, D3DTTFF_DISABLE);

    ASSERT_EQ(Rast_SetTextureTransform(1, nullptr), D3D_OK);
    device->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, D3DTTFF_DISABLE);
    // Stages run from 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(Rast_SetTextureTransform(8, &shift), E_INVALIDARG);
    // It goes with the table.
    Rasterizer_Shutdown();
    // After the shutdown the function pointer itself is null, so code that may run later has to
    // test it before calling.
    EXPECT_EQ(Rast_SetTextureTransform, nullptr);
}
