// Drawing through the rasterizer table next to the same GL work done directly,
// in one run, on a 512 x 512 offscreen surface:
//  - one vertex buffer of 131,072 triangles (a grid of 2 x 2-pixel cells over
//    the surface), drawn once a frame: triangles per second;
//  - 10,000 vertex buffers of one small textured quad each, with a change of
//    material (another texture) every 10 draws: draws per second.
// Vertices are in clip space (identity transforms), unlit, without Z test.
// Prints the medians of both loops of each pair and their ratios.
#include "D3D7.h"
#include "GLBench.h"
#include "PairedFrames.h"
#include "Q_Color.h"
#include "Q_Image.h"
#include "Q_Material.h"
#include "Q_MaterialMgr.h"
#include "Q_Rasterizer.h"
#include "Q_TextureMgr.h"
#include "Q_VertexBuffer.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/D3DGL.h"
#include "d3d/D3DOffscreenWindow.h"
#include "d3d/Direct3D.h"
#include "d3d/Direct3DDevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSize = 512;
constexpr uint32_t kGrid = 256; // cells a side: 2 x 256 x 256 = 131,072 triangles
constexpr uint32_t kTriangles = 2 * kGrid * kGrid;
constexpr uint32_t kSmallBuffers = 10000;
constexpr uint32_t kDrawsPerMaterial = 10;

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
constexpr uint32_t kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
constexpr uint32_t kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

std::vector<ColourVertex> GridTriangles()
{
    std::vector<ColourVertex> vertices;
    vertices.reserve(3 * kTriangles);
    const float step = 2.0f / kGrid;
    for (uint32_t j = 0; j < kGrid; ++j) {
        for (uint32_t i = 0; i < kGrid; ++i) {
            const float x0 = -1.0f + step * i, x1 = x0 + step;
            const float y0 = -1.0f + step * j, y1 = y0 + step;
            const uint32_t colour = 0xFF000000u | ((i & 0xFF) << 16) | ((j & 0xFF) << 8) | 0x40;
            vertices.push_back({x0, y0, 0.5f, colour});
            vertices.push_back({x1, y0, 0.5f, colour});
            vertices.push_back({x0, y1, 0.5f, colour});
            vertices.push_back({x0, y1, 0.5f, colour});
            vertices.push_back({x1, y0, 0.5f, colour});
            vertices.push_back({x1, y1, 0.5f, colour});
        }
    }
    return vertices;
}

// Small quad number `index` (a triangle strip of 4 vertices), somewhere on the surface.
void SmallQuad(uint32_t index, TexturedVertex* quad)
{
    const float x = -1.0f + 0.02f * static_cast<float>(index % 97);
    const float y = -1.0f + 0.02f * static_cast<float>((index / 97) % 97);
    const float s = 0.04f;
    quad[0] = {x, y, 0.5f, 0xFFFFFFFF, 0.0f, 1.0f};
    quad[1] = {x + s, y, 0.5f, 0xFFFFFFFF, 1.0f, 1.0f};
    quad[2] = {x, y + s, 0.5f, 0xFFFFFFFF, 0.0f, 0.0f};
    quad[3] = {x + s, y + s, 0.5f, 0xFFFFFFFF, 1.0f, 0.0f};
}

// The texels of the two textures: 16 x 16 of one colour.
std::vector<uint32_t> g_texels[2];

int32_t FillTexture(Q_Image* image, void* userData)
{
    auto& texels = *static_cast<std::vector<uint32_t>*>(userData);
    image->nWidth = 16;
    image->nHeight = 16;
    image->nBitsPerPixel = 32;
    image->nFormat = Q_TEXFORMAT_ARGB32;
    image->bAlpha = 1;
    image->pPixels = texels.data();
    return 1;
}

// The window the rasterizer draws into: one for the whole run, since the
// driver keeps the window of its first device for good.  Never destroyed:
// the layer's lists of surfaces and buffers, made after it, go first at exit.
D3DOffscreenWindow* RasterizerWindow()
{
    static D3DOffscreenWindow& window = *new D3DOffscreenWindow;
    static const bool made = window.Create(kSize, kSize);
    return made ? &window : nullptr;
}

// The rasterizer on its window, in clip-space drawing.
struct Rasterizer {
    bool ok = false;

    Rasterizer()
    {
        D3DOffscreenWindow* window = RasterizerWindow();
        if (!window || !StartRasterizer(*window))
            return;
        IDirect3DDevice7* device = D3D7_GetDevice();
        const D3DMATRIX identity = IDirect3DDevice7::Identity();
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
        Rast_SetCullMode(1);
        Rast_SetLighting(0, 0);
        Rast_SetZEnable(0);
        Rast_SetDefaultMaterial();
        ok = true;
    }
    ~Rasterizer() { Rasterizer_Shutdown(); }
};

