/*
 * Draws small quads and triangles through a Direct3D 7 device and compares the pixels read back
 * with colours worked out by hand. A test sets states on the shared fixture's device, clears,
 * draws (through DrawQuad or between BeginScene and EndScene) and then samples the window. The
 * first tests take one feature at a time: coverage, blending, stages, depth, fog, light. The later
 * ones put a change between two draws and expect the second draw to show it. Device states outlive
 * a draw, so loops set again what an earlier case changed, and textures leave their stage before
 * they are released.
 */
#include "D3DDrawFixture.h"

#include "d3d/D3DOffscreenWindow.h"
#include "d3d/D3DTextureTypes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// A vertex in world space with a normal and one coordinate set (FVF 0x112).
struct NormalTexVertex {
    // The order is the one the vertex format lays down: position, normal, then coordinates. The
    // eight floats leave no padding, so the array can go to a draw call as it is; a field added or
    // moved here must go with a change of the format below.
    float x, y, z, nx, ny, nz, u, v;
};
// The three flags must describe NormalTexVertex exactly, since the device works out the stride and
// the offsets from them and not from the C++ type.
constexpr DWORD kNormalTexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Helpers for the texture coordinate tests. One puts up a texture whose colour tells which half of
// it was read, the other makes a quad that reads a single u everywhere, so one pixel is enough to
// tell where a transform sent the coordinate.
class Direct3DDeviceDraw : public D3DDrawFixture {
  protected:
    // Stage 0 shows a texture of two texels, red then green, alone; null when
    // it cannot be made.
    IDirectDrawSurface7* UseRedGreenTexture()
    {
        // Two texels across put their border at u = 0.5. The tests use 0.25 and 0.75, the texels'
        // centres, so a coordinate moved by half the texture changes the colour outright from red
        // to green or back.
        IDirectDrawSurface7* texture = MakeTexture(2, 1, {0xFFFF0000u, 0xFF00FF00u});
        if (!texture)
            return nullptr;
        // The stage's operation is left as it stands; this sets the texture and the first
        // arguments of colour and alpha. With an operation that reads a second argument the
        // texture would not show alone.
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        // The caller owns the texture: it takes it off stage 0 and then calls Release, as both
        // tests that use this helper do at their end.
        return texture;
    }

    // A strip filling the window under identity transforms, every vertex at (u, 0.5).
    static std::array<NormalTexVertex, 4> WindowQuad(float u)
    {
        // Strip order: top left, top right, bottom left, bottom right, which winds clockwise on
        // the screen. The normals point at the viewer along -z. With u and v equal at all four
        // corners, interpolation cannot vary them, so the whole window shows one texel unless a
        // stage generates its coordinates from elsewhere.
        return {{{-1, 1, 0.5f, 0, 0, -1, u, 0.5f},
                 {1, 1, 0.5f, 0, 0, -1, u, 0.5f},
                 {-1, -1, 0.5f, 0, 0, -1, u, 0.5f},
                 {1, -1, 0.5f, 0, 0, -1, u, 0.5f}}};
    }
};

// Pixels of the colour inside the rectangle, the background outside.
void ExpectRectangle(const std::vector<uint32_t>& pixels, int32_t size, int32_t x0, int32_t y0, int32_t x1,
                     int32_t y1, uint32_t colour, uint32_t background)
{
    // Guards the indexing below against a read-back of the wrong size. A failed ASSERT returns
    // from this function alone; the calling test records the failure and goes on.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size * size));
    int wrong = 0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            // The right and bottom edges are exclusive. For 3, 5 to 9, 7 the inside is columns 3
            // to 8 and rows 5 to 6, twelve pixels.
            bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            uint32_t expected = inside ? colour : background;
            uint32_t got = pixels[static_cast<size_t>(y * size + x)];
            // The count goes up on mismatches alone, because && skips the increment when the
            // colours agree. It keeps counting past four, while the message stops there, so a
            // wholly wrong picture gives four lines and a total instead of a thousand lines.
            if (got != expected && wrong++ < 4)
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << got << " not "
                              << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// How a draw's vertices reach the stages: fixed function unlit, or lit
// through the lighting program (a point light that reaches nothing, the
// material's emissive colour), whose output the stage ignores.
enum class Path { kUnlit, kLitProgram };

// Puts the device on one of the two vertex paths. Callers loop over both with the same cases and
// the same expected colours, so a stage's coordinates have to come out alike whichever path made
// them.
void UsePath(IDirect3DDevice7* device, Path path)
{
    if (path == Path::kUnlit) {
        // The light is switched off along with the lighting, so a light left on by the program
        // path does not come back when a later test step turns lighting on.
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        device->LightEnable(0, 0);
        return;
    }
    D3DMATERIAL7 material;
    // White emission gives the lit vertices a plain colour without help from the light. The stage
    // in these tests selects its texture, so this colour does not reach the pixels.
    material.dcvEmissive = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    D3DLIGHT7 light;
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    // The light is about 50 units from the quads at z = 0.5 and its range is 1, so it adds nothing
    // to them. It still counts as an enabled point light, which is what sends the draw through the
    // program.
    light.dvPosition = D3DVECTOR{0.0f, 0.0f, -50.0f};
    light.dvRange = 1.0f;
    // The constant term keeps the attenuation's divisor from being zero.
    light.dvAttenuation0 = 1.0f;
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
}

// Text for SCOPED_TRACE, so that a failure in a shared table says which path it came from.
const char* NameOf(Path path)
{
    return path == Path::kUnlit ? "unlit" : "lit through the program";
}

} // namespace

// A clear of the whole target writes the depth it is given whatever the
// device's Z write state, and the draws after it write depth or not as that
// state says.
TEST_F(Direct3DDeviceDraw, AClearWritesDepthWhateverTheZWritesAndTheDrawsAfterItKeepThem)
{
    // LESSEQUAL lets an equal depth pass, so the depths below are all distinct and each comparison
    // has one answer.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    for (const bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "Z writes on" : "Z writes off");
        // Writes are on for this clear whatever the round tests, so that both rounds start from
        // the same depth of 1 and not from what the previous round left.
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        Clear(0xFF000000); // depth 1
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, writes ? 1 : 0);
        // Covers the window in red at 0.3. The depth buffer then holds 0.3 with writes on and
        // still 1 with writes off, two different starting points for the depth clear that follows.
        ASSERT_EQ(DrawQuad(Quad(0, 0, 32, 32, 0xFFFF0000, 0.3f)), D3D_OK); // the write state applied
        // No rectangles means the whole target, and the flag names depth alone, so the red stays.
        // Were the clear held back by the write state, the depth would still be 1 in the first
        // round and the green quad at 0.7 would show.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
        // Behind the cleared depth: hidden.
        ASSERT_EQ(DrawQuad(Quad(0, 0, 16, 32, 0xFF00FF00, 0.7f)), D3D_OK);
        // In front of it: drawn, and its depth kept only where writes are on,
        // which hides the next one.
        ASSERT_EQ(DrawQuad(Quad(16, 0, 32, 32, 0xFF0000FF, 0.4f)), D3D_OK);
        // With writes on, blue left 0.4 behind and 0.45 fails against it. With writes off the
        // buffer still holds the cleared 0.5, so 0.45 passes and yellow covers blue.
        ASSERT_EQ(DrawQuad(Quad(16, 0, 32, 32, 0xFFFFFF00, 0.45f)), D3D_OK);
        // The left half tells whether the clear reached the depth buffer, the right half whether
        // the blue draw did.
        EXPECT_EQ(Pixel(8, 8), 0xFFFF0000u);
        EXPECT_EQ(Pixel(24, 8), writes ? 0xFF0000FFu : 0xFFFFFF00u);
    }
}

