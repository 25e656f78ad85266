/*
 * Checks what materials, lights and texture stages send to the device, by reading its state back
 * and by counting logged calls. Setting a material takes two steps: Rast_SetMaterial sends the
 * colours and a changed texture factor, and D3D7_ApplyMaterial later sends the stages and colour
 * sources that differ from those in force. Much of the testing is about that comparison: repeated
 * states must send nothing, while a foreign texture, a cleared cache or a new device must make
 * them go out again. The last test draws a lit triangle and compares its colour with the light's.
 */
#include "D3D7_Materials.h"
#include "Q_LightMgr.h"
#include "Q_MaterialMgr.h"
#include "TextureFixture.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class D3D7_Materials : public TextureFixture {
  protected:
    // Asks for the device at each call instead of keeping it, because a test may replace it.
    static IDirect3DDevice7* Device() { return D3D7_GetDevice(); }

    // Reads from the device and not from the rasterizer's caches, so the value shows what was
    // really sent.
    static DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        Device()->GetRenderState(state, &value);
        return value;
    }
    static DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state)
    {
        DWORD value = 0;
        Device()->GetTextureStageState(stage, state, &value);
        return value;
    }
    static int32_t LightOn(DWORD index)
    {
        // The start value -1 keeps a light the device can't report on apart from one that is off,
        // which gives 0.
        int32_t on = -1;
        Device()->GetLightEnable(index, &on);
        return on;
    }

    // Starts an empty log, so that later counts cover just the calls made from here on.
    static void StartLog()
    {
        D3DCallLog::Clear();
        D3DCallLog::Enable(true);
    }
};

uint32_t Channel(uint32_t rgb, int shift)
{
    return (rgb >> shift) & 0xFF;
}

} // namespace

TEST_F(D3D7_Materials, StartUpSetsTheDefaultMaterialWithEveryStageOff)
{
    REQUIRE_DEVICE();
    Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(Q_String(u"RAST_DEFAULT"), nullptr, 1);
    Q_Material* material = Q_HandleToObject(handle);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material, D3D7_GetCurrentMaterial());
    // The sources are D3DMCS values: 0 takes the colour from the material, 1 from the vertex's
    // diffuse colour and 2 from its specular colour.
    EXPECT_EQ(1u, material->diffuseSource);
    EXPECT_EQ(2u, material->specularSource);
    EXPECT_EQ(1u, material->ambientSource);
    EXPECT_EQ(0u, material->emissiveSource);
    EXPECT_EQ(0x00FFFFFFu, material->diffuse.packed);
    // Direct3D 7 has eight texture stages.
    for (DWORD stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(D3DTOP_DISABLE, StageState(stage, D3DTSS_COLOROP)) << stage;
        EXPECT_EQ(D3DTOP_DISABLE, StageState(stage, D3DTSS_ALPHAOP)) << stage;
    }
    D3DMATERIAL7 sent;
    ASSERT_EQ(D3D_OK, Device()->GetMaterial(&sent));
    // The packed colour 0x00FFFFFF has full red and no alpha, and both must arrive like that.
    EXPECT_EQ(1.0f, sent.dcvDiffuse.r);
    EXPECT_EQ(0.0f, sent.dcvDiffuse.a);
    EXPECT_EQ(D3D_OK, Rast_SetDefaultMaterial());
}

