/*
 * Checks a light manager from two sides. The tests without a device look at the pool, the handles
 * and the bit sets; the others start a rasterizer and look at what reaches it. For the second
 * kind, two entries of the rasterizer's function table are swapped for recorders that append to
 * one shared list, so a test can compare the calls and their order as text. The last test keeps
 * the real entries and judges the light by the pixels it produces. In both kinds a light is made
 * through the manager, changed through the pointer its handle gives, and then switched on.
 */
#include "Q_Handle.h"
#include "Q_LightMgr.h"
#include "Q_Material.h"
#include "RasterizerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs the manager alone with a pool of eight lights. No rasterizer is started here.
class Q_LightMgrTest : public ::testing::Test {
  protected:
    void SetUp() override { Q_LightMgr::Init(8); }
    // Also runs after a test that has already released the manager itself, so a second Release in
    // a row must do no harm.
    void TearDown() override { Q_LightMgr::Release(); }
};

// What the manager sent through the table, one text per call.
std::vector<std::string> g_sent;

// Stands in for the table's light entry, so its signature has to match. Index 2 with enable 0
// gives "light 2 off"; any enable other than 0 reads as on.
HRESULT RecordLight(Q_Light* light, int32_t enable)
{
    g_sent.push_back("light " + std::to_string(light->index) + (enable ? " on" : " off"));
    return D3D_OK;
}

HRESULT RecordAmbient(float intensity, const Q_Color& colour)
{
    char text[64];
    // The %g format drops trailing zeros, so an intensity of 2.0f is written as "2" and 0.5f as
    // "0.5". The expected texts in the tests depend on that.
    std::snprintf(text, sizeof text, "ambient %g 0x%08X", static_cast<double>(intensity), colour.packed);
    g_sent.push_back(text);
    return D3D_OK;
}

// A running rasterizer whose light entries record what they are sent.
class Q_LightMgrOnDevice : public RasterizerFixture {
  protected:
    // Has to return void, because a fatal gtest assertion leaves the function with a plain return.
    void StartRecording()
    {
        Q_DisplayMode mode = EditorMode();
        ASSERT_GE(Start(&mode), 0);
        Rast_SetLight = &RecordLight;
        Rast_SetAmbientLight = &RecordAmbient;
        // The list is global and outlives each test. Without this, texts from an earlier test
        // would spoil the exact comparisons.
        g_sent.clear();
    }

    // Makes an ambient light but leaves it switched off. Its range field carries the intensity:
    // 0.5f here comes out as "ambient 0.5 ..." once the light is enabled.
    static Q_LightHandle Ambient(uint32_t colour, float intensity)
    {
        Q_LightHandle handle = Q_LightMgr::CreateLight();
        Q_Light* light = Q_HandleToObject(handle);
        light->type = Q_LIGHT_AMBIENT;
        light->ambient.SetARGB(colour);
        light->range = intensity;
        return handle;
    }
};

} // namespace

TEST_F(Q_LightMgrTest, FreshLightsCarryTheDefaults)
{
    Q_Light* light = Q_HandleToObject(Q_LightMgr::CreateLight());
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(1u, light->type);
    EXPECT_EQ(0xFFFFFFFFu, light->diffuse.packed);
    EXPECT_EQ(0u, light->specular.packed);
    EXPECT_EQ(0u, light->ambient.packed);
    EXPECT_EQ(-1.0f, light->direction.z);
    EXPECT_EQ(1.0f, light->range);
    EXPECT_EQ(1.0f, light->attenuation0);
    EXPECT_EQ(0.0f, light->attenuation1);
    EXPECT_EQ(0.0f, light->phi);
}

