// What a device draws with besides its target, viewport and transforms: the
// render states, the texture stages with their textures, the material and
// the lights, and a record of what of it GL was last given.  Setters store
// values and mark the GL side stale; the next draw brings GL up to date with
// the calls that changed (Direct3DDeviceStates.cpp).
#pragma once

#include "D3DDrawTypes.h"

#include <cstdint>
#include <map>
#include <vector>

class IDirectDrawSurface7;

// The parts of GL a render state feeds; one bit each.
enum D3DPipelineGroup : uint32_t {
    D3DGROUP_DEPTH = 1u << 0,
    D3DGROUP_CULL = 1u << 1,
    D3DGROUP_FILL = 1u << 2,
    D3DGROUP_SHADE = 1u << 3,
    D3DGROUP_ALPHATEST = 1u << 4,
    D3DGROUP_BLEND = 1u << 5,
    D3DGROUP_FOG = 1u << 6,
    D3DGROUP_ZBIAS = 1u << 7,
    D3DGROUP_DITHER = 1u << 8,
    D3DGROUP_STENCIL = 1u << 9,
    D3DGROUP_LIGHTING = 1u << 10, // lighting, material, colour sources, ambient
    D3DGROUP_LIGHTS = 1u << 11,   // the lights themselves
    D3DGROUP_TEXTUREFACTOR = 1u << 12,
    D3DGROUP_ALL = (1u << 13) - 1,
};

struct D3DLightSlot {
    D3DLIGHT7 light;
    bool enabled = false;
};

struct D3DPipelineState {
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;

    DWORD renderStates[D3D_RENDERSTATE_COUNT] = {};
    DWORD stageStates[D3D_MAX_TEXTURE_STAGES][D3D_STAGESTATE_COUNT] = {};
    IDirectDrawSurface7* textures[D3D_MAX_TEXTURE_STAGES] = {}; // a reference held on each
    D3DMATERIAL7 material;
    std::map<DWORD, D3DLightSlot> lights;
    // The stages' texture transforms (D3DTRANSFORMSTATE_TEXTURE0 + stage), in
    // force while the stage's TEXTURETRANSFORMFLAGS name a component count.
    D3DMATRIX textureMatrices[D3D_MAX_TEXTURE_STAGES];

    uint32_t dirty = D3DGROUP_ALL;
    uint32_t stagesDirty = 0xFF;
    uint32_t textureMatricesDirty = 0xFF; // one bit per stage
    uint32_t texturesSet = 0;             // stages given another texture since the last draw