TEST_F(D3D7_Materials, SetMaterialSendsTheColoursWithoutPowerAndTheTextureFactorOnChange)
{
    REQUIRE_DEVICE();
    Q_Material material;
    material.diffuse.SetARGB(0x80FF8000u);
    material.ambient.SetARGB(0x40102030u);
    material.specular.SetARGB(0xFF0000FFu);
    material.emissive.SetARGB(0xFF00FF00u);
    material.power = 25.0f;
    material.textureFactor.SetARGB(0xFF123456u);
    // Cleared here so that the 1 checked below must come from Rast_SetMaterial.
    material.changed = 0;
    StartLog();
    ASSERT_EQ(D3D_OK, Rast_SetMaterial(&material));
    EXPECT_EQ(&material, D3D7_GetCurrentMaterial());
    EXPECT_EQ(1, material.changed);
    D3DMATERIAL7 sent;
    Device()->GetMaterial(&sent);
    EXPECT_FLOAT_EQ(0x80 / 255.0f, sent.dcvDiffuse.a);
    EXPECT_FLOAT_EQ(0x80 / 255.0f, sent.dcvDiffuse.g);
    EXPECT_FLOAT_EQ(0x40 / 255.0f, sent.dcvAmbient.a);
    EXPECT_EQ(1.0f, sent.dcvSpecular.b);
    EXPECT_EQ(1.0f, sent.dcvEmissive.g);
    // The emissive colour was given alpha 0xFF, but its alpha is not passed on; the ambient alpha
    // of 0x40 is.
    EXPECT_EQ(0.0f, sent.dcvEmissive.a);
    // The power of 25 is held back: the device gets zero.
    EXPECT_EQ(0.0f, sent.dvPower);
    EXPECT_EQ(0xFF123456u, RenderState(D3DRENDERSTATE_TEXTUREFACTOR));
    EXPECT_EQ(0x80FF8000u, D3D7_GetMaterialColorCache(0).packed);
    // The same texture factor again is not sent again.
    Rast_SetMaterial(&material);
    // Over both calls the texture factor goes out once, while the colours go out each time.
    EXPECT_EQ(1u, D3DCallLog::Count("IDirect3DDevice7::SetRenderState"));
    EXPECT_EQ(2u, D3DCallLog::Count("IDirect3DDevice7::SetMaterial"));
    EXPECT_EQ(E_INVALIDARG, Rast_SetMaterial(nullptr));
    // The current material is kept by address, and this one is a local, so another has to take its
    // place before the test ends.
    Rast_SetDefaultMaterial();
}

TEST_F(D3D7_Materials, GetMaterialReadsTheDeviceMaterialKeepingAmbientAndEmissiveAlpha)
{
    REQUIRE_DEVICE();
    D3DMATERIAL7 sent;
    sent.dcvDiffuse = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 0.5f};
    sent.dcvAmbient = D3DCOLORVALUE{0.0f, 1.0f, 0.0f, 0.0f};
    sent.dcvEmissive = D3DCOLORVALUE{0.0f, 0.0f, 1.0f, 0.0f};
    sent.dvPower = 3.0f;
    Device()->SetMaterial(&sent);
    Q_Material material;
    ASSERT_EQ(D3D_OK, Rast_GetMaterial(&material));
    // An alpha of 0.5 is rounded to 0x80.
    EXPECT_EQ(0x80FF0000u, material.diffuse.packed);
    // The device's ambient alpha is 0, yet 0xFF is read: the alpha the new material already had is
    // kept.
    EXPECT_EQ(0xFF00FF00u, material.ambient.packed);
    EXPECT_EQ(0xFF0000FFu, material.emissive.packed);
    EXPECT_EQ(3.0f, material.power);
}

TEST_F(D3D7_Materials, LightsReachTheDeviceWithZMirroredAndWithoutAlpha)
{
    REQUIRE_DEVICE();
    // The values are all different from one another where it matters, so a swapped field would be
    // noticed.
    Q_Light light;
    light.type = Q_LIGHT_SPOT;
    light.index = 2;
    light.diffuse.SetARGB(0x80FF0000u);
    light.position.Set(1.0f, 2.0f, 3.0f);
    light.direction.Set(0.0f, 0.6f, 0.8f);
    light.range = 50.0f;
    light.attenuation1 = 0.25f;
    light.theta = 0.5f;
    light.phi = 1.0f;
    // The second argument switches the light on; the light's own index, 2, chooses the device
    // light.
    ASSERT_EQ(D3D_OK, Rast_SetLight(&light, 1));
    D3DLIGHT7 sent;
    ASSERT_EQ(D3D_OK, Device()->GetLight(2, &sent));
    EXPECT_EQ(D3DLIGHT_SPOT, sent.dltType);
    EXPECT_EQ(1.0f, sent.dvPosition.x);
    EXPECT_EQ(2.0f, sent.dvPosition.y);
    EXPECT_EQ(-3.0f, sent.dvPosition.z);
    EXPECT_EQ(-0.8f, sent.dvDirection.z);
    EXPECT_EQ(1.0f, sent.dcvDiffuse.r);
    // The colour had alpha 0x80, which is left out.
    EXPECT_EQ(0.0f, sent.dcvDiffuse.a);
    EXPECT_EQ(50.0f, sent.dvRange);
    // Falloff and the first attenuation were not set by the test; both arrive as 1.
    EXPECT_EQ(1.0f, sent.dvFalloff);
    EXPECT_EQ(1.0f, sent.dvAttenuation0);
    EXPECT_EQ(0.25f, sent.dvAttenuation1);
    EXPECT_EQ(0.5f, sent.dvTheta);
    EXPECT_EQ(1.0f, sent.dvPhi);
    EXPECT_EQ(1, LightOn(2));

    // Switching off sends no light, only the switch.
    StartLog();
    ASSERT_EQ(D3D_OK, Rast_SetLight(&light, 0));
    EXPECT_EQ(0u, D3DCallLog::Count("IDirect3DDevice7::SetLight"));
    EXPECT_EQ(1u, D3DCallLog::Count("IDirect3DDevice7::LightEnable"));
    EXPECT_EQ(0, LightOn(2));
}

