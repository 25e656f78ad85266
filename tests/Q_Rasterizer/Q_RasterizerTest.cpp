/*
 * Takes the rasterizer front end through start-up, drawing, failure and shutdown, and checks the
 * frustum, ray and card code beside it. Tests that need a device call REQUIRE_WINDOW, take a mode
 * from EditorMode and pass it to Start. The tests of pure arithmetic install the functions with
 * Rasterizer_InstallD3D7, mostly through LookAlongY, and start no device. Many results are read
 * back from globals such as Rasterizer_FrustumPlanes and Rasterizer_ViewMatrix, so projection and
 * view have to be set before a test looks at them. D3DFaults makes chosen driver calls fail, and
 * the live counts show whether a failed or finished run gave its objects back.
 */
#include "RasterizerFixture.h"

#include "D3D7_Enum.h"
#include "Q_Fatal.h"
#include "d3d/D3DLibrary.h"
#include "d3d/DirectDraw.h"
#include "win32/Win32Platform.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class Q_Rasterizer : public RasterizerFixture {};
class Q_RasterizerDeathTest : public RasterizerFixture {};

// An entry holds a pointer to its function slot, so the slot is dereferenced to see whether a
// function is in it. One filled slot is enough for true; a false answer therefore means that the
// whole table is empty.
bool AnyEntrySet()
{
    for (int32_t i = 0; i < Rasterizer_GetTableSize(); ++i) {
        if (*Rasterizer_GetTableEntry(i).slot)
            return true;
    }
    return false;
}

// Puts the eye at the origin looking along +y with z up, so +x is to the right. The angle is 90
// degrees and the aspect 1, which makes the half extents at the near plane equal to zNear. The
// null matrices are accepted because the tests read the globals instead.
void LookAlongY(float zNear = 1.0f, float zFar = 100.0f)
{
    Rasterizer_InstallD3D7();
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, zNear, zFar);
    Rasterizer_SetView(nullptr, Q_Vec3(0, 0, 0), Q_Vec3(0, 10, 0), Q_Vec3(0, 0, 1));
}

// Doubles as the hook's argument: its address is registered with the hook, so CountingHook can
// check that the same pointer comes back. The count lasts from test to test and has to be zeroed
// before use.
int g_hookCalls = 0;
void CountingHook(void* argument)
{
    ++g_hookCalls;
    EXPECT_EQ(argument, &g_hookCalls);
}

// Takes the place of the message box in the death test and answers IDOK, as if the button had been
// pressed. The line goes straight to descriptor 2 because a death test matches its pattern against
// what the child writes to standard error.
int ReportReleaseBox(const char* text, const char*, uint32_t)
{
    // The fatal box shows only after the clean-up gave the device back.
    std::string line = std::string(text) + (Rasterizer_IsInstalled() == 0 && IDirectDraw7::GetLiveCount() == 0
                                                ? " [released]\n"
                                                : " [still installed]\n");
    ssize_t written = ::write(2, line.data(), line.size());
    (void)written;
    return IDOK;
}

} // namespace

TEST_F(Q_Rasterizer, StartsOnAnOffscreenSurfaceAndPresentsTheClearedColour)
{
    REQUIRE_WINDOW(64, 64);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    EXPECT_EQ(Rasterizer_IsInstalled(), 1);
    EXPECT_EQ(Rast_IsDeviceReady(), 1);
    EXPECT_EQ(Rasterizer_GetModeWord(), 1);

    Q_Color colour(0xFF3366CCu);
    ASSERT_EQ(Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour), D3D_OK);
    ASSERT_EQ(Rast_BeginScene(), D3D_OK);
    ASSERT_EQ(Rast_EndScene(), D3D_OK);
    ASSERT_EQ(Rast_Present(), DD_OK);
    // Shown pixels carry no alpha: the clear colour 0xFF3366CC comes back as 0x3366CC. Two
    // opposite corners are read to show that the clear reached the whole picture.
    EXPECT_EQ(ShownPixel(0, 0), 0x3366CCu);
    EXPECT_EQ(ShownPixel(63, 63), 0x3366CCu);

    D3DDeviceContext* dc = nullptr;
    ASSERT_EQ(Rast_GetBackBufferDC(&dc), DD_OK);
    EXPECT_EQ(dc->width, 64);
    // Row 32, column 32 of rows 64 pixels long, which is index 2080. Unlike the shown pixels, the
    // back buffer keeps the alpha byte.
    EXPECT_EQ(dc->bits[64 * 32 + 32], 0xFF3366CCu);
    EXPECT_EQ(Rast_ReleaseBackBufferDC(dc), DD_OK);
}

