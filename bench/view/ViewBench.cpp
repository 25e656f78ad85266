// The 3D view's frame on maps of 64, 128 and 256 tiles with rolling hills,
// four tile textures, a lake and the cloud shadows, seen whole from above at
// 1024 x 768 on an offscreen surface.  Next to it, in the same run, raw GL
// draws the same ground and water triangles from static buffers with the same
// textures; prints both rates and their ratio for each size.
//
// Also the editor's start-up on the demo data folder up to its first drawn
// frame (the document with its database, the engine, the cloud layer, the
// fitted camera), and a New Level of 256 x 256 tiles, in milliseconds.
//
// BM_PairedFrame times both in rounds of one frame each, for a busy machine.
// BM_PairedPaintTexturesFrame times the ground frames of a Paint Textures
// stroke and of its Undo beside the same frame with nothing changed.
//
// --write-picture=<file.png> draws one frame of the view and writes it (on the
// largest map; --picture-time=<ms> draws the frames up to that moment first,
// so the water and the cloud shadows have moved);
// --write-new-level=<file.png> one frame of a new 256-tile demo level.
#include "DemoLayout.h"
#include "GLBench.h"
#include "PairedFrames.h"
#include "PngWriter.h"
#include "Q_GameCamera.h"
#include "Q_StartPaths.h"
#include "ViewCamera.h"
#include "WedDoc.h"
#include "Q_Camera.h"
#include "Q_Clouds.h"
#include "Q_CpuTexture.h"
#include "Q_Material.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "ViewEngine.h"
#include "ViewScene.h"
#include "d3d/D3DGL.h"
#include "d3d/D3DOffscreenWindow.h"
#include "d3d/D3DTraffic.h"
#include "d3d/Direct3D.h"
#include "dinput/DInputWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kLargestTiles = 256;
constexpr uint32_t kTextureSize = 128;
constexpr uint32_t kTextureCount = 4;

// Colours of the four tile textures, 0xRRGGBBAA.
constexpr uint32_t kTileColours[kTextureCount] = {0x4E8A3AFFu, 0x8A7A4EFFu, 0x6E6E66FFu, 0x3A6E2EFFu};

void PaintTile(uint32_t* pixels, uint32_t colour)
{
    for (uint32_t y = 0; y < kTextureSize; ++y)
        for (uint32_t x = 0; x < kTextureSize; ++x) {
            // A soft check so the texture shows.
            const uint32_t shade = ((x / 16 + y / 16) & 1) ? 0x10 : 0;
            uint32_t r = ((colour >> 24) & 0xFF) + shade, g = ((colour >> 16) & 0xFF) + shade,
                     b = ((colour >> 8) & 0xFF) + shade;
            pixels[y * kTextureSize + x] = (r << 24) | (g << 16) | (b << 8) | 0xFF;
        }
}

// The map, its textures and the cloud layer on a started engine.
struct ViewScene {
    D3DOffscreenWindow window;
    DInputWindow inputWindow;
    CViewEngine engine;
    std::unique_ptr<Q_Terrain> terrain;
    Q_CpuTexture tiles[kTextureCount];
    Q_CpuTexture water;
    Q_Clouds clouds;
    Q_Camera camera;
    CViewScene scene;
    CViewSceneHost host;
    CViewSceneState state;

    // A map of `mapTiles` x `mapTiles` tiles (a multiple of 16).
    bool Start(uint32_t mapTiles = kLargestTiles)
    {
        if (!window.Create(kWidth, kHeight) || !engine.Start(&window, inputWindow.Handle(), true))
            return false;
        for (uint32_t i = 0; i < kTextureCount; ++i) {
            if (!tiles[i].Create(Q_String("BenchTile%u", i), kTextureSize, 0))
                return false;
            PaintTile(tiles[i].GetPixels(), kTileColours[i]);
            tiles[i].Upload();
        }
        if (!water.Create(Q_String("BenchWater"), kTextureSize, 0))
            return false;
        PaintTile(water.GetPixels(), 0x3060A0FFu);
        water.Upload();

        terrain = std::make_unique<Q_Terrain>();
        if (!terrain->Create(mapTiles, mapTiles, nullptr))
            return false;
        const uint32_t columns = terrain->m_nVertexColumns;
        for (uint32_t r = 0; r <= mapTiles; ++r)
            for (uint32_t c = 0; c <= mapTiles; ++c) {
                Q_TerrainVertex& v = terrain->m_pVertices[c + r * columns];
                v.height =
                    6.0f * std::sin(0.05f * static_cast<float>(c)) * std::cos(0.07f * static_cast<float>(r));
                // Patches of texture in 8 x 8-tile squares.
                v.texture = tiles[((c / 8) + 3 * (r / 8)) % kTextureCount].GetHandle();
            }
        // A lake in the middle of the map, 56 tiles across on the largest.
        const int32_t lake = 1;
        const uint32_t lakeFirst = mapTiles * 100 / 256, lakeLast = mapTiles - lakeFirst;
        for (uint32_t r = lakeFirst; r <= lakeLast; ++r)
            for (uint32_t c = lakeFirst; c <= lakeLast; ++c) {
                Q_TerrainVertex& v = terrain->m_pVertices[c + r * columns];
                const bool rim = c == lakeFirst || c == lakeLast || r == lakeFirst || r == lakeLast;
                v.flags |= rim ? Q_TerrainVertexFlags::kShore : Q_TerrainVertexFlags::kLake;
                v.waterBody = lake;
                if (!rim)
                    v.height = -8.0f;
            }
        terrain->m_waterBodies.AddTail(Q_WaterBody{lake, -1.0f});
        terrain->m_hWaterTexture = water.GetHandle();
        if (Q_Material* material = Q_HandleToObject(terrain->m_hWaterMaterial))
            material->SetSingleTexture(water.GetHandle());
        terrain->RefreshAllPatches(1, 1);
        terrain->RebuildWaterSurfaces();
        terrain->m_bBusy = 0;

        if (!clouds.Create(Q_String("EditorCloudTexture"), 1234, 1, 0.99f))
            return false;
        clouds.Update(0, 0.5f);
        terrain->m_hCloudShadowTexture = clouds.GetTexture();
        terrain->ShowCloudShadows(1);

        // The whole map from high above its south edge.
        const float scale = static_cast<float>(mapTiles) / static_cast<float>(kLargestTiles);
        camera.SetProjection(0.7853982f, static_cast<float>(kWidth) / kHeight, 5.0f, 1400.0f);
        camera.SetTarget(Q_Vec3(256.0f * scale, 256.0f * scale, 0.0f));
        camera.SetOrbitDegrees(560.0f * scale, -90.0f, 35.0f);
        camera.Apply();
        terrain->CollectVisiblePatches();

        state.pTerrain = terrain.get();
        state.bAnimate = true;
        state.bShowWater = true;
        return true;
    }

