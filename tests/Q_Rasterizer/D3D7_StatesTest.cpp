/*
 * Checks when the rasterizer's render state setters call the device and when their cache is
 * enough. Each test starts a device on a 32 by 32 window; those that watch calls then clear the
 * call log, run setters and compare the logged SetRenderState calls, in order, with an expected
 * list. Setters mostly answer the previous value, so the expected answers depend on what start-up
 * or an earlier call in the same test left behind, and calls cannot be reordered freely.
 */
#include "D3D7_States.h"
#include "RasterizerFixture.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DDevice.h"

#include <string>

namespace {

class D3D7_States : public RasterizerFixture {
  protected:
    // Returns void because ASSERT_GE leaves the function with a bare return.
    void StartDevice()
    {
        Q_DisplayMode mode = EditorMode();
        ASSERT_GE(Start(&mode), 0);
    }
    static DWORD DeviceState(D3DRENDERSTATETYPE state)
    {
        // No test expects this value, so a GetRenderState that writes nothing shows up as a
        // mismatch.
        DWORD value = 0xDEADBEEF;
        D3D7_GetDevice()->GetRenderState(state, &value);
        return value;
    }
    static void StartLog()
    {
        // Has to run after StartDevice, or the states sent during start-up would be counted too.
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
    }
    // The render states sent since the log started, as "state, value".
    static std::vector<std::string> Sent()
    {
        std::vector<std::string> sent;
        const std::string prefix = "IDirect3DDevice7::SetRenderState(";
        for (const std::string& entry : D3DCallLog::Entries()) {
            // Cuts off the prefix and the closing bracket: "IDirect3DDevice7::SetRenderState(14,
            // 0)" becomes "14, 0".
            if (entry.compare(0, prefix.size(), prefix) == 0)
                sent.push_back(entry.substr(prefix.size(), entry.size() - prefix.size() - 1));
        }
        return sent;
    }
};

using Entry = std::vector<std::string>;

} // namespace

TEST_F(D3D7_States, ANewDeviceIsGivenTheEnginesStates)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    EXPECT_EQ(Rast_GetCullMode(), 2);
    EXPECT_EQ(Rast_GetFillMode(), 3);
    EXPECT_EQ(Rast_GetShadeMode(), 2);
    EXPECT_EQ(Rast_GetZFunc(), 4);
    EXPECT_EQ(Rast_GetZWrite(), 1);
    EXPECT_EQ(Rast_GetLighting(), 1);
    EXPECT_EQ(Rast_GetDither(), 1);
    EXPECT_EQ(Rast_GetColorVertex(), 1);
    EXPECT_EQ(Rast_GetClipping(), 1);
    EXPECT_EQ(Rast_GetSpecular(), 0);
    EXPECT_EQ(Rast_GetAlphaTest(), 0);
    EXPECT_EQ(Rast_GetAlphaBlend(), 0);
    // Blending ends off with source alpha / inverse source alpha on the device.
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_LOCALVIEWER), 0u);
    // The device keeps its own fog colour: the marker colour sends nothing.
    StartLog();
    EXPECT_EQ(Rast_SetFogColor(Q_Color(0xFF123456u)), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGCOLOR), 0u);
}

TEST_F(D3D7_States, ASetterGivenTheCachedValueMakesNoDeviceCall)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    StartLog();
    struct Case {
        const char* name;
        int32_t (*set)(int32_t);
        int32_t current;
    };
    // The numbers have to equal what start-up cached; any other value would send a state and break
    // the empty log below.
    const Case cases[] = {
        {"ZEnable", Rast_SetZEnable, 1},         {"ZWrite", Rast_SetZWrite, 1},
        {"Specular", Rast_SetSpecular, 0},       {"Dither", Rast_SetDither, 1},
        {"ColorVertex", Rast_SetColorVertex, 1}, {"Clipping", Rast_SetClipping, 1},
        {"CullMode", Rast_SetCullMode, 2},       {"FillMode", Rast_SetFillMode, 3},
        {"ShadeMode", Rast_SetShadeMode, 2},     {"ZFunc", Rast_SetZFunc, 4},
        {"FogEnable", Rast_SetFogEnable, 0},     {"NormalizeNormals", Rast_SetNormalizeNormals, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.set(c.current), c.current) << c.name;
    EXPECT_EQ(Rast_SetLighting(1, 0), 1);
    EXPECT_EQ(Rast_SetAlphaBlend(0, 2, 1), 0);
    EXPECT_EQ(Rast_SetAlphaTest(0, 0.5f), 0);
    EXPECT_TRUE(Sent().empty());
    // A change goes once, answers the old value, and the second time nothing again.
    EXPECT_EQ(Rast_SetZWrite(0), 1);
    EXPECT_EQ(Rast_SetZWrite(0), 0);
    EXPECT_EQ(Sent(), Entry{"14, 0"});
}

