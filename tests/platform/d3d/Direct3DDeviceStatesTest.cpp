/*
 * Checks what a Direct3D 7 device remembers: render states, texture stage states, textures,
 * lights, the material and the log of its calls. The fixture builds a 16x16 chain for each test
 * and takes the device from it, so no state carries over from one test to the next. Tests write
 * through the device's setters and mostly read back through State and Stage, which also check that
 * the getter succeeded. Bad input is expected to come back as DDERR_INVALIDPARAMS.
 */
#include "D3DDrawFixture.h"

namespace {

class Direct3DDeviceStates : public D3DTest {
  protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps googletest from running the test body, so no test meets the null
        // device pointer.
        if (!D3DOffscreenWindow::IsAvailable())
            GTEST_SKIP() << "no EGL surfaceless platform on this machine";
        ASSERT_TRUE(chain.Build(16, 16));
        device = chain.device;
    }
    DWORD State(D3DRENDERSTATETYPE state)
    {
        // A filler that no test expects: a getter that answers D3D_OK without writing then fails
        // the caller's comparison.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(device->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(device->GetTextureStageState(stage, state, &value), D3D_OK);
        return value;
    }
    D3DTestChain chain;
    // Taken from the chain and not released here, so it must not be used after the chain is gone.
    IDirect3DDevice7* device = nullptr;
};

} // namespace

TEST_F(Direct3DDeviceStates, ANewDeviceHasDirect3DsDefaults)
{
    EXPECT_EQ(State(D3DRENDERSTATE_ZENABLE), D3DZB_TRUE);
    EXPECT_EQ(State(D3DRENDERSTATE_CULLMODE), D3DCULL_CCW);
    EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(State(D3DRENDERSTATE_DESTBLEND), D3DBLEND_ZERO);
    EXPECT_EQ(State(D3DRENDERSTATE_LIGHTING), 1u);
    EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(State(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE), D3DMCS_COLOR1);
    EXPECT_EQ(Stage(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(Stage(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
    // By default each stage reads the coordinate set of its own number, so stage 3 gives 3.
    EXPECT_EQ(Stage(3, D3DTSS_TEXCOORDINDEX), 3u);
    EXPECT_EQ(Stage(0, D3DTSS_MINFILTER), D3DTFN_POINT);

    // Without a Z buffer the Z test starts off.
    IDirectDrawSurface7* plain = nullptr;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 8;
    // Made as a render target with nothing attached, so the second device finds no Z buffer.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    ASSERT_EQ(chain.directDraw->CreateSurface(&desc, &plain, nullptr), DD_OK);
    IDirect3DDevice7* second = nullptr;
    ASSERT_EQ(chain.direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, plain, &second), D3D_OK);
    // Starts at 1 so that D3DZB_FALSE, which is 0, can only come from the call.
    DWORD z = 1;
    second->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
    EXPECT_EQ(z, D3DZB_FALSE);
    second->Release();
    plain->Release();
}

TEST_F(Direct3DDeviceStates, StatesKeepWhatWasSetAndRefuseUnknownNumbers)
{
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 77), D3D_OK);
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHAREF), 77u);
    // The casts carry numbers that have no named state; they must be refused, not stored.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 1), DDERR_INVALIDPARAMS);
    DWORD value = 0;
    EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_ALPHAREF, nullptr), DDERR_INVALIDPARAMS);
    // Stages run from 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(25), 1),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, nullptr), DDERR_INVALIDPARAMS);
    (void)value;
    // ADDRESS sets both coordinates' modes.
    EXPECT_EQ(device->SetTextureStageState(2, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP), D3D_OK);
    EXPECT_EQ(Stage(2, D3DTSS_ADDRESSU), D3DTADDRESS_CLAMP);
    EXPECT_EQ(Stage(2, D3DTSS_ADDRESSV), D3DTADDRESS_CLAMP);
}

