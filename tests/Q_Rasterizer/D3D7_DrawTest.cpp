/*
 * Draws through the Rast_ functions and judges the result by the triangle counter, by the logged
 * device calls or by pixels read back after a present. The fixture's helpers build quads in screen
 * coordinates, so no transform takes part, and one-colour textures, so the expected pixel can be
 * worked out by hand. A drawing test sets its states and material first, then clears, begins the
 * scene, draws, ends the scene, presents and reads a pixel. The later tests draw from vertex
 * buffers, filled by hand or by the callback FillQuad, and replace the device to see what
 * survives.
 */
#include "D3D7_Draw.h"
#include "D3D7_Materials.h"
#include "D3D7_VBuffer.h"
#include "Q_MaterialMgr.h"
#include "Q_VertexBuffer.h"
#include "TextureFixture.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DDevice.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// The field order is the one Direct3D prescribes for kScreenFvf: position with rhw, then diffuse
// colour, then one pair of texture coordinates. The device reads the vertices as raw memory, so
// moving or adding a field without changing the format would make it misread them. One vertex
// takes 7 x 4 = 28 bytes.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// The flags add up to 0x004 + 0x040 + 0x100 = 0x144, the format that the expected call log further
// down spells out.
constexpr uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class D3D7_Draw : public TextureFixture {
  protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // The flag is a global that outlives the test, and the test with two-stage materials
        // changes it.
        savedVoodoo = Rasterizer_VoodooFlag;
    }
    void TearDown() override
    {
        // This also runs when a failed ASSERT has left the test early, so a changed flag can't
        // leak into the next test.
        Rasterizer_VoodooFlag = savedVoodoo;
        TextureFixture::TearDown();
    }

    // A strip over (x0, y0)-(x1, y1) of the screen.
    static void Quad(ScreenVertex* quad, float x0, float y0, float x1, float y1, uint32_t colour)
    {
        // The corners go top left, top right, bottom left, bottom right, the order in which a
        // strip makes its two triangles from vertices 0-1-2 and 1-2-3.
        quad[0] = {x0, y0, 0.5f, 1.0f, colour, 0.0f, 0.0f};
        quad[1] = {x1, y0, 0.5f, 1.0f, colour, 1.0f, 0.0f};
        quad[2] = {x0, y1, 0.5f, 1.0f, colour, 0.0f, 1.0f};
        quad[3] = {x1, y1, 0.5f, 1.0f, colour, 1.0f, 1.0f};
    }

    // Draws the strip in a scene of its own on a black background and reads one pixel, so it must
    // not be called between Rast_BeginScene and Rast_EndScene. The material and states are those
    // the caller left in force. The draw is checked with EXPECT because a fatal assertion can't be
    // used in a function that returns a value.
    uint32_t DrawnPixel(const ScreenVertex* quad, int32_t x, int32_t y)
    {
        Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF000000u));
        Rast_BeginScene();
        EXPECT_EQ(Rast_DrawTriangleStrip(quad, 4, kScreenFvf), D3D_OK);
        Rast_EndScene();
        Rast_Present();
        return ShownPixel(x, y);
    }

    // Every texel has the same colour, so neither filtering nor the place sampled affects what a
    // draw shows.
    Q_TextureHandle Uniform(const char* name, uint32_t rgba)
    {
        return Q_TextureMgr::LoadTexture(WriteTga(name, images::ImageRgba(2, 2, rgba)), 0);
    }

    // Keeps the device interface's entries in the order they were logged and drops those of other
    // interfaces. The prefix has 18 characters, the number used both to compare and to cut it off.
    static std::vector<std::string> DeviceCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& entry : D3DCallLog::Entries()) {
            if (entry.compare(0, 18, "IDirect3DDevice7::") == 0)
                calls.push_back(entry.substr(18));
        }
        return calls;
    }

    int32_t savedVoodoo = 0;
};

// Takes one byte out of 0xRRGGBB: shift 16 gives red, 8 green and 0 blue, so 0xFF8000 with shift 8
// gives 0x80.
int Channel(uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

} // namespace

