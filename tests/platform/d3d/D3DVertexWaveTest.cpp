// The device's vertex wave: each vertex moves by its weight times the wave's
// formula, computed here the same way, and only where a wave is set.
#include "D3DDrawFixture.h"

#include "d3d/D3DWaveProgram.h"
#include "d3d/Direct3DDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A vertex with a colour and one coordinate of one float: the wave's weight.
struct WeightedVertex {
    float x, y, z;
    uint32_t colour;
    float weight;
};
constexpr DWORD kWeightedFvf =
    D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT1, 0);

// A vertex with a colour, a coordinate pair and the wave's weight in a
// second set.
struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    float weight;
};
constexpr DWORD kTexturedFvf =
    D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT1, 1);

class D3DVertexWave : public D3DDrawFixture {
  protected:
    void SetUp() override
    {
        D3DDrawFixture::SetUp();
        if (IsSkipped())
            return;
        D3DVERTEXWAVE probe;
        if (device->SetVertexWave(&probe) == E_NOTIMPL)
            GTEST_SKIP() << "no vertex programs on this GL";
        device->SetVertexWave(nullptr);
    }

    // Draws a white quad from x0 to x1, y0 to y1 (the window spans -1..1 both
    // ways, y up) whose vertices all have `weight`.
    void DrawQuad(float x0, float y0, float x1, float y1, float weight)
    {
        const std::array<WeightedVertex, 4> quad = {{{x0, y0, 0.5f, 0xFFFFFFFFu, weight},
                                                     {x1, y0, 0.5f, 0xFFFFFFFFu, weight},
                                                     {x0, y1, 0.5f, 0xFFFFFFFFu, weight},
                                                     {x1, y1, 0.5f, 0xFFFFFFFFu, weight}}};
        Clear(0xFF000000);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kWeightedFvf, quad.data(), 4, 0), D3D_OK);
        device->EndScene();
    }

    // A 16 x 16 texture whose left half is `left` and right half `right`.
    IDirectDrawSurface7* MakeHalvesTexture(uint32_t left, uint32_t right)
    {
        std::vector<uint32_t> texels(16 * 16);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                texels[static_cast<size_t>(y * 16 + x)] = x < 8 ? left : right;
        return MakeTexture(16, 16, texels);
    }

    // The window x of pixel column c's centre, the window y of row r's.
    static float ColumnX(int32_t c) { return (static_cast<float>(c) + 0.5f) * 2.0f / kSize - 1.0f; }
    static float RowY(int32_t r) { return 1.0f - (static_cast<float>(r) + 0.5f) * 2.0f / kSize; }
};

} // namespace

TEST_F(D3DVertexWave, EachVertexMovesByItsWeightTimesTheWavesOffset)
{
    struct Case {
        const char* what;
        D3DVECTOR amplitude;
        float phase;
        float weight;
    };
    const Case cases[] = {
        {"x moves by a sine of x and the phase", {0.3f, 0.0f, 0.0f}, 1.2f, 1.0f},
        {"a negative sine moves it back", {0.3f, 0.0f, 0.0f}, -1.0f, 1.0f},
        {"half the weight, half the way", {0.4f, 0.0f, 0.0f}, 1.5707964f, 0.5f},
        {"y moves by a cosine of y and the phase", {0.0f, 0.35f, 0.0f}, 0.3f, 1.0f},
        {"weight 0 stays put", {0.4f, 0.4f, 0.0f}, 1.0f, 0.0f},
        {"a phase of many turns is the same wave", {0.3f, 0.0f, 0.0f}, 1.2f + 40.0f * 6.2831853f, 1.0f},
    };
    const float x0 = -0.6f, x1 = 0.1f, y0 = -0.2f, y1 = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DVERTEXWAVE wave;
        wave.amplitude = c.amplitude;
        wave.phase = c.phase;
        wave.weightSet = 0;
        ASSERT_EQ(device->SetVertexWave(&wave), D3D_OK);
        DrawQuad(x0, y0, x1, y1, c.weight);
        // The quad's edges where the formula puts them (x moves with x, y with y).
        const float left = x0 + c.weight * c.amplitude.x * std::sin(x0 + c.phase);
        const float right = x1 + c.weight * c.amplitude.x * std::sin(x1 + c.phase);
        const float bottom = y0 + c.weight * c.amplitude.y * std::cos(y0 + c.phase);
        const float top = y1 + c.weight * c.amplitude.y * std::cos(y1 + c.phase);
        const std::vector<uint32_t> pixels = Pixels();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
        const float margin = 1.5f / kSize; // within a pixel of the edge, either way
        for (int32_t r = 0; r < kSize; ++r)
            for (int32_t col = 0; col < kSize; ++col) {
                const float x = ColumnX(col), y = RowY(r);
                const bool inside =
                    x > left + margin && x < right - margin && y > bottom + margin && y < top - margin;
                const bool outside =
                    x < left - margin || x > right + margin || y < bottom - margin || y > top + margin;
                const uint32_t got = pixels[static_cast<size_t>(r) * kSize + static_cast<size_t>(col)];
                if (inside) {
                    EXPECT_EQ(got, 0xFFFFFFFFu) << "column " << col << " row " << r;
                } else if (outside) {
                    EXPECT_EQ(got, 0xFF000000u) << "column " << col << " row " << r;
                }
            }
    }
    device->SetVertexWave(nullptr);
}

