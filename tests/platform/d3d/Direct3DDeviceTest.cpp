/*
 * Draws, clears and sets transforms through a Direct3D 7 device that works on top of OpenGL, then
 * checks what came of it. Each test builds its own chain in the size it needs. Colours are read
 * back with BackBufferPixel, depth with glReadPixels, and viewports and transforms with the
 * device's getters. Two tests send their vertices straight to OpenGL between BeginScene and
 * EndScene, so they see the projection, depth range and culling that the device has set up there.
 */
#include "D3DDrawFixture.h"

#include "d3d/D3DGL.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class Direct3DDevice : public D3DTest {};

// Reads one pixel through the back buffer's DC, whose bits are stored row by row: in a 32-wide
// surface pixel (8, 4) is element 4 * 32 + 8 = 136. The coordinates are not checked, so callers
// must stay inside the surface. If GetDC fails, the value returned is a colour no test expects,
// and the caller's comparison fails.
uint32_t BackBufferPixel(D3DTestChain& chain, int32_t x, int32_t y)
{
    D3DDeviceContext* dc = nullptr;
    if (FAILED(chain.backBuffer->GetDC(&dc)))
        return 0xDEADBEEF;
    uint32_t pixel =
        dc->bits[static_cast<size_t>(y) * static_cast<size_t>(dc->width) + static_cast<size_t>(x)];
    chain.backBuffer->ReleaseDC(dc);
    return pixel;
}

// A Direct3D perspective matrix (left-handed, depth 0..1).
D3DMATRIX Perspective(float fov, float aspect, float zNear, float zFar)
{
    D3DMATRIX m;
    // The cotangent of half the angle: a field of view of 1.5707964 gives 1, which leaves x and y
    // unscaled.
    float w = std::cos(fov / 2) / std::sin(fov / 2);
    // Depth after the divide is q - q * zNear / z, which is 0 at zNear and 1 at zFar. For planes
    // at 1 and 100, q is about 1.0101.
    float q = zFar / (zFar - zNear);
    m.m[0][0] = w * aspect;
    m.m[1][1] = w;
    m.m[2][2] = q;
    // Copies the view depth into w, so that the perspective divide is a divide by z.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -q * zNear;
    return m;
}

// A quad of pre-transformed vertices over columns x0..x1 of a 32-pixel-high target.
void DrawColumns(D3DTestChain& chain, float x0, float x1, uint32_t colour)
{
    // Strip order: top left, top right, bottom left, bottom right. The depth of 0.5 lies in front
    // of the 1.0 that the clears write.
    const ScreenVertex quad[4] = {{x0, 0, 0.5f, 1, colour, 0, 0},
                                  {x1, 0, 0.5f, 1, colour, 0, 0},
                                  {x0, 32, 0.5f, 1, colour, 0, 0},
                                  {x1, 32, 0.5f, 1, colour, 0, 0}};
    // Opens a scene of its own, so it must not be called between BeginScene and EndScene: scenes
    // do not nest.
    chain.device->BeginScene();
    chain.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, quad, 4, 0);
    chain.device->EndScene();
}

} // namespace

