// Render states and texture stages of the device, and how GL receives them.
#include "D3DEgl.h"
#include "D3DFaults.h"
#include "D3DGL.h"
#include "D3DGLInfo.h"
#include "D3DTextureCombiner.h"
#include "D3DVertexFormat.h"
#include "Direct3DDevice.h"
#include "DirectDrawSurface.h"
#include "DirectDrawTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// Supplied when the GL headers lack it; ConfigureUnit passes it to the sampler objects.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

namespace {

// Some render and stage states (fog start, end and density, the mipmap LOD bias) travel as the
// bits of a float inside a DWORD. Copying the bytes keeps the bit pattern, where a cast would
// convert the integer's value: 0x3F800000 gives 1.0f.
float FloatOf(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The inverse of FloatOf. SetDefaults uses it to store 1.0f as 0x3F800000, the form in which
// ApplyRenderStates expects the fog values.
DWORD BitsOf(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Unpacks A8R8G8B8 into GL's red, green, blue, alpha order, scaled to 0..1. 0x80FF4000 gives {1.0,
// 0.251, 0.0, 0.502}.
void ColourOf(DWORD argb, float rgba[4])
{
    rgba[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    rgba[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    rgba[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    rgba[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

// D3DCMP_NEVER..ALWAYS are GL_NEVER..GL_ALWAYS in the same order.
GLenum CompareOf(DWORD func)
{
    // SetRenderState stores any value unchecked, so one outside the range ends here as a test that
    // passes everything. Within it the offset carries over: D3DCMP_LESSEQUAL is 4 and D3DCMP_NEVER
    // 1, so the result is GL_NEVER + 3, which is GL_LEQUAL.
    if (func < D3DCMP_NEVER || func > D3DCMP_ALWAYS)
        return GL_ALWAYS;
    return static_cast<GLenum>(GL_NEVER + (func - D3DCMP_NEVER));
}

// Maps one blend factor. The two BOTH... modes stand for a pair of factors and have no case here,
// so ApplyRenderStates has to split them first; passed in directly they would fall to GL_ONE.
GLenum BlendOf(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// The names cross over: GL_INCR and GL_DECR clamp at the ends of the range and so serve the SAT
// operations, while Direct3D's plain INCR and DECR wrap round. D3DSTENCILOP_KEEP and unknown
// values share the default.
GLenum StencilOpOf(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// D3DTADDRESS_WRAP and unknown values, 0 included, repeat.
GLint AddressOf(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Direct3D filters within a level and between levels by two states, GL by a single enum, so the
// pair is folded here. Linear with D3DTFP_POINT gives GL_LINEAR_MIPMAP_NEAREST. With no mip filter
// the result is a plain filter that reads the base level only. Anisotropic counts as linear, its
// degree being set separately in ConfigureUnit.
GLint MinFilterOf(DWORD minFilter, DWORD mipFilter)
{
    bool linear = minFilter == D3DTFN_LINEAR || minFilter == D3DTFN_ANISOTROPIC;
    switch (mipFilter) {
    case D3DTFP_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case D3DTFP_LINEAR:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// What a texture surface set on a stage gives GL.  Texture surfaces keep
// their top row first, so Direct3D's v is GL's t; cube faces GL and Direct3D
// lay out alike.
struct StageTexture {
    // 0 means that the stage has no texture; ApplyStages then puts the white texture in its place.
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
};

// Reads the GL name and target afresh on each call instead of keeping them with the stage. A null
// surface, or one without a GL name, comes back as name 0 with the 2D target.
StageTexture TextureOf(IDirectDrawSurface7* surface)
{
    StageTexture texture;
    if (!surface)
        return texture;
    // The downcast is unchecked. It holds because SetTexture lets only surfaces of Kind::Texture
    // into the stages.
    auto* made = static_cast<DirectDrawTexture*>(surface);
    texture.name = made->GetGLTexture();
    if (texture.name)
        texture.target = made->GetGLTarget();
    return texture;
}

} // namespace

// ---- defaults ----

void D3DPipelineState::SetDefaults(bool zBuffer)
{
    DWORD* rs = renderStates;
    // The states not named below start at 0, which leaves fog, blending, alpha test, stencil and
    // depth bias off.
    std::fill(rs, rs + D3D_RENDERSTATE_COUNT, 0u);
    rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    // Depth testing starts on only where the target has a depth buffer at this moment.
    rs[D3DRENDERSTATE_ZENABLE] = zBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    rs[D3DRENDERSTATE_LASTPIXEL] = 1;
    rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    // The fog values are kept as float bits, so a plain 1 here would be read back by FloatOf as a
    // number close to zero.
    rs[D3DRENDERSTATE_FOGSTART] = BitsOf(0.0f);
    rs[D3DRENDERSTATE_FOGEND] = BitsOf(1.0f);
    rs[D3DRENDERSTATE_FOGDENSITY] = BitsOf(1.0f);
    rs[D3DRENDERSTATE_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRENDERSTATE_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRENDERSTATE_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRENDERSTATE_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_CLIPPING] = 1;
    rs[D3DRENDERSTATE_LIGHTING] = 1;
    rs[D3DRENDERSTATE_COLORVERTEX] = 1;
    rs[D3DRENDERSTATE_LOCALVIEWER] = 1;
    rs[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRENDERSTATE_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRENDERSTATE_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;

    for (DWORD stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage) {
        DWORD* ss = stageStates[stage];
        std::fill(ss, ss + D3D_STAGESTATE_COUNT, 0u);
        // Only stage 0 starts in use: it multiplies the texture with the incoming colour and takes
        // alpha from the texture alone. The stages after it are disabled.
        ss[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ss[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // The low word names the coordinate set and the high word, 0 here, says that the
        // coordinates come from the vertex. Each stage thus starts with the set of its own number.
        ss[D3DTSS_TEXCOORDINDEX] = stage;
        ss[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        ss[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        ss[D3DTSS_MINFILTER] = D3DTFN_POINT;
        ss[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        ss[D3DTSS_MAXANISOTROPY] = 1;
    }
    material = D3DMATERIAL7{};
    lights.clear();
    for (D3DMATRIX& matrix : textureMatrices) {
        // Identity: the elements are zeroed first, then the diagonal is set to one.
        matrix = D3DMATRIX{};
        for (int i = 0; i < 4; ++i)
            matrix.m[i][i] = 1.0f;
    }
    dirty = D3DGROUP_ALL;
    // One bit per stage, here and in textureMatricesDirty: bit n belongs to stage n.
    stagesDirty = 0xFF;
    textureMatricesDirty = 0xFF;
}

// Gives up the reference that SetTexture took for each stage. Clearing the pointers makes a second
// call harmless to the counts.
void D3DPipelineState::ReleaseTextures()
{
    for (IDirectDrawSurface7*& texture : textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
}

// Drops the record of what is bound in GL without touching GL itself. The record lets draws skip
// redundant binds, so it must go whenever a bound name may have been deleted and handed out again.
// ApplyStages then sees a name that differs and binds anew, for the units it is told to look at.
void D3DPipelineState::ForgetBindings()
{
    std::fill(std::begin(gl.unitTexture), std::end(gl.unitTexture), kUnknown);
    gl.arrayBuffer = kUnknown;
    gl.elementBuffer = kUnknown;
    gl.arraysSet = false;
    gl.waveWeightSet = false;
    gl.setUpKept = false;
}

// Sorts a render state into the group that is sent to GL together, so that changing one member
// resends its whole group. States that return 0 are stored and can be read back, but mark nothing
// as changed. A state newly honoured in ApplyRenderStates needs its case here too, or changes to
// it would not reach GL.
uint32_t D3DGroupOfRenderState(DWORD state)
{
    switch (state) {
    case D3DRENDERSTATE_ZENABLE:
    case D3DRENDERSTATE_ZWRITEENABLE:
    case D3DRENDERSTATE_ZFUNC:
        return D3DGROUP_DEPTH;
    case D3DRENDERSTATE_CULLMODE:
        return D3DGROUP_CULL;
    case D3DRENDERSTATE_FILLMODE:
        return D3DGROUP_FILL;
    case D3DRENDERSTATE_SHADEMODE:
        return D3DGROUP_SHADE;
    case D3DRENDERSTATE_ALPHATESTENABLE:
    case D3DRENDERSTATE_ALPHAREF:
    case D3DRENDERSTATE_ALPHAFUNC:
        return D3DGROUP_ALPHATEST;
    case D3DRENDERSTATE_ALPHABLENDENABLE:
    case D3DRENDERSTATE_SRCBLEND:
    case D3DRENDERSTATE_DESTBLEND:
        return D3DGROUP_BLEND;
    case D3DRENDERSTATE_FOGENABLE:
    case D3DRENDERSTATE_FOGCOLOR:
    case D3DRENDERSTATE_FOGTABLEMODE:
    case D3DRENDERSTATE_FOGSTART:
    case D3DRENDERSTATE_FOGEND:
    case D3DRENDERSTATE_FOGDENSITY:
    case D3DRENDERSTATE_FOGVERTEXMODE:
        return D3DGROUP_FOG;
    case D3DRENDERSTATE_ZBIAS:
        return D3DGROUP_ZBIAS;
    case D3DRENDERSTATE_DITHERENABLE:
        return D3DGROUP_DITHER;
    case D3DRENDERSTATE_STENCILENABLE:
    case D3DRENDERSTATE_STENCILFAIL:
    case D3DRENDERSTATE_STENCILZFAIL:
    case D3DRENDERSTATE_STENCILPASS:
    case D3DRENDERSTATE_STENCILFUNC:
    case D3DRENDERSTATE_STENCILREF:
    case D3DRENDERSTATE_STENCILMASK:
    case D3DRENDERSTATE_STENCILWRITEMASK:
        return D3DGROUP_STENCIL;
    case D3DRENDERSTATE_SPECULARENABLE:
    case D3DRENDERSTATE_LIGHTING:
    case D3DRENDERSTATE_AMBIENT:
    case D3DRENDERSTATE_COLORVERTEX:
    case D3DRENDERSTATE_LOCALVIEWER:
    case D3DRENDERSTATE_NORMALIZENORMALS:
    case D3DRENDERSTATE_DIFFUSEMATERIALSOURCE:
    case D3DRENDERSTATE_SPECULARMATERIALSOURCE:
    case D3DRENDERSTATE_AMBIENTMATERIALSOURCE:
    case D3DRENDERSTATE_EMISSIVEMATERIALSOURCE:
        return D3DGROUP_LIGHTING;
    case D3DRENDERSTATE_TEXTUREFACTOR:
        return D3DGROUP_TEXTUREFACTOR;
    default:
        return 0;
    }
}

// ---- the device's part ----

void IDirect3DDevice7::InitPipeline()
{
    m_pipeline.SetDefaults(m_target->GetZBuffer() != nullptr);
}

// Takes the pipeline down, also when its context can no longer be made current. The texture
// references and the flags are dropped either way, while GL objects are deleted only with the
// context current, as their names mean nothing in another one.
void IDirect3DDevice7::ReleasePipeline()
{
    m_pipeline.ReleaseTextures();
    D3DPipelineState::GL& gl = m_pipeline.gl;
    // MakeCurrent is tried only if CreatePipelineObjects has run; before that there are no GL
    // objects to delete.
    const bool current = gl.ready && m_target->MakeCurrent();
    // The element buffers went with the context where it is gone.
    m_indexCache.Clear(current);
    if (current) {
        if (gl.whiteTexture) {
            glDeleteTextures(1, &gl.whiteTexture);
            // GL may hand a deleted name out again, so the deletion is counted to let holders of
            // remembered bindings forget them.
            D3DEgl::NoteObjectDeleted();
        }
        if (gl.samplers) {
            // Takes the samplers off their units first, so that no unit is left with one of this
            // device's.
            for (uint32_t unit = 0; unit < gl.units; ++unit)
                glBindSampler(unit, 0);
            glDeleteSamplers(static_cast<GLsizei>(gl.units), gl.sampler);
        }
        if (gl.program)
            m_lightingProgram.Use(false);
        // The wave program is in force: both the program and its weight array are switched off
        // before the programs are destroyed.
        if (m_waving) {
            glUseProgram(0);
            glDisableVertexAttribArray(D3DWaveProgram::kWeightAttribute);
        }
        m_lightingProgram.Destroy();
        m_waveProgram.Destroy();
    }
    // Forgets all names and cached bindings and clears gl.ready, so that BuildProgramsNow does
    // nothing until CreatePipelineObjects has run again.
    gl = D3DPipelineState::GL{};
    m_waving = false;
    m_lightingProgramTried = false;
    m_waveProgramTried = false;
}

// Builds the program at the first call and afterwards only reports on it. The flag is set before
// the attempt, so a failed build is not repeated at every draw; CreatePipelineObjects and
// ReleasePipeline clear it for a new try. The unit count goes into the build, so gl.units must be
// settled before.
bool IDirect3DDevice7::LightingProgramReady()
{
    // Without GLSL the lighting stays fixed function throughout.
    if (!m_lightingProgramTried) {
        m_lightingProgramTried = true;
        m_lightingProgram.Create(m_pipeline.gl.units);
    }
    return m_lightingProgram.IsReady();
}

// Works like LightingProgramReady, with its own flag, so that one program failing does not keep
// the other from being built.
bool IDirect3DDevice7::WaveProgramReady()
{
    if (!m_waveProgramTried) {
        m_waveProgramTried = true;
        m_waveProgram.Create(m_pipeline.gl.units);
    }
    return m_waveProgram.IsReady();
}

// Builds both programs ahead of the draws that would otherwise build them. The results are ignored
// here because later calls of the two methods report them again.
void IDirect3DDevice7::BuildProgramsNow()
{
    if (!m_pipeline.gl.ready || !m_target->MakeCurrent())
        return;
    LightingProgramReady();
    WaveProgramReady();
}

// Brings a current context to the fixed state that the rest of the pipeline counts on, finds out
// what it offers and makes the white texture and the samplers. It overwrites the old names without
// deleting them, so objects still alive must have been released before. At the end everything is
// marked as changed, since this context has seen none of the Direct3D state yet.
void IDirect3DDevice7::CreatePipelineObjects()
{
    D3DPipelineState::GL& gl = m_pipeline.gl;
    gl = D3DPipelineState::GL{};
    int version = D3DGLInfo::Version();
    GLint units = 1;
    // The count is held between 1 and the number of stages, then cut to what the device
    // description promises, again at least 1. With 4 units in GL and 8 blend stages promised,
    // gl.units is 4; with 8 and 2 it is 2.
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    gl.units = static_cast<uint32_t>(std::clamp<GLint>(units, 1, static_cast<GLint>(D3D_MAX_TEXTURE_STAGES)));
    gl.units = std::min<uint32_t>(gl.units, std::max<uint32_t>(1, m_desc.wMaxTextureBlendStages));
    // Sampler objects are core from GL 3.3, draws with a base vertex and the choice of the
    // provoking vertex from GL 3.2; older contexts may offer them as extensions.
    gl.samplers = version >= 33 || D3DGLInfo::HasExtension("GL_ARB_sampler_objects");
    gl.modulateAdd = D3DGLInfo::HasExtension("GL_ATI_texture_env_combine3");
    gl.baseVertex = version >= 32 || D3DGLInfo::HasExtension("GL_ARB_draw_elements_base_vertex");
    if (version >= 32 || D3DGLInfo::HasExtension("GL_ARB_provoking_vertex") ||
        D3DGLInfo::HasExtension("GL_EXT_provoking_vertex")) {
        // Flat shading takes the first vertex's colour, as in Direct3D.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    }

    // The binding of the active unit is saved and put back, so that making the texture disturbs
    // nothing already bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &gl.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, gl.whiteTexture);
    // With a single level allowed the texture is complete even under a mipmap filter. Otherwise GL
    // would treat the missing levels as an incomplete texture and not sample it as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (gl.samplers)
        glGenSamplers(static_cast<GLsizei>(gl.units), gl.sampler);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLfloat zero[4] = {0, 0, 0, 0};
    // Specular light is kept apart and added after texturing; with a single colour the texture
    // would darken the highlights.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // The eye sits at the origin in both conventions; GL's "infinite viewer"
    // would look down the other z.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    // GL starts with a global ambient light of 0.2, which would brighten every lit surface; zero
    // removes it.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    // Fog follows the fragment's depth, not a fog coordinate supplied with the vertices.
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glHint(GL_FOG_HINT, GL_NICEST);
    // The combine mode is set once for each unit; the texture targets and coordinate arrays start
    // off, to match the freshly reset record in gl.
    for (uint32_t unit = 0; unit < gl.units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    // Records which unit the client state calls address, as left by the glClientActiveTexture
    // above.
    gl.clientUnit = 0;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
    // The programs wait for the first draw that needs them.
    m_lightingProgramTried = false;
    m_waveProgramTried = false;
    m_waving = false;
    glUseProgram(0);
    gl.ready = true;
    m_pipeline.dirty = D3DGROUP_ALL;
    m_pipeline.stagesDirty = 0xFF;
}

// Stores the value and marks its group; GL is not called until ApplyRenderStates runs, so several
// changes between two draws cost one update. The value itself is not checked: the converters above
// pick a fallback for those they don't know.
HRESULT IDirect3DDevice7::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetRenderState", "%u, %u",
                                      static_cast<unsigned>(state), value);
        FAILED(hr))
        return hr;
    if (state == 0 || state >= D3D_RENDERSTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    DWORD& slot = m_pipeline.renderStates[state];
    // An unchanged value marks nothing, so repeating a setting causes no GL work.
    if (slot == value)
        return D3D_OK;
    slot = value;
    m_pipeline.dirty |= D3DGroupOfRenderState(state);
    return D3D_OK;
}

// Returns the value as it was set, even where GL was given a fallback for it.
HRESULT IDirect3DDevice7::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetRenderState", "%u", static_cast<unsigned>(state));
        FAILED(hr))
        return hr;
    if (!value || state == 0 || state >= D3D_RENDERSTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    *value = m_pipeline.renderStates[state];
    return D3D_OK;
}

// Stores a stage state and marks what depends on it: the unit's combiner and sampling, its texture
// matrix, or both. As with render states, GL hears of it at a later draw.
HRESULT IDirect3DDevice7::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetTextureStageState", "%u, %u, %u", stage,
                                      static_cast<unsigned>(state), value);
        FAILED(hr))
        return hr;
    if (stage >= D3D_MAX_TEXTURE_STAGES || state == 0 || state >= D3D_STAGESTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    DWORD* states = m_pipeline.stageStates[stage];
    bool changed = states[state] != value;
    states[state] = value;
    // The address mode is also written to U and V, which may have been set on their own since. If
    // ADDRESS is still WRAP but U was set to CLAMP, setting WRAP again leaves the first slot as it
    // was and yet changes U, so all three are compared before they are overwritten.
    if (state == D3DTSS_ADDRESS) {
        // One address mode for both coordinates.
        changed = changed || states[D3DTSS_ADDRESSU] != value || states[D3DTSS_ADDRESSV] != value;
        states[D3DTSS_ADDRESSU] = value;
        states[D3DTSS_ADDRESSV] = value;
    }
    // The transform flags are read only by ApplyTextureTransforms, so they do not cause the whole
    // unit to be configured again.
    if (changed && state == D3DTSS_TEXTURETRANSFORMFLAGS)
        m_pipeline.textureMatricesDirty |= 1u << stage;
    else if (changed)
        m_pipeline.stagesDirty |= 1u << stage;
    if (changed && state == D3DTSS_TEXCOORDINDEX)
        m_pipeline.textureMatricesDirty |= 1u << stage; // the coordinates' layout may change
    if (changed && state == D3DTSS_COLOROP)
        m_pipeline.gl.setUpKept = false; // the stages in use may be others
    return D3D_OK;
}

HRESULT IDirect3DDevice7::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetTextureStageState", "%u, %u", stage,
                                      static_cast<unsigned>(state));
        FAILED(hr))
        return hr;
    if (!value || stage >= D3D_MAX_TEXTURE_STAGES || state == 0 || state >= D3D_STAGESTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    *value = m_pipeline.stageStates[stage][state];
    return D3D_OK;
}

// Puts a texture, or null for none, on a stage, which holds a reference of its own until it is
// replaced or ReleaseTextures runs.
HRESULT IDirect3DDevice7::SetTexture(DWORD stage, IDirectDrawSurface7* texture)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirect3DDevice7::SetTexture", "%u, %p", stage, static_cast<void*>(texture));
        FAILED(hr))
        return hr;
    if (stage >= D3D_MAX_TEXTURE_STAGES)
        return DDERR_INVALIDPARAMS;
    // Other kinds of surface are turned away because TextureOf casts to DirectDrawTexture without
    // a check.
    if (texture && texture->GetKind() != IDirectDrawSurface7::Kind::Texture)
        return DDERR_INVALIDPARAMS;
    IDirectDrawSurface7*& slot = m_pipeline.textures[stage];
    if (slot == texture)
        return D3D_OK;
    // The new reference is taken before the old one is let go, so releasing the old texture cannot
    // end the life of the new one.
    if (texture)
        texture->AddRef();
    if (slot)
        slot->Release();
    // The next draw binds it; the unit is set up again only when its target changes.
    slot = texture;
    // Marks the stage in texturesSet and not in stagesDirty: another texture needs a new binding,
    // but the combiner setup may well stay.
    m_pipeline.texturesSet |= 1u << stage;
    return D3D_OK;
}

// The caller receives a reference of its own and must release it. An empty stage gives a null
// pointer and D3D_OK.
HRESULT IDirect3DDevice7::GetTexture(DWORD stage, IDirectDrawSurface7** texture)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetTexture", "%u", stage); FAILED(hr))
        return hr;
    if (!texture || stage >= D3D_MAX_TEXTURE_STAGES)
        return DDERR_INVALIDPARAMS;
    *texture = m_pipeline.textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

// ---- GL ----

void IDirect3DDevice7::ApplyRenderStates()
{
    D3DPipelineState& p = m_pipeline;
    const DWORD* rs = p.renderStates;
    const uint32_t dirty = p.dirty;
    if (dirty & D3DGROUP_DEPTH) {
        // Any value but D3DZB_FALSE turns the test on, yet only if the target has a depth buffer.
        // With the test off GL writes no depth either, whatever the mask says.
        if (rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE && m_target->GetZBuffer())
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(rs[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glDepthFunc(CompareOf(rs[D3DRENDERSTATE_ZFUNC]));
    }
    if (dirty & D3DGROUP_CULL) {
        // Direct3D names the winding as it shows on the screen, which GL's
        // window (rows counted from the bottom, shown the same way up) shares.
        switch (rs[D3DRENDERSTATE_CULLMODE]) {
        // GL always culls back faces here, and the front is chosen as the opposite of the winding
        // to be dropped: D3DCULL_CW makes counter-clockwise the front. Unknown modes act like the
        // default, D3DCULL_CCW.
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            break;
        }
    }
    if (dirty & D3DGROUP_FILL) {
        GLenum mode = GL_FILL;
        if (rs[D3DRENDERSTATE_FILLMODE] == D3DFILL_POINT)
            mode = GL_POINT;
        else if (rs[D3DRENDERSTATE_FILLMODE] == D3DFILL_WIREFRAME)
            mode = GL_LINE;
        glPolygonMode(GL_FRONT_AND_BACK, mode);
    }
    if (dirty & D3DGROUP_SHADE)
        glShadeModel(rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    if (dirty & D3DGROUP_ALPHATEST) {
        if (rs[D3DRENDERSTATE_ALPHATESTENABLE])
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        // Only the low eight bits of the reference count, scaled like a colour: 128 becomes 0.502.
        glAlphaFunc(CompareOf(rs[D3DRENDERSTATE_ALPHAFUNC]),
                    static_cast<float>(rs[D3DRENDERSTATE_ALPHAREF] & 0xFF) / 255.0f);
    }
    if (dirty & D3DGROUP_BLEND) {
        if (rs[D3DRENDERSTATE_ALPHABLENDENABLE])
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        DWORD source = rs[D3DRENDERSTATE_SRCBLEND];
        DWORD dest = rs[D3DRENDERSTATE_DESTBLEND];
        // These source modes fix both factors and override whatever the destination state says.
        // The stored states stay as set, so GetRenderState still reports the original values.
        if (source == D3DBLEND_BOTHSRCALPHA) {
            source = D3DBLEND_SRCALPHA;
            dest = D3DBLEND_INVSRCALPHA;
        } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
            source = D3DBLEND_INVSRCALPHA;
            dest = D3DBLEND_SRCALPHA;
        }
        glBlendFunc(BlendOf(source), BlendOf(dest));
    }
    if (dirty & D3DGROUP_FOG) {
        // The table mode wins; the vertex mode is looked at only when there is none. Either way GL
        // computes the fog from the fragment's depth.
        DWORD mode = rs[D3DRENDERSTATE_FOGTABLEMODE];
        if (mode == D3DFOG_NONE)
            mode = rs[D3DRENDERSTATE_FOGVERTEXMODE];
        // Modes above D3DFOG_LINEAR, the highest one, switch fog off instead of reaching GL as a
        // wrong enum. The outcome is kept in gl.fog.
        p.gl.fog = rs[D3DRENDERSTATE_FOGENABLE] && mode != D3DFOG_NONE && mode <= D3DFOG_LINEAR;
        if (p.gl.fog) {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, mode == D3DFOG_LINEAR ? GL_LINEAR : mode == D3DFOG_EXP ? GL_EXP : GL_EXP2);
            glFogf(GL_FOG_START, FloatOf(rs[D3DRENDERSTATE_FOGSTART]));
            glFogf(GL_FOG_END, FloatOf(rs[D3DRENDERSTATE_FOGEND]));
            glFogf(GL_FOG_DENSITY, FloatOf(rs[D3DRENDERSTATE_FOGDENSITY]));
            float colour[4];
            ColourOf(rs[D3DRENDERSTATE_FOGCOLOR], colour);
            glFogfv(GL_FOG_COLOR, colour);
        } else {
            glDisable(GL_FOG);
        }
        // GL_FOG has just been set from the states, so an earlier suspension no longer holds.
        p.gl.fogSuspended = false;
    }
    if (dirty & D3DGROUP_ZBIAS) {
        // Each step of Direct3D's bias (0..16) pulls the surface towards the
        // eye by a few depth units and more on slopes.
        float bias = static_cast<float>(static_cast<int32_t>(rs[D3DRENDERSTATE_ZBIAS]));
        // The offset is enabled for fills, lines and points alike, because the fill mode may turn
        // triangles into any of them. A bias of 2 gives a slope factor of -2 and -8 depth units;
        // negative offsets move towards the eye.
        p.gl.depthOffset = bias != 0.0f;
        if (p.gl.depthOffset) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glEnable(GL_POLYGON_OFFSET_POINT);
            glPolygonOffset(-bias, -4.0f * bias);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glDisable(GL_POLYGON_OFFSET_POINT);
        }
    }
    if (dirty & D3DGROUP_DITHER) {
        if (rs[D3DRENDERSTATE_DITHERENABLE])
            glEnable(GL_DITHER);
        else
            glDisable(GL_DITHER);
    }
    if (dirty & D3DGROUP_STENCIL) {
        if (rs[D3DRENDERSTATE_STENCILENABLE])
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        glStencilFunc(CompareOf(rs[D3DRENDERSTATE_STENCILFUNC]),
                      static_cast<GLint>(rs[D3DRENDERSTATE_STENCILREF]), rs[D3DRENDERSTATE_STENCILMASK]);
        glStencilOp(StencilOpOf(rs[D3DRENDERSTATE_STENCILFAIL]), StencilOpOf(rs[D3DRENDERSTATE_STENCILZFAIL]),
                    StencilOpOf(rs[D3DRENDERSTATE_STENCILPASS]));
        // This mask, like the depth mask above, also limits what glClear writes.
        glStencilMask(rs[D3DRENDERSTATE_STENCILWRITEMASK]);
    }
    if (dirty & D3DGROUP_TEXTUREFACTOR) {
        // The factor is each unit's constant colour; units set up later take it then.
        float colour[4];
        ColourOf(rs[D3DRENDERSTATE_TEXTUREFACTOR], colour);
        // Units in use take the new colour at once, without their whole setup being repeated. The
        // loop leaves the last of them as the active unit.
        for (uint32_t unit = 0; unit < p.gl.activeUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        }
        // The remaining units are marked instead, and ConfigureUnit loads the colour once they
        // come into use. With 2 units active the mask is ~3 & 0xFF = 0xFC, stages 2 to 7.
        p.stagesDirty |= ~((1u << p.gl.activeUnits) - 1u) & 0xFFu;
    }
    // Only the groups handled above are cleared; wiping all of dirty would lose pending lighting
    // changes.
    p.dirty &= ~(D3DGROUP_DEPTH | D3DGROUP_CULL | D3DGROUP_FILL | D3DGROUP_SHADE | D3DGROUP_ALPHATEST |
                 D3DGROUP_BLEND | D3DGROUP_FOG | D3DGROUP_ZBIAS | D3DGROUP_DITHER | D3DGROUP_STENCIL |
                 D3DGROUP_TEXTUREFACTOR);
}

// Sends a stage's combiner, sampling and coordinate generation to its unit. The texture
// environment and generation calls act on the active unit, and without sampler objects the
// sampling calls act on the bound texture, so the caller must have selected the unit and bound its
// texture first. ApplyStages does both.
void IDirect3DDevice7::ConfigureUnit(uint32_t unit, uint32_t target)
{
    D3DPipelineState& p = m_pipeline;
    const DWORD* ss = p.stageStates[unit];
    // The Direct3D operations and arguments become GL combine functions, sources and operands;
    // modulateAdd tells whether the combine3 extension's functions may be used.
    D3DCombine combine =
        D3DBuildCombine(ss[D3DTSS_COLOROP], ss[D3DTSS_COLORARG1], ss[D3DTSS_COLORARG2], ss[D3DTSS_ALPHAOP],
                        ss[D3DTSS_ALPHAARG1], ss[D3DTSS_ALPHAARG2], p.gl.modulateAdd);
    static const GLenum kSourceRgb[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    static const GLenum kOperandRgb[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    static const GLenum kSourceAlpha[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    static const GLenum kOperandAlpha[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(combine.rgb.function));
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(combine.alpha.function));
    for (int i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, kSourceRgb[i], static_cast<GLint>(combine.rgb.source[i]));
        glTexEnvi(GL_TEXTURE_ENV, kOperandRgb[i], static_cast<GLint>(combine.rgb.operand[i]));
        glTexEnvi(GL_TEXTURE_ENV, kSourceAlpha[i], static_cast<GLint>(combine.alpha.source[i]));
        glTexEnvi(GL_TEXTURE_ENV, kOperandAlpha[i], static_cast<GLint>(combine.alpha.operand[i]));
    }
    // GL accepts only 1, 2 or 4 as a scale.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, combine.rgb.scale);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, combine.alpha.scale);
    float factor[4];
    ColourOf(p.renderStates[D3DRENDERSTATE_TEXTUREFACTOR], factor);
    // Loaded here as well as in ApplyRenderStates, because units not in use at the time of a
    // change are only marked there.
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);

    // Sampling: per stage in Direct3D, so a sampler object per unit (or, without
    // them, the parameters of the texture bound to the unit).
    const GLint wrapU = AddressOf(ss[D3DTSS_ADDRESSU]);
    const GLint wrapV = AddressOf(ss[D3DTSS_ADDRESSV]);
    const GLint minFilter = MinFilterOf(ss[D3DTSS_MINFILTER], ss[D3DTSS_MIPFILTER]);
    // Every magnification filter but point, anisotropic included, becomes linear, as GL has only
    // these two.
    const GLint magFilter = ss[D3DTSS_MAGFILTER] == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR;
    float border[4];
    ColourOf(ss[D3DTSS_BORDERCOLOR], border);
    // Either filter may ask for anisotropy. The degree is raised to at least 1, since GL refuses
    // smaller values.
    const float anisotropy =
        ss[D3DTSS_MINFILTER] == D3DTFN_ANISOTROPIC || ss[D3DTSS_MAGFILTER] == D3DTFG_ANISOTROPIC
            ? static_cast<float>(std::max<DWORD>(1, ss[D3DTSS_MAXANISOTROPY]))
            : 1.0f;
    if (p.gl.samplers) {
        GLuint sampler = p.gl.sampler[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapU);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapV);
        // No third address mode is read from the stage, so the R coordinate follows U.
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapU);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magFilter);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(ss[D3DTSS_MIPMAPLODBIAS]));
        // The state names the most detailed level that may be used, which is GL's lowest LOD: 2
        // keeps levels 0 and 1 from being sampled.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(ss[D3DTSS_MAXMIPLEVEL]));
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        glGetError(); // anisotropy is optional
        glBindSampler(unit, sampler);
    } else {
        // These parameters belong to the texture, not the unit, which is why ApplyStages
        // configures the unit again after each new binding when there are no samplers.
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapU);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapV);
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapU);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
    }

    // Generated coordinates, in the device's camera space (GL's eye space here).
    const DWORD generation = ss[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    if (generation == D3DTSS_TCI_PASSTHRU) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
    } else {
        // Reflection serves for any generation that is neither the normal nor the position.
        GLint mode = GL_REFLECTION_MAP;
        if (generation == D3DTSS_TCI_CAMERASPACENORMAL) {
            mode = GL_NORMAL_MAP;
        } else if (generation == D3DTSS_TCI_CAMERASPACEPOSITION) {
            mode = GL_EYE_LINEAR;
            // Eye planes are taken through the model-view matrix in force: identity here.
            static const GLfloat kPlanes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
            // GL multiplies an eye plane by the inverse of the current model-view matrix when it
            // is set. With identity loaded for the moment, s, t and r become the eye space x, y
            // and z; the push and pop keep the caller's matrix.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glTexGenfv(GL_S, GL_EYE_PLANE, kPlanes[0]);
            glTexGenfv(GL_T, GL_EYE_PLANE, kPlanes[1]);
            glTexGenfv(GL_R, GL_EYE_PLANE, kPlanes[2]);
            glPopMatrix();
        }
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
    }
}

// Loads the texture matrix of each active unit, reworked from Direct3D's conventions to GL's. It
// reads gl.activeUnits, so ApplyStages has to come first in a draw that changes the stages in use.
// A matrix is rebuilt only when its key or its dirty bit shows a change, and the matrix mode is
// left at GL_MODELVIEW.
void IDirect3DDevice7::ApplyTextureTransforms(const D3DVertexFormat& format)
{
    D3DPipelineState& p = m_pipeline;
    for (uint32_t unit = 0; unit < p.gl.activeUnits; ++unit) {
        const DWORD* ss = p.stageStates[unit];
        const DWORD flags = ss[D3DTSS_TEXTURETRANSFORMFLAGS];
        // The low byte counts the components that come out of the transform. Projection divides by
        // the last of them, so it needs at least two.
        const DWORD count = flags & 0xFFu;
        const bool projected = (flags & D3DTTFF_PROJECTED) != 0 && count >= 2;
        const DWORD generation = ss[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
        const DWORD set = ss[D3DTSS_TEXCOORDINDEX] & 0xFFFFu;
        // Components of the coordinates going in: generated ones have three.
        uint32_t components = 3;
        // The size comes from the vertex format; a set that the vertices don't have counts as two
        // components.
        if (generation == D3DTSS_TCI_PASSTHRU)
            components = set < format.texCount ? format.texSize[set] : 2;
        // Pre-transformed vertices pass their coordinates on as they are.
        uint32_t key = 0;
        // The key sums up what shapes the GL matrix apart from the matrix values themselves: 0
        // stands for identity, and the count, the projection and the input size fill separate
        // bits. Two outputs from two inputs give 1 + 2 + 32 = 35; three projected outputs from
        // three inputs give 1 + 3 + 8 + 48 = 60.
        if (count >= 1 && count <= 4 && !format.preTransformed)
            key = 1u + count + (projected ? 8u : 0u) + (components << 4);
        const uint32_t bit = 1u << unit;
        // The same key can still go with new matrix values, which only the dirty bit tells.
        if (key == p.gl.textureMatrixKey[unit] && !(p.textureMatricesDirty & bit))
            continue;
        p.gl.textureMatrixKey[unit] = key;
        p.textureMatricesDirty &= ~bit;
        glActiveTexture(GL_TEXTURE0 + unit);
        glMatrixMode(GL_TEXTURE);
        if (!key) {
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            continue;
        }
        // Direct3D extends n coordinates with a 1 after them and zeros
        // (u, v becomes u, v, 1, 0); GL gives u, v, 0, 1.  in[i] is the GL
        // component that Direct3D's component i comes from.
        uint32_t in[4] = {0, 1, 2, 3};
        // For two components in[] becomes {0, 1, 3, 2}. Direct3D's constant 1 sits third, so a
        // scroll of 0.25 stored in m[2][0] must meet GL's q: it lands in rows[0][3], and s comes
        // out as u + 0.25. Three or four components need no exchange.
        if (components == 2)
            in[2] = 3, in[3] = 2;
        else if (components == 1)
            in[1] = 3, in[2] = 1, in[3] = 2;
        // Direct3D's row vector times the matrix: out[j] = sum of d[i] M[i][j].
        const D3DMATRIX& m = p.textureMatrices[unit];
        // Each row gives one output component, so the indices of the Direct3D matrix swap places:
        // m[i][j] goes to row j.
        float rows[4][4] = {};
        for (uint32_t j = 0; j < 4; ++j)
            for (uint32_t i = 0; i < 4; ++i)
                rows[j][in[i]] = m.m[i][j];
        // GL reads s, t, r and divides by q: the components the stage reads,
        // q the last of them when projected, else 1 (GL's q going in).
        float gl[4][4] = {};
        for (uint32_t k = 0; k < 3; ++k)
            if (k < count)
                for (uint32_t l = 0; l < 4; ++l)
                    gl[k][l] = rows[k][l];
        // With three projected components the q row is rows[2], and GL's division yields the first
        // over the third and the second over the third.
        if (projected) {
            for (uint32_t l = 0; l < 4; ++l)
                gl[3][l] = rows[count - 1][l];
        } else {
            gl[3][3] = 1.0f;
        }
        // GL takes its matrices column by column, so gl[0][3], the shift of s, goes to
        // columns[12].
        GLfloat columns[16];
        for (uint32_t row = 0; row < 4; ++row)
            for (uint32_t column = 0; column < 4; ++column)
                columns[column * 4 + row] = gl[row][column];
        glLoadMatrixf(columns);
        glMatrixMode(GL_MODELVIEW);
    }
}

// Tells whether the textures now on the given stages would leave the units' enabled targets as
// they are. A stage without a texture counts as 2D, since ApplyStages gives it the white texture.
// A unit out of use has target 0 and so makes the answer false; an empty mask gives true.
bool IDirect3DDevice7::StageTexturesKeepTargets(uint32_t stages) const
{
    const D3DPipelineState& p = m_pipeline;
    // Each round clears the lowest set bit, so only marked stages are visited: 0b101 visits 0 and
    // 2.
    for (; stages; stages &= stages - 1) {
        const uint32_t unit = static_cast<uint32_t>(__builtin_ctz(stages));
        const StageTexture texture = TextureOf(p.textures[unit]);
        if ((texture.name ? texture.target : GL_TEXTURE_2D) != p.gl.unitTarget[unit])
            return false;
    }
    return true;
}

// Brings the texture units in line with the stages: finds how many are in use, switches off those
// that dropped out, and binds and configures the rest where needed. Bit n of look asks for stage
// n's texture to be compared with the bound one. SetTexture and ForgetBindings don't mark
// stagesDirty, so after either of them the caller has to pass the stages concerned in look.
void IDirect3DDevice7::ApplyStages(uint32_t look)
{
    D3DPipelineState& p = m_pipeline;
    uint32_t active = 0;
    // Stages work as a chain: the first that ends it also puts all later ones out of use, whatever
    // they hold. With stage 0 ending it no unit is active.
    while (active < p.gl.units && !D3DStageEndsChain(p.stageStates[active][D3DTSS_COLOROP]))
        ++active;
    // The units of the previous call are visited too. If 3 were active and now 1 is, units 1 and 2
    // still have a target enabled that must be switched off.
    const uint32_t units = std::max(active, p.gl.activeUnits);
    // A unit is made active only when something of it changes: a draw that
    // changes no texture or stage makes no GL call here.
    for (uint32_t unit = 0; unit < units; ++unit) {
        uint32_t& unitTarget = p.gl.unitTarget[unit];
        if (unit >= active) {
            if (unitTarget) {
                glActiveTexture(GL_TEXTURE0 + unit);
                glDisable(unitTarget);
            }
            // Target 0 makes the unit count as retargeted when it returns, so it is then bound and
            // configured in full. Its dirty bit is left standing until then.
            unitTarget = 0;
            continue;
        }
        if (!(look & (1u << unit)) && !(p.stagesDirty & (1u << unit)))
            continue;
        StageTexture texture = TextureOf(p.textures[unit]);
        // A stage in use without a texture samples opaque white, so that modulating by it leaves
        // the other argument unchanged.
        if (!texture.name) {
            texture.name = p.gl.whiteTexture;
            texture.target = GL_TEXTURE_2D;
        }
        const GLuint name = texture.name;
        const GLenum target = texture.target;
        const bool retarget = unitTarget != target;
        const bool rebind = retarget || p.gl.unitTexture[unit] != name;
        if (!rebind && !(p.stagesDirty & (1u << unit)))
            continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        // The old target has to be disabled, because fixed function GL prefers a cube map to a 2D
        // texture when both are enabled on a unit. The dirty bit forces the setup below, which a
        // unit just coming into use may never have had.
        if (retarget) {
            if (unitTarget)
                glDisable(unitTarget);
            glEnable(target);
            unitTarget = target;
            p.stagesDirty |= 1u << unit;
        }
        if (rebind) {
            // A restored surface keeps its GL name, and the binding its new
            // storage; a deleted one moves the deletion count (ForgetBindings).
            glBindTexture(target, name);
            // Without sampler objects the wrap modes and filters live in the texture, so a newly
            // bound one needs this stage's settings.
            if (!p.gl.samplers)
                p.stagesDirty |= 1u << unit;
            p.gl.unitTexture[unit] = name;
        }
        // Comes after the binding, since ConfigureUnit may write to the bound texture. The bit is
        // tested again because the steps above may have just set it.
        if (p.stagesDirty & (1u << unit)) {
            ConfigureUnit(unit, target);
            p.stagesDirty &= ~(1u << unit);
        }
    }
    // Updated only now: the loop bound above needed the previous count.
    p.gl.activeUnits = active;
}