TEST_F(Q_Rasterizer, PresentRestoresLostSurfaces)
{
    REQUIRE_WINDOW(64, 64);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    D3DFaults::LoseSurfaces();
    // BeginScene just reports the loss. Present reports it too, although it restores the surfaces,
    // because the frame that was lost is not shown; the caller has to draw it again.
    EXPECT_EQ(Rast_BeginScene(), DDERR_SURFACELOST);
    EXPECT_EQ(Rast_Present(), DDERR_SURFACELOST);
    // Present put the surfaces back; the next frame draws and shows.
    ASSERT_EQ(Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF00FF00u)), D3D_OK);
    ASSERT_EQ(Rast_BeginScene(), D3D_OK);
    ASSERT_EQ(Rast_EndScene(), D3D_OK);
    ASSERT_EQ(Rast_Present(), DD_OK);
    EXPECT_EQ(ShownPixel(10, 10), 0x00FF00u);
}

TEST_F(Q_Rasterizer, TableIsFilledByStartupInItsOrderAndEmptiedByShutdown)
{
    REQUIRE_WINDOW(32, 32);
    EXPECT_FALSE(AnyEntrySet());
    ASSERT_EQ(Rasterizer_GetTableSize(), 88); // the two reserved entries are left out
    // The first, a middle and the last index pin the order of the table, so an entry added or
    // moved between them shows up here.
    EXPECT_STREQ(Rasterizer_GetTableEntry(0).name, "Rast_BeginScene");
    EXPECT_STREQ(Rasterizer_GetTableEntry(68).name, "Rast_CreateDevice");
    EXPECT_STREQ(Rasterizer_GetTableEntry(87).name, "Rast_GetTriangleCount");

    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    for (const char* name :
         {"Rast_BeginScene", "Rast_Clear", "Rast_EndScene", "Rast_Present", "Rast_CreateDevice",
          "Rast_ReleaseDevice", "Rast_SetViewLookAt", "Rast_SetWorldTransform", "Rast_GetErrorText",
          "Rast_ComputeSphereVisibility", "Rast_SetGamma"}) {
        // Stays false both when the name is missing from the table and when its slot is empty, so
        // one check covers both.
        bool found = false;
        for (int32_t i = 0; i < Rasterizer_GetTableSize(); ++i) {
            if (std::strcmp(Rasterizer_GetTableEntry(i).name, name) == 0)
                found = *Rasterizer_GetTableEntry(i).slot != nullptr;
        }
        EXPECT_TRUE(found) << name;
    }

    Rasterizer_Shutdown();
    EXPECT_EQ(Rasterizer_IsInstalled(), 0);
    EXPECT_FALSE(AnyEntrySet());
    // No live DirectDraw object and no loaded module means that shutdown released the device chain
    // as well as clearing the slots.
    EXPECT_EQ(IDirectDraw7::GetLiveCount(), 0);
    EXPECT_EQ(D3D_LoadedModuleCount(), 0);
    Rasterizer_Shutdown(); // again: nothing left to do
    EXPECT_FALSE(AnyEntrySet());
}