TEST_F(D3D7_Materials, AmbientLightIsTheColourTimesTheIntensityClamped)
{
    REQUIRE_DEVICE();
    ASSERT_EQ(D3D_OK, Rast_SetAmbientLight(0.5f, Q_Color(0xFF804020u)));
    // Half of each byte, alpha included and rounded up: 0xFF gives 0x80, 0x80 gives 0x40, 0x40
    // gives 0x20 and 0x20 gives 0x10.
    EXPECT_EQ(0x80402010u, RenderState(D3DRENDERSTATE_AMBIENT));
    Rast_SetAmbientLight(4.0f, Q_Color(0x80402010u));
    // Four times 0x80 and 0x40 exceed a byte and stop at 0xFF; 0x20 and 0x10 become 0x80 and 0x40.
    EXPECT_EQ(0xFFFF8040u, RenderState(D3DRENDERSTATE_AMBIENT));
    Rast_SetAmbient(Q_Color(0x01020304u));
    // Rast_SetAmbient passes the colour on without scaling it.
    EXPECT_EQ(0x01020304u, RenderState(D3DRENDERSTATE_AMBIENT));
}

TEST_F(D3D7_Materials, TheLightManagerSwitchesDeviceLightsAndRestoresThem)
{
    REQUIRE_DEVICE();
    // The first light gets device index 0 and the second index 1.
    Q_LightHandle a = Q_LightMgr::CreateLight();
    Q_LightHandle b = Q_LightMgr::CreateLight();
    Q_HandleToObject(a)->type = Q_LIGHT_DIRECTIONAL;
    Q_HandleToObject(b)->type = Q_LIGHT_DIRECTIONAL;
    Q_LightMgr::EnableLight(a, 1);
    EXPECT_EQ(1, LightOn(0));
    // Light b was never on, so the device has never been given it.
    Q_LightMgr::EnableAllLights(0, 1);
    EXPECT_EQ(0, LightOn(0));
    // The check is for "not on" because the query may fail for a light the device doesn't know,
    // leaving -1.
    EXPECT_NE(1, LightOn(1));
    // With 1 as the second argument only the lights that were on before come back, which is light
    // a alone.
    Q_LightMgr::EnableAllLights(1, 1);
    EXPECT_EQ(1, LightOn(0));
    EXPECT_NE(1, LightOn(1));
    Q_LightMgr::EnableAllLights(1, 0);
    // With 0 as the second argument every light is switched on, including b, which had not been on
    // before.
    EXPECT_EQ(1, LightOn(1));
}