    uint32_t Frame(uint32_t timeMs)
    {
        scene.Render(state, host, &clouds, 0.5f, timeMs);
        Rast_Present();
        return scene.GetCounts().nGroundTriangles + scene.GetCounts().nWaterTriangles;
    }

    ~ViewScene()
    {
        terrain.reset();
        clouds.Release();
        for (Q_CpuTexture& tile : tiles)
            tile.Release();
        water.Release();
        engine.Stop();
    }
};

// The same triangles in static GL buffers: the visible ground blocks by
// texture, then the visible water pieces.  Either three vertices per
// triangle (24 a block), or indexed: a block's nine vertices, as the view
// keeps them, and 24 indices.
struct RawTriangles {
    bool indexed = false;
    // With `sway`, the blocks the view sways (those under water, while the
    // water waves) are drawn apart from their own buffer whose vertices carry
    // a sway weight, through a vertex program of raw GL's own that moves them
    // as the view's lake bed moves.
    bool sway = false;
    GLuint indexBuffer = 0;
    struct Run {
        GLuint texture;
        GLsizei first;
        GLsizei count;
    };
    GLuint groundBuffer = 0, waterBuffer = 0, cloudTexture = 0, waterTexture = 0;
    std::vector<GLuint> textures;
    std::vector<Run> runs;
    GLsizei waterVertices = 0;
    // The swaying blocks: their vertices with the weight, their indices, runs
    // of one texture, the program and its uniform and attribute.
    struct LakeBedVertex {
        Q_GroundVertex v;
        float weight;
    };
    GLuint lakeBedBuffer = 0, lakeBedIndexBuffer = 0, swayProgram = 0;
    GLint swayUniform = -1;
    static constexpr GLuint kWeightAttribute = 6;
    std::vector<Run> lakeBedRuns;