// With indices 0, 1 and 2 in use, destroying b frees 1, and the next light gets 1 rather than 3.
// The active count and the index set must agree after that: both hold three.
TEST_F(Q_LightMgrTest, LightsTakeTheLowestFreeIndex)
{
    Q_LightHandle a = Q_LightMgr::CreateLight();
    Q_LightHandle b = Q_LightMgr::CreateLight();
    Q_LightHandle c = Q_LightMgr::CreateLight();
    EXPECT_EQ(0u, Q_HandleToObject(a)->index);
    EXPECT_EQ(1u, Q_HandleToObject(b)->index);
    EXPECT_EQ(2u, Q_HandleToObject(c)->index);
    Q_LightMgr::DestroyLight(b);
    Q_LightHandle d = Q_LightMgr::CreateLight();
    EXPECT_EQ(1u, Q_HandleToObject(d)->index);
    EXPECT_EQ(3u, Q_LightMgr::GetActiveCount());
    EXPECT_EQ(3u, Q_LightMgr::GetIndexSet().setCount);
}

// Uses no fixture, since each case needs its own Init and Release around it.
TEST(Q_LightMgr, ThePoolIsTheDeviceLimitUpTo256)
{
    struct Case {
        int32_t asked;
        int32_t pool;
    };
    // 300 is cut to 256 and -5 is raised to 0. In the two cases with an empty pool the creating
    // loop does not run, so the very first CreateLight must give null.
    for (const Case& c : {Case{300, 256}, Case{256, 256}, Case{8, 8}, Case{0, 0}, Case{-5, 0}}) {
        Q_LightMgr::Init(c.asked);
        EXPECT_EQ(c.pool, Q_LightMgr::GetLightCount()) << c.asked;
        for (int32_t i = 0; i < c.pool; ++i)
            ASSERT_NE(nullptr, Q_LightMgr::CreateLight()) << c.asked << ": light " << i;
        EXPECT_EQ(nullptr, Q_LightMgr::CreateLight()) << c.asked;
        Q_LightMgr::Release();
    }
}

TEST_F(Q_LightMgrTest, DestroyedLightsGoToTheEndOfTheFreeList)
{
    Q_LightHandle handles[8];
    for (Q_LightHandle& handle : handles)
        handle = Q_LightMgr::CreateLight();
    // The plain pointer is kept so that the address can be compared after the handle has gone
    // stale.
    Q_Light* third = Q_HandleToObject(handles[2]);
    third->range = 42.0f;
    Q_LightMgr::DestroyLight(handles[2]);
    // The only free light is the one destroyed; it keeps its fields.
    Q_Light* reused = Q_HandleToObject(Q_LightMgr::CreateLight());
    EXPECT_EQ(third, reused);
    // A reused light does not get the defaults back, so a caller cannot count on a new light
    // having range 1 and should set the fields it relies on.
    EXPECT_EQ(42.0f, reused->range);
    EXPECT_EQ(2u, reused->index);
}

TEST_F(Q_LightMgrTest, NullAndStaleHandlesDoNothing)
{
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(nullptr, 1));
    Q_LightMgr::DestroyLight(nullptr);

    // This Init comes while the manager from SetUp is still running; it replaces the pool of eight
    // without a Release in between.
    Q_LightMgr::Init(1); // one light, so the next one takes the same slot
    Q_LightHandle handle = Q_LightMgr::CreateLight();
    Q_LightMgr::DestroyLight(handle);
    EXPECT_EQ(nullptr, Q_HandleToObject(handle));
    Q_LightMgr::DestroyLight(handle); // a second time: nothing
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(handle, 1));
    // The count is unsigned, so if the second destroy had lowered it again it would have wrapped
    // to a huge number instead of staying 0.
    EXPECT_EQ(0u, Q_LightMgr::GetActiveCount());
    EXPECT_EQ(0u, Q_LightMgr::GetIndexSet().setCount);

    // A new light in the same slot is not reached through the old handle.
    Q_LightHandle fresh = Q_LightMgr::CreateLight();
    // With the slots equal, only the issue number tells the two handles apart. That is why the old
    // one finds nothing while the fresh one works.
    EXPECT_EQ(Q_HandleSlot(handle), Q_HandleSlot(fresh));
    EXPECT_EQ(nullptr, Q_HandleToObject(handle));
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(handle, 1));
    Q_LightMgr::DestroyLight(handle);
    EXPECT_NE(nullptr, Q_HandleToObject(fresh));
    EXPECT_EQ(1u, Q_LightMgr::GetActiveCount());

    // Slot 7 lies past the pool of one although the issue number is a live one, and 300 lies past
    // even the largest pool of 256. Both must be refused by the slot alone.
    const Q_LightHandle madeUp = Q_MakeHandle<Q_LightHandleTag>(7, Q_HandleIssue(fresh));
    EXPECT_EQ(nullptr, Q_HandleToObject(madeUp));
    EXPECT_EQ(nullptr, Q_HandleToObject(Q_MakeHandle<Q_LightHandleTag>(300, 1)));
    Q_LightMgr::DestroyLight(madeUp);
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(madeUp, 1));
}