TEST_F(D3D7_Materials, StagesAreSentOnlyWhenTheirWordsChange)
{
    REQUIRE_DEVICE();
    Q_TextureHandle texture =
        Q_TextureMgr::LoadTexture(WriteTga("t.tga", images::ImageRgba(4, 4, images::Rgba(9, 9, 9))), 0);
    ASSERT_NE(nullptr, texture);
    Q_Material material;
    // Only stage 1 gets a texture, so the mask has just bit 1 set, 0x02.
    material.SetStageTexture(1, texture);
    material.stages[1].word2 |= 3u << 10; // reflection-vector coordinates
    ASSERT_EQ(0x02u, material.stageMask);
    Rast_SetMaterial(&material);
    D3D7_ApplyMaterial();
    // Applying the material clears the mark that Rast_SetMaterial set.
    EXPECT_EQ(0, material.changed);
    EXPECT_EQ(D3DTOP_DISABLE, StageState(0, D3DTSS_COLOROP));
    EXPECT_EQ(D3DTOP_MODULATE2X, StageState(1, D3DTSS_COLOROP));
    EXPECT_EQ(D3DTOP_MODULATE, StageState(1, D3DTSS_ALPHAOP));
    EXPECT_EQ(D3DTA_TEXTURE, StageState(1, D3DTSS_COLORARG1));
    EXPECT_EQ(D3DTA_CURRENT, StageState(1, D3DTSS_COLORARG2));
    EXPECT_EQ(2u, StageState(1, D3DTSS_MINFILTER));
    EXPECT_EQ(1u, StageState(1, D3DTSS_MIPFILTER));
    EXPECT_EQ(1u, StageState(1, D3DTSS_ADDRESS));
    // The upper half, 3, selects the reflection vector and the lower half names coordinate set 1.
    EXPECT_EQ(0x30001u, StageState(1, D3DTSS_TEXCOORDINDEX));
    IDirectDrawSurface7* bound = nullptr;
    Device()->GetTexture(1, &bound);
    EXPECT_EQ(SurfaceOf(texture), bound);
    if (bound)
        bound->Release();
    EXPECT_EQ(material.stages[1].word1, D3D7_GetStageCache(1).word1);

    // Nothing changed: the stages that are off stay off and the colour
    // sources are those in force, so nothing goes out.
    StartLog();
    D3D7_ApplyMaterial();
    EXPECT_EQ(0u, D3DCallLog::Count("IDirect3DDevice7::SetTextureStageState"));
    EXPECT_EQ(0u, D3DCallLog::Count("IDirect3DDevice7::SetTexture"));
    EXPECT_EQ(0u, D3DCallLog::Count("IDirect3DDevice7::SetRenderState"));

    // A material without stages turns stage 0 off and leaves the others alone.
    Q_Material plain;
    Rast_SetMaterial(&plain);
    D3D7_ApplyMaterial();
    EXPECT_EQ(D3DTOP_MODULATE2X, StageState(1, D3DTSS_COLOROP));
    // Unlike the plain material, clearing also turns off the stages after the first.
    Rast_ClearMaterial();
    EXPECT_EQ(D3DTOP_DISABLE, StageState(1, D3DTSS_COLOROP));
    // The mask covers two fields of five bits, the colour operation and, above it, the alpha
    // operation. Both hold 1, D3DTOP_DISABLE.
    EXPECT_EQ(0x3FFu & D3D7_GetStageCache(1).word1, 1u | 1u << 5);
}