    // The sway as the view's (Q_Terrain::DrawGround): x by sin(x + phase),
    // y by cos(y + phase), z by cos(x + y + phase), each times its amplitude
    // and the vertex's weight; the coordinates as fixed function hands them on.
    static GLuint MakeSwayProgram()
    {
        const char* source = R"(#version 120
uniform vec4 wave; // amplitudes, phase
attribute float weight;
void main()
{
    vec4 position = gl_Vertex;
    position.x += weight * wave.x * sin(gl_Vertex.x + wave.w);
    position.y += weight * wave.y * cos(gl_Vertex.y + wave.w);
    position.z += weight * wave.z * cos(gl_Vertex.x + gl_Vertex.y + wave.w);
    gl_Position = gl_ModelViewProjectionMatrix * position;
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;
}
)";
        const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint done = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
        if (done != GL_TRUE) {
            glDeleteShader(shader);
            return 0;
        }
        const GLuint program = glCreateProgram();
        glAttachShader(program, shader);
        glBindAttribLocation(program, kWeightAttribute, "weight");
        glLinkProgram(program);
        glDeleteShader(shader);
        glGetProgramiv(program, GL_LINK_STATUS, &done);
        if (done != GL_TRUE) {
            glDeleteProgram(program);
            return 0;
        }
        return program;
    }

    // With `clamp`, the texture is sampled clamped at its edges, as the
    // view's ground stage samples the tile textures (a block's coordinates
    // run from edge to edge: repeating would blend each block's edge with the
    // opposite one, a different picture, and costs the software rasterizer
    // less).
    static GLuint MakeTexture(const uint32_t* pixels, uint32_t size, bool clamp = false)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (clamp) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(size), static_cast<GLsizei>(size), 0,
                     GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, pixels);
        return texture;
    }

    void Build(ViewScene& view)
    {
        Q_Terrain& terrain = *view.terrain;
        std::map<Q_TextureHandle, GLuint> byHandle;
        for (Q_CpuTexture& tile : view.tiles) {
            textures.push_back(MakeTexture(tile.GetPixels(), kTextureSize, true));
            byHandle[tile.GetHandle()] = textures.back();
        }
        waterTexture = MakeTexture(view.water.GetPixels(), kTextureSize);
        cloudTexture = MakeTexture(view.clouds.GetPixels(), view.clouds.GetSize());

        std::vector<Q_GroundVertex> ground;
        std::vector<uint32_t> indices;
        std::vector<LakeBedVertex> lakeBed;
        std::vector<uint32_t> lakeBedIndices;
        if (sway)
            swayProgram = MakeSwayProgram();
        for (auto* node = terrain.m_visibleBlocks.head; node; node = node->next) {
            const Q_PatchBlock& block = *node->item;
            const GLuint texture = byHandle.count(block.texture) ? byHandle[block.texture] : 0;
            if (swayProgram && terrain.m_bWaves && block.parent && block.parent->waterPiece) {
                const GLsizei first = static_cast<GLsizei>(lakeBedIndices.size());
                if (lakeBedRuns.empty() || lakeBedRuns.back().texture != texture)
                    lakeBedRuns.push_back(Run{texture, first, 0});
                const uint32_t base = static_cast<uint32_t>(lakeBed.size());
                for (uint32_t k = 0; k < 9; ++k) {
                    LakeBedVertex v{block.patch->m_pPatchVertices[block.indices[k]], 0.0f};
                    v.v.u0 = Q_Terrain::s_blockTexCoords[k][0];
                    v.v.v0 = Q_Terrain::s_blockTexCoords[k][1];
                    const uint32_t flags = block.vertices[k] ? block.vertices[k]->flags : 0;
                    if ((flags & Q_TerrainVertexFlags::kLake) && !(flags & Q_TerrainVertexFlags::kPinned))
                        v.weight = 1.0f;
                    lakeBed.push_back(v);
                }
                for (uint32_t t = 0; t < 24; ++t)
                    lakeBedIndices.push_back(base + terrain.m_blockIndexTemplate[t]);
                lakeBedRuns.back().count += 24;
                continue;
            }
            const GLsizei first = static_cast<GLsizei>(indexed ? indices.size() : ground.size());
            if (runs.empty() || runs.back().texture != texture)
                runs.push_back(Run{texture, first, 0});
            if (indexed) {
                const uint32_t base = static_cast<uint32_t>(ground.size());
                for (uint32_t k = 0; k < 9; ++k) {
                    Q_GroundVertex v = block.patch->m_pPatchVertices[block.indices[k]];
                    v.u0 = Q_Terrain::s_blockTexCoords[k][0];
                    v.v0 = Q_Terrain::s_blockTexCoords[k][1];
                    ground.push_back(v);
                }
                for (uint32_t t = 0; t < 24; ++t)
                    indices.push_back(base + terrain.m_blockIndexTemplate[t]);
            } else {
                for (uint32_t t = 0; t < 24; ++t) {
                    Q_GroundVertex v =
                        block.patch->m_pPatchVertices[block.indices[terrain.m_blockIndexTemplate[t]]];
                    ground.push_back(v);
                }
            }
            runs.back().count += 24;
        }
        if (!lakeBed.empty()) {
            glGenBuffers(1, &lakeBedBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, lakeBedBuffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lakeBed.size() * sizeof(LakeBedVertex)),
                         lakeBed.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glGenBuffers(1, &lakeBedIndexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lakeBedIndexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(lakeBedIndices.size() * sizeof(uint32_t)), lakeBedIndices.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            swayUniform = glGetUniformLocation(swayProgram, "wave");
        }
        if (indexed) {
            glGenBuffers(1, &indexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                         indices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        std::vector<Q_WaterVertex> water;
        for (auto* node = terrain.m_visibleWaterPatches.head; node; node = node->next)
            for (auto* piece = node->item->m_visibleWaterPieces.head; piece; piece = piece->next)
                water.insert(water.end(), node->item->m_pWaterVertices + piece->item->firstVertex,
                             node->item->m_pWaterVertices + piece->item->firstVertex +
                                 piece->item->vertexCount);
        waterVertices = static_cast<GLsizei>(water.size());
        glGenBuffers(1, &groundBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, groundBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ground.size() * sizeof(Q_GroundVertex)),
                     ground.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &waterBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, waterBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(water.size() * sizeof(Q_WaterVertex)),
                     water.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // With `groundOnly`, the ground alone with the view's two stages: the
    // tile texture modulating the vertex colour, the cloud shadows
    // modulating that twice over through a texture matrix that drifts them
    // (`cloudShift`, the offset added to their coordinates); no specular
    // colour added, as the view's ground pass adds none; back faces culled
    // and the depth test passing equal depths, as the view's device draws
    // (its z mirrored in both the view and the projection, the same faces
    // turn away on the screen).
    uint32_t Draw(const Q_Camera& camera, bool groundOnly = false, const float* cloudShift = nullptr,
                  const float* wave = nullptr) const
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double aspect = static_cast<double>(kWidth) / kHeight;
        const double top = 5.0 * std::tan(0.7853982 / 2.0) / aspect;
        glFrustum(-top * aspect, top * aspect, -top, top, 5.0, 1400.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Looking from the eye at the target, z up (what the camera's view does).
        const Q_Vec3 f(camera.target.x - camera.eye.x, camera.target.y - camera.eye.y,
                       camera.target.z - camera.eye.z);
        const float len = f.Length();
        const float fx = f.x / len, fy = f.y / len, fz = f.z / len;
        float sx = fy * 1.0f - fz * 0.0f, sy = fz * 0.0f - fx * 1.0f, sz = 0.0f;
        const float sl = std::sqrt(sx * sx + sy * sy + sz * sz);
        sx /= sl;
        sy /= sl;
        const float ux = sy * fz - sz * fy, uy = sz * fx - sx * fz, uz = sx * fy - sy * fx;
        const GLfloat m[16] = {sx, ux, -fx, 0, sy, uy, -fy, 0, sz, uz, -fz, 0, 0, 0, 0, 1};
        glMultMatrixf(m);
        glTranslatef(-camera.eye.x, -camera.eye.y, -camera.eye.z);

        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        if (groundOnly) {
            glEnable(GL_CULL_FACE);
            glDepthFunc(GL_LEQUAL);
        }
        if (!groundOnly) {
            glEnable(GL_COLOR_SUM);
            glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        const GLsizei stride = sizeof(Q_GroundVertex);
        glBindBuffer(GL_ARRAY_BUFFER, groundBuffer);
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(12));
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(16));
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            glActiveTexture(unit);
            glClientActiveTexture(unit);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride,
                              reinterpret_cast<const void*>(unit == GL_TEXTURE0 ? 20 : 28));
        }
        glBindTexture(GL_TEXTURE_2D, cloudTexture);
        if (groundOnly) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            if (cloudShift)
                glTranslatef(cloudShift[0], cloudShift[1], 0.0f);
            glMatrixMode(GL_MODELVIEW);
        }
        glActiveTexture(GL_TEXTURE0);
        uint32_t triangles = 0;
        if (indexed)
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        for (const Run& run : runs) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            if (indexed)
                glDrawElements(
                    GL_TRIANGLES, run.count, GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(static_cast<uintptr_t>(run.first) * sizeof(uint32_t)));
            else
                glDrawArrays(GL_TRIANGLES, run.first, run.count);
            triangles += static_cast<uint32_t>(run.count / 3);
        }
        if (!lakeBedRuns.empty()) {
            const GLsizei lakeStride = sizeof(LakeBedVertex);
            glBindBuffer(GL_ARRAY_BUFFER, lakeBedBuffer);
            glVertexPointer(3, GL_FLOAT, lakeStride, reinterpret_cast<const void*>(0));
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, lakeStride, reinterpret_cast<const void*>(12));
            glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, lakeStride, reinterpret_cast<const void*>(16));
            for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
                glClientActiveTexture(unit);
                glTexCoordPointer(2, GL_FLOAT, lakeStride,
                                  reinterpret_cast<const void*>(unit == GL_TEXTURE0 ? 20 : 28));
            }
            glUseProgram(swayProgram);
            const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            glUniform4fv(swayUniform, 1, wave ? wave : still);
            glEnableVertexAttribArray(kWeightAttribute);
            glVertexAttribPointer(kWeightAttribute, 1, GL_FLOAT, GL_FALSE, lakeStride,
                                  reinterpret_cast<const void*>(offsetof(LakeBedVertex, weight)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lakeBedIndexBuffer);
            for (const Run& run : lakeBedRuns) {
                glBindTexture(GL_TEXTURE_2D, run.texture);
                glDrawElements(
                    GL_TRIANGLES, run.count, GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(static_cast<uintptr_t>(run.first) * sizeof(uint32_t)));
                triangles += static_cast<uint32_t>(run.count / 3);
            }
            glDisableVertexAttribArray(kWeightAttribute);
            glUseProgram(0);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glDisable(GL_COLOR_SUM);
        if (groundOnly) {
            glDisable(GL_CULL_FACE);
            glDepthFunc(GL_LESS);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            return triangles;
        }

        // The water: translucent, no depth writes, water texture and cloud shadows.
        const GLsizei waterStride = sizeof(Q_WaterVertex);
        glBindBuffer(GL_ARRAY_BUFFER, waterBuffer);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glVertexPointer(3, GL_FLOAT, waterStride, reinterpret_cast<const void*>(0));
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, waterStride, reinterpret_cast<const void*>(12));
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            glClientActiveTexture(unit);
            glTexCoordPointer(2, GL_FLOAT, waterStride,
                              reinterpret_cast<const void*>(unit == GL_TEXTURE0 ? 16 : 24));
        }
        glBindTexture(GL_TEXTURE_2D, waterTexture);
        glDrawArrays(GL_TRIANGLES, 0, waterVertices);
        triangles += static_cast<uint32_t>(waterVertices / 3);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return triangles;
    }
};