TEST_F(Direct3DDevice, ClearStaysInsideTheViewport)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(32, 32));
    // Blackens everything while the viewport is still the whole target, so the pixels outside the
    // later viewport have a known colour.
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DVIEWPORT7 viewport;
    viewport.dwX = 8;
    viewport.dwY = 4;
    viewport.dwWidth = 8;
    viewport.dwHeight = 8;
    ASSERT_EQ(chain.device->SetViewport(&viewport), D3D_OK);
    // The rectangle asks for the whole target, but only its overlap with the viewport may turn
    // white: columns 8 to 15 and rows 4 to 11.
    D3DRECT whole{0, 0, 32, 32};
    ASSERT_EQ(chain.device->Clear(1, &whole, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    // The first and last pixels inside the viewport, then one just left of it, one just above it
    // and one past its far corner.
    EXPECT_EQ(BackBufferPixel(chain, 8, 4), 0xFFFFFFFFu);
    EXPECT_EQ(BackBufferPixel(chain, 15, 11), 0xFFFFFFFFu);
    EXPECT_EQ(BackBufferPixel(chain, 7, 4), 0xFF000000u);
    EXPECT_EQ(BackBufferPixel(chain, 8, 3), 0xFF000000u);
    EXPECT_EQ(BackBufferPixel(chain, 16, 12), 0xFF000000u);
}

// A frame's clear of colour and depth keeps the stencil as it was, whatever
// put it there; each case ends with such clears and then draws white where
// the stencil holds 5.
TEST_F(Direct3DDevice, ADepthClearKeepsTheStencilAsItWas)
{
    D3D_REQUIRE_OFFSCREEN();
    struct Case {
        const char* name;
        void (*put)(D3DTestChain&); // puts 5 in the stencil where the white is to show
        bool left, right;           // where the white shows, on the left half and the right
    };
    // The 5 gets into the stencil by a clear, by a draw, or by both in turn, because a depth clear
    // has to keep it in each case.
    const Case cases[] = {
        {"all cleared to 5",
         [](D3DTestChain& chain) { chain.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5); }, true,
         true},
        {"the left half cleared to 5",
         [](D3DTestChain& chain) {
             D3DRECT left{0, 0, 16, 32};
             chain.device->Clear(1, &left, D3DCLEAR_STENCIL, 0, 1.0f, 5);
         },
         true, false},
        {"5 drawn on the left half",
         [](D3DTestChain& chain) {
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, 1);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
             // Black on a black target: the draw changes nothing to be seen in colour and leaves
             // only its mark in the stencil.
             DrawColumns(chain, 0, 16, 0xFF000000);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, 0);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
         },
         true, false},
        {"5 drawn on the left half, then all cleared to 5 and drawn with the test off",
         [](D3DTestChain& chain) {
             // Sets no compare function and relies on the default, which always passes; the chain
             // is new, so no other case has changed it.
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, 1);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
             DrawColumns(chain, 0, 16, 0xFF000000);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, 0);
             // This clear replaces the mark on the left half. If the older drawn mark were wrongly
             // brought back later, the right half would not show white.
             chain.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5);
             DrawColumns(chain, 0, 32, 0xFF000000);
         },
         true, true},
        {"5 drawn on the left half from a buffer, drawn again after all was cleared to 0",
         [](D3DTestChain& chain) {
             // The second draw of the buffer, with nothing set since the
             // first, takes the device's short way.
             struct Vertex {
                 float x, y, z;
                 uint32_t colour;
             };
             // With the transforms a new device starts with, x from -1 to 0 covers the left half
             // of the target, columns 0 to 15.
             const Vertex quad[4] = {{-1.0f, -1.0f, 0.5f, 0xFF000000u},
                                     {0.0f, -1.0f, 0.5f, 0xFF000000u},
                                     {-1.0f, 1.0f, 0.5f, 0xFF000000u},
                                     {0.0f, 1.0f, 0.5f, 0xFF000000u}};
             D3DVERTEXBUFFERDESC desc;
             desc.dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
             desc.dwNumVertices = 4;
             IDirect3DVertexBuffer7* buffer = nullptr;
             // A failed ASSERT in here leaves only this lambda; the loop below still goes on to
             // draw and compare.
             ASSERT_EQ(chain.direct3D->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
             void* data = nullptr;
             ASSERT_EQ(buffer->Lock(DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &data, nullptr), D3D_OK);
             std::memcpy(data, quad, sizeof quad);
             ASSERT_EQ(buffer->Unlock(), D3D_OK);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, 1);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
             chain.device->BeginScene();
             EXPECT_EQ(chain.device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
             // Wipes the 5 that the first draw left, so only the second draw can put it back. If
             // the short way missed the stencil, the left half would stay black.
             chain.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
             EXPECT_EQ(chain.device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
             chain.device->EndScene();
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, 0);
             // Puts the stencil states back, so the drawing that follows does not write 5 anywhere
             // else.
             chain.device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
             buffer->Release();
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DTestChain chain;
        // A new chain for each case, so neither stencil contents nor states leak from one to the
        // next.
        ASSERT_TRUE(chain.Build(32, 32, true));
        // With lighting off and stage 0 passing the diffuse colour through, a drawn pixel has
        // exactly its vertex colour. Culling is off because the vertex buffer's quad runs
        // counter-clockwise on the screen and would be dropped by default.
        chain.device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        chain.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        chain.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        chain.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        // A frame before: the stencil as a fresh buffer has it.
        chain.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        DrawColumns(chain, 0, 32, 0xFF000000);
        c.put(chain);
        // The stencil flag is not given, so the 0 passed as the stencil value must have no effect.
        // Two clears in a row also show that the stencil outlasts more than one frame.
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_EQ(
                chain.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
                D3D_OK);
        chain.device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, 1);
        // Lets white through only where the stencil still holds 5; everywhere else the black of
        // the last clear stays.
        chain.device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
        chain.device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
        chain.device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
        DrawColumns(chain, 0, 32, 0xFFFFFFFF);
        // Column 4 stands for the left half and column 28 for the right, both well away from the
        // border at column 16.
        EXPECT_EQ(BackBufferPixel(chain, 4, 16), c.left ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(BackBufferPixel(chain, 28, 16), c.right ? 0xFFFFFFFFu : 0xFF000000u);
    }
}

TEST_F(Direct3DDevice, ViewportMustLieInsideTheRenderTarget)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(32, 16));
    struct Case {
        D3DVIEWPORT7 viewport;
        HRESULT result;
    };
    // A viewport may fill the 32x16 target but not pass its edge, be empty, or have depths outside
    // 0 to 1. The start at 0xFFFFFFF0 tests overflow: adding the width of 32 wraps round to 16,
    // which would look as if it fitted. The order matters, as the two rows after the last accepted
    // one must be refused for the check below.
    const Case cases[] = {
        {{0, 0, 32, 16, 0.0f, 1.0f}, D3D_OK},
        {{1, 0, 32, 16, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
        {{0, 0, 32, 17, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
        {{0, 0, 0, 16, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
        {{0xFFFFFFF0u, 0, 32, 16, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
        {{4, 4, 8, 8, 0.25f, 0.5f}, D3D_OK},
        {{0, 0, 8, 8, -0.1f, 1.0f}, DDERR_INVALIDPARAMS},
        {{0, 0, 8, 8, 0.0f, 1.5f}, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chain.device->SetViewport(&c.viewport), c.result)
            << c.viewport.dwX << "," << c.viewport.dwWidth;
    // Refused viewports leave the last accepted one in place, here the one that starts at 4 with
    // depths 0.25 to 0.5.
    D3DVIEWPORT7 kept;
    ASSERT_EQ(chain.device->GetViewport(&kept), D3D_OK);
    EXPECT_EQ(kept.dwX, 4u);
    EXPECT_EQ(kept.dvMaxZ, 0.5f);
}

TEST_F(Direct3DDevice, ScenesDoNotNest)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(8, 8));
    EXPECT_EQ(chain.device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(chain.device->BeginScene(), D3D_OK);
    // The refused second BeginScene leaves the first scene open, which is why the EndScene after
    // it succeeds.
    EXPECT_EQ(chain.device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(chain.device->EndScene(), D3D_OK);
    DWORD passes = 0;
    EXPECT_EQ(chain.device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
}

TEST_F(Direct3DDevice, DepthFollowsTheDirect3DProjectionAndDepthRange)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(16, 16));
    const float zNear = 1.0f, zFar = 100.0f, depth = 10.0f;
    D3DMATRIX projection = Perspective(1.5707964f, 1.0f, zNear, zFar);
    ASSERT_EQ(chain.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // Squeezes depth into 0 to 0.5, so the test covers the viewport's depth range together with
    // the projection.
    D3DVIEWPORT7 viewport{0, 0, 16, 16, 0.0f, 0.5f};
    ASSERT_EQ(chain.device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(chain.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(chain.device->BeginScene(), D3D_OK);

    // A quad facing the viewer at view depth 10 (Direct3D looks down +z),
    // drawn clockwise as Direct3D's front faces are.
    glDisable(GL_LIGHTING);
    // At depth 10 with a scale of 1, the corners at 50 land at 5 times the screen's half width, so
    // the quad surely covers the pixel read below.
    glBegin(GL_QUADS);
    glVertex3f(-50, 50, depth);
    glVertex3f(50, 50, depth);
    glVertex3f(50, -50, depth);
    glVertex3f(-50, -50, depth);
    glEnd();
    ASSERT_EQ(chain.device->EndScene(), D3D_OK);

    // No stored depth can be -1, so a read that fails cannot pass for a result.
    GLfloat stored = -1.0f;
    // glReadPixels reads from the bound read framebuffer, so the back buffer's is bound first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, chain.backBuffer->GetFramebuffer());
    glReadPixels(8, 8, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &stored);
    float q = zFar / (zFar - zNear);
    // With q about 1.0101 this is (1.0101 - 0.1010) * 0.5, or about 0.4545.
    float expected = (q - q * zNear / depth) * 0.5f; // Direct3D's depth, in the range 0..0.5
    EXPECT_NEAR(stored, expected, 1e-4);
}

TEST_F(Direct3DDevice, CounterClockwiseFacesAreCulledByDefault)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(16, 16));
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    chain.device->BeginScene();
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    // White, in front of the cleared depth and as large as the whole view: if it were not culled,
    // the pixel at the centre would turn white.
    glBegin(GL_QUADS); // counter-clockwise on the screen
    glVertex3f(-1, 1, 0.5f);
    glVertex3f(-1, -1, 0.5f);
    glVertex3f(1, -1, 0.5f);
    glVertex3f(1, 1, 0.5f);
    glEnd();
    chain.device->EndScene();
    EXPECT_EQ(BackBufferPixel(chain, 8, 8), 0xFF000000u);
}

TEST_F(Direct3DDevice, TransformsAreKeptAsGiven)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(8, 8));
    D3DMATRIX world = IDirect3DDevice7::Identity();
    // An entry that is 0 in the identity, so reading 5 back shows that the matrix was stored.
    world.m[3][0] = 5.0f;
    ASSERT_EQ(chain.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    D3DMATRIX read;
    ASSERT_EQ(chain.device->GetTransform(D3DTRANSFORMSTATE_WORLD, &read), D3D_OK);
    EXPECT_EQ(read.m[3][0], 5.0f);
    // The view matrix must still have 0 here: setting the world matrix may not change it.
    ASSERT_EQ(chain.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &read), D3D_OK);
    EXPECT_EQ(read.m[3][0], 0.0f);
    EXPECT_EQ(chain.device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(9), &world), DDERR_INVALIDPARAMS);
}

TEST_F(Direct3DDevice, EachTextureStageKeepsItsOwnTransform)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(8, 8));
    D3DMATRIX shift = IDirect3DDevice7::Identity();
    // Also 0 in the identity, so the 0.25 can be told from a stage that was never set.
    shift.m[2][0] = 0.25f;
    ASSERT_EQ(chain.device->SetTransform(D3DTRANSFORMSTATE_TEXTURE3, &shift), D3D_OK);
    D3DMATRIX read;
    ASSERT_EQ(chain.device->GetTransform(D3DTRANSFORMSTATE_TEXTURE3, &read), D3D_OK);
    EXPECT_EQ(read.m[2][0], 0.25f);
    // The other stages keep the identity they start with.
    ASSERT_EQ(chain.device->GetTransform(D3DTRANSFORMSTATE_TEXTURE0, &read), D3D_OK);
    // The 0 shows that stage 3's shift did not spread to stage 0; the 1 on the diagonal tells an
    // identity from a matrix of zeros.
    EXPECT_EQ(read.m[2][0], 0.0f);
    EXPECT_EQ(read.m[0][0], 1.0f);
    ASSERT_EQ(chain.device->GetTransform(D3DTRANSFORMSTATE_TEXTURE7, &read), D3D_OK);
    EXPECT_EQ(read.m[3][3], 1.0f);
    // Past the eighth stage there is none.
    EXPECT_EQ(chain.device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(24), &shift), DDERR_INVALIDPARAMS);
    // The texture transforms are numbered 16 to 23, so 15 and 24 are the neighbours on either
    // side.
    EXPECT_EQ(chain.device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(15), &read), DDERR_INVALIDPARAMS);
}
