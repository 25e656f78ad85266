/*
 * Renders a scene into the six faces of an environment cube and reads the faces back as pixels.
 * D3D7_RenderCubeMap calls DrawScene once per face; the callback finds its Scene through an
 * integer argument, draws either a flat colour chosen by the call count or two quads in the world,
 * and counts the call. The request is remembered and used again when a cube is made, so the tests
 * follow the count across a resize and a second cube. Others check that device state is put back
 * and that a null callback changes nothing.
 */
#include "D3D7_EnvMap.h"
#include "Q_RasterContext.h"
#include "TextureFixture.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DDevice.h"

#include <cstring>

namespace {

class D3D7_EnvMap : public TextureFixture {
  protected:
    void TearDown() override
    {
        // The remembered request holds the address of a Scene local to the test that has just
        // ended. It is forgotten before the base class tears down, so that no cube made later
        // calls back with a dead object.
        D3D7_ForgetCubeMapRequest();
        TextureFixture::TearDown();
    }

    Q_TextureHandle LoadCube()
    {
        Q_TextureHandle handle = nullptr;
        EXPECT_EQ(D3D7_LoadEnvironmentMap(&handle, Q_String("SKY")), 1);
        return handle;
    }

    // The first face is the record's own surface and the other five are in the array, so face 3 is
    // pCubeFaces[2]. The face must be from 0 to 5. No reference is added, so the caller must not
    // release the result.
    static IDirectDrawSurface7* Face(Q_TextureHandle handle, int face)
    {
        Q_TextureSurface* record = Q_TextureMgr::GetTexture(handle)->GetRecord();
        return face == 0 ? record->pSurface : record->pCubeFaces[face - 1];
    }

    // The colour at the centre of a face, 0xRRGGBB.
    static uint32_t FaceCentre(Q_TextureHandle handle, int face)
    {
        // Faces are 256 pixels wide, so row 128, column 128 is at index 128 x 256 + 128 = 32896.
        std::vector<uint32_t> argb = SurfaceArgb(Face(handle, face));
        // The value for a failed read has a non-zero top byte, so it can't equal a colour whose
        // alpha has been masked off.
        return argb.empty() ? 0xDEADBEEF : argb[128 * 256 + 128] & 0xFFFFFF;
    }
};

// What the scene callback sees.
struct Scene {
    // Counts over every render the Scene is used for, and also picks the face colour.
    int calls = 0;
    bool world = false; // a quad at (5, 0, 0) and one at (0, 5, 0) instead of one over the face
};

// The colours differ from one another, so swapped faces would show. Pure blue is left out because
// it is what a face shows where nothing was drawn.
const uint32_t kFaceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF};

void DrawScene(uintptr_t value)
{
    // The callback's value is the address of the Scene, which therefore has to live as long as the
    // request may be used.
    auto* scene = reinterpret_cast<Scene*>(value);
    Rast_SetCullMode(1);
    // These vertices have no normals; with lighting off their own colours are shown.
    Rast_SetLighting(0, 0);
    Rast_SetDefaultMaterial();
    if (scene->world) {
        struct Vertex {
            float x, y, z;
            uint32_t colour;
        };
        // Both quads are given in world coordinates, so the view of each face decides whether they
        // appear in it.
        const Vertex east[4] = {
            {5, -1, -1, 0xFFFF0000}, {5, 1, -1, 0xFFFF0000}, {5, -1, 1, 0xFFFF0000}, {5, 1, 1, 0xFFFF0000}};
        const Vertex north[4] = {
            {-1, 5, -1, 0xFF00FF00}, {1, 5, -1, 0xFF00FF00}, {-1, 5, 1, 0xFF00FF00}, {1, 5, 1, 0xFF00FF00}};
        Rast_DrawTriangleStrip(east, 4, D3DFVF_XYZ | D3DFVF_DIFFUSE);
        Rast_DrawTriangleStrip(north, 4, D3DFVF_XYZ | D3DFVF_DIFFUSE);
    } else {
        struct Vertex {
            float x, y, z, rhw;
            uint32_t colour;
        };
        // The remainder starts the colours over with each render: call 6 uses colour 0 again, so
        // face 0 is red every time.
        const uint32_t colour = kFaceColours[scene->calls % 6];
        // The quad is already in screen coordinates and covers a whole 256 x 256 face, whatever
        // the direction of the view.
        const Vertex quad[4] = {{0, 0, 0.5f, 1, colour},
                                {256, 0, 0.5f, 1, colour},
                                {0, 256, 0.5f, 1, colour},
                                {256, 256, 0.5f, 1, colour}};
        Rast_DrawTriangleStrip(quad, 4, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    }
    // Counting comes last, so the first face gets colour 0.
    ++scene->calls;
}

} // namespace