// Screen-space corners are pixel borders: a quad from x0 to x1 fills columns x0 to x1 - 1. A shift
// of the vertices towards or away from pixel centres shows up here first.
TEST_F(Direct3DDeviceDraw, APreTransformedQuadCoversExactlyThePixelsAskedFor)
{
    struct Case {
        int32_t x0, y0, x1, y1;
    };
    // One pixel in the top left corner, an oblong, the whole window, two pixels in the last column
    // and a strip one pixel wide. Thin shapes and shapes at the window's border are where a
    // rounding error drops or doubles a line.
    const Case cases[] = {
        {0, 0, 1, 1}, {3, 5, 9, 7}, {0, 0, kSize, kSize}, {31, 30, 32, 32}, {10, 0, 11, kSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        Clear(0xFF000000);
        ASSERT_EQ(DrawQuad(static_cast<float>(c.x0), static_cast<float>(c.y0), static_cast<float>(c.x1),
                           static_cast<float>(c.y1), 0xFF20C040),
                  D3D_OK);
        // Compares the whole window exactly, so an edge out by one pixel on either side fails, as
        // does a colour altered on its way through the stage.
        ExpectRectangle(Pixels(), kSize, c.x0, c.y0, c.x1, c.y1, 0xFF20C040, 0xFF000000);
    }
}

// The viewport starts at 4, 8 and is 20 wide and 16 high. Pre-transformed vertices are not moved
// by its origin, but they are still cut at its borders.
TEST_F(Direct3DDeviceDraw, PreTransformedPositionsAreScreenPositionsWhateverTheViewport)
{
    D3DVIEWPORT7 viewport{4, 8, 20, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // If the origin were added, this quad would land at 10, 18 instead of 6, 10. The check after
    // it compares against a black window, which this test has not cleared itself.
    ASSERT_EQ(DrawQuad(6, 10, 12, 13, 0xFFFFFFFF), D3D_OK);
    ExpectRectangle(Pixels(), kSize, 6, 10, 12, 13, 0xFFFFFFFF, 0xFF000000);
    // What lies outside the viewport is clipped.
    Clear(0xFF000000);
    ASSERT_EQ(DrawQuad(0, 0, kSize, kSize, 0xFFFFFFFF), D3D_OK);
    // The viewport ends at 4 + 20 = 24 across and 8 + 16 = 24 down; the draw asked for the whole
    // window.
    ExpectRectangle(Pixels(), kSize, 4, 8, 24, 24, 0xFFFFFFFF, 0xFF000000);
}

// Direct3D has v = 0 at the top row while GL counts a window's rows from the bottom, so a flip
// missing or made twice in the upload, the draw or the read-back would swap red and green.
TEST_F(Direct3DDeviceDraw, ATextureReadsItsTopRowAtVZero)
{
    // Top half red, bottom half green; left column blue.
    std::vector<uint32_t> texels(4 * 4);
    // The blue column checks u as the red and green rows check v: a texture mirrored left to right
    // or turned by a quarter fails too.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels[static_cast<size_t>(y * 4 + x)] = x == 0 ? 0xFF0000FF : y < 2 ? 0xFFFF0000 : 0xFF00FF00;
    IDirectDrawSurface7* texture = MakeTexture(4, 4, texels);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Sixteen pixels for four texels, so a texel covers a 4 x 4 block. Pixel 8, 1 reads column 2,
    // row 0 (red), pixel 8, 14 reads row 3 (green) and pixel 1, 8 reads column 0 (blue).
    ASSERT_EQ(DrawQuad(0, 0, 16, 16, 0xFFFFFFFF), D3D_OK);
    std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(pixels[1 * kSize + 8], 0xFFFF0000u);
    EXPECT_EQ(pixels[14 * kSize + 8], 0xFF00FF00u);
    EXPECT_EQ(pixels[8 * kSize + 1], 0xFF0000FFu);
    // The stage lets go of the texture before the test gives up its own reference, so the device
    // is not left set to a texture that has gone.
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Direct3DDeviceDraw, AlphaBlendingMixesAsItsFactorsSay)
{
    // One row is one setting of the three blend states, with the colour that red of alpha 0x80
    // then makes over opaque blue.
    struct Case {
        DWORD enable, source, dest;
        uint32_t expected;
    };
    // Half-transparent red over blue.
    const Case cases[] = {
        {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF800080},
        {1, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFFF00FF},
        {1, D3DBLEND_ZERO, D3DBLEND_ONE, 0xFF0000FF},
        {1, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0xFF800080},
        {0, D3DBLEND_ZERO, D3DBLEND_ONE, 0x80FF0000},
    };
    // With source alpha and its inverse, red is 255 x 128/255 = 128 and blue 255 x 127/255 = 127,
    // which is one step from the 0x80 expected. BOTHSRCALPHA implies the inverse factor for the
    // destination, so the ZERO given there is overridden; if it counted, blue would be 0. The last
    // row turns blending off, and its factors, which would keep the blue, must have no effect.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enable << " " << c.source << " " << c.dest);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.enable);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.source);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.dest);
        // Blue is put back for each case, because blending reads what the previous draw left.
        Clear(0xFF0000FF);
        ASSERT_EQ(DrawQuad(0, 0, kSize, kSize, 0x80FF0000), D3D_OK);
        // The alpha of the result is not compared, which is why the table's alpha bytes do not
        // matter.
        uint32_t got = Pixel(16, 16);
        // Blending rounds either way by one step.
        EXPECT_NEAR(Red(got), Red(c.expected), 1);
        EXPECT_NEAR(Green(got), Green(c.expected), 1);
        EXPECT_NEAR(Blue(got), Blue(c.expected), 1);
    }
}

// The comparison reads incoming alpha on the left and the reference on the right. The pairs at 128
// stand on both sides of the limit: 0x80 equals it and 0x7F is one below.
TEST_F(Direct3DDeviceDraw, TheAlphaTestKeepsWhatPassesItsComparison)
{
    struct Case {
        DWORD enable, func, reference;
        uint32_t alpha;
        bool drawn;
    };
    // GREATEREQUAL against 0 lets even a wholly transparent pixel through. NEVER appears twice,
    // once with the test on and once with it off, where it must not hide anything.
    const Case cases[] = {
        {1, D3DCMP_GREATEREQUAL, 128, 0x80, true}, {1, D3DCMP_GREATEREQUAL, 128, 0x7F, false},
        {1, D3DCMP_GREATEREQUAL, 0, 0x00, true},   {1, D3DCMP_LESS, 128, 0x7F, true},
        {1, D3DCMP_LESS, 128, 0x80, false},        {1, D3DCMP_NEVER, 0, 0xFF, false},
        {0, D3DCMP_NEVER, 0, 0xFF, true},          {1, D3DCMP_EQUAL, 0x40, 0x40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enable << " " << c.func << " " << c.reference << " " << c.alpha);
        device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, c.enable);
        device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, c.func);
        device->SetRenderState(D3DRENDERSTATE_ALPHAREF, c.reference);
        Clear(0xFF000000);
        // Alpha goes into the top byte over white, so a pixel that passes shows white whatever its
        // alpha.
        ASSERT_EQ(DrawQuad(0, 0, kSize, kSize, (c.alpha << 24) | 0x00FFFFFF), D3D_OK);
        // The mask drops the alpha byte, which differs from case to case, and leaves white for
        // drawn and black for rejected.
        EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, c.drawn ? 0xFFFFFFu : 0u);
    }
}

// Checks the chain of two stages: the second stage's CURRENT argument is the first one's result,
// and MODULATE2X doubles its product and clamps it at 1.
TEST_F(Direct3DDeviceDraw, TwoStagesModulateTextureDiffuseAndASecondTexture)
{
    IDirectDrawSurface7* first = MakeTexture(1, 1, {0xFF808080});
    IDirectDrawSurface7* second = MakeTexture(1, 1, {0xFFFF8000});
    ASSERT_TRUE(first && second);
    device->SetTexture(0, first);
    device->SetTexture(1, second);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Alpha is passed through the second stage unchanged, so the second texture acts on the colour
    // alone.
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    // Stage 1 reads the coordinates of set 0.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    ASSERT_EQ(DrawQuad(0, 0, kSize, kSize, 0xFFFFFF80), D3D_OK);
    // The three channels each test something else: red the doubling, green a half in the second
    // texture, blue its zero.
    uint32_t got = Pixel(3, 3);
    // red: 0.5 x 1 x 1 x 2 = 1; green: 0.5 x 1 x 0.5 x 2 = 0.5; blue: 0.5 x 0.5 x 0 = 0
    EXPECT_NEAR(Red(got), 0xFF, 2);
    EXPECT_NEAR(Green(got), 0x80, 2);
    EXPECT_NEAR(Blue(got), 0x00, 2);

    // A disabled stage ends the chain: stage 1 no longer counts.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Clears away the first result, so the pixel read next can come from the second draw alone.
    Clear(0xFF000000);
    ASSERT_EQ(DrawQuad(0, 0, kSize, kSize, 0xFFFFFF80), D3D_OK);
    got = Pixel(3, 3);
    // What is left is the first texture times the diffuse colour: 0.5 x 1 for red and green and
    // 0.5 x 0.5 = 0.25, or 0x40, for blue. The doubling would have given green 0x80 as well, so
    // blue is the channel that tells the two apart.
    EXPECT_NEAR(Red(got), 0x80, 2);
    EXPECT_NEAR(Green(got), 0x80, 2);
    EXPECT_NEAR(Blue(got), 0x40, 2);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    first->Release();
    second->Release();
}

TEST_F(Direct3DDeviceDraw, DrawsAfterAPresentComeOutAsTheyDidBeforeIt)
{
    // Two filtered texture stages blended over the clear colour, the states
    // set once: a present between two such frames changes nothing of the
    // second (it puts back whatever of GL's state it used).
    IDirectDrawSurface7* first = MakeTexture(2, 2, {0xFF808080, 0xFF404040, 0xFFC0C0C0, 0xFFFFFFFF});
    IDirectDrawSurface7* second = MakeTexture(1, 1, {0xFFFF8000});
    ASSERT_TRUE(first && second);
    device->SetTexture(0, first);
    device->SetTexture(1, second);
    // Filtering makes the quad's colours vary from pixel to pixel, so the comparison at the end
    // also catches a filter or a coordinate that changed.
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Sets no state of its own: the second call depends wholly on what the device and GL still
    // hold after the present. The quad is half transparent, so the clear colour shows in the
    // result too.
    auto frame = [&] {
        Clear(0xFF102030);
        DrawQuad(4, 6, 27, 21, 0x80FFFF80);
        return Pixels();
    };
    const std::vector<uint32_t> before = frame();
    // Two empty read-backs would be equal, and so would two frames in which nothing was drawn.
    // This check and the next one rule both out before the comparison means anything.
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before[12 * kSize + 12], 0xFF102030u);
    ASSERT_EQ(chain.Present(), D3D_OK);
    // Exact equality is right here, since the same calls with the same states go through the same
    // arithmetic; a rounding tolerance could hide a lost state.
    EXPECT_EQ(frame(), before);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    first->Release();
    second->Release();
}