    // ---- what GL holds ----
    struct GL {
        bool ready = false;        // the objects below exist
        bool samplers = false;     // sampler objects are available
        bool modulateAdd = false;  // GL_MODULATE_ADD_ATI is available
        uint32_t units = 1;        // texture units the fixed-function pipeline has
        uint32_t whiteTexture = 0; // bound to stages without a texture
        uint32_t sampler[D3D_MAX_TEXTURE_STAGES] = {};
        const IDirectDrawSurface7* target = nullptr;      // the target the state was sent for
        uint32_t activeUnits = 0;                         // units enabled for texturing
        uint32_t unitTarget[D3D_MAX_TEXTURE_STAGES] = {}; // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or 0
        // The texture bound to each unit's target, kUnknown when not known.
        uint32_t unitTexture[D3D_MAX_TEXTURE_STAGES] = {kUnknown, kUnknown, kUnknown, kUnknown,
                                                        kUnknown, kUnknown, kUnknown, kUnknown};
        // What the records of bindings were taken against: the framebuffer
        // count of D3DEgl (it moves with every context switch too) and its
        // count of deleted objects.  Either moving makes them unknown.
        uint64_t framebufferChanges = 0, objectDeletions = 0;
        // What each unit's GL texture matrix was made from (0: the identity);
        // see IDirect3DDevice7::ApplyTextureTransforms.
        uint32_t textureMatrixKey[D3D_MAX_TEXTURE_STAGES] = {};
        // The lighting set-up last sent: lit, colour-material mode, vertex colours.
        bool lit = false;
        bool program = false;     // the lighting program is in use
        bool localLights = false; // a point or spot light is on (known while the lights are clean)
        uint32_t lightingKey = 0xFFFFFFFFu;
        D3DMATRIX lightsView; // the view matrix the light positions were sent with
        // The paths holding the lights as they are now (1 fixed function, 2 the
        // lighting program): a material change alone sends them again to neither.
        uint32_t lightsSent = 0;
        int32_t maxLights = -1; // GL_MAX_LIGHTS, asked once
        bool colourSum = false; // GL_COLOR_SUM, the secondary colour added after texturing
        bool baseVertex = false; // indexed draws name their first vertex (GL 3.2 or its extension)
        bool fog = false;
        bool fogSuspended = false; // fog off for a pre-transformed draw
        bool depthOffset = false;
        // Client arrays enabled: vertex, normal, colour, secondary colour, one bit per texture unit.
        uint32_t arrays = 0;
        uint32_t arrayBuffer = kUnknown;   // bound to GL_ARRAY_BUFFER
        uint32_t elementBuffer = kUnknown; // bound to GL_ELEMENT_ARRAY_BUFFER
        // What the array pointers were last set up for; valid only while arraysSet.
        struct Arrays {
            uint32_t buffer = 0;
            const uint8_t* base = nullptr;
            DWORD fvf = 0;
            uint32_t units = 0;
            DWORD coordinates[D3D_MAX_TEXTURE_STAGES] = {}; // TEXCOORDINDEX of each unit used
            bool operator==(const Arrays&) const = default;
        } arraysFor;
        bool arraysSet = false;
        // The pointer calls SetArrays made for arraysFor, in their order: a
        // draw of the same layout from another buffer or offset makes only
        // these again, while the arrays enabled are `pointerArrays` and the
        // constant values `pointerConstants` still stand.
        struct Pointer {
            uint8_t array = 0; // the bit of `arrays` the pointer is for
            uint8_t unit = 0;  // for a texture coordinate array
            uint8_t size = 0;  // components (vertex, texture coordinates)
            uint32_t offset = 0;
        };
        Pointer pointers[4 + D3D_MAX_TEXTURE_STAGES];
        uint32_t pointerCount = 0;
        uint32_t pointerArrays = 0, pointerConstants = 0;
        // What the vertex wave's weight pointer was last set to (the GL
        // buffer, the address or offset, the stride); valid only while
        // waveWeightSet.
        uint32_t waveWeightBuffer = 0;
        const uint8_t* waveWeightAt = nullptr;
        uint32_t waveWeightStride = 0;
        bool waveWeightSet = false;
        // The vertex format of the last unlit draw whose lighting, units and
        // texture matrices are still in force: a draw of the same format with
        // nothing of them changed since sets none of them up again.
        bool setUpKept = false;
        DWORD setUpFvf = 0;
        uint32_t clientUnit = 0; // the client-active texture unit (glClientActiveTexture)
        // The Direct3D projection and viewport size GL's projection matrix
        // was made from, valid while projectionKept and the framebuffer count
        // of D3DEgl is still projectionChanges (nothing else of this layer
        // loaded one since).
        bool projectionKept = false;
        uint64_t projectionChanges = 0;
        D3DMATRIX projectionFor;
        DWORD projectionWidth = 0, projectionHeight = 0;
        // The current (constant) values stand for what a draw without that array
        // reads: normal 0, colour white, specular black, coordinates 0.  A draw
        // with the array enabled leaves the value undefined.  Same bits as arrays.
        uint32_t constants = 0;
    } gl;

    // Scratch memory of draws from memory that must be converted (pre-transformed vertices).
    std::vector<uint8_t> scratch;

    // Direct3D's defaults of a new device; `zBuffer`: the render target has a Z buffer.
    void SetDefaults(bool zBuffer);
    // Drops the references on the textures.
    void ReleaseTextures();
    // Forgets which textures, buffer and array pointers GL has bound, so the
    // next draw sets them all again.
    void ForgetBindings();
};

// The GL part a render state feeds (0 for states GL has no use for).
uint32_t D3DGroupOfRenderState(DWORD state);