TEST_F(D3D7_EnvMap, StartUpPublishesTheHooksAndTheContextClearsThem)
{
    REQUIRE_DEVICE();
    EXPECT_EQ(Rasterizer_LoadEnvironmentMap, &D3D7_LoadEnvironmentMap);
    EXPECT_EQ(Rasterizer_RenderCubeMap, &D3D7_RenderCubeMap);
    EXPECT_EQ(Rasterizer_ShowCubeMapFaces, &D3D7_ShowCubeMapFaces);
    Q_TextureHandle handle = LoadCube();
    ASSERT_NE(handle, nullptr);
    {
        Q_RasterContext context;
        EXPECT_EQ(Rasterizer_ReleaseEnvironmentMap, nullptr);
        context.m_hTexture = handle;
        // A non-zero value is put in so that Release can be seen to clear it.
        context.m_nWords[2] = 9;
        context.Release();
        EXPECT_EQ(context.m_hTexture, nullptr);
        EXPECT_EQ(context.m_nWords[2], 0u);
    }
    // The context gave the cube back.
    EXPECT_EQ(Q_TextureMgr::GetTexture(handle), nullptr);
}

TEST_F(D3D7_EnvMap, EachFaceShowsWhatTheSceneDrewForIt)
{
    REQUIRE_DEVICE();
    Q_TextureHandle handle = LoadCube();
    ASSERT_NE(handle, nullptr);
    Scene scene;
    D3D7_RenderCubeMap(handle, Q_Vec3(0, 0, 0), &DrawScene, reinterpret_cast<uintptr_t>(&scene), 256, 256);
    EXPECT_EQ(scene.calls, 6);
    // Call n painted colour n, so a match also proves the order in which the faces are rendered.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(FaceCentre(handle, face), kFaceColours[face] & 0xFFFFFF) << "face " << face;
    EXPECT_EQ(D3D7_ReleaseEnvironmentMap(handle), 1);
}

TEST_F(D3D7_EnvMap, TheFacesLookAlongTheirDirectionsFromTheCentre)
{
    REQUIRE_DEVICE();
    Q_TextureHandle handle = LoadCube();
    Scene scene;
    scene.world = true;
    D3D7_RenderCubeMap(handle, Q_Vec3(0, 0, 0), &DrawScene, reinterpret_cast<uintptr_t>(&scene), 256, 256);
    // +X sees the quad east of the centre, the fifth face (+Y) the one north of
    // it; the others see only the clear colour.
    EXPECT_EQ(FaceCentre(handle, 0), 0xFF0000u);
    EXPECT_EQ(FaceCentre(handle, 4), 0x00FF00u);
    for (int face : {1, 2, 3, 5})
        EXPECT_EQ(FaceCentre(handle, face), 0x0000FFu) << "face " << face;
    // From a centre beyond the east quad, +X sees nothing and -X sees it.
    D3D7_RenderCubeMap(handle, Q_Vec3(8, 0, 0), &DrawScene, reinterpret_cast<uintptr_t>(&scene), 256, 256);
    // Seen from x = 8, the quad at x = 5 lies 3 units towards -X.
    EXPECT_EQ(FaceCentre(handle, 0), 0x0000FFu);
    EXPECT_EQ(FaceCentre(handle, 1), 0xFF0000u);
}

TEST_F(D3D7_EnvMap, RenderingPutsTargetViewportAndTransformsBack)
{
    REQUIRE_DEVICE();
    Q_TextureHandle handle = LoadCube();
    // Viewport, transforms and the render state below get unusual values, so that leaving them at
    // a default or at a face's settings would be noticed.
    Q_Viewport viewport{2, 3, 40, 30, 0.0f, 1.0f};
    ASSERT_EQ(Rasterizer_SetViewport(viewport), D3D_OK);
    Q_Matrix4 world;
    world.m[12] = 4.0f;
    Rasterizer_SetWorld(world);
    Q_Matrix4 matrix;
    Rasterizer_SetView(&matrix, Q_Vec3(1, 2, 3), Q_Vec3(4, 5, 6), Q_Vec3(0, 0, 1));
    Rasterizer_SetProjection(&matrix, 1.0f, 1.25f, 0.5f, 300.0f);
    // Copies are needed, since these globals change while the faces are rendered.
    const Q_Matrix4 view = Rasterizer_ViewMatrix, projection = Rasterizer_ProjectionMatrix;
    IDirect3DDevice7* device = D3D7_GetDevice();
    D3DVIEWPORT7 before;
    device->GetViewport(&before);
    device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, 1);

    // The cube is rendered inside an open scene, which must be open again afterwards.
    Rast_BeginScene();
    Scene scene;
    D3D7_RenderCubeMap(handle, Q_Vec3(0, 0, 0), &DrawScene, reinterpret_cast<uintptr_t>(&scene), 20, 20);
    EXPECT_TRUE(device->IsInScene());
    Rast_EndScene();
    EXPECT_EQ(scene.calls, 6);

    IDirectDrawSurface7* target = nullptr;
    device->GetRenderTarget(&target);
    EXPECT_EQ(target, D3D7_GetBackBuffer());
    // GetRenderTarget adds a reference, which has to be given back.
    target->Release();
    D3DVIEWPORT7 after;
    device->GetViewport(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(std::memcmp(Rasterizer_WorldMatrix.m, world.m, sizeof(world.m)), 0);
    EXPECT_EQ(std::memcmp(Rasterizer_ViewMatrix.m, view.m, sizeof(view.m)), 0);
    EXPECT_EQ(std::memcmp(Rasterizer_ProjectionMatrix.m, projection.m, sizeof(projection.m)), 0);
    // The look-at and projection parameters must come back too, not just the matrices made from
    // them.
    EXPECT_FLOAT_EQ(Rasterizer_CurrentLookAt.eye.z, 3.0f);
    EXPECT_FLOAT_EQ(Rasterizer_CurrentProjection.aspect, 1.25f);
    DWORD antialias = 0;
    device->GetRenderState(D3DRENDERSTATE_ANTIALIAS, &antialias);
    EXPECT_EQ(antialias, 1u);
    EXPECT_EQ(D3D7_GetCubeMapRequest().width, 20u);
}