// Breaks start-up at one stage after another. After each failure the table, the DirectDraw objects
// and the loaded modules must be as if Start had not been called, and a second Start must then
// work.
TEST_F(Q_Rasterizer, FailedDeviceCreationLeavesNothingInstalled)
{
    REQUIRE_WINDOW(32, 32);
    struct Case {
        const char* call; // armed fault, or null
        HRESULT fault;
        int32_t modeType;     // mode asked for
        uint32_t desktopBits; // desktop depth
        HRESULT expected;
    };
    // The codes 0x81000001 to 0x81000003 are the front end's own answers: a missing DirectDraw and
    // a failed device enumeration share the first. Errors from CreateDevice and
    // SetCooperativeLevel are passed on unchanged. The casts are needed because these values lie
    // above the positive range of a signed 32-bit HRESULT.
    const Case cases[] = {
        {"DirectDrawCreateEx", DDERR_NODIRECTDRAWHW, 10, 32, static_cast<HRESULT>(0x81000001u)},
        {"IDirect3D7::EnumDevices", E_FAIL, 10, 32, static_cast<HRESULT>(0x81000001u)},
        {"IDirectDraw7::EnumDisplayModes", E_FAIL, 10, 32, static_cast<HRESULT>(0x81000002u)},
        {nullptr, 0, 12, 32, static_cast<HRESULT>(0x81000003u)}, // 865 x 480 is no listed mode
        {"IDirect3D7::CreateDevice", DDERR_OUTOFVIDEOMEMORY, 10, 32, DDERR_OUTOFVIDEOMEMORY},
        {"IDirectDraw7::SetCooperativeLevel", DDERR_HWNDALREADYSET, 10, 32, DDERR_HWNDALREADYSET},
        {nullptr, 0, 10, 8, -1}, // a desktop of 8 bits per pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The previous round ended with a running device, which has to go before the next fault is
        // armed.
        Reset();
        if (c.call)
            D3DFaults::FailCall(c.call, c.fault);
        D3DFaults::SetDesktopBitDepth(c.desktopBits);
        Q_DisplayMode mode = EditorMode();
        mode.nMode = c.modeType;
        EXPECT_EQ(Start(&mode), c.expected);
        EXPECT_EQ(Rasterizer_IsInstalled(), 0);
        EXPECT_FALSE(AnyEntrySet());
        EXPECT_EQ(IDirectDraw7::GetLiveCount(), 0);
        EXPECT_EQ(D3D_LoadedModuleCount(), 0);
        // The front end answers without a device instead of failing hard.
        EXPECT_EQ(Rasterizer_SetView(nullptr, Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0), Q_Vec3(0, 0, 1)), E_FAIL);
        EXPECT_EQ(Rasterizer_SetWorld(Q_Matrix4()), E_FAIL);
        Q_Viewport viewport;
        EXPECT_EQ(Rasterizer_GetViewport(&viewport), E_FAIL);

        // With the fault gone the next start-up succeeds.
        D3DFaults::Reset();
        // One case asked for mode 12, so the listed mode is put back. The fault reset above must
        // also undo the desktop depth, or the 8-bit case would fail a second time.
        mode.nMode = 10;
        EXPECT_GE(Start(&mode), 0);
        EXPECT_EQ(Rast_IsDeviceReady(), 1);
    }
}

TEST_F(Q_RasterizerDeathTest, FatalErrorReleasesTheDeviceBeforeItsBoxShows)
{
    if (Win32_IsDebuggerPresent())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    REQUIRE_EGL();
    // The GL driver runs threads of its own: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process. A window that can't be made also ends it with code 1, but
    // without the expected text, so the pattern tells the two apart; a failed Start ends with 3.
    // Clip planes at 1.0 and 1.005 are close enough to raise the fatal error, and ReportReleaseBox
    // appends the [released] mark that the pattern asks for.
    EXPECT_EXIT(
        {
            if (!MakeWindow(32, 32))
                std::exit(1);
            Win32_SetMessageBoxHook(&ReportReleaseBox);
            Q_DisplayMode mode = EditorMode();
            if (Start(&mode) < 0)
                std::exit(3);
            Q_Matrix4 projection;
            Rast_SetPerspective(&projection, 1.0f, 1.0f, 1.0f, 1.005f);
        },
        testing::ExitedWithCode(1), "Near and Far clip planes are too close\\. \\[released\\]");
}