TEST_F(D3D7_Draw, EachDrawAdvancesTheTriangleCounterByWhatItDraws)
{
    REQUIRE_DEVICE();
    // Four separate triangles need 4 x 3 = 12 vertices, the largest amount a case reads. Results
    // and counts are checked, not pixels, so the vertices can stay zero.
    ScreenVertex vertices[12] = {};
    // No index goes above 5, because the indexed cases announce six vertices.
    const uint16_t indices[12] = {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5};
    struct Case {
        const char* name;
        // A plain function pointer is enough since the lambdas capture nothing; the arrays come in
        // as arguments.
        HRESULT (*draw)(const ScreenVertex* v, const uint16_t* i);
        uint32_t triangles;
    };
    // The count means different things: the list takes triangles, so 4 adds 4, while the strip
    // takes vertices, so 10 adds 10 - 2 = 8. Lines and points leave the counter alone.
    const Case cases[] = {
        {"list",
         [](const ScreenVertex* v, const uint16_t*) { return Rast_DrawTriangleList(v, 4, kScreenFvf); }, 4},
        {"strip",
         [](const ScreenVertex* v, const uint16_t*) { return Rast_DrawTriangleStrip(v, 10, kScreenFvf); }, 8},
        {"lines", [](const ScreenVertex* v, const uint16_t*) { return Rast_DrawLineList(v, 3, kScreenFvf); },
         0},
        {"line strip",
         [](const ScreenVertex* v, const uint16_t*) { return Rast_DrawLineStrip(v, 5, kScreenFvf); }, 0},
        {"points",
         [](const ScreenVertex* v, const uint16_t*) { return Rast_DrawPointList(v, 5, kScreenFvf); }, 0},
        {"indexed list",
         [](const ScreenVertex* v, const uint16_t* i) {
             // Eleven indices hold 11 / 3 = 3 whole triangles; the two left over don't count.
             return Rast_DrawIndexedTriangleList(v, 6, kScreenFvf, i, 11);
         },
         3},
        {"indexed strip",
         [](const ScreenVertex* v, const uint16_t* i) {
             // A strip makes a triangle from each index after the first two: 7 - 2 = 5.
             return Rast_DrawIndexedTriangleStrip(v, 6, kScreenFvf, i, 7);
         },
         5},
        {"indexed fan",
         [](const ScreenVertex* v, const uint16_t* i) {
             // A fan follows the same rule as a strip: 6 - 2 = 4.
             return Rast_DrawIndexedTriangleFan(v, 6, kScreenFvf, i, 6);
         },
         4},
    };
    Rast_BeginScene();
    for (const Case& c : cases) {
        // The counter adds up from draw to draw, so each case has to start from zero.
        Rast_ResetTriangleCount();
        EXPECT_EQ(c.draw(vertices, indices), D3D_OK) << c.name;
        EXPECT_EQ(Rast_GetTriangleCount(), c.triangles) << c.name;
    }
    // A strip of one vertex lowers the counter (unsigned arithmetic).
    Rast_ResetTriangleCount();
    Rast_DrawTriangleStrip(vertices, 1, kScreenFvf);
    EXPECT_EQ(Rast_GetTriangleCount(), 0xFFFFFFFFu);
    Rast_EndScene();
}