TEST_F(Direct3DDeviceStates, ASetTextureIsHeldUntilReplaced)
{
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(chain.directDraw->CreateSurface(&desc, &texture, nullptr), DD_OK);
    // Counted while the test still holds its reference. After the test's Release the count must
    // stay the same, as the device's own reference keeps the texture alive; it drops by one only
    // when stage 1 is set to null.
    int live = IDirectDrawSurface7::GetLiveCount();
    ASSERT_EQ(device->SetTexture(1, texture), D3D_OK);
    texture->Release();
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), live);
    IDirectDrawSurface7* got = nullptr;
    ASSERT_EQ(device->GetTexture(1, &got), D3D_OK);
    EXPECT_EQ(got, texture);
    // GetTexture hands out a reference of its own. Without this Release the count below would not
    // fall to live - 1.
    got->Release();
    ASSERT_EQ(device->SetTexture(1, nullptr), D3D_OK);
    EXPECT_EQ(IDirectDrawSurface7::GetLiveCount(), live - 1);
    // A Z buffer is no texture.
    EXPECT_EQ(device->SetTexture(0, chain.zBuffer), DDERR_INVALIDPARAMS);
    // The stage number is checked even when the call would only clear a texture.
    EXPECT_EQ(device->SetTexture(8, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Direct3DDeviceStates, LightsAreMadeBySettingOrSwitchingOn)
{
    D3DLIGHT7 light;
    // Nothing has touched light 3 yet, so both getters refuse it.
    EXPECT_EQ(device->GetLight(3, &light), DDERR_INVALIDPARAMS);
    int32_t on = -1;
    EXPECT_EQ(device->GetLightEnable(3, &on), DDERR_INVALIDPARAMS);
    // Switching on a light that was never set makes it with defaults: white, directional and
    // shining along +z.
    ASSERT_EQ(device->LightEnable(3, 1), D3D_OK);
    ASSERT_EQ(device->GetLight(3, &light), D3D_OK);
    EXPECT_EQ(light.dltType, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.dcvDiffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.dvDirection.z, 1.0f);
    device->GetLightEnable(3, &on);
    EXPECT_EQ(on, 1);

    D3DLIGHT7 spot;
    spot.dltType = D3DLIGHT_SPOT;
    EXPECT_EQ(device->SetLight(4, &spot), DDERR_INVALIDPARAMS); // no direction
    spot.dvDirection = D3DVECTOR{0, -1, 0};
    spot.dvPosition = D3DVECTOR{1, 2, 3};
    ASSERT_EQ(device->SetLight(4, &spot), D3D_OK);
    // Setting a light does not switch it on: the variable still holds 1 from light 3 and must
    // become 0.
    device->GetLightEnable(4, &on);
    EXPECT_EQ(on, 0);
    ASSERT_EQ(device->GetLight(4, &light), D3D_OK);
    EXPECT_FLOAT_EQ(light.dvPosition.z, 3.0f);
    EXPECT_EQ(device->SetLight(5, nullptr), DDERR_INVALIDPARAMS);

    D3DMATERIAL7 material;
    material.dcvAmbient.g = 0.25f;
    material.dvPower = 8.0f;
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    // A second struct, so the values compared below must have come from the device.
    D3DMATERIAL7 back;
    ASSERT_EQ(device->GetMaterial(&back), D3D_OK);
    EXPECT_FLOAT_EQ(back.dcvAmbient.g, 0.25f);
    EXPECT_FLOAT_EQ(back.dvPower, 8.0f);
}

TEST_F(Direct3DDeviceStates, TheCallLogShowsEveryStateCall)
{
    D3DCallLog::Enable(true);
    // Drops whatever was logged earlier, so the count of 2 covers just the two calls below.
    D3DCallLog::Clear();
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, 3);
    device->SetTextureStageState(1, D3DTSS_COLOROP, 4);
    ASSERT_EQ(D3DCallLog::Entries().size(), 2u);
    // The log prints raw numbers: ZFUNC appears as 23 and COLOROP as 1.
    EXPECT_EQ(D3DCallLog::Entries()[0], "IDirect3DDevice7::SetRenderState(23, 3)");
    EXPECT_EQ(D3DCallLog::Entries()[1], "IDirect3DDevice7::SetTextureStageState(1, 1, 4)");
    D3DFaults::FailCall("IDirect3DDevice7::SetRenderState", DDERR_GENERIC, 1);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZFUNC, 5), DDERR_GENERIC);
    // A call that is made to fail must leave the state alone: ZFUNC is still 3, not 5.
    EXPECT_EQ(State(D3DRENDERSTATE_ZFUNC), 3u);
}