TEST_F(Direct3DDeviceDraw, StageOperationsCombineTheirArguments)
{
    // Texture (0.25, 0.5, 1.0, alpha 0.5), diffuse (0.5, 0.5, 0.5, alpha 1), factor (1, 0, 0.5).
    IDirectDrawSurface7* texture = MakeTexture(1, 1, {0x804080FF});
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    // The colour read by D3DTA_TFACTOR. Its zero green and full red differ clearly from the
    // texture's, so an operation that took the wrong argument is easy to see.
    device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFF0080);
    struct Case {
        DWORD op, arg1, arg2;
        int red, green, blue;
    };
    // Worked from the values above. SUBTRACT clamps at zero: red 0.25 - 0.5 gives 0. ADDSIGNED
    // takes off a half: 0.25 + 0.5 - 0.5 = 0.25. BLENDTEXTUREALPHA weighs by the texture's alpha:
    // red 0.25 x 0.5 + 1 x 0.5 = 0.625, or 0xA0. ADDSMOOTH takes off the product: 0.25 + 0.5 -
    // 0.125 = 0.625. MODULATEALPHA_ADDCOLOR adds the second argument times the first one's alpha:
    // 0.25 + 0.5 x 0.5 = 0.5.
    const Case cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x40, 0x80, 0xFF},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFF, 0x00, 0x80},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x20, 0x40, 0x80},
        {D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80, 0xFF, 0xFF},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xC0, 0xFF, 0xFF},
        {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x00, 0x00, 0x7F},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x40, 0x80, 0xFF},
        {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xA0, 0x40, 0xC0},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xBF, 0x7F, 0x00},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0x80, 0x80, 0x80},
        {D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xA0, 0xC0, 0xFF},
        {D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80, 0xC0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " args " << c.arg1 << ", " << c.arg2);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        Clear(0xFF000000);
        ASSERT_EQ(DrawQuad(0, 0, kSize, kSize, 0xFF808080), D3D_OK);
        uint32_t got = Pixel(2, 2);
        // A tolerance of two steps, because 0x80 is 128/255 and not exactly a half, and the
        // doubled or summed results carry that error along.
        EXPECT_NEAR(Red(got), c.red, 2);
        EXPECT_NEAR(Green(got), c.green, 2);
        EXPECT_NEAR(Blue(got), c.blue, 2);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// The same triangle is drawn from screen coordinates, where y points down, and from world
// coordinates, where y points up. The two paths flip y differently, so the winding could come out
// reversed on one of them alone.
TEST_F(Direct3DDeviceDraw, CullingFollowsTheWindingOnTheScreen)
{
    // Clockwise on the screen: top-left, top-right, bottom-left.
    const ScreenVertex clockwise[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                       {32, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                       {0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    // The same three corners in clip space: -1, 1 is the top left of the window.
    const ColourVertex clockwiseWorld[3] = {
        {-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
    struct Case {
        DWORD cull;
        bool drawn;
    };
    // Culling names the winding that is dropped, so a clockwise triangle survives CCW and goes
    // under CW. NONE is the control.
    const Case cases[] = {{D3DCULL_CCW, true}, {D3DCULL_CW, false}, {D3DCULL_NONE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull " << c.cull);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull);
        Clear(0xFF000000);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, clockwise, 3, 0), D3D_OK);
        device->EndScene();
        // Pixel 4, 4 lies well inside the corner at the top left; the slanted side runs where x +
        // y is 32.
        EXPECT_EQ(Pixel(4, 4), c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
        Clear(0xFF000000);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, kColourFvf, clockwiseWorld, 3, 0), D3D_OK);
        device->EndScene();
        EXPECT_EQ(Pixel(4, 4), c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
    }
}

TEST_F(Direct3DDeviceDraw, TheZTestKeepsTheNearerSurfaceAndZBiasPullsACoplanarOneForward)
{
    // LESS rejects an equal depth, which the coplanar draws below depend on: with LESSEQUAL the
    // blue quad would show without its bias.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    Clear(0xFF000000);
    ASSERT_EQ(DrawQuad(Quad(0, 0, kSize, kSize, 0xFFFF0000, 0.5f)), D3D_OK);
    // Drawn later but farther away, so red staying shows that depth decides and not the order of
    // the draws.
    ASSERT_EQ(DrawQuad(Quad(0, 0, kSize, kSize, 0xFF00FF00, 0.7f)), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFFFF0000u);
    // Coplanar, same depth: LESS keeps the first...
    ASSERT_EQ(DrawQuad(Quad(0, 0, kSize, kSize, 0xFF0000FF, 0.5f)), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFFFF0000u);
    // ...unless the second is biased towards the eye.
    const ColourVertex world[4] = {{-1, 1, 0.5f, 0xFF0000FF},
                                   {1, 1, 0.5f, 0xFF0000FF},
                                   {-1, -1, 0.5f, 0xFF0000FF},
                                   {1, -1, 0.5f, 0xFF0000FF}};
    // The same blue quad as transformed vertices, first without a bias. That it stays hidden shows
    // the two vertex paths agree on the depth of z = 0.5, and that the bias alone brings it
    // forward in the next draw.
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, world, 4, 0);
    device->EndScene();
    EXPECT_EQ(Pixel(8, 8), 0xFFFF0000u);
    // The smallest bias step. It has to move the depth by enough to win a LESS comparison between
    // coplanar surfaces.
    device->SetRenderState(D3DRENDERSTATE_ZBIAS, 1);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, world, 4, 0);
    device->EndScene();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000FFu);
}

// Samples the left edge at column 4 and a point inside at column 20, row 10, which is clear of the
// outer edges and of the diagonal that the strip's two triangles share.
TEST_F(Direct3DDeviceDraw, WireframeDrawsTheEdgesOnly)
{
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    ASSERT_EQ(DrawQuad(4, 4, 28, 28, 0xFFFFFFFF), D3D_OK);
    std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(pixels[16 * kSize + 4], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[10 * kSize + 20], 0xFF000000u);
    // The same quad filled turns that inner point white, so its black above came from the fill
    // mode and not from a draw that missed.
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    ASSERT_EQ(DrawQuad(4, 4, 28, 28, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(Pixel(20, 10), 0xFFFFFFFFu);
}

TEST_F(Direct3DDeviceDraw, LinearFogMixesTheFogColourByEyeDistance)
{
    // Fog runs from 0 to 1 and the quad lies at depth 0.5 under identity transforms, so the factor
    // is (1 - 0.5) / (1 - 0) = 0.5: half red from the vertices and half blue from the fog, about
    // 0x80 each.
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF0000FF);
    device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Render states are passed as DWORDs, so the two float bounds go through FloatState.
    device->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatState(0.0f));
    device->SetRenderState(D3DRENDERSTATE_FOGEND, FloatState(1.0f));
    const ColourVertex quad[4] = {{-1, 1, 0.5f, 0xFFFF0000},
                                  {1, 1, 0.5f, 0xFFFF0000},
                                  {-1, -1, 0.5f, 0xFFFF0000},
                                  {1, -1, 0.5f, 0xFFFF0000}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, quad, 4, 0), D3D_OK);
    device->EndScene();
    uint32_t got = Pixel(16, 16);
    EXPECT_NEAR(Red(got), 0x80, 3);
    EXPECT_NEAR(Blue(got), 0x80, 3);
    // Pre-transformed vertices are not fogged.
    ASSERT_EQ(DrawQuad(0, 0, kSize, kSize, 0xFFFF0000), D3D_OK);
    // Fog is still switched on here. A screen position carries no distance from the eye, so the
    // colour must come through exactly, without the tolerance of the fogged draw.
    EXPECT_EQ(Pixel(16, 16), 0xFFFF0000u);
    // Off again.
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    // The same world-space quad as the fogged one, now pure red. It follows an unfogged draw as
    // well, so the fog must be off by its own state.
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, quad, 4, 0);
    device->EndScene();
    EXPECT_EQ(Pixel(16, 16), 0xFFFF0000u);
}

// Direct3D colours a flat triangle by its first vertex, while GL by default uses the last one.
// Blue at the sampled pixel would mean GL's rule got through, and a mixture would mean smooth
// shading.
TEST_F(Direct3DDeviceDraw, FlatShadingTakesTheFirstVertexColour)
{
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    const ScreenVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
                                      {32, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                                      {0, 32, 0.5f, 1, 0xFF0000FF, 0, 0}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, triangle, 3, 0), D3D_OK);
    device->EndScene();
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
}

TEST_F(Direct3DDeviceDraw, ADirectionalLightShadesTheMaterialOrTheVertexColour)
{
    // Position, normal and colour in the order of the format below; the colour is green and the
    // material red, so the result tells which of them the light fell on.
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    const LitVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFF00FF00},
                               {1, 1, 0.5f, 0, 0, -1, 0xFF00FF00},
                               {-1, -1, 0.5f, 0, 0, -1, 0xFF00FF00},
                               {1, -1, 0.5f, 0, 0, -1, 0xFF00FF00}};
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
    D3DMATERIAL7 material;
    material.dcvDiffuse = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    D3DLIGHT7 light;
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};
    // The light shines along +z and the normals point along -z, so the cosine is 1 and the shade
    // is just the light's 0.5 times the source colour: 0x80.
    light.dvDirection = D3DVECTOR{0.0f, 0.0f, 1.0f};
    ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, 1), D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    // Shows the lit vertex colour itself, with no texture in the way.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

    struct Case {
        DWORD colourVertex, diffuseSource;
        uint32_t expected;
    };
    // The vertex colour is used when both switches ask for it. COLOR1 with colour vertices off
    // falls back to the material, and so does MATERIAL with them on; the last row is the one that
    // turns green.
    const Case cases[] = {
        {0, D3DMCS_COLOR1, 0xFF800000}, {1, D3DMCS_MATERIAL, 0xFF800000}, {1, D3DMCS_COLOR1, 0xFF008000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colourVertex << " " << c.diffuseSource);
        device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, c.colourVertex);
        device->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, c.diffuseSource);
        Clear(0xFF000000);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, quad, 4, 0), D3D_OK);
        device->EndScene();
        uint32_t got = Pixel(16, 16);
        EXPECT_NEAR(Red(got), Red(c.expected), 2);
        EXPECT_NEAR(Green(got), Green(c.expected), 2);
    }
    // Switched off, the light leaves only the (black) ambient.
    device->LightEnable(0, 0);
    // The lighting state stays on and one light goes off. That differs from unlit drawing, which
    // would show the vertices' green.
    Clear(0xFF000000);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, quad, 4, 0);
    device->EndScene();
    EXPECT_EQ(Pixel(16, 16) & 0xFFFFFF, 0u);
}