TEST_F(D3D7_Draw, AMaterialsTwoStagesModulateAsThePresetSays)
{
    REQUIRE_DEVICE();
    Rast_SetCullMode(1);
    // Each of the three factors halves a different channel: this texture green, the second one
    // blue and the vertex colour red. A factor that went missing would leave its channel at 0xFF.
    Q_TextureHandle first = Uniform("first.tga", images::Rgba(0xFF, 0x80, 0xFF));
    Q_TextureHandle second = Uniform("second.tga", images::Rgba(0xFF, 0xFF, 0x80));
    ASSERT_TRUE(first && second);
    ScreenVertex quad[4];
    Quad(quad, 0, 0, 64, 64, 0xFF80FFFF);
    // Texture 1 x diffuse x texture 2: (1, .5, 1) x (.5, 1, 1) x (1, 1, .5).
    for (int32_t voodoo : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "Voodoo flag " << voodoo);
        // The flag has to be set before the material gets its textures, because the stages that
        // are filled depend on it.
        Rasterizer_VoodooFlag = voodoo;
        Q_Material* material =
            Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String(voodoo ? "VOODOO" : "PRESET"), nullptr, 1));
        ASSERT_NE(material, nullptr);
        material->SetTwoTextures(second, first);
        // Bit n stands for stage n: 3 means stages 0 and 1, 7 means stages 0 to 2. The drawn
        // colour must be the same either way.
        EXPECT_EQ(material->stageMask, voodoo ? 7u : 3u);
        ASSERT_EQ(Rast_SetMaterial(material), D3D_OK);
        uint32_t got = DrawnPixel(quad, 32, 32);
        // A factor of 0x80 / 0xFF is slightly more than a half, and blending stages round, hence
        // the tolerance of 2.
        EXPECT_NEAR(Channel(got, 16), 0x80, 2);
        EXPECT_NEAR(Channel(got, 8), 0x80, 2);
        EXPECT_NEAR(Channel(got, 0), 0x80, 2);
    }
    // One texture on stage 0: texture x diffuse.
    Q_Material* single = Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String("SINGLE"), nullptr, 1));
    single->SetSingleTexture(first);
    Rast_SetMaterial(single);
    uint32_t got = DrawnPixel(quad, 32, 32);
    EXPECT_NEAR(Channel(got, 16), 0x80, 2);
    EXPECT_NEAR(Channel(got, 8), 0x80, 2);
    // Blue is back at full strength, which shows that the second texture of the material before no
    // longer takes part.
    EXPECT_NEAR(Channel(got, 0), 0xFF, 2);
}