TEST_F(D3DVertexWave, DepthMovesByACosineOfXPlusYAndThePhase)
{
    // Z 0.5 plus the wave against a quad drawn at 0.5 + `drawn` first with
    // the depth test: the waved quad shows where it came nearer.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    struct Case {
        const char* what;
        float phase;
        bool shows;
    };
    // At x = y = 0: z = 0.5 + 0.2 cos(phase); the first quad lies at 0.5.
    const Case cases[] = {
        {"cos 0 moves it away", 0.0f, false},
        {"cos pi brings it nearer", 3.1415927f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->SetVertexWave(nullptr);
        Clear(0xFF000000);
        device->BeginScene();
        const std::array<WeightedVertex, 4> first = {{{-0.2f, -0.2f, 0.5f, 0xFF0000FFu, 0.0f},
                                                      {0.2f, -0.2f, 0.5f, 0xFF0000FFu, 0.0f},
                                                      {-0.2f, 0.2f, 0.5f, 0xFF0000FFu, 0.0f},
                                                      {0.2f, 0.2f, 0.5f, 0xFF0000FFu, 0.0f}}};
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kWeightedFvf, first.data(), 4, 0), D3D_OK);
        D3DVERTEXWAVE wave;
        wave.amplitude = D3DVECTOR{0.0f, 0.0f, 0.2f};
        wave.phase = c.phase;
        ASSERT_EQ(device->SetVertexWave(&wave), D3D_OK);
        const std::array<WeightedVertex, 4> second = {{{-0.01f, -0.01f, 0.5f, 0xFFFFFFFFu, 1.0f},
                                                       {0.01f, -0.01f, 0.5f, 0xFFFFFFFFu, 1.0f},
                                                       {-0.01f, 0.01f, 0.5f, 0xFFFFFFFFu, 1.0f},
                                                       {0.01f, 0.01f, 0.5f, 0xFFFFFFFFu, 1.0f}}};
        // A quad 0.02 across covers no pixel centre: draw it large instead.
        std::array<WeightedVertex, 4> large = second;
        for (WeightedVertex& v : large)
            v.x *= 10.0f, v.y *= 10.0f;
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kWeightedFvf, large.data(), 4, 0), D3D_OK);
        device->EndScene();
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), c.shows ? 0xFFFFFFFFu : 0xFF0000FFu);
    }
    device->SetVertexWave(nullptr);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
}

TEST_F(D3DVertexWave, NoWaveOrNoWeightSetLeavesThePositionsAlone)
{
    D3DVERTEXWAVE wave;
    wave.amplitude = D3DVECTOR{0.5f, 0.5f, 0.0f};
    wave.phase = 1.5707964f;
    struct Case {
        const char* what;
        bool set;
        DWORD weightSet;
    };
    const Case cases[] = {
        {"no wave set", false, 0},
        {"the weight set beyond the vertex's coordinate sets", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wave.weightSet = c.weightSet;
        device->SetVertexWave(c.set ? &wave : nullptr);
        DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f);
        // Waved, the quad would have moved right by more than a quarter of the window.
        EXPECT_EQ(Pixel(9, kSize / 2), 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(25, kSize / 2), 0xFF000000u);
    }
    device->SetVertexWave(nullptr);
}

