// A Direct3D 7 device on OpenGL's fixed-function pipeline.  Direct3D's
// conventions become GL's here:
// - matrices: Direct3D's row-vector matrices are GL's column-vector ones read
//   in the same memory order, so they are loaded as they are; the model-view
//   matrix is world x view;
// - depth: Direct3D's projection gives z in 0..w, GL clips z to -w..w, so the
//   projection sent to GL is followed by z' = 2z - w; the viewport's min and
//   max Z become GL's depth range;
// - screen: Direct3D counts rows from the top, GL from the bottom; viewports and
//   clear rectangles are turned over against the render target's height;
// - colours: a D3DCOLOR is 0xAARRGGBB;
// - clears: Direct3D clears only inside the viewport (GL's scissor does that here).
#pragma once

#include "D3DIndexCache.h"
#include "D3DLightingProgram.h"
#include "D3DPipelineState.h"
#include "D3DSlab.h"
#include "D3DUnknown.h"
#include "D3DWaveProgram.h"

class IDirectDrawSurface7;
class IDirect3DVertexBuffer7;
struct D3DVertexFormat;

class IDirect3DDevice7 : public D3DUnknown {
  public:
    // Made by IDirect3D7::CreateDevice; holds a reference on the render target.
    IDirect3DDevice7(IDirectDrawSurface7* target, const D3DDEVICEDESC7& desc);