TEST_F(D3D7_Draw, ASecondDrawWithTheSameStatesSendsOnlyWhatEveryDrawSends)
{
    REQUIRE_DEVICE();
    Q_TextureHandle texture = Uniform("t.tga", images::Rgba(0xFF, 0xFF, 0xFF));
    Q_Material* material = Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String("M"), nullptr, 1));
    material->SetSingleTexture(texture);
    Rast_SetMaterial(material);
    ScreenVertex quad[4];
    Quad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    Rast_BeginScene();
    Rast_SetAlphaBlend(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // This first draw brings the states into force; the log is cleared after it, so its calls
    // don't count.
    Rast_DrawTriangleStrip(quad, 4, kScreenFvf);
    D3DCallLog::Clear();
    D3DCallLog::Enable(true);
    // The same blend and the cull mode already in force are requested on purpose: neither may
    // reach the device.
    Rast_SetAlphaBlend(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    Rast_SetCullMode(Rast_GetCullMode());
    Rast_DrawTriangleStrip(quad, 4, kScreenFvf);
    Rast_EndScene();
    // The draw alone: the stages without texture are off already, the colour
    // sources are those in force, no texture is bound again, no state resent.
    const std::vector<std::string> expected = {"DrawPrimitive(5, 0x144, 4, 0x0)", "EndScene()"};
    // In the expected draw, 5 is D3DPT_TRIANGLESTRIP, followed by the vertex format, four vertices
    // and no flags. EndScene appears because the log is still running, BeginScene does not because
    // it came before the log was cleared.
    EXPECT_EQ(DeviceCalls(), expected);
}

// Each case draws a material, disturbs something and draws again. Red can come only from the
// material's own texture, green from a foreign or replaced one and blue from the vertices, so the
// pixel tells which source the stage used.
TEST_F(D3D7_Draw, AMaterialDrawnAgainShowsWhatItHoldsWhateverChangedTheStagesInBetween)
{
    REQUIRE_DEVICE();
    Rast_SetCullMode(1);
    Q_TextureHandle red = Uniform("red.tga", images::Rgba(0xFF, 0, 0));
    Q_TextureHandle green = Uniform("green.tga", images::Rgba(0, 0xFF, 0));
    ASSERT_TRUE(red && green);
    ScreenVertex quad[4];
    Quad(quad, 0, 0, 64, 64, 0xFF0000FFu); // blue vertices
    Q_Material* other = Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String("OTHER"), nullptr, 1));
    ASSERT_NE(other, nullptr);
    other->SetTwoTextures(green, green);

    struct Case {
        const char* what;
        // These lambdas capture the quad, the other material or the fixture, which a plain
        // function pointer could not hold.
        std::function<void(Q_Material&)> change;
        uint32_t expected;
    };
    const Case cases[] = {
        {"nothing", [](Q_Material&) {}, 0xFF0000u},
        {"another texture bound to its stage",
         [&](Q_Material&) { Q_TextureMgr::GetTexture(green)->SetToStage(0); }, 0xFF0000u},
        {"another material drawn with two stages",
         [&](Q_Material& material) {
             Rast_SetMaterial(other);
             // The draw is made for its effect on the device and its pixel is ignored: merely
             // setting the other material would not exercise its stages.
             DrawnPixel(quad, 32, 32);
             Rast_SetMaterial(&material);
         },
         0xFF0000u},
        {"every stage turned off",
         [](Q_Material& material) {
             Rast_ClearMaterial();
             Rast_SetMaterial(&material);
         },
         0xFF0000u},
        {"a new device",
         [&](Q_Material& material) {
             Rast_ReleaseDevice();
             Q_DisplayMode mode = EditorMode();
             // A failed ASSERT here leaves the lambda, not the test, which then goes on to its
             // pixel check.
             ASSERT_GE(Rast_CreateDevice(&mode, window), 0);
             // Cull mode and material are set again because the new device doesn't have the old
             // one's states.
             Rast_SetCullMode(1);
             Rast_SetMaterial(&material);
         },
         0xFF0000u},
        // Its colour operation edited in place: the vertex colour alone.
        {"its stage word edited",
         [](Q_Material& material) {
             // The low five bits of the word hold the colour operation, so they are cleared before
             // the new one goes in. The material is not set again afterwards; the next draw has to
             // notice the edit by itself.
             material.stages[0].word1 = (material.stages[0].word1 & ~0x1Fu) | D3DTOP_SELECTARG2;
         },
         0x0000FFu},
        {"its texture changed", [&](Q_Material& material) { material.stages[0].texture = green; }, 0x00FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's description doubles as the material's name, so each case asks for a material
        // of its own.
        Q_Material* material = Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String(c.what), nullptr, 1));
        ASSERT_NE(material, nullptr);
        // Texture colour alone (selected, not modulated by the blue vertices).
        material->SetSingleTexture(red);
        material->stages[0].word1 = (material->stages[0].word1 & ~0x1Fu) | D3DTOP_SELECTARG1;
        ASSERT_EQ(Rast_SetMaterial(material), D3D_OK);
        // This draw puts the material's stage on the device, so that the change has something to
        // disturb.
        EXPECT_EQ(DrawnPixel(quad, 32, 32), 0xFF0000u);
        c.change(*material);
        EXPECT_EQ(DrawnPixel(quad, 32, 32), c.expected);
    }
}