// Lights are given in world space: whatever changed since the last draw
// (another material, the same one again, a turned view, another light), the
// shading is what the lights and the material now say.
TEST_F(Direct3DDeviceDraw, LitDrawsFollowTheLightsAfterMaterialAndViewChanges)
{
    // No vertex colour, so the material is the one source of the shade and a stale material cannot
    // be hidden by the vertices.
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    // A screen-filling quad whose normal leans towards +x; the light shines
    // along +z leaning the other way, so the shade depends on both directions.
    const float r = 0.70710678f;
    const LitVertex quad[4] = {
        {-1, 1, 0.5f, r, 0, -r}, {1, 1, 0.5f, r, 0, -r}, {-1, -1, 0.5f, r, 0, -r}, {1, -1, 0.5f, r, 0, -r}};
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
    D3DMATERIAL7 red, green;
    red.dcvDiffuse = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
    green.dcvDiffuse = D3DCOLORVALUE{0.0f, 1.0f, 0.0f, 1.0f};
    D3DLIGHT7 light;
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    // The exact opposite of the normal r, 0, -r: the cosine is r x r + r x r = 1, full light.
    // Either vector used in the wrong space lowers it at once.
    light.dvDirection = D3DVECTOR{-r, 0.0f, r};
    D3DLIGHT7 head = light; // straight into the screen
    // Against the leaning normal the cosine is r, and 0.707 x 255 is about 180.
    head.dvDirection = D3DVECTOR{0.0f, 0.0f, 1.0f};
    ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, 1), D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, 0);
    const D3DMATRIX identity = IDirect3DDevice7::Identity();
    // Turns the square onto itself, so it still fills the window and keeps its winding. The
    // normals turn with the view, to 0, r, -r; a light left unturned would then give r x r = 0.5,
    // about 127 instead of 255.
    D3DMATRIX turned = identity; // a quarter turn about the view axis
    turned.m[0][0] = 0.0f;
    turned.m[0][1] = 1.0f;
    turned.m[1][0] = -1.0f;
    turned.m[1][1] = 0.0f;

    // Full light on the leaning normal gives 255; the straight light r of it.
    struct Step {
        // A step holds everything it sets and the shade that follows. The names of the red and
        // green fields hold expected channel values, not materials.
        const char* name;
        const D3DMATERIAL7* material;
        const D3DMATRIX* view;
        const D3DLIGHT7* light;
        uint32_t red, green;
    };
    // The order matters, since each step is judged by what changed after the one before. Two
    // change the view alone; others change the material together with the view or with the light,
    // where refreshing one could leave the other stale. The table runs twice, so the second pass
    // starts from a turned view and the other light.
    const Step steps[] = {
        {"red", &red, &identity, &light, 255, 0},
        {"green", &green, &identity, &light, 0, 255},
        {"green again, the view turned", &green, &turned, &light, 0, 255},
        {"red, the view back at once", &red, &identity, &light, 255, 0},
        {"green, another light at once", &green, &identity, &head, 0, 180},
        {"green, that light, the view turned", &green, &turned, &head, 0, 180},
    };
    // Fixed function, then the lighting program (highlights switched on, of a
    // black specular colour), which keeps its uniforms while they hold.
    for (DWORD specular : {0u, 1u}) {
        SCOPED_TRACE(specular ? "the lighting program" : "fixed function");
        device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, specular);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Material, view and light are set again in each step even where they equal the last
            // ones. A set that changes nothing must not disturb the shading, nor hide a change
            // made beside it.
            ASSERT_EQ(device->SetMaterial(step.material), D3D_OK);
            ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, step.view), D3D_OK);
            ASSERT_EQ(device->SetLight(0, step.light), D3D_OK);
            Clear(0xFF000000);
            device->BeginScene();
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, quad, 4, 0), D3D_OK);
            device->EndScene();
            const uint32_t got = Pixel(16, 16);
            // Both channels are read, so the previous material showing through is caught as well
            // as a wrong brightness.
            EXPECT_NEAR(Red(got), step.red, 3);
            EXPECT_NEAR(Green(got), step.green, 3);
        }
    }
    device->LightEnable(0, 0);
}

// Two quads share one buffer of eight vertices and are drawn from different starts, one as a strip
// and one through indices.
TEST_F(Direct3DDeviceDraw, AVertexBufferDrawsLikeVerticesFromMemory)
{
    D3DVERTEXBUFFERDESC desc;
    desc.dwFVF = kScreenFvf;
    desc.dwNumVertices = 8;
    IDirect3DVertexBuffer7* buffer = nullptr;
    ASSERT_EQ(chain.direct3D->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
    void* data = nullptr;
    // The contents are discarded and all eight vertices are then written, so nothing of the old
    // contents is needed. The pointer is good until Unlock.
    ASSERT_EQ(buffer->Lock(DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &data, nullptr), D3D_OK);
    std::vector<ScreenVertex> first = Quad(2, 2, 10, 10, 0xFFFF0000);
    std::vector<ScreenVertex> second = Quad(20, 4, 30, 8, 0xFF00FF00);
    std::memcpy(data, first.data(), 4 * sizeof(ScreenVertex));
    std::memcpy(static_cast<ScreenVertex*>(data) + 4, second.data(), 4 * sizeof(ScreenVertex));
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // The indices count from the start vertex given, 4, so index 0 is the first vertex of the
    // green quad. Counted from the buffer's beginning they would draw the red quad again. The six
    // indices make the two triangles that a strip of four makes.
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 4, 4, indices, 6, 0), D3D_OK);
    device->EndScene();
    std::vector<uint32_t> pixels = Pixels();
    // The first and the last pixel of each quad and one just beyond it: columns 2 to 9 for red,
    // columns 20 to 29 and rows 4 to 7 for green.
    EXPECT_EQ(pixels[2 * kSize + 2], 0xFFFF0000u);
    EXPECT_EQ(pixels[9 * kSize + 9], 0xFFFF0000u);
    EXPECT_EQ(pixels[10 * kSize + 10], 0xFF000000u);
    EXPECT_EQ(pixels[4 * kSize + 20], 0xFF00FF00u);
    EXPECT_EQ(pixels[7 * kSize + 29], 0xFF00FF00u);
    EXPECT_EQ(pixels[8 * kSize + 29], 0xFF000000u);
    buffer->Release();
}

// One call for each refusal, with its error code. The same quad is used throughout, so that the
// argument under test is the one thing wrong with the call.
TEST_F(Direct3DDeviceDraw, ADrawThatCannotBeMadeIsRefused)
{
    std::vector<ScreenVertex> quad = Quad(0, 0, 8, 8, 0xFFFFFFFF);
    // With four vertices the highest index allowed is 3. The 4 is one too many, and it stands
    // last, so a check of the first index alone would let it pass.
    const uint16_t outOfRange[3] = {0, 1, 4};
    D3DVERTEXBUFFERDESC desc;
    desc.dwFVF = kScreenFvf;
    desc.dwNumVertices = 4;
    IDirect3DVertexBuffer7* buffer = nullptr;
    ASSERT_EQ(chain.direct3D->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);

    // Made before BeginScene on purpose; the other refusals come inside the scene, where this
    // error cannot mask theirs.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, quad.data(), 4, 0), D3DERR_NOTINBEGIN);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, quad.data(), 4, outOfRange, 3, 0),
              DDERR_INVALIDPARAMS);
    // Triangle fans, the last primitive type, are number 6.
    EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(7), kScreenFvf, quad.data(), 4, 0),
              D3DERR_INVALIDPRIMITIVETYPE);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x1044, quad.data(), 4, 0),
              D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, nullptr, 4, 0), DDERR_INVALIDPARAMS);
    // Starting at vertex 1, four vertices reach to 5 in a buffer of 4. The start and the count are
    // each fine alone; their sum is what is refused.
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 1, 4, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, outOfRange, 3, 0),
              DDERR_INVALIDPARAMS);
    void* data = nullptr;
    // While the application holds the lock it may be writing the vertices, so the device may not
    // read them.
    buffer->Lock(0, &data, nullptr);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3DERR_VERTEXBUFFERLOCKED);
    buffer->Unlock();
    // The call refused a moment ago, now accepted: the lock was the reason, and the refusal left
    // nothing behind that blocks later draws.
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
    device->EndScene();
    // The white quad of the refused calls left no mark. The one accepted draw read a buffer this
    // test put no vertices into.
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    buffer->Release();
}