TEST_F(D3DVertexWave, TheWavedDrawKeepsItsStagesCoordinatesAndTransforms)
{
    // A red-green texture read at u = 0.25 (red) moved by the stage's
    // transform to 0.75 (green), the weight in the second coordinate set.
    IDirectDrawSurface7* texture = MakeHalvesTexture(0xFFFF0000u, 0xFF00FF00u);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    D3DMATRIX shift = IDirect3DDevice7::Identity();
    shift.m[2][0] = 0.5f;
    device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &shift);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DVERTEXWAVE wave;
    wave.amplitude = D3DVECTOR{0.25f, 0.0f, 0.0f};
    wave.phase = 1.5707964f; // x moves by 0.25 cos(x): right by about a quarter at x = 0
    wave.weightSet = 1;
    ASSERT_EQ(device->SetVertexWave(&wave), D3D_OK);
    const std::array<TexturedVertex, 4> quad = {{{-0.5f, -0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 1.0f},
                                                 {0.5f, -0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 1.0f},
                                                 {-0.5f, 0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 1.0f},
                                                 {0.5f, 0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 1.0f}}};
    Clear(0xFF000000);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTexturedFvf, quad.data(), 4, 0), D3D_OK);
    device->EndScene();
    // The left edge moved from -0.5 to -0.5 + 0.25 cos(-0.5) = -0.28.
    EXPECT_EQ(Pixel(8, 16), 0xFF000000u);
    EXPECT_EQ(Pixel(13, 16), 0xFF00FF00u);
    device->SetVertexWave(nullptr);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3DVertexWave, WavedDrawsFromBuffersInTurnEachReadTheirOwnWeights)
{
    // Two buffers with GL buffers of their own, one with a quad in the upper half weighted 1, the other with
    // a quad in the lower half weighted 0, drawn in turn in one scene: only the upper one moves.
    constexpr DWORD kVertices = 4;
    auto bufferOf = [&](float y0, float y1, float weight) -> IDirect3DVertexBuffer7* {
        std::vector<WeightedVertex> vertices(kVertices,
                                             WeightedVertex{0.0f, 0.0f, 0.5f, 0xFFFFFFFFu, weight});
        const float corners[4][2] = {{-0.5f, y0}, {0.5f, y0}, {-0.5f, y1}, {0.5f, y1}};
        for (size_t i = 0; i < 4; ++i)
            vertices[i].x = corners[i][0], vertices[i].y = corners[i][1];
        // Filled twice: a buffer filled again has a GL buffer of its own.
        return chain.MakeVertexBuffer(kWeightedFvf, vertices.data(), vertices.size() * sizeof(WeightedVertex),
                                      kVertices, 2);
    };
    IDirect3DVertexBuffer7* moving = bufferOf(0.1f, 0.6f, 1.0f);
    IDirect3DVertexBuffer7* still = bufferOf(-0.6f, -0.1f, 0.0f);
    ASSERT_TRUE(moving && still);
    D3DVERTEXWAVE wave;
    wave.amplitude = D3DVECTOR{0.5f, 0.0f, 0.0f};
    wave.phase = 1.5707964f; // x moves right by 0.5 cos(x): more than a quarter of the window
    wave.weightSet = 0;
    ASSERT_EQ(device->SetVertexWave(&wave), D3D_OK);
    for (const bool stillFirst : {false, true}) {
        SCOPED_TRACE(stillFirst ? "the still one first" : "the moving one first");
        Clear(0xFF000000);
        device->BeginScene();
        for (IDirect3DVertexBuffer7* buffer :
             {stillFirst ? still : moving, stillFirst ? moving : still, moving})
            ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
        device->EndScene();
        const int32_t upper = 10, lower = 21;
        EXPECT_EQ(Pixel(9, upper), 0xFF000000u);
        EXPECT_EQ(Pixel(25, upper), 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(9, lower), 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(25, lower), 0xFF000000u);
    }
    device->SetVertexWave(nullptr);
    moving->Release();
    still->Release();
}