TEST_F(D3D7_Draw, AlphaBlendingAndTheAlphaTestThroughTheTable)
{
    REQUIRE_DEVICE();
    Rast_SetCullMode(1);
    // Both quads lie at depth 0.5; without the depth test the drawing order alone decides which is
    // on top.
    Rast_SetZEnable(0);
    // With its stages off, the default material lets the vertex colour and its alpha through
    // unchanged.
    Rast_SetDefaultMaterial();
    ScreenVertex quad[4];
    Quad(quad, 0, 0, 64, 64, 0x80FF0000);
    ScreenVertex background[4];
    Quad(background, 0, 0, 64, 64, 0xFF0000FF);
    auto draw = [&] {
        Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF000000u));
        Rast_BeginScene();
        // The opaque background passes any test and covers whatever the blend.
        Rast_DrawTriangleStrip(background, 4, kScreenFvf);
        Rast_DrawTriangleStrip(quad, 4, kScreenFvf);
        Rast_EndScene();
        Rast_Present();
        return ShownPixel(10, 10);
    };
    Rast_SetAlphaBlend(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    uint32_t got = draw();
    // Source alpha is 0x80 / 0xFF: red becomes 255 x 128 / 255 = 128, and the blue behind it keeps
    // 255 x 127 / 255 = 127, or 0x7F.
    EXPECT_NEAR(Channel(got, 16), 0x80, 2);
    EXPECT_NEAR(Channel(got, 0), 0x7F, 2);
    Rast_SetAlphaBlend(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // Without blending the alpha of 0x80 has no effect and the red replaces the blue completely.
    EXPECT_EQ(draw(), 0xFF0000u);
    // The device's test is greater-or-equal: 0x80 passes 0.5 (127) and fails 0.6 (153).
    Rast_SetAlphaTest(1, 0.5f);
    EXPECT_EQ(draw(), 0xFF0000u);
    Rast_SetAlphaTest(1, 0.6f);
    // The rejected quad writes nothing, so the blue background stays visible.
    EXPECT_EQ(draw(), 0x0000FFu);
}

TEST_F(D3D7_Draw, AVertexBufferIsFilledAndDrawnThroughItsHandle)
{
    REQUIRE_DEVICE();
    Rast_SetCullMode(1);
    Rast_SetDefaultMaterial();
    // There is room for two groups of four vertices. No callback is given, so the test fills the
    // buffer itself.
    Q_VertexBufferHandle handle = Q_VertexBuffer::Create("WATER_VB", kScreenFvf, 8, 0, nullptr, 0, 0);
    Q_VertexBuffer* buffer = Q_HandleToObject(handle);
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(buffer->Lock(0x2020, &data, &size), D3D_OK);
    // Eight vertices of 28 bytes make 224.
    ASSERT_EQ(size, 8 * sizeof(ScreenVertex));
    auto* vertices = static_cast<ScreenVertex*>(data);
    ScreenVertex quad[4];
    Quad(quad, 0, 0, 32, 32, 0xFFFF0000);
    // Two triangles of a list, then a strip.
    vertices[0] = quad[0];
    vertices[1] = quad[1];
    vertices[2] = quad[2];
    // The green strip takes slots 4 to 7. Slot 3 is left unwritten, which is harmless because no
    // draw below reads it.
    Quad(vertices + 4, 32, 32, 64, 64, 0xFF00FF00);
    // The buffer must be unlocked before the device may draw from it.
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF000000u));
    Rast_BeginScene();
    Rast_ResetTriangleCount();
    // Here the count is in vertices, unlike the triangle count of Rast_DrawTriangleList: 3 makes
    // one triangle.
    EXPECT_EQ(Rast_DrawTriangleListVB(buffer, 0, 3), D3D_OK);
    EXPECT_EQ(Rast_DrawTriangleStripVB(buffer, 4, 4), D3D_OK);
    const uint16_t indices[3] = {0, 1, 2};
    // Indices count from the start vertex 4, so 0, 1 and 2 mean vertices 4, 5 and 6.
    EXPECT_EQ(Rast_DrawIndexedTriangleListVB(buffer, 4, 4, indices, 3), D3D_OK);
    // One triangle from the list, two from the strip and one from the indices: 1 + 2 + 1 = 4.
    EXPECT_EQ(Rast_GetTriangleCount(), 4u);
    Rast_EndScene();
    Rast_Present();
    EXPECT_EQ(ShownPixel(2, 2), 0xFF0000u);
    // The red triangle ends at the diagonal x + y = 32, and the green quad begins at (32, 32), so
    // this pixel keeps the clear colour.
    EXPECT_EQ(ShownPixel(30, 30), 0x000000u);
    // The indexed triangle ends at x + y = 96; with 40 + 60 = 100 the pixel lies beyond it, so its
    // green comes from the strip.
    EXPECT_EQ(ShownPixel(40, 60), 0x00FF00u);

    // Without its device buffer it draws nothing.
    Rast_ReleaseDevice();
    EXPECT_EQ(Rast_DrawTriangleListVB(buffer, 0, 3), D3DERR_INVALID_DEVICE);
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Rast_CreateDevice(&mode, window), 0);
    // Now there is a device but the buffer's device object is gone, which gives a different error
    // from having no device at all.
    D3D7_ReleaseVertexBufferObjects();
    Rast_BeginScene();
    EXPECT_EQ(Rast_DrawTriangleListVB(buffer, 0, 3), DDERR_SURFACELOST);
    EXPECT_EQ(Rast_DrawTriangleListVB(nullptr, 0, 3), E_INVALIDARG);
    Rast_EndScene();
}