TEST_F(Direct3DDeviceDraw, ACubeMapIsReadAlongTheCameraSpaceNormal)
{
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_COMPLEX;
    // A cube map is created in one call with its six faces, which hang together as attached
    // surfaces.
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    IDirectDrawSurface7* cube = nullptr;
    ASSERT_EQ(chain.directDraw->CreateSurface(&desc, &cube, nullptr), DD_OK);
    // +X, -X, +Y, -Y, +Z, -Z each of its own colour.
    const DWORD faceBits[6] = {0, 0x0A00, 0x1200, 0x2200, 0x4200, 0x8200};
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int face = 0; face < 6; ++face) {
        IDirectDrawSurface7* surface = cube;
        // The surface that was created is itself the first face, +X. The others are fetched from
        // it by their face bits.
        if (face > 0) {
            DDSCAPS2 caps;
            caps.dwCaps2 = faceBits[face];
            ASSERT_EQ(cube->GetAttachedSurface(&caps, &surface), DD_OK);
        }
        DDSURFACEDESC2 locked;
        ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
        // Rows are stepped by the pitch, which is in bytes and may be more than the 16 that four
        // texels take; hence the byte pointer for the row and the texel pointer within it.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch)[x] =
                    colours[face];
        surface->Unlock(nullptr);
        // GetAttachedSurface hands out a reference that has to be given back. For the first face
        // the pointer is the cube itself, which is still needed.
        if (face > 0)
            surface->Release();
    }
    device->SetTexture(0, cube);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The coordinates are generated from the normals. The vertices below have none of their own,
    // so a stage that ignored this state could not find the right face.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    struct NormalVertex {
        float x, y, z, nx, ny, nz;
    };
    struct Case {
        float nx, ny, nz;
        uint32_t colour;
    };
    // Identity transforms: camera space is the vertices' own; -z faces the eye.
    const Case cases[] = {{0, 0, -1, colours[5]}, {1, 0, 0, colours[0]}, {0, -1, 0, colours[3]}};
    // The quad stays the same and its normals alone change, equal at all four corners, so the
    // whole window reads one face: -z the sixth colour, +x the first, -y the fourth. The two
    // negative directions would show an axis flipped in the upload or in the lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << ", " << c.ny << ", " << c.nz);
        const NormalVertex quad[4] = {{-1, 1, 0.5f, c.nx, c.ny, c.nz},
                                      {1, 1, 0.5f, c.nx, c.ny, c.nz},
                                      {-1, -1, 0.5f, c.nx, c.ny, c.nz},
                                      {1, -1, 0.5f, c.nx, c.ny, c.nz}};
        Clear(0xFF000000);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_NORMAL, quad, 4, 0), D3D_OK);
        device->EndScene();
        EXPECT_EQ(Pixel(16, 16), c.colour);
    }
    device->SetTexture(0, nullptr);
    cube->Release();
}

// Diffuse is red alone and specular green alone, so the sum keeps them apart: green 0x80 appears
// with the state on and is 0 with it off, while red must not move.
TEST_F(Direct3DDeviceDraw, TheSpecularColourIsAddedAfterTheStagesWhenSwitchedOn)
{
    struct Vertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
    };
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFF800000, 0xFF008000},
                            {32, 0, 0.5f, 1, 0xFF800000, 0xFF008000},
                            {0, 32, 0.5f, 1, 0xFF800000, 0xFF008000},
                            {32, 32, 0.5f, 1, 0xFF800000, 0xFF008000}};
    // On first and then off, so the second round also shows that the addition is switched off
    // again.
    for (DWORD on : {1u, 0u}) {
        SCOPED_TRACE(testing::Message() << "specular " << on);
        device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, on);
        Clear(0xFF000000);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, quad, 4, 0), D3D_OK);
        device->EndScene();
        uint32_t got = Pixel(16, 16);
        EXPECT_NEAR(Red(got), 0x80, 1);
        EXPECT_NEAR(Green(got), on ? 0x80 : 0x00, 1);
    }
}

TEST_F(Direct3DDeviceDraw, AStageTransformsItsCoordinatesWhenItsFlagsNameAComponentCount)
{
    // Every vertex reads u = 0.75: green.
    IDirectDrawSurface7* texture = UseRedGreenTexture();
    ASSERT_NE(texture, nullptr);
    // A u of 0.75 is green. The matrices that take effect bring it below 0.5, to red.
    const std::array<NormalTexVertex, 4> quad = WindowQuad(0.75f);
    struct Case {
        const char* what;
        DWORD flags;
        // Direct3D multiplies a row vector by the matrix, so the row picks the incoming component
        // and the column the resulting one: row 2, column 0 adds a share of the third component to
        // u.
        int row, column; // the matrix element set
        float value;
        uint32_t colour;
    };
    // Two given coordinates are filled up to u, v, 1, 0, so the third row moves them and the
    // fourth does nothing. Moved: 0.75 - 0.5 = 0.25, red. Scaled: 0.75 x 0.5 = 0.375, red.
    // Projected with a third component of 2: 0.75 / 2 = 0.375, red; without the projection flag
    // that 2 is ignored and u stays 0.75, green.
    const Case cases[] = {
        {"switched off, the matrix is not used", D3DTTFF_DISABLE, 2, 0, -0.5f, 0xFF00FF00u},
        {"two coordinates move by the third row", D3DTTFF_COUNT2, 2, 0, -0.5f, 0xFFFF0000u},
        {"the fourth row does not reach two coordinates", D3DTTFF_COUNT2, 3, 0, -0.5f, 0xFF00FF00u},
        {"a scale of the first column", D3DTTFF_COUNT2, 0, 0, 0.5f, 0xFFFF0000u},
        {"projected: divided by the third component", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 2, 2, 2.0f,
         0xFFFF0000u},
        {"not projected: the third component is not read", D3DTTFF_COUNT2, 2, 2, 2.0f, 0xFF00FF00u},
    };
    for (Path path : {Path::kUnlit, Path::kLitProgram}) {
        UsePath(device, path);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << NameOf(path) << ": " << c.what);
            // A fresh identity for each case, so just one element differs from it and is the cause
            // of what shows.
            D3DMATRIX matrix = IDirect3DDevice7::Identity();
            matrix.m[c.row][c.column] = c.value;
            ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &matrix), D3D_OK);
            device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
            Clear(0xFF000000);
            device->BeginScene();
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kNormalTexFvf, quad.data(), 4, 0), D3D_OK);
            device->EndScene();
            EXPECT_EQ(Pixel(16, 16), c.colour);
        }
    }
    // A stage's transform leaves the others' coordinates alone, and a
    // pre-transformed draw passes its coordinates on as they are.
    D3DMATRIX matrix = IDirect3DDevice7::Identity();
    // The matrix that turned green to red above is now in force with its flags on. The
    // pre-transformed quad also reads 0.75, and green means it was left alone.
    matrix.m[2][0] = -0.5f;
    device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &matrix);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    UsePath(device, Path::kUnlit);
    Clear(0xFF000000);
    std::vector<ScreenVertex> screen = Quad(0, 0, 32, 32, 0xFFFFFFFFu);
    for (ScreenVertex& v : screen)
        v.u = 0.75f, v.v = 0.5f;
    ASSERT_EQ(DrawQuad(screen), D3D_OK);
    EXPECT_EQ(Pixel(16, 16), 0xFF00FF00u);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Direct3DDeviceDraw, CameraSpacePositionsBecomeCoordinatesThroughTheStagesTransform)
{
    IDirectDrawSurface7* texture = UseRedGreenTexture();
    ASSERT_NE(texture, nullptr);
    // The stage takes the camera-space position in place of the vertices' coordinates. The
    // transform then maps x from -1..1 into the texture's 0..1, which is the usual pairing of
    // these two states.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // The vertices' own coordinates would read red everywhere.
    const std::array<NormalTexVertex, 4> quad = WindowQuad(0.25f);
    struct Case {
        const char* what;
        float viewShiftX; // camera x = world x + this
        float scale;      // u = scale x camera x + 0.5 (a position has a fourth component 1)
        uint32_t left, right;
    };
    // Column 4 has x of about -0.72, so u = 0.25 x -0.72 + 0.5 = 0.32, red; column 28 has x of
    // about 0.78 and u = 0.70, green. The negative scale swaps them. With the view moved by 0.8
    // column 4 has camera x 0.08 and u = 0.52, so both sides are green; world positions would give
    // red and green as in the first row.
    const Case cases[] = {
        {"u grows with camera x", 0.0f, 0.25f, 0xFFFF0000u, 0xFF00FF00u},
        {"u falls with camera x", 0.0f, -0.25f, 0xFF00FF00u, 0xFFFF0000u},
        {"the view moves the camera-space positions", 0.8f, 0.25f, 0xFF00FF00u, 0xFF00FF00u},
    };
    for (Path path : {Path::kUnlit, Path::kLitProgram}) {
        UsePath(device, path);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << NameOf(path) << ": " << c.what);
            // The view moves the world; the projection takes it back, so the
            // quad still fills the window.
            D3DMATRIX view = IDirect3DDevice7::Identity();
            // The fourth row is the translation for row vectors. The opposite one in the
            // projection cancels it on the screen but not in camera space, where the coordinates
            // are taken.
            view.m[3][0] = c.viewShiftX;
            D3DMATRIX projection = IDirect3DDevice7::Identity();
            projection.m[3][0] = -c.viewShiftX;
            device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
            device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
            D3DMATRIX matrix = D3DMATRIX{};
            // u comes from x through the first row and from the constant fourth component through
            // the last; v is that constant alone, 0.5, whatever the pixel's row.
            matrix.m[0][0] = c.scale;
            matrix.m[3][0] = 0.5f;
            matrix.m[3][1] = 0.5f;
            device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &matrix);
            Clear(0xFF000000);
            device->BeginScene();
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kNormalTexFvf, quad.data(), 4, 0), D3D_OK);
            device->EndScene();
            EXPECT_EQ(Pixel(4, 16), c.left);
            EXPECT_EQ(Pixel(28, 16), c.right);
        }
    }
    // View and projection go back to identity together; one without the other would shift later
    // draws sideways.
    const D3DMATRIX identity = IDirect3DDevice7::Identity();
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
    device->SetTexture(0, nullptr);
    texture->Release();
}