// A material's stage gets its texture again after anything else was set
// there, while the material's other stage changes texture from draw to draw
// (the ground's texture runs over its cloud shadows).
TEST_F(D3D7_Materials, AStageGetsTheMaterialsTextureAgainAfterAnotherWasSetThere)
{
    REQUIRE_DEVICE();
    auto load = [&](const char* name, uint8_t grey) {
        return Q_TextureMgr::LoadTexture(WriteTga(name, images::ImageRgba(4, 4, images::Rgba(grey, grey, grey))), 0);
    };
    const Q_TextureHandle first = load("first.tga", 10), second = load("second.tga", 20),
                          shadows = load("shadows.tga", 30), other = load("other.tga", 40);
    ASSERT_TRUE(first && second && shadows && other);
    // Stage 0 will change its texture at every draw while stage 1 keeps the same one, so stage 1
    // is where a needed bind could be left out.
    Q_Material ground;
    ground.SetSingleTexture(first);
    ground.SetStageTexture(1, shadows);
    // Shares the first texture on stage 0 and differs on stage 1.
    Q_Material another;
    another.SetSingleTexture(first);
    another.SetStageTexture(1, other);
    const auto apply = [](Q_Material& material) {
        Rast_SetMaterial(&material);
        D3D7_ApplyMaterial();
    };
    // The reference is given back at once, because the pointer serves only for comparing
    // addresses.
    const auto stageTexture = [](DWORD stage) {
        IDirectDrawSurface7* bound = nullptr;
        Device()->GetTexture(stage, &bound);
        if (bound)
            bound->Release();
        return bound;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"another material's texture on the stage", [&] { apply(another); }},
        {"a texture set on the stage", [&] { Q_TextureMgr::GetTexture(other)->SetToStage(1); }},
        {"the stage cache cleared", [] { D3D7_ClearStageCache(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several draws with a changing stage 0 come first, so that stage 1 is settled before the
        // disturbance.
        for (const Q_TextureHandle run : {first, second, first}) {
            ground.SetSingleTexture(run);
            apply(ground);
        }
        c.change();
        // The second pass checks that the restored texture also stays in place when stage 0
        // changes once more.
        for (const Q_TextureHandle run : {second, first}) {
            ground.SetSingleTexture(run);
            apply(ground);
            EXPECT_EQ(SurfaceOf(run), stageTexture(0));
            EXPECT_EQ(SurfaceOf(shadows), stageTexture(1));
            // The cache must agree with the device, or the next comparison would start from a
            // wrong state.
            EXPECT_EQ(shadows, D3D7_GetStageTexture(1));
        }
    }
    Rast_ClearMaterial();
}

TEST_F(D3D7_Materials, StagesGoOffAndColourSourcesGoOutOnlyWhenTheyChangeAndAgainOnANewDevice)
{
    REQUIRE_DEVICE();
    Q_TextureHandle texture =
        Q_TextureMgr::LoadTexture(WriteTga("t.tga", images::ImageRgba(4, 4, images::Rgba(9, 9, 9))), 0);
    ASSERT_NE(nullptr, texture);
    Q_Material single; // stage 0, the default colour sources
    single.SetSingleTexture(texture);
    Q_Material two; // stages 0 and 1, other ambient and emissive sources
    two.SetStageTexture(0, texture);
    two.SetStageTexture(1, texture);
    two.ambientSource = D3DMCS_MATERIAL;
    two.emissiveSource = D3DMCS_COLOR2;
    // The log starts after Rast_SetMaterial, so it holds just what D3D7_ApplyMaterial sends.
    // Texture binds are filtered out, and the interface name is cut off at the "::".
    const auto apply = [](Q_Material& material) {
        Rast_SetMaterial(&material);
        StartLog();
        D3D7_ApplyMaterial();
        std::vector<std::string> calls;
        for (const std::string& entry : D3DCallLog::Entries())
            if (entry.find("SetTextureStageState") != std::string::npos ||
                entry.find("SetRenderState") != std::string::npos)
                calls.push_back(entry.substr(entry.find("::") + 2));
        D3DCallLog::Enable(false);
        return calls;
    };
    // These two calls only set the scene, so their lists are ignored: the device ends with two
    // stages on and the other colour sources.
    apply(single);
    apply(two);
    EXPECT_EQ(D3DMCS_MATERIAL, RenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE));
    EXPECT_EQ(D3DMCS_COLOR2, RenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE));
    EXPECT_EQ(D3DTOP_MODULATE2X, StageState(1, D3DTSS_COLOROP));

    // Back to one stage: stage 1 goes off, stages 2 to 7 were off already, and
    // only the two sources that differ are sent.
    const std::vector<std::string> back = {
        "SetTextureStageState(0, 1, 4)",  "SetTextureStageState(0, 4, 4)",  "SetTextureStageState(0, 2, 2)",
        "SetTextureStageState(0, 3, 0)",  "SetTextureStageState(0, 5, 2)",  "SetTextureStageState(0, 6, 0)",
        "SetTextureStageState(0, 17, 2)", "SetTextureStageState(0, 16, 2)", "SetTextureStageState(0, 18, 1)",
        "SetTextureStageState(0, 12, 3)", "SetTextureStageState(0, 11, 0)", "SetTextureStageState(1, 1, 1)",
        "SetTextureStageState(1, 4, 1)",  "SetRenderState(147, 1)",         "SetRenderState(148, 0)"};
    // In the list, "(1, 1, 1)" and "(1, 4, 1)" disable the colour and alpha operations of stage 1,
    // and render states 147 and 148 are the ambient and emissive sources.
    EXPECT_EQ(back, apply(single));
    EXPECT_EQ(D3DTOP_DISABLE, StageState(1, D3DTSS_COLOROP));
    EXPECT_EQ(D3DTOP_DISABLE, StageState(1, D3DTSS_ALPHAOP));
    // Applied a second time, the same material has nothing left to send.
    EXPECT_EQ(std::vector<std::string>{}, apply(single));

    // A new device starts from Direct3D's sources (ambient from the material):
    // the first draw sends the material's again.
    Rast_ReleaseDevice();
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Rast_CreateDevice(&mode, window), 0);
    // The list of calls is not needed here; the device's state is read instead.
    apply(single);
    EXPECT_EQ(D3DMCS_COLOR1, RenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE));
    EXPECT_EQ(D3DMCS_COLOR1, RenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE));
    EXPECT_EQ(D3DMCS_COLOR2, RenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE));
    EXPECT_EQ(D3DMCS_MATERIAL, RenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE));
    EXPECT_EQ(D3DTOP_MODULATE, StageState(0, D3DTSS_COLOROP));
    EXPECT_EQ(D3DTOP_DISABLE, StageState(1, D3DTSS_COLOROP));
}