// Each scene sets itself up on construction (`ok` tells whether it could) and
// draws one frame, finished, with Frame().

struct RasterizerLargeBuffer {
    Rasterizer rasterizer;
    std::vector<ColourVertex> grid = GridTriangles();
    Q_VertexBuffer* buffer = nullptr;
    bool ok = false;

    RasterizerLargeBuffer()
    {
        if (!rasterizer.ok)
            return;
        buffer = Q_HandleToObject(Q_VertexBuffer::Create("GRID_VB", kColourFvf,
                                                         static_cast<uint32_t>(grid.size()), 0, nullptr, 0, 0));
        void* data = nullptr;
        uint32_t size = 0;
        if (!buffer || FAILED(buffer->Lock(0x2020, &data, &size)))
            return;
        std::memcpy(data, grid.data(), size);
        buffer->Unlock();
        ok = true;
    }
    void Frame()
    {
        Rast_BeginScene();
        Rast_DrawTriangleListVB(buffer, 0, static_cast<uint32_t>(grid.size()));
        Rast_EndScene();
        glFinish();
    }
};

struct RawGLLargeBuffer {
    D3DOffscreenWindow window;
    std::unique_ptr<RawGLTarget> target;
    std::vector<ColourVertex> grid = GridTriangles();
    GLuint buffer = 0;
    bool ok = false;

    RawGLLargeBuffer()
    {
        if (!window.Create(kSize, kSize))
            return;
        target = std::make_unique<RawGLTarget>(kSize, kSize);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(ColourVertex)), grid.data(),
                     GL_DYNAMIC_DRAW);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        ok = true;
    }
    ~RawGLLargeBuffer()
    {
        if (ok && window.MakeCurrent())
            glDeleteBuffers(1, &buffer);
    }
    void Frame()
    {
        window.MakeCurrent();
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexPointer(3, GL_FLOAT, sizeof(ColourVertex), nullptr);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(ColourVertex), reinterpret_cast<void*>(12));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(grid.size()));
        glFinish();
    }
};

struct RasterizerSmallBuffers {
    Rasterizer rasterizer;
    Q_Material* materials[2] = {};
    std::vector<Q_VertexBuffer*> buffers;
    bool ok = false;

    RasterizerSmallBuffers()
    {
        if (!rasterizer.ok)
            return;
        for (int i = 0; i < 2; ++i) {
            std::string name = "BENCH" + std::to_string(i);
            Q_TextureHandle texture =
                Q_TextureMgr::CreateTexture(Q_String(name.c_str()), &FillTexture, &g_texels[i], 0);
            materials[i] = Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String(name.c_str()), nullptr, 1));
            if (!texture || !materials[i])
                return;
            materials[i]->SetSingleTexture(texture);
        }
        for (uint32_t i = 0; i < kSmallBuffers; ++i) {
            Q_VertexBuffer* buffer =
                Q_HandleToObject(Q_VertexBuffer::Create("QUAD_VB", kTexturedFvf, 4, 0, nullptr, 0, 0));
            void* data = nullptr;
            if (!buffer || FAILED(buffer->Lock(0x2020, &data, nullptr)))
                return;
            SmallQuad(i, static_cast<TexturedVertex*>(data));
            buffer->Unlock();
            buffers.push_back(buffer);
        }
        ok = true;
    }
    void Frame()
    {
        Rast_BeginScene();
        for (uint32_t i = 0; i < kSmallBuffers; ++i) {
            if (i % kDrawsPerMaterial == 0)
                Rast_SetMaterial(materials[(i / kDrawsPerMaterial) & 1]);
            Rast_DrawTriangleStripVB(buffers[i], 0, 4);
        }
        Rast_EndScene();
        glFinish();
    }
};

struct RawGLSmallBuffers {
    D3DOffscreenWindow window;
    std::unique_ptr<RawGLTarget> target;
    GLuint textures[2] = {};
    std::vector<GLuint> buffers = std::vector<GLuint>(kSmallBuffers);
    bool ok = false;

    RawGLSmallBuffers()
    {
        if (!window.Create(kSize, kSize))
            return;
        target = std::make_unique<RawGLTarget>(kSize, kSize);
        glGenTextures(2, textures);
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8,
                         g_texels[i].data());
        }
        glGenBuffers(static_cast<GLsizei>(kSmallBuffers), buffers.data());
        for (uint32_t i = 0; i < kSmallBuffers; ++i) {
            TexturedVertex quad[4];
            SmallQuad(i, quad);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_DYNAMIC_DRAW);
        }
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        ok = true;
    }
    ~RawGLSmallBuffers()
    {
        if (ok && window.MakeCurrent()) {
            glDeleteBuffers(static_cast<GLsizei>(kSmallBuffers), buffers.data());
            glDeleteTextures(2, textures);
        }
    }
    void Frame()
    {
        window.MakeCurrent();
        for (uint32_t i = 0; i < kSmallBuffers; ++i) {
            if (i % kDrawsPerMaterial == 0)
                glBindTexture(GL_TEXTURE_2D, textures[(i / kDrawsPerMaterial) & 1]);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            glVertexPointer(3, GL_FLOAT, sizeof(TexturedVertex), nullptr);
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(TexturedVertex), reinterpret_cast<void*>(12));
            glTexCoordPointer(2, GL_FLOAT, sizeof(TexturedVertex), reinterpret_cast<void*>(16));
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
    }
};