TEST_F(Q_LightMgrTest, HandlesFindNothingOnceTheManagerIsReleased)
{
    Q_LightHandle handle = Q_LightMgr::CreateLight();
    Q_LightMgr::EnableLight(handle, 1);
    Q_LightMgr::Release();
    EXPECT_EQ(nullptr, Q_HandleToObject(handle));
    // Starting again must not revive the old handle, even though the pool has the same size as
    // before.
    Q_LightMgr::Init(8);
    EXPECT_EQ(nullptr, Q_HandleToObject(handle));
    EXPECT_NE(nullptr, Q_HandleToObject(Q_LightMgr::CreateLight()));
    Q_LightMgr::Release();
    // From here on the manager is down: enabling answers 0, destroying does nothing, creating
    // gives null, and the ambient getters fall back to white at intensity 0.
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(handle, 1));
    Q_LightMgr::DestroyLight(handle);
    EXPECT_EQ(nullptr, Q_LightMgr::CreateLight());
    EXPECT_EQ(0, Q_LightMgr::IsInitialised());
    EXPECT_EQ(0xFFFFFFFFu, Q_LightMgr::GetAmbientColor().packed);
    EXPECT_EQ(0.0f, Q_LightMgr::GetAmbientIntensity());
}

// The answer is a mask and not 0 or 1: for index 5 it is 32. Callers should test it against zero.
// Six lights are made just to reach that index.
TEST_F(Q_LightMgrTest, EnableLightAnswersTheBitItHadBefore)
{
    Q_LightHandle handles[6];
    for (Q_LightHandle& handle : handles)
        handle = Q_LightMgr::CreateLight();
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(handles[5], 1));
    // The previous state is the bit's mask within its word.
    EXPECT_EQ(1u << 5, Q_LightMgr::EnableLight(handles[5], 1));
    EXPECT_EQ(1u << 5, Q_LightMgr::EnableLight(handles[5], 0));
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(handles[5], 0));
    // Setting a set bit and clearing a clear one must leave the count alone; otherwise it would
    // not be back at 0 here.
    EXPECT_EQ(0u, Q_LightMgr::GetEnabledSet().setCount);
}

TEST_F(Q_LightMgrTest, AllLightsStayAsTheyAreWhileTheRasterizerIsNotInstalled)
{
    Q_LightHandle a = Q_LightMgr::CreateLight();
    Q_LightMgr::CreateLight();
    Q_LightMgr::EnableLight(a, 1);
    // EnableLight has just set its bit without a device, but EnableAllLights changes nothing in
    // that state: light 0 stays on, and nothing is saved.
    Q_LightMgr::EnableAllLights(0, 1);
    EXPECT_EQ(1, Q_LightMgr::GetEnabledSet().TestBit(0));
    EXPECT_EQ(0u, Q_LightMgr::GetSavedSet().setCount);
    Q_LightMgr::EnableAllLights(1, 0);
    EXPECT_EQ(0, Q_LightMgr::GetEnabledSet().TestBit(1));
}

TEST_F(Q_LightMgrOnDevice, StartUpSizesThePoolToTheDevice)
{
    REQUIRE_WINDOW(64, 64);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    EXPECT_EQ(1, Q_LightMgr::IsInitialised());
    EXPECT_GT(Q_LightMgr::GetLightCount(), 0);
    EXPECT_EQ(Rast_GetMaxActiveLights(), Q_LightMgr::GetLightCount());
    Q_LightHandle handle = Q_LightMgr::CreateLight();
    ASSERT_NE(nullptr, Q_HandleToObject(handle));
    // Shutting the rasterizer down takes the light manager with it, so light handles do not
    // outlive the device.
    Rasterizer_Shutdown();
    EXPECT_EQ(0, Q_LightMgr::IsInitialised());
    EXPECT_EQ(nullptr, Q_HandleToObject(handle));
}