namespace {

// A w x h texture of one colour.
std::vector<uint32_t> Plain(int32_t w, int32_t h, uint32_t colour)
{
    // The sides are widened to size_t before they are multiplied, so the product is not formed in
    // 32 bits.
    return std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), colour);
}

// A change made between two draws and the colour the second draw then shows.
struct ChangeCase {
    const char* what;
    // The lambdas capture a test's textures and buffers by reference, so a case may be run while
    // those locals still exist and not after the test returns.
    std::function<void()> change;
    uint32_t expected;
};

IDirect3DVertexBuffer7* QuadBuffer(D3DTestChain& chain, const std::vector<ScreenVertex>& quad)
{
    // Sends exactly four vertices, so the quad passed in must have at least that many. The caller
    // releases the buffer.
    return chain.MakeVertexBuffer(kScreenFvf, quad.data(), 4 * sizeof(ScreenVertex), 4);
}

} // namespace

// The device binds a stage's texture only when another one is set; the frame
// below is read back once at its end, so nothing in between rebinds for it.
TEST_F(Direct3DDeviceDraw, ATextureMadeAfterAnotherWentIsDrawnWithItsOwnTexels)
{
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    IDirectDrawSurface7* red = MakeTexture(4, 4, Plain(4, 4, 0xFFFF0000));
    ASSERT_NE(red, nullptr);
    device->SetTexture(0, red);
    device->BeginScene();
    // The temporary quad lives until the end of this statement, so its data is good for the length
    // of the call and no longer.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, Quad(0, 0, 8, 8, 0xFFFFFFFF).data(), 4, 0);
    device->EndScene();
    // The red texture goes; GL may give its name to the next texture made.
    device->SetTexture(0, nullptr);
    // The stage is cleared first and the reference dropped second. A stage that remembered the old
    // texture by its GL name could take the next texture, given that same name, for one already
    // bound.
    red->Release();
    IDirectDrawSurface7* green = MakeTexture(4, 4, Plain(4, 4, 0xFF00FF00));
    ASSERT_NE(green, nullptr);
    device->SetTexture(0, green);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, Quad(16, 0, 24, 8, 0xFFFFFFFF).data(), 4, 0);
    device->EndScene();
    // One read for both quads: a read after the first draw could itself make the device set its
    // state anew and hide a stale binding.
    std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * kSize + 20], 0xFF00FF00u);
    device->SetTexture(0, nullptr);
    green->Release();
}

// Filling a texture in GL means binding it, on the unit the stage may be using. The stage's own
// texture has to be bound again before the next draw, though no SetTexture call announces a
// change.
TEST_F(Direct3DDeviceDraw, ATextureUploadedBetweenDrawsLeavesTheStagesTextureBound)
{
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    IDirectDrawSurface7* red = MakeTexture(4, 4, Plain(4, 4, 0xFFFF0000));
    ASSERT_NE(red, nullptr);
    device->SetTexture(0, red);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, Quad(0, 0, 8, 8, 0xFFFFFFFF).data(), 4, 0);
    device->EndScene();
    // Made and filled while the red one is bound on the stage, and never set.
    IDirectDrawSurface7* blue = MakeTexture(4, 4, Plain(4, 4, 0xFF0000FF));
    ASSERT_NE(blue, nullptr);
    // No state is set before this draw. Blue here would mean that the upload left its own texture
    // bound.
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, Quad(16, 0, 24, 8, 0xFFFFFFFF).data(), 4, 0);
    device->EndScene();
    std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * kSize + 20], 0xFFFF0000u);
    device->SetTexture(0, nullptr);
    red->Release();
    blue->Release();
}

TEST_F(Direct3DDeviceDraw, ADrawOfTheLastDrawsFormatFollowsWhateverChangedSince)
{
    IDirectDrawSurface7* red = MakeTexture(4, 4, Plain(4, 4, 0xFFFF0000));
    IDirectDrawSurface7* green = MakeTexture(4, 4, Plain(4, 4, 0xFF00FF00));
    ASSERT_TRUE(red && green);
    // Each change reaches the picture through another state. SELECTARG2 turns to the blue
    // vertices. The factor was white when the stage began to read it and changes to green
    // afterwards, so white would mean a factor sent too early. The second stage replaces the red
    // with the factor altogether.
    const ChangeCase cases[] = {
        {"nothing", [] {}, 0xFFFF0000u},
        {"another texture set", [&] { device->SetTexture(0, green); }, 0xFF00FF00u},
        {"the stage's operation", [&] { device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2); },
         0xFF0000FFu},
        {"the texture factor the stage reads",
         [&] {
             device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
             device->BeginScene();
             device->EndScene();
             device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF00FF00u);
         },
         0xFF00FF00u},
        {"a second stage turned on",
         [&] {
             device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF00FF00u);
             device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
             device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
         },
         0xFF00FF00u},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Stage 0 shows the red texture alone; blue vertices.
        device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu);
        device->SetTexture(0, red);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        ASSERT_EQ(DrawQuad(0, 0, 8, 8, 0xFF0000FFu), D3D_OK);
        // The repeat makes the draw just before the change one that followed its own kind with
        // nothing altered, the situation in which a device may skip sending state.
        ASSERT_EQ(DrawQuad(0, 0, 8, 8, 0xFF0000FFu), D3D_OK);
        c.change();
        ASSERT_EQ(DrawQuad(16, 0, 24, 8, 0xFF0000FFu), D3D_OK);
        std::vector<uint32_t> pixels = Pixels();
        // The left quad checks the starting state, so a case that began wrong is not blamed on its
        // change.
        EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFF0000u);
        EXPECT_EQ(pixels[4 * kSize + 20], c.expected);
    }
    device->SetTexture(0, nullptr);
    red->Release();
    green->Release();
}

// The vertex pointers stay set while a draw reads the buffer of the last one.
TEST_F(Direct3DDeviceDraw, VertexBufferDrawsFollowRefillsAndBuffersMadeAfterOthersWent)
{
    // The three quads lie in different places, so one read at the end shows whether a draw used
    // the vertices of its own moment.
    IDirect3DVertexBuffer7* first = QuadBuffer(chain, Quad(0, 0, 8, 8, 0xFFFF0000));
    ASSERT_NE(first, nullptr);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, first, 0, 4, 0), D3D_OK);
    // Refilled: the same buffer, offset and format draw the new vertices.
    void* data = nullptr;
    // The buffer is refilled inside the scene, after a draw that used it. That draw must keep the
    // red quad at the left, even if GL has not carried it out yet.
    ASSERT_EQ(first->Lock(DDLOCK_WRITEONLY, &data, nullptr), D3D_OK);
    std::memcpy(data, Quad(16, 0, 24, 8, 0xFF00FF00).data(), 4 * sizeof(ScreenVertex));
    first->Unlock();
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, first, 0, 4, 0), D3D_OK);
    device->EndScene();
    // Gone, and another made in its place: GL may give it the same name.
    first->Release();
    // With the old name back in use, the same format and the same offset look like the last draw's
    // buffer; the device must notice that it is another one.
    IDirect3DVertexBuffer7* second = QuadBuffer(chain, Quad(0, 16, 8, 24, 0xFF0000FF));
    ASSERT_NE(second, nullptr);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, second, 0, 4, 0), D3D_OK);
    device->EndScene();
    std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * kSize + 20], 0xFF00FF00u);
    EXPECT_EQ(pixels[20 * kSize + 4], 0xFF0000FFu);
    // Nothing was drawn here: the empty quarter of the window stays black.
    EXPECT_EQ(pixels[20 * kSize + 20], 0xFF000000u);
    second->Release();
}