// One scene timed alone: `perFrame` units (triangles, draws) a frame.
template <typename Scene>
void Run(benchmark::State& state, double perFrame, const char* unit)
{
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    scene.Frame(); // the first frame builds the GL pipeline and its shaders
    for (auto _ : state)
        scene.Frame();
    SetRateCounter(state, perFrame, unit);
}

// The rounds of the pairs, printed once all have run.
std::vector<std::pair<std::string, PairedFrames>>& Rounds()
{
    static std::vector<std::pair<std::string, PairedFrames>> rounds;
    return rounds;
}

// Both scenes of a pair, every iteration one round of a frame of each, back to
// back: a busy machine slows both alike within milliseconds.
template <typename Ours, typename Raw>
void RunPaired(benchmark::State& state, double perFrame, const char* what)
{
    Ours ours;
    Raw raw;
    if (!ours.ok || !raw.ok) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    PairedFrames rounds;
    for (auto _ : state)
        rounds.Round([&] { ours.Frame(); }, [&] { raw.Frame(); });
    rounds.DropWarmUp(3); // the first frames build the pipelines and their shaders
    state.counters["rasterizer"] = benchmark::Counter(perFrame / rounds.MedianA());
    state.counters["raw GL"] = benchmark::Counter(perFrame / rounds.MedianB());
    state.counters["ratio"] = rounds.MedianB() / rounds.MedianA();
    Rounds().emplace_back(what, rounds);
}

void BM_RasterizerLargeBuffer(benchmark::State& state)
{
    Run<RasterizerLargeBuffer>(state, kTriangles, "triangles");
}

void BM_RawGLLargeBuffer(benchmark::State& state)
{
    Run<RawGLLargeBuffer>(state, kTriangles, "triangles");
}

void BM_RasterizerSmallBuffers(benchmark::State& state)
{
    Run<RasterizerSmallBuffers>(state, kSmallBuffers, "draws");
}

void BM_RawGLSmallBuffers(benchmark::State& state)
{
    Run<RawGLSmallBuffers>(state, kSmallBuffers, "draws");
}

constexpr const char* kLargeWhat = "triangles per second, one buffer of 131072 triangles";
constexpr const char* kSmallWhat = "draws per second, 10000 small buffers, a material change every 10 draws";

void BM_PairedLargeBuffer(benchmark::State& state)
{
    RunPaired<RasterizerLargeBuffer, RawGLLargeBuffer>(state, kTriangles, kLargeWhat);
}

void BM_PairedSmallBuffers(benchmark::State& state)
{
    RunPaired<RasterizerSmallBuffers, RawGLSmallBuffers>(state, kSmallBuffers, kSmallWhat);
}

// Nine repetitions each, interleaved at random, so that a busy machine slows
// both loops alike; ratios are taken of the medians.  The paired runs draw a
// frame of each side in turn (rounds enough for some 3 seconds of frames a
// side) and give the medians over their rounds, which the load moves least.
BENCHMARK(BM_RasterizerLargeBuffer)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9)->UseRealTime();
BENCHMARK(BM_RawGLLargeBuffer)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9)->UseRealTime();
BENCHMARK(BM_RasterizerSmallBuffers)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9)->UseRealTime();
BENCHMARK(BM_RawGLSmallBuffers)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9)->UseRealTime();
BENCHMARK(BM_PairedLargeBuffer)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PairedSmallBuffers)->Iterations(80)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    g_texels[0].assign(16 * 16, 0xFF8040FFu); // 0xRRGGBBAA
    g_texels[1].assign(16 * 16, 0x40FF80FFu);
    RatioReporter reporter({"triangles", "draws"});
    reporter.AddRatio(kLargeWhat, "BM_RasterizerLargeBuffer", "rasterizer", "BM_RawGLLargeBuffer", "raw GL");
    reporter.AddRatio(kSmallWhat, "BM_RasterizerSmallBuffers", "rasterizer", "BM_RawGLSmallBuffers", "raw GL");
    IDirect3D7::KeepHeapForDraws(); // for the raw loops too, whichever runs first
    RunInterleaved(argc, argv, reporter);
    for (const auto& [what, rounds] : Rounds())
        rounds.Print(std::string(what) + ", frames in pairs", "rasterizer", "raw GL",
                     what == kLargeWhat ? kTriangles : kSmallBuffers);
    return 0;
}