TEST_F(D3DVertexWave, AStillWaveDrawsWhatFixedFunctionDrawsWithFogAndTheSpecularColourOnOrOff)
{
    // A quad whose depth runs from 0.1 to 0.9 left to right, grey with a blue
    // specular colour, fogged red from depth 0 to 1; drawn with a wave that
    // moves nothing and without one, the pictures are the same.
    struct Vertex {
        float x, y, z;
        uint32_t diffuse, specular;
        float weight;
    };
    constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1 |
                          D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT1, 0);
    const std::array<Vertex, 4> quad = {{{-0.8f, -0.8f, 0.1f, 0xFF606060u, 0xFF000080u, 1.0f},
                                         {0.8f, -0.8f, 0.9f, 0xFF606060u, 0xFF000080u, 1.0f},
                                         {-0.8f, 0.8f, 0.1f, 0xFF606060u, 0xFF000080u, 1.0f},
                                         {0.8f, 0.8f, 0.9f, 0xFF606060u, 0xFF000080u, 1.0f}}};
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFFFF0000u);
    device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatState(0.0f));
    device->SetRenderState(D3DRENDERSTATE_FOGEND, FloatState(1.0f));
    const auto draw = [&](bool waved) {
        D3DVERTEXWAVE still;
        still.weightSet = 0;
        device->SetVertexWave(waved ? &still : nullptr);
        Clear(0xFF000000);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, quad.data(), 4, 0), D3D_OK);
        device->EndScene();
        device->SetVertexWave(nullptr);
        return Pixels();
    };
    const auto largestDifference = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int32_t largest = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int32_t shift = 0; shift < 32; shift += 8)
                largest = std::max(largest,
                                   std::abs(int32_t(a[i] >> shift & 0xFFu) - int32_t(b[i] >> shift & 0xFFu)));
        return largest;
    };
    struct Case {
        const char* what;
        bool fog, specular;
    };
    const Case cases[] = {
        {"neither", false, false},
        {"fog", true, false},
        {"the specular colour", false, true},
        {"both", true, true},
    };
    std::vector<uint32_t> plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->SetRenderState(D3DRENDERSTATE_FOGENABLE, c.fog);
        device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, c.specular);
        const std::vector<uint32_t> fixed = draw(false);
        const std::vector<uint32_t> waved = draw(true);
        ASSERT_EQ(waved.size(), static_cast<size_t>(kSize * kSize));
        EXPECT_LE(largestDifference(fixed, waved), 2);
        // The case's own state shows in the picture.
        if (plain.empty())
            plain = fixed;
        else
            EXPECT_GT(largestDifference(plain, fixed), 40);
    }
    // Switching the fog and the specular colour off again between waved draws.
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    EXPECT_LE(largestDifference(plain, draw(true)), 2);
}

TEST_F(D3DVertexWave, AWavedDrawAfterAnotherFollowsWhatChangedBetweenThem)
{
    // Two waved draws of a textured quad in one scene, the left half of the
    // window first and then the right, something set between them; the
    // second draw shows it.
    const auto quad = [](float x0, float x1) {
        return std::array<TexturedVertex, 4>{{{x0, -0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 0.0f},
                                              {x1, -0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 0.0f},
                                              {x0, 0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 0.0f},
                                              {x1, 0.5f, 0.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 0.0f}}};
    };
    IDirectDrawSurface7* redGreen = MakeHalvesTexture(0xFFFF0000u, 0xFF00FF00u);
    IDirectDrawSurface7* blue = MakeHalvesTexture(0xFF0000FFu, 0xFF0000FFu);
    ASSERT_TRUE(redGreen && blue);
    D3DMATRIX shift = IDirect3DDevice7::Identity();
    shift.m[2][0] = 0.5f; // u 0.25 (red) read at 0.75 (green)
    struct Case {
        const char* what;
        std::function<void()> between;
        uint32_t second;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0xFFFF0000u},
        {"another texture", [&] { device->SetTexture(0, blue); }, 0xFF0000FFu},
        {"a texture transform",
         [&] {
             device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &shift);
             device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         },
         0xFF00FF00u},
        {"the diffuse colour in place of the texture's",
         [&] { device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE); }, 0xFFFFFFFFu},
    };
    D3DVERTEXWAVE wave;
    wave.weightSet = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->SetTexture(0, redGreen);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        ASSERT_EQ(device->SetVertexWave(&wave), D3D_OK);
        Clear(0xFF000000);
        device->BeginScene();
        const std::array<TexturedVertex, 4> left = quad(-0.9f, -0.1f), right = quad(0.1f, 0.9f);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTexturedFvf, left.data(), 4, 0), D3D_OK);
        c.between();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTexturedFvf, right.data(), 4, 0), D3D_OK);
        device->EndScene();
        device->SetVertexWave(nullptr);
        EXPECT_EQ(Pixel(8, 16), 0xFFFF0000u);
        EXPECT_EQ(Pixel(24, 16), c.second);
    }
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTexture(0, nullptr);
    redGreen->Release();
    blue->Release();
}