TEST_F(D3D7_Materials, ALitTrianglesColourFollowsTheLight)
{
    REQUIRE_DEVICE();
    // Identity transforms: the triangle lies in clip space, facing the eye.
    struct LitVertex {
        // Position and then normal, the order that the D3DFVF_XYZ | D3DFVF_NORMAL format of the
        // draw requires.
        float x, y, z, nx, ny, nz;
    };
    // With corners at -1 and 3 the triangle covers the whole clip square from -1 to 1, so the
    // centre pixel is certainly inside.
    const LitVertex triangle[3] = {
        {-1, -1, 0.5f, 0, 0, -1}, {-1, 3, 0.5f, 0, 0, -1}, {3, -1, 0.5f, 0, 0, -1}};
    Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // A white material passes the light's colour on unchanged.
    Q_Material white;
    white.diffuse.Set(1.0f, 1.0f, 1.0f, 1.0f);
    white.ambient.Set(1.0f, 1.0f, 1.0f, 1.0f);
    Rast_SetMaterial(&white);

    Q_LightHandle sun = Q_LightMgr::CreateLight();
    Q_Light* light = Q_HandleToObject(sun);
    light->type = Q_LIGHT_DIRECTIONAL; // the default direction (0, 0, -1) reaches the triangle
    auto draw = [&] {
        Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF000000u));
        Rast_BeginScene();
        // The draw below goes straight to the device, so the stages and colour sources must be
        // sent by hand first.
        D3D7_ApplyMaterial();
        // The vertices have no colour, so Direct3D falls back on the material's colours even where
        // a source names the vertex.
        Device()->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL, triangle, 3, 0);
        Rast_EndScene();
        Rast_Present();
        return ShownPixel(32, 32);
    };

    struct Case {
        uint32_t light;
        uint32_t expected;
    };
    for (const Case& c :
         {Case{0xFFFF0000u, 0xFF0000u}, Case{0xFF00FF00u, 0x00FF00u}, Case{0xFF808080u, 0x808080u}}) {
        light->diffuse.SetARGB(c.light);
        // Editing the light changes nothing on the device by itself; enabling it again sends the
        // new colour.
        Q_LightMgr::EnableLight(sun, 1);
        const uint32_t got = draw();
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(Channel(c.expected, shift), Channel(got, shift), 2)
                << std::hex << c.light << " " << got;
    }
    // Off, only the ambient light is left: none, then a dark blue one.
    Q_LightMgr::EnableLight(sun, 0);
    EXPECT_EQ(0u, draw());
    Q_LightHandle ambient = Q_LightMgr::CreateLight();
    Q_HandleToObject(ambient)->type = Q_LIGHT_AMBIENT;
    Q_HandleToObject(ambient)->ambient.SetARGB(0xFF0000FFu);
    // For an ambient light the range serves as the intensity: 0.5 x 0xFF gives about 0x80 of blue.
    Q_HandleToObject(ambient)->range = 0.5f;
    Q_LightMgr::EnableLight(ambient, 1);
    const uint32_t got = draw();
    // Red and green must be exactly zero; only blue is subject to rounding.
    EXPECT_EQ(0u, got & 0xFFFF00u);
    EXPECT_NEAR(0x80, Channel(got, 0), 2);
}