TEST_F(Q_LightMgrOnDevice, AmbientLightsSetTheAmbientColourOnlyWhenSwitchedOn)
{
    REQUIRE_WINDOW(64, 64);
    StartRecording();
    Q_LightHandle ambient = Ambient(0xFF804020u, 0.5f);
    EXPECT_EQ(0u, Q_LightMgr::EnableLight(ambient, 1));
    EXPECT_EQ(0xFF804020u, Q_LightMgr::GetAmbientColor().packed);
    EXPECT_EQ(0.5f, Q_LightMgr::GetAmbientIntensity());
    EXPECT_NE(0u, Q_LightMgr::EnableLight(ambient, 0));
    // Two calls were made but only one text is recorded: switching a single ambient light off
    // clears its bit and sends nothing.
    EXPECT_EQ((std::vector<std::string>{"ambient 0.5 0xFF804020"}), g_sent);

    // Switching everything off sends ambient black at intensity 0.
    Q_LightMgr::EnableLight(ambient, 1);
    g_sent.clear();
    Q_LightMgr::EnableAllLights(0, 0);
    EXPECT_EQ((std::vector<std::string>{"ambient 0 0xFF000000"}), g_sent);
    EXPECT_EQ(0u, Q_LightMgr::GetEnabledSet().setCount);
}

TEST_F(Q_LightMgrOnDevice, SavingAndRestoringBringsBackExactlyTheLightsThatWereOn)
{
    REQUIRE_WINDOW(64, 64);
    StartRecording();
    Q_LightHandle a = Q_LightMgr::CreateLight();
    Q_LightHandle b = Ambient(0xFF102030u, 2.0f);
    Q_LightHandle c = Q_LightMgr::CreateLight();
    Q_LightMgr::EnableLight(a, 1);
    Q_LightMgr::EnableLight(b, 1);
    Q_LightMgr::EnableLight(c, 0);
    g_sent.clear();

    Q_LightMgr::EnableAllLights(0, 1);
    // The lights are visited by index, and light 2 is sent "off" although it was off already. Only
    // the two that were on go into the saved set.
    EXPECT_EQ((std::vector<std::string>{"light 0 off", "ambient 0 0xFF000000", "light 2 off"}), g_sent);
    EXPECT_EQ(0u, Q_LightMgr::GetEnabledSet().setCount);
    EXPECT_EQ(2u, Q_LightMgr::GetSavedSet().setCount);

    g_sent.clear();
    Q_LightMgr::EnableAllLights(1, 1);
    // Restoring sends just the saved lights, so light 2 is absent, and it empties the saved set
    // afterwards.
    EXPECT_EQ((std::vector<std::string>{"light 0 on", "ambient 2 0xFF102030"}), g_sent);
    EXPECT_EQ(1, Q_LightMgr::GetEnabledSet().TestBit(0));
    EXPECT_EQ(1, Q_LightMgr::GetEnabledSet().TestBit(1));
    EXPECT_EQ(0, Q_LightMgr::GetEnabledSet().TestBit(2));
    EXPECT_EQ(0u, Q_LightMgr::GetSavedSet().setCount);

    // Switching all on without the save flag reaches every light.
    g_sent.clear();
    Q_LightMgr::EnableAllLights(1, 0);
    EXPECT_EQ((std::vector<std::string>{"light 0 on", "ambient 2 0xFF102030", "light 2 on"}), g_sent);
    EXPECT_EQ(3u, Q_LightMgr::GetEnabledSet().setCount);
}