TEST_F(Q_Rasterizer, ProjectionOfNinetyDegreesHasEqualHalfExtents)
{
    Rasterizer_InstallD3D7();
    Q_Matrix4 projection;
    // The half width is zNear times the tangent of half the angle: 2 * tan(45 degrees) = 2. With
    // an aspect of 1 the half height is the same.
    Rasterizer_SetProjection(&projection, 1.5707964f, 1.0f, 2.0f, 100.0f);
    EXPECT_NEAR(Rasterizer_HalfWidth, 2.0f, 1e-5);
    EXPECT_NEAR(Rasterizer_HalfHeight, 2.0f, 1e-5);
    EXPECT_NEAR(Rasterizer_VerticalFov, 1.5707964f, 1e-5);
    EXPECT_EQ(Rasterizer_InverseAspect, 1.0f);
    // The driver got the vertical field of view and the inverse aspect.
    EXPECT_NEAR(projection.m[0], 1.0f, 1e-5);
    EXPECT_NEAR(projection.m[5], 1.0f, 1e-5);
    // The depth scale is far / (far - near), here 100 / (100 - 2). The 1 in m[11] copies the view
    // depth into w for the perspective divide.
    EXPECT_FLOAT_EQ(projection.m[10], 100.0f / 98.0f);
    EXPECT_EQ(projection.m[11], 1.0f);
    EXPECT_EQ(Rasterizer_CurrentProjection.zNear, 2.0f);

    // The angle passed in is the horizontal one. With near 1 the half width is 1, an aspect of 2
    // halves it to a half height of 0.5, and the vertical angle becomes 2 * atan(0.5), about 0.93
    // radians instead of 1.57.
    Rasterizer_SetProjection(nullptr, 1.5707964f, 2.0f, 1.0f, 100.0f);
    EXPECT_NEAR(Rasterizer_HalfHeight, 0.5f, 1e-5);
    EXPECT_NEAR(Rasterizer_VerticalFov, 2.0f * std::atan(0.5f), 1e-5);
}