// Buffers of the last draw's layout get only their pointers set again: each
// still reads its own vertices from its own offset, and a layout without
// colours keeps reading the constant white.
TEST_F(Direct3DDeviceDraw, BufferDrawsOfOneLayoutInARowEachReadTheirOwnVertices)
{
    struct PlainVertex {
        float x, y, z, rhw;
    };
    constexpr DWORD kPlainFvf = D3DFVF_XYZRHW;
    // A quad of 8 x 8 pixels with positions alone. Vertices without a colour are white.
    auto plain = [](float x0, float y0) {
        const float x1 = x0 + 8, y1 = y0 + 8;
        return std::vector<PlainVertex>{
            {x0, y0, 0.5f, 1.0f}, {x1, y0, 0.5f, 1.0f}, {x0, y1, 0.5f, 1.0f}, {x1, y1, 0.5f, 1.0f}};
    };
    auto coloured = [&](std::vector<ScreenVertex> quad) {
        return chain.MakeVertexBuffer(kScreenFvf, quad.data(), quad.size() * sizeof(ScreenVertex), 4);
    };
    auto uncoloured = [&](std::vector<PlainVertex> quad) {
        return chain.MakeVertexBuffer(kPlainFvf, quad.data(), quad.size() * sizeof(PlainVertex), 4);
    };
    // Two quads in one buffer. The test draws the yellow one, from vertex 4, and leaves the blue
    // one out, so an offset that is ignored puts blue at 20, 4, where black is expected.
    std::vector<ScreenVertex> two = Quad(16, 0, 24, 8, 0xFF0000FF);
    for (const ScreenVertex& vertex : Quad(24, 0, 32, 8, 0xFFFFFF00))
        two.push_back(vertex);
    IDirect3DVertexBuffer7* red = coloured(Quad(0, 0, 8, 8, 0xFFFF0000));
    IDirect3DVertexBuffer7* green = coloured(Quad(8, 0, 16, 8, 0xFF00FF00));
    IDirect3DVertexBuffer7* pair =
        chain.MakeVertexBuffer(kScreenFvf, two.data(), two.size() * sizeof(ScreenVertex), 8);
    IDirect3DVertexBuffer7* white1 = uncoloured(plain(0, 8));
    IDirect3DVertexBuffer7* white2 = uncoloured(plain(8, 8));
    IDirect3DVertexBuffer7* blue = coloured(Quad(16, 8, 24, 16, 0xFF0000FF));
    IDirect3DVertexBuffer7* white3 = uncoloured(plain(24, 8));
    ASSERT_TRUE(red && green && pair && white1 && white2 && blue && white3);
    // Three coloured draws in a row, then two plain ones, then a coloured and a plain one. The
    // first of a run changes the layout, the rest move the pointers. The last plain draw comes
    // right after a blue one and must be white, not the colour left by the vertices before it.
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, red, 0, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, green, 0, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, pair, 4, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, white1, 0, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, white2, 0, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, blue, 0, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, white3, 0, 4, 0), D3D_OK);
    device->EndScene();
    const std::vector<uint32_t> pixels = Pixels();
    const struct {
        int32_t x, y;
        uint32_t colour;
    } expected[] = {{4, 4, 0xFFFF0000u},   {12, 4, 0xFF00FF00u}, {20, 4, 0xFF000000u},
                    {28, 4, 0xFFFFFF00u},  {4, 12, 0xFFFFFFFFu}, {12, 12, 0xFFFFFFFFu},
                    {20, 12, 0xFF0000FFu}, {28, 12, 0xFFFFFFFFu}};
    // Samples the centre of the eight cells in the two rows, with the cell in the message so that
    // a wrong one points to its draw.
    for (const auto& at : expected)
        EXPECT_EQ(pixels[at.y * kSize + at.x], at.colour) << at.x << ", " << at.y;
    for (IDirect3DVertexBuffer7* buffer : {red, green, pair, white1, white2, blue, white3})
        buffer->Release();
}

// A buffer draw of the last buffer draw's format with nothing changed since
// sends only the buffer, the pointers and the draw; anything that changed in
// between still reaches GL.
TEST_F(Direct3DDeviceDraw, ABufferDrawAfterOneOfItsFormatFollowsWhateverChangedSince)
{
    // Local to this test: position, colour and one coordinate pair, to match the format declared
    // after it.
    struct TexturedVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    constexpr DWORD kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // Clip-space quads (identity transforms): 8 x 8 pixels at the top left and the top right.
    auto quad = [&](float x0) {
        const float x1 = x0 + 0.5f;
        // The lower edge comes first, so these quads wind counter-clockwise on the screen. They
        // show because culling does not drop that winding here; a case that turned it on would
        // lose them.
        const std::vector<TexturedVertex> vertices = {{x0, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0},
                                                      {x1, 0.5f, 0.5f, 0xFFFFFFFF, 1, 0},
                                                      {x0, 1.0f, 0.5f, 0xFFFFFFFF, 0, 1},
                                                      {x1, 1.0f, 0.5f, 0xFFFFFFFF, 1, 1}};
        return chain.MakeVertexBuffer(kTexturedFvf, vertices.data(), vertices.size() * sizeof(TexturedVertex),
                                      4);
    };
    IDirect3DVertexBuffer7* left = quad(-1.0f);
    IDirect3DVertexBuffer7* middle = quad(-0.5f); // drawn in some changes, never looked at
    IDirect3DVertexBuffer7* right = quad(0.5f);
    IDirectDrawSurface7* white = MakeTexture(4, 4, Plain(4, 4, 0xFFFFFFFF));
    IDirectDrawSurface7* green = MakeTexture(4, 4, Plain(4, 4, 0xFF00FF00));
    IDirectDrawSurface7* yellow = MakeTexture(4, 4, Plain(4, 4, 0xFFFFFF00));
    IDirectDrawSurface7* magenta = MakeTexture(4, 4, Plain(4, 4, 0xFFFF00FF));
    ASSERT_TRUE(left && middle && right && white && green && yellow && magenta);
    const std::vector<ColourVertex> lower = {{-1.0f, -1.0f, 0.5f, 0xFFFFFFFF},
                                             {1.0f, -1.0f, 0.5f, 0xFFFFFFFF},
                                             {-1.0f, -0.5f, 0.5f, 0xFFFFFFFF},
                                             {1.0f, -0.5f, 0.5f, 0xFFFFFFFF}};
    // Declared outside the cases, so once created its context lives on through the cases after it
    // and is destroyed at the end of the test.
    D3DOffscreenWindow other;
    const ChangeCase cases[] = {
        {"lighting switched on and off again",
         [&] {
             // Two calls that cancel out: the state ends where it began, and a device that noted a
             // change must come back to the same drawing.
             device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
             device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
         },
         0xFFFFFFFFu},
        {"a lit draw in between, lighting off again",
         [&] {
             // The lit draw goes to the bottom eight rows, away from both sampled pixels. What
             // matters is that lighting really was in force in GL and must be taken back for the
             // next draw.
             device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
             device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, 1);
             device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, lower.data(), 4, 0);
             device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
             device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, 0);
         },
         0xFFFFFFFFu},
        {"another texture on the first of two stages in use",
         [&] {
             // Magenta times white vertices is magenta, and times yellow is 1 x 1, 0 x 1, 1 x 0:
             // red. A first stage still on white would give yellow.
             device->SetTexture(1, yellow);
             device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
             device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
             // This draw puts the two stages in force, so that the texture set next is the one
             // thing changed and it concerns the first stage, not the one touched last.
             device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, middle, 0, 4, 0);
             device->SetTexture(0, magenta);
         },
         0xFFFF0000u},
        {"nothing", [] {}, 0xFFFFFFFFu},
        {"another texture set", [&] { device->SetTexture(0, green); }, 0xFF00FF00u},
        {"the stage's argument",
         [&] {
             // The stage still multiplies by the diffuse colour, which is white, so the factor's
             // red comes through unchanged.
             device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFF0000u);
             device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
         },
         0xFFFF0000u},
        {"a render state",
         [&] {
             // Zero of the source and all of the destination: the second quad is drawn and leaves
             // the cleared black as it was.
             device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
             device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
             device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
         },
         0xFF000000u},
        {"another context made current", [&] { ASSERT_TRUE(other.Create(8, 8)); }, 0xFFFFFFFFu},
        {"a texture set on an unused stage that is then used",
         [&] {
             // The texture is set while the stage is off, when there is no need to bind it.
             // Turning the stage on later has to bring that texture along.
             device->SetTexture(1, green);
             device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
         },
         0xFF00FF00u},
        {"a pre-transformed draw from memory",
         [&] {
             // Lands at the bottom left, out of the samples' way. It reads client memory in
             // another format and in screen positions, so the vertex pointers and the projection
             // both have to be set again for the buffer draw that follows.
             device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, Quad(0, 24, 8, 32, 0xFF0000FF).data(), 4,
                                   0);
         },
         0xFFFFFFFFu},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Clear(0xFF000000);
        // Switching blending off is enough to undo the blending case; the factors left behind have
        // no effect while it is off. The texture factor is left too, since no stage reads it after
        // this reset.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        device->SetTexture(0, white);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTexture(1, nullptr);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, left, 0, 4, 0), D3D_OK);
        // Drawn twice, so that the change comes after a buffer draw that had nothing new to send.
        ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, left, 0, 4, 0), D3D_OK);
        c.change();
        ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, right, 0, 4, 0), D3D_OK);
        device->EndScene();
        const std::vector<uint32_t> pixels = Pixels();
        EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFFFFFFu);
        EXPECT_EQ(pixels[4 * kSize + 28], c.expected);
    }
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    for (IDirect3DVertexBuffer7* buffer : {left, middle, right})
        buffer->Release();
    for (IDirectDrawSurface7* texture : {white, green, yellow, magenta})
        texture->Release();
}

namespace {

// Clip-space quads (identity transforms) in the top 8 rows, 8 pixels wide,
// at column `cell` (0 to 3) of the window.
std::vector<ColourVertex> TopCell(int cell, uint32_t colour)
{
    // A cell is a quarter of the window's width, 0.5 in clip space. Cell 2 runs from 0 to 0.5,
    // columns 16 to 23, and its sample is at column 8 x 2 + 4 = 20.
    const float x0 = -1.0f + 0.5f * static_cast<float>(cell), x1 = x0 + 0.5f;
    return {{x0, 0.5f, 0.5f, colour},
            {x1, 0.5f, 0.5f, colour},
            {x0, 1.0f, 0.5f, colour},
            {x1, 1.0f, 0.5f, colour}};
}

IDirect3DVertexBuffer7* ColourBuffer(D3DTestChain& chain, const std::vector<ColourVertex>& vertices)
{
    // The byte size and the vertex count both come from the vector, so they cannot disagree. The
    // caller releases the buffer.
    return chain.MakeVertexBuffer(kColourFvf, vertices.data(), vertices.size() * sizeof(ColourVertex),
                                  static_cast<DWORD>(vertices.size()));
}

void Refill(IDirect3DVertexBuffer7* buffer, const std::vector<ColourVertex>& vertices)
{
    void* data = nullptr;
    // Discarding is not asked for, although the copy replaces the vertices from the start. The
    // buffer must hold at least as many as are passed in. A failed ASSERT leaves this helper alone
    // and the test goes on.
    ASSERT_EQ(buffer->Lock(DDLOCK_WRITEONLY, &data, nullptr), D3D_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(ColourVertex));
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
}

} // namespace