TEST_F(D3D7_States, ModeSettersMapUnknownValuesButCacheTheArgument)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    StartLog();
    // 7 is no Direct3D cull mode, so the device is sent 2 while the cache keeps 7. The raw
    // argument is what gets compared: 7 differs from the cached 2, so a call goes out although the
    // device already holds 2.
    EXPECT_EQ(Rast_SetCullMode(7), 2);
    EXPECT_EQ(Rast_GetCullMode(), 7);
    Rast_SetCullMode(3);
    Rast_SetFillMode(9);
    Rast_SetFillMode(2);
    Rast_SetShadeMode(1);
    Rast_SetShadeMode(5);
    Rast_SetZFunc(0);
    Rast_SetZFunc(8);
    // Fill mode 9 goes out as 3, shade mode 5 as 2 and depth function 0 as 4. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(Sent(), (Entry{"22, 2", "22, 3", "8, 3", "8, 2", "9, 1", "9, 2", "23, 4", "23, 8"}));
    EXPECT_EQ(Rast_GetShadeMode(), 5);
    EXPECT_EQ(Rast_GetZFunc(), 8);
}

TEST_F(D3D7_States, TheAlphaTestSendsItsReferenceOnEveryCallWhileOn)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    StartLog();
    // The reference is clamped to 0..1, scaled by 255 and truncated: 1.5 gives 255, 0.5 gives 127
    // (from 127.5), -2 gives 0. Switching off sends no reference, so 0.7 never appears.
    EXPECT_EQ(Rast_SetAlphaTest(1, 1.5f), 0);
    EXPECT_EQ(Rast_SetAlphaTest(1, 0.5f), 1);
    EXPECT_EQ(Rast_SetAlphaTest(1, -2.0f), 1);
    EXPECT_EQ(Rast_SetAlphaTest(0, 0.7f), 1);
    EXPECT_EQ(Sent(), (Entry{"15, 1", "24, 255", "24, 127", "24, 0", "15, 0"}));
}

TEST_F(D3D7_States, BlendFactorsAreSentOnlyWhileBlendingIsOn)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    StartLog();
    EXPECT_EQ(Rast_SetAlphaBlend(1, D3DBLEND_ONE, D3DBLEND_ONE), 0);
    // Factors passed while switching off are neither sent nor remembered: the swap below still
    // reports ONE and ONE, not 3 and 4.
    EXPECT_EQ(Rast_SetAlphaBlend(0, 3, 4), 1);
    int32_t source = 0, dest = 0;
    EXPECT_EQ(Rast_SwapAlphaBlend(1, &source, &dest, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA), 0);
    EXPECT_EQ(source, static_cast<int32_t>(D3DBLEND_ONE));
    EXPECT_EQ(dest, static_cast<int32_t>(D3DBLEND_ONE));
    EXPECT_EQ(Sent(), (Entry{"27, 1", "19, 2", "20, 2", "27, 0", "27, 1", "19, 5", "20, 6"}));
}

TEST_F(D3D7_States, FogAndFogEnableKeepTheirOwnRecords)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    StartLog();
    // Mode 1 sends linear vertex fog with start and end, mode 2 exponential fog with a density.
    // Floats travel as their raw bits, so 10.0f is logged as 1092616192 (0x41200000). Fog enable
    // (28) goes out only when fog turns on or off.
    EXPECT_EQ(Rast_SetFog(1, 10.0f, 20.0f, 0.0f), D3D_OK);
    EXPECT_EQ(D3D7_GetFogOn(), 1);
    // The fog-enable cache still holds 0: nothing goes to the device.
    EXPECT_EQ(Rast_SetFogEnable(0), 0);
    EXPECT_EQ(D3D7_GetFogOn(), 1);
    Rast_SetFog(2, 0.0f, 0.0f, 0.25f);
    Rast_SetFog(0, 0.0f, 0.0f, 0.0f);
    Rast_SetFog(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Sent(), (Entry{"28, 1", "140, 3", "36, 1092616192", "37, 1101004800", "140, 1",
                             "38, 1048576000", "28, 0"}));
    EXPECT_EQ(D3D7_GetFogOn(), 0);
    EXPECT_EQ(Rast_SetFogEnable(1), 0);
    EXPECT_EQ(Rast_SetFogEnable(0), 1);
}

TEST_F(D3D7_States, UncachedStatesGoStraightToTheDevice)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    StartLog();
    EXPECT_EQ(Rast_SetZBias(3), D3D_OK);
    // The repeat is logged again, unlike the repeated fog colour below, which adds no entry.
    EXPECT_EQ(Rast_SetZBias(3), D3D_OK);
    EXPECT_EQ(Rast_GetZBias(), 3);
    EXPECT_EQ(Rast_SetFogColor(Q_Color(0xFF00FF00u)), D3D_OK);
    EXPECT_EQ(Rast_SetFogColor(Q_Color(0xFF00FF00u)), 0);
    EXPECT_EQ(Sent(), (Entry{"47, 3", "47, 3", "34, 4278255360"}));
    // The reserved state outlives the device: only what this test stores is known.
    Rast_SetReservedState(5);
    EXPECT_EQ(Rast_SetReservedState(6), 5);
    EXPECT_EQ(Rast_SetReservedState(0), 6);
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(D3D7_States, StartUpFillsEveryEntryOfTheTable)
{
    REQUIRE_WINDOW(32, 32);
    StartDevice();
    // Each slot points at a table pointer, so the extra dereference tests the entry itself; the
    // name tells which one stayed null.
    for (int32_t i = 0; i < Rasterizer_GetTableSize(); ++i)
        EXPECT_NE(*Rasterizer_GetTableEntry(i).slot, nullptr) << Rasterizer_GetTableEntry(i).name;
}