TEST_F(Q_Rasterizer, FrustumPlanesHoldTheViewInsideOnTheirNegativeSide)
{
    LookAlongY();
    // Starts at 7 so that the 0 expected below must have been written by the call.
    uint32_t code = 7;
    EXPECT_EQ(Rasterizer_SphereInFrustum(Q_Vec3(0, 50, 0), 1.0f, &code), 1);
    EXPECT_EQ(code, 0u);
    for (const Q_Plane& plane : Rasterizer_FrustumPlanes)
        EXPECT_LT(plane.GetDistance(Q_Vec3(0, 50, 0)), 0.0f);

    struct Case {
        Q_Vec3 centre;
        int32_t visible;
    };
    // Each of the first six spheres lies outside by far more than its radius of 0.5. The one
    // behind the eye at y = -5 is 4 units past the near plane, which crosses the axis at y = -1.
    // The last is well within: at y = 20 the view reaches about 20 units to each side.
    const Case cases[] = {
        {Q_Vec3(-100, 10, 0), 0}, // far left
        {Q_Vec3(100, 10, 0), 0},  // far right
        {Q_Vec3(0, 10, 100), 0},  // above
        {Q_Vec3(0, 10, -100), 0}, // below
        {Q_Vec3(0, 150, 0), 0},   // beyond the far plane
        {Q_Vec3(0, -5, 0), 0},    // behind
        {Q_Vec3(5, 20, -5), 1},
    };
    Q_Vec3 centres[7];
    float radii[7];
    uint32_t codes[7];
    for (int i = 0; i < 7; ++i) {
        centres[i] = cases[i].centre;
        radii[i] = 0.5f;
        EXPECT_EQ(Rasterizer_SphereInFrustum(cases[i].centre, 0.5f, &code), cases[i].visible) << i;
    }
    // The batch call takes the same seven spheres and must agree with the single test, giving code
    // 0 for a visible sphere and RASTERIZER_SPHERE_CULLED for the others.
    EXPECT_EQ(Rast_ComputeSphereVisibility(centres, radii, 7, codes), 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(codes[i], cases[i].visible ? 0u : RASTERIZER_SPHERE_CULLED) << i;
}

TEST_F(Q_Rasterizer, SphereTouchingAPlaneFailsTheStrictTestButClassifiesAsVisible)
{
    LookAlongY();
    // Just beyond the far plane (at y = 100) by exactly its radius.
    Q_Vec3 centre(0, 102, 0);
    // The radius is the measured distance and not a literal 2, so that distance and radius are
    // equal to the last bit. A rounded value would fall on one side and no longer test the border
    // case.
    float radius = Rasterizer_FrustumPlanes[FRUSTUM_FAR].GetDistance(centre);
    ASSERT_GT(radius, 0.0f);
    uint32_t code = 0;
    // The strict test wants the distance below the radius, so equality culls the sphere.
    // Rasterizer_ClassifySphere accepts equality and reports it visible but not fully inside.
    // Swapping one function for the other changes the result for touching spheres.
    EXPECT_EQ(Rasterizer_SphereInFrustum(centre, radius, &code), 0);
    EXPECT_EQ(code, RASTERIZER_SPHERE_CULLED);
    int32_t fullyInside = 7;
    EXPECT_EQ(Rasterizer_ClassifySphere(centre, radius, &fullyInside), 1);
    EXPECT_EQ(fullyInside, 0);
    EXPECT_EQ(Rasterizer_ClassifySphere(Q_Vec3(0, 50, 0), 1.0f, &fullyInside), 1);
    EXPECT_EQ(fullyInside, 1);
    EXPECT_EQ(Rasterizer_ClassifySphere(Q_Vec3(0, 200, 0), 1.0f, &fullyInside), 0);
}

// With a near distance of 2 the culling plane crosses the y axis at about -2, not +2. Spheres
// around the eye, and those between the eye and the near clip distance, therefore count as
// visible.
TEST_F(Q_Rasterizer, NearPlaneLiesBehindTheEye)
{
    LookAlongY(2.0f, 100.0f);
    const Q_Plane& nearPlane = Rasterizer_FrustumPlanes[FRUSTUM_NEAR];
    EXPECT_LT(nearPlane.GetDistance(Q_Vec3(0, -1.9f, 0)), 0.0f);
    EXPECT_GT(nearPlane.GetDistance(Q_Vec3(0, -2.1f, 0)), 0.0f);
}

TEST_F(Q_Rasterizer, ScreenToWorldRayGoesThroughThePoint)
{
    LookAlongY();
    RECT rect{100, 50, 300, 250};
    Q_Vec3 direction;
    // Points are relative to the rectangle, not the screen. The rectangle is 200 by 200, so (100,
    // 100) is its centre and gives the viewing direction itself.
    Rasterizer_ScreenToWorldRay(100, 100, rect, &direction);
    EXPECT_NEAR(direction.x, 0.0f, 1e-6);
    EXPECT_NEAR(direction.y, 1.0f, 1e-6);
    EXPECT_NEAR(direction.z, 0.0f, 1e-6);
    // The top-left corner: left and up by the half extents at the near plane.
    Rasterizer_ScreenToWorldRay(0, 0, rect, &direction);
    // Near distance and half extents are all 1, so the corner ray is (-1, 1, 1) before
    // normalising, and each component has the size 1 / sqrt(3).
    const float s = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(direction.x, -s, 1e-5);
    EXPECT_NEAR(direction.y, s, 1e-5);
    EXPECT_NEAR(direction.z, s, 1e-5);
}

TEST_F(Q_Rasterizer, RefusedViewStillStoresTheLookAtAndCallsTheHook)
{
    LookAlongY();
    // A copy, taken while the view is good, to compare with after the refused call.
    Q_Matrix4 before = Rasterizer_ViewMatrix;
    g_hookCalls = 0;
    Rasterizer_SetViewCallback(&CountingHook, &g_hookCalls);
    Q_Matrix4 out;
    // Eye and target are the same point, so there is no direction to look in. The old matrix stays
    // in force and is also what the caller gets in out, while the look-at and the hook go ahead as
    // for an accepted view.
    EXPECT_EQ(Rasterizer_SetView(&out, Q_Vec3(1, 1, 1), Q_Vec3(1, 1, 1), Q_Vec3(0, 0, 1)), E_INVALIDARG);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(std::memcmp(Rasterizer_ViewMatrix.m, before.m, sizeof(before.m)), 0);
    EXPECT_EQ(std::memcmp(out.m, before.m, sizeof(before.m)), 0);
    EXPECT_EQ(Rasterizer_CurrentLookAt.eye.x, 1.0f);
    // Rasterizer_SetLookAt reaches the hook as well, which brings the count to 2.
    Rasterizer_SetLookAt(nullptr, Q_LookAt{Q_Vec3(0, 0, 0), Q_Vec3(0, 5, 0), Q_Vec3(0, 0, 1)});
    EXPECT_EQ(g_hookCalls, 2);
    // A null hook switches the calls off, so the count stays at 2, and no pointer to this test's
    // hook is left for later tests.
    Rasterizer_SetViewCallback(nullptr, nullptr);
    Rasterizer_SetView(nullptr, Q_Vec3(0, 0, 0), Q_Vec3(0, 5, 0), Q_Vec3(0, 0, 1));
    EXPECT_EQ(g_hookCalls, 2);
}

TEST_F(Q_Rasterizer, DisplayModeFromSizeKnowsTheNineteenTypes)
{
    struct Case {
        int32_t width, height, type;
    };
    // The size must match a listed mode exactly; the type for anything else is 0. So 856 x 480
    // gives 12, but 865 x 480 and 1024 x 600 give 0.
    const Case cases[] = {{320, 200, 1},   {640, 480, 10},   {856, 480, 12}, {865, 480, 0},
                          {1600, 900, 18}, {1600, 1200, 19}, {1024, 600, 0}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Rasterizer_DisplayModeFromSize(c.width, c.height), c.type) << c.width << "x" << c.height;
}

TEST_F(Q_Rasterizer, IdentifyCardNamesKnownCardsAndSetsTheVoodooFlag)
{
    struct Case {
        uint32_t vendor, device;
        const char* name;
        int32_t voodoo;
    };
    // Rows that expect "driver text" are cards with no name of their own, and the description set
    // before the call must survive. A known vendor is not enough: 0x121A with device 5 is named
    // and sets the flag, while device 4 does neither.
    const Case cases[] = {
        {0x121A, 5, "3DFX Voodoo 3", 1},
        {0x121A, 4, "driver text", 0},
        {0x10DE, 0x20, "TNT", 0},
        {0x10DE, 0x50, "TNT2", 0},
        {0x10DE, 0x104, "driver text", 0},
        {0x12D2, 0x19, "RIVA128", 0},
        {0x10D9, 0x8626, "3DFX Voodoo Rush", 1},
        {0x3D3D, 5, "driver text", 0},
        {0x8086, 0x1234, "driver text", 0},
    };
    for (const Case& c : cases) {
        // Rasterizer_IdentifyCard takes its input from these globals and writes its answer back to
        // them. The flag is cleared in each round because the function does not clear it for other
        // cards.
        Rasterizer_VoodooFlag = 0;
        Rasterizer_VendorId = c.vendor;
        Rasterizer_DeviceId = c.device;
        Rasterizer_DeviceDescription = "driver text";
        Rasterizer_IdentifyCard();
        EXPECT_STREQ(Rasterizer_DeviceDescription.GetAnsi(), c.name)
            << std::hex << c.vendor << " " << c.device;
        EXPECT_EQ(Rasterizer_VoodooFlag, c.voodoo);
    }
    // Another card leaves the flag as it was.
    Rasterizer_VoodooFlag = 1;
    Rasterizer_VendorId = 0x8086;
    Rasterizer_IdentifyCard();
    EXPECT_EQ(Rasterizer_VoodooFlag, 1);
    // The flag is global, so it is put back for the tests that follow.
    Rasterizer_VoodooFlag = 0;
}

TEST_F(Q_Rasterizer, StartupReadsTheCardIdentifier)
{
    REQUIRE_WINDOW(16, 16);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    EXPECT_FALSE(Rasterizer_DeviceDescription.IsEmpty());
    // Starting from 1 makes a vendor that the call left unwritten differ from the one stored at
    // start-up.
    uint32_t vendor = 1, device = 1;
    Q_String description;
    EXPECT_EQ(Rast_GetDeviceIdentifier(&vendor, &device, &description), DD_OK);
    EXPECT_EQ(vendor, Rasterizer_VendorId);
}