// Small buffers made in a row share GL storage; each still draws its own
// vertices, from any first vertex, in list and indexed draws, after a
// neighbour was refilled (mid-frame too) or released and its place taken by
// another buffer.
TEST_F(Direct3DDeviceDraw, SmallBuffersSharingStorageEachDrawTheirOwnVertices)
{
    // Eight vertices, blue in cell 2 and then yellow in cell 3, so the colour tells which half of
    // the buffer a draw read.
    std::vector<ColourVertex> pair = TopCell(2, 0xFF0000FFu);
    for (const ColourVertex& vertex : TopCell(3, 0xFFFFFF00u))
        pair.push_back(vertex);
    IDirect3DVertexBuffer7* red = ColourBuffer(chain, TopCell(0, 0xFFFF0000u));
    IDirect3DVertexBuffer7* green = ColourBuffer(chain, TopCell(1, 0xFF00FF00u));
    IDirect3DVertexBuffer7* two = ColourBuffer(chain, pair);
    ASSERT_TRUE(red && green && two);
    // The premise of the test: the two buffers live in one GL buffer. Without it the rest could
    // pass with nothing shared.
    EXPECT_EQ(red->GetBufferObject(), green->GetBufferObject());
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    auto draw = [&](IDirect3DVertexBuffer7* buffer, DWORD first) {
        EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, first, 4, 0), D3D_OK);
    };
    auto expectTopRow = [&](const std::array<uint32_t, 4>& colours) {
        const std::vector<uint32_t> pixels = Pixels();
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(pixels[4 * kSize + 8 * cell + 4], colours[cell]) << "cell " << cell;
    };

    device->BeginScene();
    draw(red, 0);
    draw(green, 0);
    // First vertex 4 counts from this buffer's own beginning, not from the shared storage's.
    // Yellow appears in cell 3 and cell 2 stays black.
    draw(two, 4);
    device->EndScene();
    expectTopRow({0xFFFF0000u, 0xFF00FF00u, 0xFF000000u, 0xFFFFFF00u});

    // Refilled between two draws of one frame: the first draw keeps the old
    // vertices, the second reads the new ones; the neighbours keep theirs.
    Clear(0xFF000000);
    device->BeginScene();
    draw(green, 0);
    // Moves green's quad from cell 1 to cell 2 and makes it magenta. Cell 1 must keep the green of
    // the draw before, so the old vertices may not be overwritten while that draw still needs
    // them.
    Refill(green, TopCell(2, 0xFFFF00FFu));
    draw(green, 0);
    draw(red, 0);
    // The indexed form of the same offset: indices count from vertex 4 of this buffer, wherever
    // its place in the storage is.
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, two, 4, 4, indices, 6, 0), D3D_OK);
    device->EndScene();
    expectTopRow({0xFFFF0000u, 0xFF00FF00u, 0xFFFF00FFu, 0xFFFFFF00u});

    // Released: a buffer made next may take its place.
    red->Release();
    // The same size as the one just released, so it fits into the gap. It draws in cell 1, which
    // tells its vertices from red's in cell 0.
    IDirect3DVertexBuffer7* white = ColourBuffer(chain, TopCell(1, 0xFFFFFFFFu));
    ASSERT_NE(white, nullptr);
    Clear(0xFF000000);
    device->BeginScene();
    draw(white, 0);
    // The neighbour's first half, read for the first time here, shows that the new buffer was not
    // written over it.
    draw(two, 0);
    device->EndScene();
    expectTopRow({0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF000000u});
    for (IDirect3DVertexBuffer7* buffer : {green, two, white})
        buffer->Release();
}

// Making a buffer (which may make shared storage) between two draws from
// memory leaves the second reading its own vertices, not the storage's.
TEST_F(Direct3DDeviceDraw, ADrawFromMemoryAfterABufferWasMadeReadsItsOwnVertices)
{
    const std::vector<ColourVertex> red = TopCell(0, 0xFFFF0000u);
    const std::vector<ColourVertex> green = TopCell(1, 0xFF00FF00u);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, red.data(), 4, 0), D3D_OK);
    // Making a buffer binds GL's array buffer to fill it. While one is bound, GL takes a vertex
    // pointer for an offset into that buffer and not for an address, so it has to be unbound again
    // before the next draw from memory.
    IDirect3DVertexBuffer7* made = ColourBuffer(chain, TopCell(2, 0xFF0000FFu));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, green.data(), 4, 0), D3D_OK);
    device->EndScene();
    const std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * kSize + 12], 0xFF00FF00u);
    // The new buffer was filled but not drawn; its blue cell stays black.
    EXPECT_EQ(pixels[4 * kSize + 20], 0xFF000000u);
    made->Release();
}

// A buffer larger than the shared storage takes, and one of pre-transformed
// vertices, have GL buffers of their own and draw beside the small ones.
TEST_F(Direct3DDeviceDraw, LargeAndPreTransformedBuffersDrawBesideSmallOnes)
{
    // Points in one place with colour 0 fill up the buffer, 2048 x 16 = 32768 bytes. The visible
    // quad takes the last four vertices, from 2044, so a draw from any earlier start shows nothing
    // of it.
    std::vector<ColourVertex> many(2048, ColourVertex{0.0f, 0.0f, 0.5f, 0u});
    const std::vector<ColourVertex> quad = TopCell(1, 0xFF00FF00u);
    std::copy(quad.begin(), quad.end(), many.end() - 4);
    IDirect3DVertexBuffer7* small = ColourBuffer(chain, TopCell(0, 0xFFFF0000u));
    IDirect3DVertexBuffer7* large = ColourBuffer(chain, many);
    IDirect3DVertexBuffer7* screen = QuadBuffer(chain, Quad(16, 0, 24, 8, 0xFF0000FFu));
    ASSERT_TRUE(small && large && screen);
    // Different GL buffers show that neither went into the shared storage, and the large one's
    // first vertex is 0 because nothing stands before it.
    EXPECT_NE(large->GetBufferObject(), small->GetBufferObject());
    EXPECT_EQ(large->GetFirstVertex(), 0u);
    EXPECT_NE(screen->GetBufferObject(), small->GetBufferObject());
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, small, 0, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, large, 2044, 4, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, screen, 0, 4, 0), D3D_OK);
    // Small is drawn a second time, after draws from two other GL buffers, so the shared one has
    // to be bound again with the right offset.
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, small, 0, 4, 0), D3D_OK);
    device->EndScene();
    const std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * kSize + 12], 0xFF00FF00u);
    EXPECT_EQ(pixels[4 * kSize + 20], 0xFF0000FFu);
    EXPECT_EQ(pixels[4 * kSize + 28], 0xFF000000u);
    for (IDirect3DVertexBuffer7* buffer : {small, large, screen})
        buffer->Release();
}

// A world matrix set alone leaves GL the projection in force; whatever else
// may have put another projection in GL's hands sends it again.
TEST_F(Direct3DDeviceDraw, DrawsAreProjectedByTheLastProjectionSetWhateverCameInBetween)
{
    // A transform moving x (clip space) by `x`, set as `state`.
    auto move = [&](D3DTRANSFORMSTATETYPE state, float x) {
        // The fourth row moves a row vector, so m[3][0] shifts x. A shift of 0.5 is one cell of
        // the window, for the world as for the projection.
        D3DMATRIX matrix = IDirect3DDevice7::Identity();
        matrix.m[3][0] = x;
        device->SetTransform(state, &matrix);
    };
    const D3DMATRIX identity = IDirect3DDevice7::Identity();
    D3DOffscreenWindow other;
    struct Case {
        const char* what;
        std::function<void()> change;
        int cell; // where the quad of cell 1 lands
    };
    // The quad starts in cell 1. The world moves it by one cell to 2, a projection shift of 1.0 by
    // two cells to 3, and a world shift of -0.5 back to 0. A stale screen-space projection after
    // the pre-transformed draw would put the quad somewhere else entirely.
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"the world moved", [&] { move(D3DTRANSFORMSTATE_WORLD, 0.5f); }, 2},
        {"another projection", [&] { move(D3DTRANSFORMSTATE_PROJECTION, 1.0f); }, 3},
        {"a pre-transformed draw, then the world moved",
         [&] {
             // Drawn for what it does to the projection held by GL; its pixels are wiped by the
             // clear that follows the change.
             DrawQuad(0, 24, 8, 32, 0xFF0000FFu);
             move(D3DTRANSFORMSTATE_WORLD, -0.5f);
         },
         0},
        {"another context made current, then the world moved",
         [&] {
             // The device's own context has to be current again before its matrices are sent, or
             // they would go to the other window.
             ASSERT_TRUE(other.Create(8, 8));
             move(D3DTRANSFORMSTATE_WORLD, 0.5f);
         },
         2},
    };
    const std::vector<ColourVertex> quad = TopCell(1, 0xFF00FF00u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
        device->BeginScene();
        // Puts the identity projection in force before the change, so that the second draw has
        // something it might wrongly keep or leave out.
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, quad.data(), 4, 0);
        device->EndScene();
        c.change();
        Clear(0xFF000000);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColourFvf, quad.data(), 4, 0), D3D_OK);
        device->EndScene();
        const std::vector<uint32_t> pixels = Pixels();
        // Looks at the four cells, so a quad in the wrong place is reported twice: missing where
        // it should be and present where it should not.
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(pixels[4 * kSize + 8 * cell + 4], cell == c.cell ? 0xFF00FF00u : 0xFF000000u)
                << "cell " << cell;
    }
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
}