namespace {

// The colour the fill callback writes into the buffer's quad.
uint32_t g_fillColour = 0;

// Fills a buffer of four vertices with a quad in the colour g_fillColour has at that moment, so
// the colour must be set before the buffer is made or made again. The two extra arguments are not
// used. If the lock fails nothing is written, and the pixel checks reveal it.
void FillQuad(Q_VertexBufferHandle handle, uintptr_t, uintptr_t)
{
    Q_VertexBuffer* buffer = Q_HandleToObject(handle);
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0x2020, &data, nullptr)))
        return;
    auto* quad = static_cast<ScreenVertex*>(data);
    quad[0] = {0.0f, 0.0f, 0.5f, 1.0f, g_fillColour, 0.0f, 0.0f};
    quad[1] = {32.0f, 0.0f, 0.5f, 1.0f, g_fillColour, 1.0f, 0.0f};
    quad[2] = {0.0f, 32.0f, 0.5f, 1.0f, g_fillColour, 0.0f, 1.0f};
    quad[3] = {32.0f, 32.0f, 0.5f, 1.0f, g_fillColour, 1.0f, 1.0f};
    buffer->Unlock();
}

} // namespace

TEST_F(D3D7_Draw, ABufferDrawsWhatItHoldsNowAfterANewDeviceAndAfterTheBufferBeforeItWent)
{
    REQUIRE_DEVICE();
    Rast_SetCullMode(1);
    Rast_SetDefaultMaterial();
    // The handle is turned into an object at every draw, so no pointer is kept across a change of
    // device.
    const auto drawn = [&](Q_VertexBufferHandle handle) {
        Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF000000u));
        Rast_BeginScene();
        EXPECT_EQ(Rast_DrawTriangleStripVB(Q_HandleToObject(handle), 0, 4), D3D_OK);
        Rast_EndScene();
        Rast_Present();
        return ShownPixel(16, 16);
    };
    g_fillColour = 0xFFFF0000u;
    Q_VertexBufferHandle first = Q_VertexBuffer::Create("QUAD_VB", kScreenFvf, 4, 0, &FillQuad, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(drawn(first), 0xFF0000u);

    // A new device makes the buffer again and its callback fills it anew.
    g_fillColour = 0xFF00FF00u;
    // The handle stays valid across the change of device, and the test never fills the buffer
    // itself. Green in place of red shows that the callback ran again.
    Rast_ReleaseDevice();
    Q_DisplayMode mode = EditorMode();
    ASSERT_GE(Rast_CreateDevice(&mode, window), 0);
    Rast_SetCullMode(1);
    Rast_SetDefaultMaterial();
    EXPECT_EQ(drawn(first), 0x00FF00u);

    // A buffer made after another went may take its place and its GL name.
    ASSERT_EQ(Q_VertexBuffer::Release(first), 1);
    g_fillColour = 0xFF0000FFu;
    // Name, format and size equal those of the released buffer; only the colour differs, so green
    // here would mean that the old contents were drawn.
    Q_VertexBufferHandle second = Q_VertexBuffer::Create("QUAD_VB", kScreenFvf, 4, 0, &FillQuad, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(drawn(second), 0x0000FFu);
    Q_VertexBuffer::Release(second);
}