// range(0): the map's size in tiles.
void BM_ViewFrame(benchmark::State& state)
{
    ViewScene view;
    if (!view.Start(static_cast<uint32_t>(state.range(0)))) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    uint32_t time = 0, triangles = 0;
    for (auto _ : state) {
        triangles = view.Frame(time += 16);
        glFinish();
    }
    SetRateCounter(state, 1, "fps");
    state.counters["triangles"] = triangles;
}

// One raw GL frame into the target, shown on the window; the triangles drawn.
uint32_t RawFrame(const RawTriangles& raw, const RawGLTarget& target, const Q_Camera& camera,
                  D3DOffscreenWindow& window, bool groundOnly = false, const float* cloudShift = nullptr,
                  const float* wave = nullptr)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const uint32_t triangles = raw.Draw(camera, groundOnly, cloudShift, wave);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    window.SwapBuffers();
    glFinish();
    return triangles;
}

// range(0): the map's size in tiles; range(1): 1 for the indexed blocks.
void BM_RawGLFrame(benchmark::State& state)
{
    ViewScene view;
    if (!view.Start(static_cast<uint32_t>(state.range(0)))) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    view.Frame(0); // the visible sets and the water pieces of the view
    RawTriangles raw;
    raw.indexed = state.range(1) != 0;
    raw.Build(view);
    RawGLTarget target(kWidth, kHeight);
    uint32_t triangles = 0;
    for (auto _ : state)
        triangles = RawFrame(raw, target, view.camera, view.window);
    SetRateCounter(state, 1, "fps");
    state.counters["triangles"] = triangles;
}