TEST_F(Q_LightMgrOnDevice, DestroyingALightSwitchesItOff)
{
    REQUIRE_WINDOW(64, 64);
    StartRecording();
    Q_LightMgr::CreateLight();
    Q_LightHandle b = Q_LightMgr::CreateLight();
    Q_LightMgr::EnableLight(b, 1);
    Q_LightMgr::DestroyLight(b);
    // The first light takes index 0, so b is light 1. The "off" comes from DestroyLight, as the
    // test never disables b itself.
    EXPECT_EQ((std::vector<std::string>{"light 1 on", "light 1 off"}), g_sent);
    EXPECT_EQ(0, Q_LightMgr::GetEnabledSet().TestBit(1));
}

TEST_F(Q_LightMgrOnDevice, APointLightLightsTheGroundOnlyWithinItsRange)
{
    REQUIRE_WINDOW(64, 64);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Start(&mode), 0);
    // Straight down from 30 above the origin, 90 degrees: x from -30 to 30 across.
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 100.0f);
    // The view runs along z, so the up vector has to lie across it; y is used. At 90 degrees the
    // half width equals the height: 30 * tan(45°) = 30.
    Rasterizer_SetView(nullptr, Q_Vec3(0.0f, 0.0f, 30.0f), Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(0.0f, 1.0f, 0.0f));
    Rasterizer_SetWorld(Q_Matrix4());
    Q_Material white;
    white.diffuseSource = white.ambientSource = 0;
    // Black here and in the ambient setting below leaves the point light as the source of
    // brightness, so unlit ground can be expected to show exactly 0.
    white.ambient.Set(0.0f, 0.0f, 0.0f, 1.0f);
    Rast_SetMaterial(&white);
    Rast_SetLighting(1, 0);
    Rast_SetAmbient(Q_Color(0.0f, 0.0f, 0.0f, 1.0f));
    // A light 5 above the ground with range 10.
    Q_LightHandle handle = Q_LightMgr::CreateLight();
    Q_Light* light = Q_HandleToObject(handle);
    light->position = Q_Vec3(0.0f, 0.0f, 5.0f);
    light->range = 10.0f;
    Q_LightMgr::EnableLight(handle, 1);
    // The ground along the x axis, a lit point every half unit, normals up.
    struct Point {
        // Passed to the draw call as raw memory, so the order must stay position first, then
        // normal, to match the format given there.
        float x, y, z, nx, ny, nz;
    };
    std::vector<Point> ground;
    // Gives 113 points. The step of 0.5 is exact in a float, so 28 is reached, and it is smaller
    // than a column's 0.9375 units, so the row has no gaps.
    for (float x = -28.0f; x <= 28.0f; x += 0.5f)
        ground.push_back(Point{x, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    Rast_Clear(3, Q_Color(0.0f, 0.0f, 0.0f, 1.0f));
    Rast_BeginScene();
    Rast_DrawPointList(ground.data(), static_cast<uint32_t>(ground.size()), 0x12); // XYZ | NORMAL
    Rast_EndScene();
    Rast_Present();
    // Brightest green on the middle rows at world x = -30 + column * 60 / 64.
    auto brightest = [&](float from, float to) {
        int most = 0;
        for (int32_t column = 0; column < 64; ++column) {
            // Takes the centre of the column: column 32 gives -30 + 32.5 * 0.9375, about 0.47.
            const float x = -30.0f + (static_cast<float>(column) + 0.5f) * 60.0f / 64.0f;
            if (x >= from && x <= to)
                for (int32_t row = 30; row < 34; ++row)
                    most = std::max(most, static_cast<int>((ShownPixel(column, row) >> 8) & 0xFF));
        }
        return most;
    };
    EXPECT_GT(brightest(-3.0f, 3.0f), 200); // right under the light
    // The first column in this span is 42, whose left edge is at x = 9.375; from a light 5 up that
    // is sqrt(9.375² + 5²), about 10.6, just out of range.
    EXPECT_EQ(brightest(9.5f, 20.0f), 0);   // 10.6 to 20.6 units away
    EXPECT_EQ(brightest(-20.0f, -9.5f), 0);
    // From about 6.4 to 8.6 units away, so inside the range of 10 but no longer right below; here
    // some light is enough.
    EXPECT_GT(brightest(4.0f, 7.0f), 0);
    Q_LightMgr::DestroyLight(handle);
}