TEST_F(D3D7_EnvMap, WithoutACallbackNothingHappens)
{
    REQUIRE_DEVICE();
    Q_TextureHandle handle = LoadCube();
    Scene scene;
    D3D7_RenderCubeMap(handle, Q_Vec3(1, 1, 1), &DrawScene, reinterpret_cast<uintptr_t>(&scene), 256, 256);
    // The log starts after the valid request, so the call with no callback has to leave it empty.
    D3DCallLog::Clear();
    D3DCallLog::Enable(true);
    D3D7_RenderCubeMap(handle, Q_Vec3(2, 2, 2), nullptr, 7, 64, 64);
    EXPECT_TRUE(D3DCallLog::Entries().empty());
    EXPECT_EQ(D3D7_GetCubeMapRequest().callback, &DrawScene);
    // The centre is still that of the first request, 1 and not 2.
    EXPECT_FLOAT_EQ(D3D7_GetCubeMapRequest().centre.x, 1.0f);
    EXPECT_EQ(D3D7_GetCubeMapRequest().width, 256u);
}

TEST_F(D3D7_EnvMap, ACubeMadeAgainShowsTheLastRequest)
{
    REQUIRE_DEVICE();
    Q_TextureHandle handle = LoadCube();
    Scene scene;
    D3D7_RenderCubeMap(handle, Q_Vec3(0, 0, 0), &DrawScene, reinterpret_cast<uintptr_t>(&scene), 256, 256);
    ASSERT_EQ(scene.calls, 6);
    RECT rect{0, 0, 64, 64};
    ASSERT_GE(Rast_ResizeWindow(&rect), 0);
    // Resizing makes the cube again and renders the remembered request: 6 + 6 = 12 calls.
    EXPECT_EQ(scene.calls, 12);
    EXPECT_EQ(FaceCentre(handle, 0), kFaceColours[0] & 0xFFFFFF);
    // A new cube is rendered at once as well.
    Q_TextureHandle second = nullptr;
    ASSERT_EQ(D3D7_LoadEnvironmentMap(&second, Q_String("SECOND")), 1);
    EXPECT_EQ(scene.calls, 18);
}

TEST_F(D3D7_EnvMap, ShowingTheFacesDrawsThemInARowAtTheTopLeft)
{
    // Six faces of 64 pixels need 384 columns and 64 rows, so some of the window stays free beside
    // and below them.
    REQUIRE_WINDOW(400, 80);
    ASSERT_GE(StartDevice(), 0);
    Q_TextureHandle handle = LoadCube();
    Scene scene;
    D3D7_RenderCubeMap(handle, Q_Vec3(0, 0, 0), &DrawScene, reinterpret_cast<uintptr_t>(&scene), 256, 256);
    Rast_SetDefaultMaterial();
    IDirect3DDevice7* device = D3D7_GetDevice();
    // The default material leaves the stages off, so stage 0 is switched on directly at the
    // device, after the material, to show the texture's colour alone.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Rast_SetCullMode(1);
    Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF000000u));
    Rast_BeginScene();
    D3D7_ShowCubeMapFaces(handle);
    Rast_EndScene();
    Rast_Present();
    // Each face is read at its centre: x = 64 x 5 + 32 = 352 for the last one.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(ShownPixel(64 * face + 32, 32), kFaceColours[face] & 0xFFFFFF) << "face " << face;
    // Row 70 lies below the faces and keeps the clear colour.
    EXPECT_EQ(ShownPixel(32, 70), 0u);
    IDirectDrawSurface7* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, Face(handle, 0));
    bound->Release();
}