    HRESULT GetCaps(D3DDEVICEDESC7* desc);
    HRESULT BeginScene();
    HRESULT EndScene();
    // Clears the rectangles (all of the render target when none) within the viewport.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    // The viewport must lie within the render target and its Z range within 0..1.
    HRESULT SetViewport(const D3DVIEWPORT7* viewport);
    HRESULT GetViewport(D3DVIEWPORT7* viewport);
    HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags);
    HRESULT GetRenderTarget(IDirectDrawSurface7** target);
    HRESULT ValidateDevice(DWORD* passes);
    // The texture formats the device takes (see DirectDrawTexture).
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);

    // ---- render states and texture stages (Direct3DDeviceStates.cpp) ----
    // A value equal to the one in force changes nothing.  GL receives the
    // states at the next draw.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value);
    // A texture surface on a stage 0..7; the device holds a reference on it
    // while it is set; null empties the stage.
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture);
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture);

    // ---- material and lights (Direct3DDeviceLighting.cpp) ----
    HRESULT SetMaterial(const D3DMATERIAL7* material);
    HRESULT GetMaterial(D3DMATERIAL7* material);
    // Setting a light that does not exist yet makes it (switched off).
    HRESULT SetLight(DWORD index, const D3DLIGHT7* light);
    HRESULT GetLight(DWORD index, D3DLIGHT7* light);
    // Switching on a light never set makes a default one (white, pointing down z).
    HRESULT LightEnable(DWORD index, int32_t enable);
    HRESULT GetLightEnable(DWORD index, int32_t* enable);

    // ---- draws (Direct3DDeviceDraw.cpp), inside a scene only ----
    // Indices are 16-bit and must lie below the vertex count.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount,
                          DWORD flags);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount,
                                 const uint16_t* indices, DWORD indexCount, DWORD flags);
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD startVertex,
                            DWORD vertexCount, DWORD flags);
    // Indices count from startVertex and must lie below vertexCount.
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD startVertex,
                                   DWORD vertexCount, const uint16_t* indices, DWORD indexCount, DWORD flags);

    // ---- the layer's own additions ----
    // The wave the unlit draws of vertices holding its weight set make
    // (D3DWaveProgram.h); null sets none.  E_NOTIMPL, and no wave, when GL
    // has no vertex programs; DDERR_SURFACELOST when the target cannot be
    // made current to find out.
    HRESULT SetVertexWave(const D3DVERTEXWAVE* wave);
    // The caller's word that the index arrays of the buffer draws that follow
    // are, while `generation` stays set, as they were at their last draw under
    // it: those arrays are not compared with the copies the device keeps of
    // them (D3DIndexCache.h).  A caller takes a new generation
    // (NewIndexGeneration) whenever it writes its arrays; 0 sets none, and
    // every array is compared.  The end of a scene sets none.
    HRESULT SetIndexGeneration(uint64_t generation);
    static uint64_t NewIndexGeneration();
    // Builds the vertex programs that the draws build when they first need
    // them (lighting, wave), so that a caller with time to spare (the editor
    // once its first frame is shown) takes that cost off a later frame.
    // Nothing before the device's first draw or when the target cannot be
    // made current.
    void BuildProgramsNow();

    // ---- for the layer ----
    // Makes the target's window current and draws into the target; false when
    // the target has no storage.
    bool Bind();
    IDirectDrawSurface7* GetTarget() const { return m_target; }
    bool IsInScene() const { return m_inScene; }
    // Loads the GL matrices from the Direct3D transforms (after a draw that changed them).
    void ApplyTransforms();

    static void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& product);
    static D3DMATRIX Identity();

    // How many devices exist now.
    static int GetLiveCount();

  protected:
    ~IDirect3DDevice7() override;

  private:
    void ApplyViewport();
    void ApplyDefaultStates();

    // The pipeline state (Direct3DDeviceStates.cpp, Direct3DDeviceLighting.cpp, Direct3DDeviceDraw.cpp).
    void InitPipeline();
    void ReleasePipeline();
    void CreatePipelineObjects();
    void ApplyRenderStates();
    // The units' textures and stages; of the units in use before, only those
    // in `look` or with stages marked are looked at (the others' textures
    // were not set since the last call and are bound as they were).
    void ApplyStages(uint32_t look = 0xFFu);
    void ConfigureUnit(uint32_t unit, uint32_t target);
    // The GL texture matrices of the units in use, from the stages' texture
    // transforms as they apply to this draw's coordinates.
    void ApplyTextureTransforms(const D3DVertexFormat& format);
    void ApplyLighting(const D3DVertexFormat& format);
    // Whether an unlit draw of `format` finds GL as the last unlit set-up left
    // it (whatever the lighting states did in between, as long as they are
    // back where an unlit draw needs them).
    bool KeepsUnlitLighting(const D3DVertexFormat& format) const;
    void ApplyLights();
    // ApplyLights unless the current path holds the lights as they are.
    void ApplyLightsIfStale();
    void ApplyProgramLights();
    void ApplyProgramTexGen();
    void SetArrays(const D3DVertexFormat& format, const uint8_t* base);
    // Whether the textures now set on the stages (a bit each) sit on the GL
    // target their units have enabled (the white texture standing for none).
    bool StageTexturesKeepTargets(uint32_t stages) const;
    // Whether a buffer draw of `format` finds everything as the last buffer
    // draw left it, and that draw (the buffer checked already).
    bool IsSteadyFor(const D3DVertexFormat& format) const;
    HRESULT DrawSteady(uint32_t mode, const D3DVertexFormat& format, IDirect3DVertexBuffer7* buffer,
                       DWORD startVertex, DWORD vertexCount);
    // The same for an indexed draw (its indices checked here).
    HRESULT DrawSteadyIndexed(uint32_t mode, const D3DVertexFormat& format, IDirect3DVertexBuffer7* buffer,
                              DWORD startVertex, DWORD vertexCount, const uint16_t* indices,
                              DWORD indexCount);
    // The draw call of indices from `cached`'s element buffer (filled now if
    // need be) or from memory, counting from vertex `first`.
    void DrawIndices(uint32_t mode, D3DIndexCache::Entry* cached, const uint16_t* indices, DWORD indexCount,
                     int32_t first);
    // The pointer calls of the last SetArrays again, for `base`.
    void SetArrayPointers(const D3DVertexFormat& format, const uint8_t* base);
    HRESULT Draw(D3DPRIMITIVETYPE type, const D3DVertexFormat& format, const uint8_t* vertices,
                 IDirect3DVertexBuffer7* buffer, DWORD startVertex, DWORD vertexCount,
                 const uint16_t* indices, DWORD indexCount);

    IDirectDrawSurface7* m_target;
    uint32_t m_boundFramebuffer = 0;   // what Bind bound last,
    uint64_t m_framebufferChanges = 0; // when D3DEgl's count stood at this
    D3DDEVICEDESC7 m_desc;
    D3DVIEWPORT7 m_viewport;
    D3DMATRIX m_world;
    D3DMATRIX m_view;
    D3DMATRIX m_projection;
    bool m_inScene = false;
    D3DStridePrefetch m_nextBuffer; // for the buffer draws
    // What the last buffer draw left in force (DrawSteady): its format and
    // target, D3DEgl's counts and the pipeline's stale marks as they stood
    // after it.  A buffer draw of the same format that finds them all
    // unchanged needs only the buffer, the pointers and the draw call.
    struct Steady {
        const D3DVertexFormat* format = nullptr; // null: the next draw takes the whole path
        const IDirectDrawSurface7* target = nullptr;
        uint64_t framebufferChanges = 0, objectDeletions = 0;
        uint32_t dirty = 0, stagesDirty = 0, textureMatricesDirty = 0;
    } m_steady;
    D3DPipelineState m_pipeline;
    D3DLightingProgram m_lightingProgram; // Direct3D's lighting where fixed function falls short
    D3DWaveProgram m_waveProgram;         // the vertex wave
    D3DIndexCache m_indexCache;           // the index arrays of buffer draws, in GL buffers
    uint64_t m_indexGeneration = 0;       // SetIndexGeneration's
    // The two programs are built when a draw first needs them (a GLSL build
    // costs the driver milliseconds, and most frames need neither): whether
    // the build of each was tried since the pipeline objects were made.
    bool m_lightingProgramTried = false;
    bool m_waveProgramTried = false;
    bool LightingProgramReady();
    bool WaveProgramReady();
    D3DVERTEXWAVE m_wave;
    bool m_waveSet = false;
    bool m_waving = false; // the wave program is in use
    // The wave program for this draw, or none; after the lighting is applied.
    void ApplyWave(const D3DVertexFormat& format, const uint8_t* base);
};