// The bytes of vertices and indices the Direct3D layer sent per frame in
// `frames` frames since `vertices`, `indices`.
struct SentPerFrame {
    uint64_t vertices = D3DTraffic::VertexBytes(), indices = D3DTraffic::IndexBytes();
    void Report(benchmark::State& state, size_t frames, const std::string& what) const
    {
        const double n = frames ? static_cast<double>(frames) : 1.0;
        const double v = static_cast<double>(D3DTraffic::VertexBytes() - vertices) / n;
        const double i = static_cast<double>(D3DTraffic::IndexBytes() - indices) / n;
        state.counters["vertex bytes/frame"] = v;
        state.counters["index bytes/frame"] = i;
        SentLines().push_back(what + ": the layer sent " + std::to_string(static_cast<uint64_t>(v)) +
                              " vertex bytes and " + std::to_string(static_cast<uint64_t>(i)) +
                              " index bytes per frame");
    }
    static std::vector<std::string>& SentLines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};

double ProcessorSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double ThreadProcessorSeconds()
{
    return ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The whole process's: the calling thread's and the driver's rasterizing
// threads' (which may also count a wait they spin through).
double ProcessProcessorSeconds()
{
    return ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// "<what>: <whose> processor time a frame, view v ms, raw GL r ms, the rounds'
// median difference d ms", the first `warmUp` rounds left out.
std::string ProcessorLine(const std::string& what, const std::vector<double>& view,
                          const std::vector<double>& raw, size_t warmUp,
                          const char* whose = "the calling thread's")
{
    auto median = [](std::vector<double> values) {
        if (values.empty())
            return 0.0;
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    };
    std::vector<double> a, b, difference;
    for (size_t i = warmUp; i < view.size() && i < raw.size(); ++i) {
        a.push_back(view[i]);
        b.push_back(raw[i]);
        difference.push_back(view[i] - raw[i]);
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  ": %s processor time a frame, view %.3f ms, raw GL %.3f ms, the rounds' median "
                  "difference %.3f ms",
                  whose, 1000.0 * median(a), 1000.0 * median(b), 1000.0 * median(difference));
    return what + line;
}

std::vector<std::string>& ProcessorLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Rounds of pairs kept to be printed once all have run, each with the names
// of its two sides.
struct NamedRounds {
    const char* labelA;
    const char* labelB;
    std::vector<std::pair<std::string, PairedFrames>> rounds;
};

// The view against raw GL.
NamedRounds& PairedRounds()
{
    static NamedRounds rounds{"view", "raw GL", {}};
    return rounds;
}

// Raw GL against a second raw GL loop drawing the same, in the rounds of the
// view's pairs: how far apart two sides of the same frame come out on this
// machine.
NamedRounds& ControlRounds()
{
    static NamedRounds rounds{"raw GL again", "raw GL", {}};
    return rounds;
}

// The painted frames beside the still ones.
NamedRounds& PaintRounds()
{
    static NamedRounds rounds{"changed", "still", {}};
    return rounds;
}

// The view and raw GL in rounds of a frame of each, back to back (a busy
// machine slows both alike within milliseconds), raw GL on a window and
// context of its own.  range(0), range(1) as for BM_RawGLFrame.
void BM_PairedFrame(benchmark::State& state)
{
    ViewScene view;
    const uint32_t tiles = static_cast<uint32_t>(state.range(0));
    if (!view.Start(tiles)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    view.Frame(0);
    D3DOffscreenWindow rawWindow;
    if (!rawWindow.Create(kWidth, kHeight) || !rawWindow.MakeCurrent()) {
        state.SkipWithError("no second offscreen window");
        return;
    }
    {
        RawTriangles raw;
        raw.indexed = state.range(1) != 0;
        raw.Build(view);
        RawGLTarget target(kWidth, kHeight);
        PairedFrames rounds;
        uint32_t time = 0;
        const SentPerFrame sent;
        for (auto _ : state)
            rounds.Round(
                [&] {
                    view.window.MakeCurrent();
                    view.Frame(time += 16);
                    glFinish();
                },
                [&] {
                    rawWindow.MakeCurrent();
                    RawFrame(raw, target, view.camera, rawWindow);
                });
        if (!raw.indexed)
            sent.Report(state, rounds.Count(),
                        "the view's frame at 1024x768, " + std::to_string(tiles) + " x " +
                            std::to_string(tiles) + " tiles (ground, lake bed and water)");
        rounds.DropWarmUp(3); // the first frames build the pipelines and their shaders
        state.counters["view fps"] = benchmark::Counter(1.0 / rounds.MedianA());
        state.counters["raw fps"] = benchmark::Counter(1.0 / rounds.MedianB());
        state.counters["ratio"] = rounds.MedianB() / rounds.MedianA();
        PairedRounds().rounds.emplace_back("frames per second at 1024x768, " + std::to_string(tiles) + " x " +
                                               std::to_string(tiles) + " tiles, in pairs" +
                                               (raw.indexed ? ", raw GL indexed" : ""),
                                           rounds);
        rawWindow.MakeCurrent(); // the target's objects go with its context
    }
}
// One frame of the terrain's ground at the animation time given.
void DrawGroundFrame(Q_Terrain& terrain, uint32_t time)
{
    terrain.UpdateAnimation(time);
    Rast_Clear(3, Q_Color(0xFF808080u));
    Rast_BeginScene();
    terrain.Draw();
    Rast_EndScene();
    Rast_Present();
}

// Raw GL's side of the ground frame: the visible blocks indexed from static
// buffers, the lake bed swayed by a program of raw GL's own.
RawTriangles SwayingGround(ViewScene& view)
{
    RawTriangles raw;
    raw.indexed = true;
    raw.sway = true;
    raw.Build(view);
    return raw;
}

// The cloud shadows' drift and the lake bed's wave at the terrain's frame, as
// raw GL takes them.
struct GroundMotion {
    float shift[2];
    float wave[4];
    explicit GroundMotion(const Q_Terrain& terrain)
    {
        const Q_Matrix4 drift = terrain.GetCloudShadowTransform();
        shift[0] = drift.m[8];
        shift[1] = drift.m[9];
        wave[0] = Q_Terrain::kSwayX;
        wave[1] = Q_Terrain::kSwayY;
        wave[2] = Q_Terrain::kSwayZ;
        wave[3] = std::fmod(terrain.m_fWaterPhase, 360.0f) * (3.14159265f / 180.0f);
    }
};

// The terrain's ground pass alone (ground texture and cloud-shadow stage,
// the lake bed swaying, the clouds drifting) against raw GL drawing the same
// visible blocks indexed from static buffers with the same two stages and a
// drifting texture matrix, the lake bed swayed by a vertex program of its own
// as the view's is, in rounds of one frame each; range(0) the map's size in
// tiles.  Prints the bytes the layer sent per frame after the first, and the
// calling thread's processor time of each side's frame.  Each round is
// followed by a round of raw GL against a second raw GL loop, on a window of
// its own, drawing the same: the control, whose ratio is 1 but for what the
// machine adds, so that the view's ratio can be read against it.
void BM_PairedGroundFrame(benchmark::State& state)
{
    ViewScene view;
    const uint32_t tiles = static_cast<uint32_t>(state.range(0));
    if (!view.Start(tiles)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    Q_Terrain& terrain = *view.terrain;
    auto groundFrame = [&](uint32_t time) { DrawGroundFrame(terrain, time); };
    groundFrame(0); // the buffers filled once
    D3DOffscreenWindow rawWindow, controlWindow;
    if (!controlWindow.Create(kWidth, kHeight) || !controlWindow.MakeCurrent()) {
        state.SkipWithError("no third offscreen window");
        return;
    }
    RawTriangles control = SwayingGround(view);
    auto controlTarget = std::make_unique<RawGLTarget>(kWidth, kHeight);
    if (!rawWindow.Create(kWidth, kHeight) || !rawWindow.MakeCurrent()) {
        controlWindow.MakeCurrent();
        controlTarget.reset();
        state.SkipWithError("no second offscreen window");
        return;
    }
    {
        RawTriangles raw = SwayingGround(view);
        RawGLTarget target(kWidth, kHeight);
        PairedFrames rounds, controlRounds;
        uint32_t time = 0;
        const SentPerFrame sent;
        // The calling thread's processor time of each side's frame: the
        // draws' set-up and the driver's vertex work and binning happen
        // there, the rasterizing on the driver's threads.
        // The whole process's as well: the rasterizing is the driver's
        // threads' (the texture sampling among it).
        std::vector<double> viewProcessor, rawProcessor, viewProcess, rawProcess;
        for (auto _ : state)
            rounds.Round(
                [&] {
                    const double start = ThreadProcessorSeconds(), processStart = ProcessProcessorSeconds();
                    view.window.MakeCurrent();
                    groundFrame(time += 16);
                    glFinish();
                    viewProcessor.push_back(ThreadProcessorSeconds() - start);
                    viewProcess.push_back(ProcessProcessorSeconds() - processStart);
                },
                [&] {
                    const double start = ThreadProcessorSeconds(), processStart = ProcessProcessorSeconds();
                    rawWindow.MakeCurrent();
                    const GroundMotion motion(terrain);
                    RawFrame(raw, target, view.camera, rawWindow, true, motion.shift, motion.wave);
                    rawProcessor.push_back(ThreadProcessorSeconds() - start);
                    rawProcess.push_back(ProcessProcessorSeconds() - processStart);
                });
        // The control's rounds, as many, after the view's (the same frames
        // of the clouds and the water as the last of them).
        const GroundMotion motion(terrain);
        for (size_t i = 0; i < rounds.Count(); ++i)
            controlRounds.Round(
                [&] {
                    controlWindow.MakeCurrent();
                    RawFrame(control, *controlTarget, view.camera, controlWindow, true, motion.shift,
                             motion.wave);
                },
                [&] {
                    rawWindow.MakeCurrent();
                    RawFrame(raw, target, view.camera, rawWindow, true, motion.shift, motion.wave);
                });
        const std::string what = "the ground alone at 1024x768, " + std::to_string(tiles) + " x " +
                                 std::to_string(tiles) + " tiles, in pairs, raw GL indexed";
        sent.Report(state, rounds.Count(), what);
        ProcessorLines().push_back(ProcessorLine(what, viewProcessor, rawProcessor, 3));
        ProcessorLines().push_back(ProcessorLine(what, viewProcess, rawProcess, 3, "the process's"));
        rounds.DropWarmUp(3);
        state.counters["view fps"] = benchmark::Counter(1.0 / rounds.MedianA());
        state.counters["raw fps"] = benchmark::Counter(1.0 / rounds.MedianB());
        state.counters["ratio"] = rounds.MedianB() / rounds.MedianA();
        PairedRounds().rounds.emplace_back("frames per second of " + what, rounds);
        controlRounds.DropWarmUp(3);
        ControlRounds().rounds.emplace_back("frames per second of " + what + ", the control", controlRounds);
        rawWindow.MakeCurrent();
    }
    controlWindow.MakeCurrent();
    controlTarget.reset();
}
BENCHMARK(BM_PairedGroundFrame)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

// A Paint Textures stroke as the designer sees it on the ground: each tick
// sets the block corners of a 30 x 30-vertex footprint to the stroke's
// texture, as the step writes them (the footprint 2 vertices further along a
// row each tick), and the ground frame after it is drawn; after 8 ticks the
// stroke's Undo puts every corner's texture back and a frame is drawn.  Each
// of these frames in rounds beside the same frame with nothing changed
// (the next stroke takes the next texture); range(0) the map's size in tiles.
void BM_PairedPaintTexturesFrame(benchmark::State& state)
{
    ViewScene view;
    const uint32_t tiles = static_cast<uint32_t>(state.range(0));
    if (!view.Start(tiles)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    Q_Terrain& terrain = *view.terrain;
    uint32_t time = 0;
    auto groundFrame = [&] {
        DrawGroundFrame(terrain, time += 16);
        glFinish();
    };
    groundFrame();
    constexpr int kTicks = 8;
    constexpr uint32_t kFootprint = 30;
    struct Saved {
        uint32_t column, row;
        Q_TextureHandle texture;
    };
    std::vector<Saved> saved;
    uint32_t stroke = 0;
    int tick = 0;
    auto paintTick = [&] {
        const Q_TextureHandle texture = view.tiles[stroke % kTextureCount].GetHandle();
        const uint32_t row0 = tiles / 4 - kFootprint / 2, column0 = tiles / 2 - kFootprint + 2 * uint32_t(tick);
        for (uint32_t r = row0; r < row0 + kFootprint; ++r)
            for (uint32_t c = column0; c < column0 + kFootprint; ++c) {
                if (r % 2 || c % 2)
                    continue;
                saved.push_back({c, r, terrain.m_pVertices[c + r * terrain.m_nVertexColumns].texture});
                terrain.SetVertexTexture(int32_t(c), int32_t(r), texture);
            }
    };
    auto undoStroke = [&] {
        for (auto s = saved.rbegin(); s != saved.rend(); ++s)
            terrain.SetVertexTexture(int32_t(s->column), int32_t(s->row), s->texture);
        saved.clear();
    };
    PairedFrames ticks, undos;
    for (auto _ : state) {
        if (tick < kTicks) {
            ticks.Round(
                [&] {
                    paintTick();
                    groundFrame();
                },
                groundFrame);
            ++tick;
        } else {
            undos.Round(
                [&] {
                    undoStroke();
                    groundFrame();
                },
                groundFrame);
            tick = 0;
            ++stroke;
        }
    }
    ticks.DropWarmUp(kTicks);
    undos.DropWarmUp(1);
    state.counters["tick ms"] = 1000.0 * ticks.MedianA();
    state.counters["undo ms"] = 1000.0 * undos.MedianA();
    state.counters["still ms"] = 1000.0 * ticks.MedianB();
    const std::string what = "the ground at 1024x768, " + std::to_string(tiles) + " x " + std::to_string(tiles) +
                             " tiles, beside a frame with nothing changed, in pairs";
    PaintRounds().rounds.push_back(
        {"frames per second of a Paint Textures tick and its frame, " + what, ticks});
    PaintRounds().rounds.push_back({"frames per second of a stroke's Undo and its frame, " + what, undos});
}
BENCHMARK(BM_PairedPaintTexturesFrame)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9 * 40)
    ->UseRealTime();

BENCHMARK(BM_PairedFrame)
    ->ArgsProduct({{64, 128, 256}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

BENCHMARK(BM_ViewFrame)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_RawGLFrame)
    ->ArgsProduct({{64, 128, 256}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->UseRealTime();

// The demo data folder, laid out once per run in a temporary folder that the
// process works in.
const std::filesystem::path& DemoFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zolmark_view_bench_" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(path);
        demo::WriteDemoFolder(path);
        std::filesystem::current_path(path);
        Q_RefreshStartDir();
        return path;
    }();
    return folder;
}

// The editor's start: the document on the demo folder, the engine on the
// view's window, the clouds, the camera, the first frame.
struct EditorStart {
    D3DOffscreenWindow window;
    DInputWindow inputWindow;
    std::unique_ptr<CWedDoc> doc;
    CViewEngine engine;
    Q_Clouds clouds;
    Q_Camera camera;
    CViewScene scene;
    CViewSceneHost host;

    bool Run()
    {
        DemoFolder();
        doc = std::make_unique<CWedDoc>();
        if (!window.Create(kWidth, kHeight) || !engine.Start(&window, inputWindow.Handle(), true))
            return false;
        doc->LoadShadowMaterials();
        doc->OnNewDocument(); // the framework's first New makes no map
        if (!clouds.Create(Q_String("EditorCloudTexture"), 1, 1, 0.99f))
            return false;
        return FitAndDraw();
    }

    bool FitAndDraw()
    {
        CViewFit fit;
        fit.pTerrain = doc->GetTerrain();
        fit.hClouds = clouds.GetTexture();
        fit.nClientWidth = kWidth;
        fit.nClientHeight = kHeight;
        fit.fNearPlane = doc->m_fNearPlane;
        fit.fBackClip = doc->m_fBackClip;
        fit.bReset = true;
        CViewCamera::Fit(camera, doc->m_GameCamera, fit);
        if (Q_Terrain* terrain = doc->GetTerrain())
            terrain->CollectVisiblePatches();
        CViewSceneState state;
        state.pTerrain = doc->GetTerrain();
        state.bAnimate = true;
        scene.Render(state, host, &clouds, 0.1f, 0);
        Rast_Present();
        glFinish();
        return true;
    }

    // File New with the largest size on the demo tile set.
    bool NewLevel()
    {
        doc->DeleteContents();
        doc->m_NewLevelDlg.m_nSizeChoice = CWedDoc::kSizeVeryLarge;
        doc->m_NewLevelDlg.m_strTileSet = Q_String("Meadow.tts");
        const int32_t made = doc->OnNewDocument();
        return made != 0 && doc->GetTerrain();
    }

    ~EditorStart()
    {
        if (Q_Terrain* terrain = doc ? doc->GetTerrain() : nullptr)
            terrain->m_hCloudShadowTexture = nullptr;
        clouds.Release();
        doc.reset();
        engine.Stop();
    }
};

void BM_StartUpToFirstFrame(benchmark::State& state)
{
    DemoFolder();
    for (auto _ : state) {
        auto start = std::make_unique<EditorStart>();
        if (!start->Run()) {
            state.SkipWithError("the editor did not start");
            return;
        }
        state.PauseTiming();
        start.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_NewLevel256(benchmark::State& state)
{
    EditorStart start;
    if (!start.Run()) {
        state.SkipWithError("the editor did not start");
        return;
    }
    for (auto _ : state)
        if (!start.NewLevel()) {
            state.SkipWithError("New Level failed");
            return;
        }
}
BENCHMARK(BM_NewLevel256)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    uint32_t pictureTime = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--picture-time=", 15) == 0)
            pictureTime = static_cast<uint32_t>(std::strtoul(argv[i] + 15, nullptr, 10));
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-new-level=", 18) == 0) {
            const std::string picture = std::filesystem::absolute(argv[i] + 18).string();
            EditorStart start;
            if (!start.Run() || !start.NewLevel() || !start.FitAndDraw())
                return 1;
            return WritePng(picture, kWidth, kHeight, start.window.ReadPixels()) ? 0 : 1;
        }
        if (std::strncmp(argv[i], "--write-picture=", 16) == 0) {
            ViewScene view;
            if (!view.Start())
                return 1;
            for (uint32_t time = 0; time < pictureTime; time += 16)
                view.Frame(time);
            view.Frame(pictureTime);
            return WritePng(argv[i] + 16, kWidth, kHeight, view.window.ReadPixels()) ? 0 : 1;
        }
    }
    RatioReporter reporter({"fps"});
    for (const char* tiles : {"64", "128", "256"}) {
        const std::string what =
            std::string("frames per second at 1024x768, ") + tiles + " x " + tiles + " tiles";
        reporter.AddRatio(what, std::string("BM_ViewFrame/") + tiles, "view",
                          std::string("BM_RawGLFrame/") + tiles + "/0", "raw GL");
        reporter.AddRatio(what + ", raw GL indexed", std::string("BM_ViewFrame/") + tiles, "view",
                          std::string("BM_RawGLFrame/") + tiles + "/1", "raw GL");
    }
    IDirect3D7::KeepHeapForDraws(); // for the raw loops too, whichever runs first
    RunInterleaved(argc, argv, reporter);
    for (const NamedRounds* named : {&PairedRounds(), &ControlRounds(), &PaintRounds()})
        for (const auto& [what, rounds] : named->rounds)
            rounds.Print(what, named->labelA, named->labelB, 1.0);
    for (const std::string& line : SentPerFrame::SentLines())
        std::printf("%s\n", line.c_str());
    for (const std::string& line : ProcessorLines())
        std::printf("%s\n", line.c_str());
    return 0;
}
