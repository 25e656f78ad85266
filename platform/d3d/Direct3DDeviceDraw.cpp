// The device's draws: vertices from memory or from a vertex buffer, with or
// without 16-bit indices.
//
// Pre-transformed vertices (XYZRHW) give screen positions: Direct3D puts a
// pixel's centre on whole coordinates and fills a pixel whose centre lies in
// the primitive (left and top edges in, right and bottom out).  They reach GL as
// homogeneous points (Direct3DVertexBuffer.h) mapped onto the viewport by a
// matrix that moves them by just under half a pixel, so that no edge at a whole
// coordinate falls on a GL pixel centre: a quad from (x0, y0) to (x1, y1) covers
// exactly the pixels x0..x1-1, y0..y1-1, as in Direct3D.  They are not lit and
// not fogged.
#include "D3DEgl.h"
#include "D3DFaults.h"
#include "D3DGL.h"
#include "D3DTraffic.h"
#include "D3DVertexFormat.h"
#include "Direct3DDevice.h"
#include "Direct3DVertexBuffer.h"
#include "D3DWindow.h"
#include "DirectDrawSurface.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kArrayVertex = 1u << 0;
constexpr uint32_t kArrayNormal = 1u << 1;
constexpr uint32_t kArrayColour = 1u << 2;
constexpr uint32_t kArraySecondary = 1u << 3;
constexpr uint32_t kArrayTexture0 = 1u << 4;

// Direct3D's screen position x is GL's x + this.
constexpr float kPixelCentre = 0.5f - 1.0f / 64.0f;

bool ModeOf(D3DPRIMITIVETYPE type, GLenum& mode)
{
    switch (type) {
    case D3DPT_POINTLIST:
        mode = GL_POINTS;
        return true;
    case D3DPT_LINELIST:
        mode = GL_LINES;
        return true;
    case D3DPT_LINESTRIP:
        mode = GL_LINE_STRIP;
        return true;
    case D3DPT_TRIANGLELIST:
        mode = GL_TRIANGLES;
        return true;
    case D3DPT_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        return true;
    case D3DPT_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        return true;
    default:
        return false;
    }
}

// After a draw with an array on, GL leaves that attribute's current value undefined.
void ForgetConstants(uint32_t& constants, uint32_t arrays)
{
    constants &= ~arrays;
}

void SwitchArray(uint32_t& enabled, uint32_t bit, GLenum array, bool on)
{
    if (((enabled & bit) != 0) == on)
        return;
    if (on) {
        glEnableClientState(array);
        enabled |= bit;
    } else {
        glDisableClientState(array);
        enabled &= ~bit;
    }
}

} // namespace

void IDirect3DDevice7::SetArrays(const D3DVertexFormat& format, const uint8_t* base)
{
    D3DPipelineState& p = m_pipeline;
    uint32_t& arrays = p.gl.arrays;
    uint32_t& count = p.gl.pointerCount;
    count = 0;
    auto pointer = [&](uint32_t array, uint32_t unit, uint32_t size, uint32_t offset) {
        p.gl.pointers[count++] = D3DPipelineState::GL::Pointer{
            static_cast<uint8_t>(array), static_cast<uint8_t>(unit), static_cast<uint8_t>(size), offset};
    };
    const GLsizei stride = static_cast<GLsizei>(format.stride);
    SwitchArray(arrays, kArrayVertex, GL_VERTEX_ARRAY, true);
    glVertexPointer(format.preTransformed ? 4 : 3, GL_FLOAT, stride, base);
    pointer(kArrayVertex, 0, format.preTransformed ? 4 : 3, 0);
    uint32_t& constants = p.gl.constants;
    SwitchArray(arrays, kArrayNormal, GL_NORMAL_ARRAY, format.hasNormal);
    if (format.hasNormal) {
        glNormalPointer(GL_FLOAT, stride, base + format.normalOffset);
        pointer(kArrayNormal, 0, 3, format.normalOffset);
    } else if (!(constants & kArrayNormal)) {
        glNormal3f(0.0f, 0.0f, 0.0f);
        constants |= kArrayNormal;
    }
    // 0xAARRGGBB words are the bytes B, G, R, A in memory.
    SwitchArray(arrays, kArrayColour, GL_COLOR_ARRAY, format.hasDiffuse);
    if (format.hasDiffuse) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + format.diffuseOffset);
        pointer(kArrayColour, 0, 4, format.diffuseOffset);
    } else if (!(constants & kArrayColour)) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        constants |= kArrayColour;
    }
    SwitchArray(arrays, kArraySecondary, GL_SECONDARY_COLOR_ARRAY, format.hasSpecular);
    if (format.hasSpecular) {
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + format.specularOffset);
        pointer(kArraySecondary, 0, 4, format.specularOffset);
    } else if (!(constants & kArraySecondary)) {
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
        constants |= kArraySecondary;
    }

    const uint32_t units = std::max(p.gl.activeUnits, static_cast<uint32_t>(p.gl.units));
    for (uint32_t unit = 0; unit < units; ++unit) {
        const uint32_t bit = kArrayTexture0 << unit;
        bool wanted = false;
        DWORD set = 0;
        if (unit < p.gl.activeUnits) {
            DWORD index = p.stageStates[unit][D3DTSS_TEXCOORDINDEX];
            set = index & 0xFFFFu;
            wanted = (index & 0xFFFF0000u) == D3DTSS_TCI_PASSTHRU && set < format.texCount;
        }
        if (!wanted && !(arrays & bit) && unit >= p.gl.activeUnits)
            continue;
        if (p.gl.clientUnit != unit) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            p.gl.clientUnit = unit;
        }
        SwitchArray(arrays, bit, GL_TEXTURE_COORD_ARRAY, wanted);
        if (wanted) {
            glTexCoordPointer(static_cast<GLint>(format.texSize[set]), GL_FLOAT, stride,
                              base + format.texOffset[set]);
            pointer(bit, unit, format.texSize[set], format.texOffset[set]);
        } else if (unit < p.gl.activeUnits && !(constants & bit)) {
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
            constants |= bit;
        }
    }
    p.gl.pointerArrays = arrays;
    p.gl.pointerConstants = constants & ~arrays;
}

void IDirect3DDevice7::SetArrayPointers(const D3DVertexFormat& format, const uint8_t* base)
{
    D3DPipelineState::GL& gl = m_pipeline.gl;
    const GLsizei stride = static_cast<GLsizei>(format.stride);
    for (uint32_t i = 0; i < gl.pointerCount; ++i) {
        const D3DPipelineState::GL::Pointer& pointer = gl.pointers[i];
        const uint8_t* at = base + pointer.offset;
        switch (pointer.array) {
        case kArrayVertex:
            glVertexPointer(pointer.size, GL_FLOAT, stride, at);
            break;
        case kArrayNormal:
            glNormalPointer(GL_FLOAT, stride, at);
            break;
        case kArrayColour:
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at);
            break;
        case kArraySecondary:
            glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at);
            break;
        default:
            if (gl.clientUnit != pointer.unit) {
                glClientActiveTexture(GL_TEXTURE0 + pointer.unit);
                gl.clientUnit = pointer.unit;
            }
            glTexCoordPointer(pointer.size, GL_FLOAT, stride, at);
            break;
        }
    }
}

HRESULT IDirect3DDevice7::Draw(D3DPRIMITIVETYPE type, const D3DVertexFormat& format, const uint8_t* vertices,
                               IDirect3DVertexBuffer7* buffer, DWORD startVertex, DWORD vertexCount,
                               const uint16_t* indices, DWORD indexCount)
{
    GLenum mode = 0;
    if (!ModeOf(type, mode))
        return D3DERR_INVALIDPRIMITIVETYPE;
    if (!m_inScene)
        return D3DERR_NOTINBEGIN;
    // A buffer draw's indices may be in a GL buffer already (the cache
    // compares them with what it holds there and knows their largest).
    D3DIndexCache::Entry* cached = nullptr;
    if (indices && indexCount) {
        uint16_t largest = 0;
        if (buffer) {
            cached = m_indexCache.Look(indices, indexCount, largest, m_indexGeneration);
        } else {
            // The largest index in one pass the compiler can vectorise.
            for (DWORD i = 0; i < indexCount; ++i)
                largest = std::max(largest, indices[i]);
        }
        if (largest >= vertexCount)
            return DDERR_INVALIDPARAMS;
    }
    if ((indices ? indexCount : vertexCount) == 0)
        return D3D_OK;
    if (m_target->IsLostNow() || !Bind())
        return DDERR_SURFACELOST;

    D3DPipelineState& p = m_pipeline;
    if (!p.gl.ready)
        CreatePipelineObjects();
    m_indexCache.SweepIfDue(); // a deletion is seen just below
    if (p.gl.framebufferChanges != D3DEgl::GetFramebufferChanges() ||
        p.gl.objectDeletions != D3DEgl::GetObjectDeletions()) {
        // Another context was current in between, or an object went: what
        // this device bound may be bound no more.
        p.ForgetBindings();
        p.gl.framebufferChanges = D3DEgl::GetFramebufferChanges();
        p.gl.objectDeletions = D3DEgl::GetObjectDeletions();
    }
    if (p.gl.target != m_target) {
        // Another target: the depth test depends on its Z buffer.
        p.gl.target = m_target;
        p.dirty |= D3DGROUP_DEPTH;
    }
    // The lighting groups are ApplyLighting's (the lights stay marked while unlit).
    if (p.dirty & ~(D3DGROUP_LIGHTING | D3DGROUP_LIGHTS))
        ApplyRenderStates();
    if (p.renderStates[D3DRENDERSTATE_STENCILENABLE])
        if (IDirectDrawSurface7* zBuffer = m_target->GetZBuffer())
            zBuffer->StencilDrawn();
    // Lighting switched off and on again around unlit draws (the ground's,
    // the decals') leaves an unlit set-up as it was: nothing to send.
    if ((p.dirty & D3DGROUP_LIGHTING) && KeepsUnlitLighting(format))
        p.dirty &= ~D3DGROUP_LIGHTING;
    // Unlit, the lighting, the units and the texture matrices depend only on
    // the format, the states that mark them and the textures' targets.  Of
    // the stages only those in use count (a colour operation changed
    // anywhere, which may end the chain elsewhere, forgets it all); another
    // texture on the target its unit has enabled needs only binding.
    const uint32_t used = (1u << p.gl.activeUnits) - 1u;
    const uint32_t texturesSet = p.texturesSet & used;
    const bool kept = p.gl.setUpKept && p.gl.setUpFvf == format.fvf && !(p.dirty & D3DGROUP_LIGHTING) &&
                      !(p.stagesDirty & used) && !(p.textureMatricesDirty & used) &&
                      (!texturesSet || StageTexturesKeepTargets(texturesSet));
    if (!kept) {
        ApplyLighting(format);
        ApplyStages();
        ApplyTextureTransforms(format);
        p.gl.setUpKept = !p.gl.lit && !p.gl.program;
        p.gl.setUpFvf = format.fvf;
    } else if (texturesSet) {
        ApplyStages(texturesSet);
    }
    p.texturesSet = 0;
    if (format.preTransformed && p.gl.fog && !p.gl.fogSuspended) {
        glDisable(GL_FOG);
        p.gl.fogSuspended = true;
    } else if (!format.preTransformed && p.gl.fogSuspended) {
        glEnable(GL_FOG);
        p.gl.fogSuspended = false;
    }

    const uint8_t* base = nullptr;
    GLint first = 0;
    const uint32_t object = buffer ? buffer->GetBufferObject() : 0;
    if (p.gl.arrayBuffer != object) {
        glBindBuffer(GL_ARRAY_BUFFER, object);
        p.gl.arrayBuffer = object;
    }
    if (buffer) {
        // The arrays start at the GL buffer's start, so that draws of other
        // buffers sharing it keep the pointers: a draw names its first vertex
        // (an indexed one as the base its indices count from, or, where GL
        // has no base for indices, by moving the pointers there).
        const uint32_t from = buffer->GetFirstVertex() + startVertex;
        if (indices && !p.gl.baseVertex)
            base = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(from) * format.stride);
        else
            first = static_cast<GLint>(from);
    } else {
        base = vertices;
        if (format.preTransformed) {
            p.scratch.resize(static_cast<size_t>(vertexCount) * format.stride);
            format.ConvertPreTransformed(vertices, p.scratch.data(), vertexCount);
            base = p.scratch.data();
        }
    }
    // The pointers stay set while the buffer, the offset, the format and the
    // coordinate sets the units read are those of the last draw.
    D3DPipelineState::GL::Arrays arraysFor;
    arraysFor.buffer = object;
    arraysFor.base = base;
    arraysFor.fvf = format.fvf;
    arraysFor.units = p.gl.activeUnits;
    for (uint32_t unit = 0; unit < p.gl.activeUnits; ++unit)
        arraysFor.coordinates[unit] = p.stageStates[unit][D3DTSS_TEXCOORDINDEX];
    if (!p.gl.arraysSet) {
        SetArrays(format, base);
    } else if (!(arraysFor == p.gl.arraysFor)) {
        // The same layout from another buffer or offset needs only the pointers.
        const D3DPipelineState::GL::Arrays& last = p.gl.arraysFor;
        const bool sameLayout =
            arraysFor.fvf == last.fvf && arraysFor.units == last.units &&
            std::equal(arraysFor.coordinates, arraysFor.coordinates + arraysFor.units, last.coordinates) &&
            p.gl.arrays == p.gl.pointerArrays &&
            (p.gl.constants & p.gl.pointerConstants) == p.gl.pointerConstants;
        if (sameLayout)
            SetArrayPointers(format, base);
        else
            SetArrays(format, base);
    }
    p.gl.arraysFor = arraysFor;
    p.gl.arraysSet = true;
    if (m_waveSet || m_waving)
        ApplyWave(format, base);

    if (format.preTransformed) {
        const float x = static_cast<float>(m_viewport.dwX), y = static_cast<float>(m_viewport.dwY);
        const float w = static_cast<float>(m_viewport.dwWidth), h = static_cast<float>(m_viewport.dwHeight);
        GLfloat screen[16] = {};
        screen[0] = 2.0f / w;
        screen[5] = -2.0f / h;
        screen[10] = 2.0f;
        screen[12] = 2.0f * (kPixelCentre - x) / w - 1.0f;
        screen[13] = 1.0f - 2.0f * (kPixelCentre - y) / h;
        screen[14] = -1.0f;
        screen[15] = 1.0f;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(screen);
        p.gl.projectionKept = false;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    if (!buffer)
        D3DTraffic::AddVertexBytes(static_cast<uint64_t>(vertexCount) * format.stride);
    if (indices) {
        DrawIndices(mode, cached, indices, indexCount, first);
    } else {
        glDrawArrays(mode, first, static_cast<GLsizei>(vertexCount));
    }
    ForgetConstants(p.gl.constants, p.gl.arrays);
    if (format.preTransformed)
        ApplyTransforms();
    // A buffer draw that leaves nothing to send for its format lets the next
    // one of that format take the short way while nothing changes.  Not with
    // the stencil test on: a clear between the draws changes no state, and
    // each such draw has to tell the Z buffer that its planes now hold what
    // draws wrote (above).
    if (buffer && !format.preTransformed && p.gl.setUpKept && !m_waving && !(p.dirty & ~D3DGROUP_LIGHTS) &&
        !p.renderStates[D3DRENDERSTATE_STENCILENABLE] && m_target->GetWindow() &&
        m_target->GetWindow()->IsCurrentThroughEgl()) {
        m_steady.format = &format;
        m_steady.target = m_target;
        m_steady.framebufferChanges = D3DEgl::GetFramebufferChanges();
        m_steady.objectDeletions = D3DEgl::GetObjectDeletions();
        m_steady.dirty = p.dirty;
        m_steady.stagesDirty = p.stagesDirty;
        m_steady.textureMatricesDirty = p.textureMatricesDirty;
    } else {
        m_steady.format = nullptr;
    }
    return D3D_OK;
}

void IDirect3DDevice7::DrawIndices(uint32_t mode, D3DIndexCache::Entry* cached, const uint16_t* indices,
                                   DWORD indexCount, int32_t first)
{
    D3DPipelineState::GL& gl = m_pipeline.gl;
    const uint32_t elements = cached ? m_indexCache.Buffer(*cached, gl.elementBuffer) : 0;
    if (gl.elementBuffer != elements) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
        gl.elementBuffer = elements;
    }
    if (!elements)
        D3DTraffic::AddIndexBytes(static_cast<uint64_t>(indexCount) * sizeof(uint16_t));
    const void* from = elements ? nullptr : indices;
    if (first)
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, from, first);
    else
        glDrawElements(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, from);
}

HRESULT IDirect3DDevice7::SetIndexGeneration(uint64_t generation)
{
    // Never failed on purpose (D3DFaults): a caller's setting back to none
    // that failed would leave the next arrays trusted unchecked.
    m_indexGeneration = generation;
    return D3D_OK;
}

uint64_t IDirect3DDevice7::NewIndexGeneration()
{
    return D3DIndexCache::NewGeneration();
}

HRESULT IDirect3DDevice7::SetVertexWave(const D3DVERTEXWAVE* wave)
{
    if (HRESULT hr =
            D3DFaults::Enter("IDirect3DDevice7::SetVertexWave", "%p", static_cast<const void*>(wave));
        FAILED(hr))
        return hr;
    m_steady.format = nullptr;
    if (!wave) {
        m_waveSet = false;
        return D3D_OK;
    }
    if (!m_pipeline.gl.ready) {
        if (!Bind())
            return DDERR_SURFACELOST;
        CreatePipelineObjects();
    }
    if (!WaveProgramReady()) {
        m_waveSet = false;
        return E_NOTIMPL;
    }
    m_wave = *wave;
    m_waveSet = true;
    return D3D_OK;
}

void IDirect3DDevice7::ApplyWave(const D3DVertexFormat& format, const uint8_t* base)
{
    D3DPipelineState& p = m_pipeline;
    const bool wave = m_waveSet && !p.gl.lit && !format.preTransformed &&
                      m_wave.weightSet < format.texCount && m_waveProgram.IsReady();
    if (wave != m_waving) {
        m_waving = wave;
        if (wave) {
            m_waveProgram.ForgetCurrent(); // Set below makes the units' program current
            glEnableVertexAttribArray(D3DWaveProgram::kWeightAttribute);
        } else {
            glDisableVertexAttribArray(D3DWaveProgram::kWeightAttribute);
            m_lightingProgram.Use(p.gl.program);
        }
        // The fixed set-up is made again once the wave is gone.
        p.gl.setUpKept = false;
    }
    if (!wave)
        return;
    uint32_t modes[D3D_MAX_TEXTURE_STAGES] = {};
    // What the fixed-function fragments read of the program's outputs: the
    // fog distance while fogging, the secondary colour while it is added;
    // and the units whose texture matrix is the identity.
    D3DWaveProgram::Outputs outputs;
    outputs.fog = p.gl.fog && !p.gl.fogSuspended;
    outputs.secondary = p.gl.colourSum;
    for (uint32_t unit = 0; unit < p.gl.activeUnits && unit < D3D_MAX_TEXTURE_STAGES; ++unit) {
        modes[unit] = p.stageStates[unit][D3DTSS_TEXCOORDINDEX] >> 16;
        if (p.gl.textureMatrixKey[unit] == 0)
            outputs.plainUnits |= 1u << unit;
    }
    m_waveProgram.Set(m_wave, modes, p.gl.activeUnits, outputs);
    // The weight's pointer is set again only for another buffer, offset or
    // layout (draws of one buffer in a row keep it).
    const uint8_t* at = base + format.texOffset[m_wave.weightSet];
    if (!p.gl.waveWeightSet || p.gl.waveWeightBuffer != p.gl.arrayBuffer || p.gl.waveWeightAt != at ||
        p.gl.waveWeightStride != format.stride) {
        glVertexAttribPointer(D3DWaveProgram::kWeightAttribute, 1, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(format.stride), at);
        p.gl.waveWeightBuffer = p.gl.arrayBuffer;
        p.gl.waveWeightAt = at;
        p.gl.waveWeightStride = format.stride;
        p.gl.waveWeightSet = true;
    }
}

// Nothing a setter marks stale has been marked since (a mark already set
// stands for a stage or group the last draw did not use, or for lights while
// unlit), no context, framebuffer or object has moved, the target is the
// same, still bound and not lost, and the scene is open.
bool IDirect3DDevice7::IsSteadyFor(const D3DVertexFormat& format) const
{
    const D3DPipelineState& p = m_pipeline;
    return m_steady.format == &format && m_inScene && m_steady.target == m_target && !m_target->IsLostNow() &&
           m_steady.framebufferChanges == D3DEgl::GetFramebufferChanges() &&
           m_steady.objectDeletions == D3DEgl::GetObjectDeletions() && p.dirty == m_steady.dirty &&
           p.stagesDirty == m_steady.stagesDirty && p.textureMatricesDirty == m_steady.textureMatricesDirty &&
           !p.texturesSet && p.gl.setUpKept && p.gl.arraysSet;
}

// What Draw does for such a draw: the buffer and the pointers when the GL
// buffer differs (not between buffers sharing a pool), the draw call.
HRESULT IDirect3DDevice7::DrawSteady(uint32_t mode, const D3DVertexFormat& format,
                                     IDirect3DVertexBuffer7* buffer, DWORD startVertex, DWORD vertexCount)
{
    if (vertexCount == 0)
        return D3D_OK;
    D3DPipelineState::GL& gl = m_pipeline.gl;
    const uint32_t object = buffer->GetBufferObject();
    if (gl.arrayBuffer != object) {
        glBindBuffer(GL_ARRAY_BUFFER, object);
        gl.arrayBuffer = object;
    }
    if (gl.arraysFor.buffer != object || gl.arraysFor.base != nullptr) {
        SetArrayPointers(format, nullptr);
        gl.arraysFor.buffer = object;
        gl.arraysFor.base = nullptr;
    }
    glDrawArrays(mode, static_cast<GLint>(buffer->GetFirstVertex() + startVertex),
                 static_cast<GLsizei>(vertexCount));
    ForgetConstants(gl.constants, gl.arrays);
    return D3D_OK;
}

// DrawSteady's for an indexed draw: the indices checked (by the cache, which
// holds them in a GL buffer while they stay the same), the buffer and the
// pointers when they differ, the draw call naming the buffer's first vertex.
HRESULT IDirect3DDevice7::DrawSteadyIndexed(uint32_t mode, const D3DVertexFormat& format,
                                            IDirect3DVertexBuffer7* buffer, DWORD startVertex,
                                            DWORD vertexCount, const uint16_t* indices, DWORD indexCount)
{
    if (indexCount == 0)
        return D3D_OK;
    uint16_t largest = 0;
    D3DIndexCache::Entry* cached = m_indexCache.Look(indices, indexCount, largest, m_indexGeneration);
    if (largest >= vertexCount)
        return DDERR_INVALIDPARAMS;
    D3DPipelineState::GL& gl = m_pipeline.gl;
    const uint32_t object = buffer->GetBufferObject();
    if (gl.arrayBuffer != object) {
        glBindBuffer(GL_ARRAY_BUFFER, object);
        gl.arrayBuffer = object;
    }
    const uint32_t from = buffer->GetFirstVertex() + startVertex;
    const uint8_t* base =
        gl.baseVertex ? nullptr
                      : reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(from) * format.stride);
    if (gl.arraysFor.buffer != object || gl.arraysFor.base != base) {
        SetArrayPointers(format, base);
        gl.arraysFor.buffer = object;
        gl.arraysFor.base = base;
    }
    DrawIndices(mode, cached, indices, indexCount, gl.baseVertex ? static_cast<int32_t>(from) : 0);
    ForgetConstants(gl.constants, gl.arrays);
    return D3D_OK;
}

HRESULT IDirect3DDevice7::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices,
                                        DWORD vertexCount, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::DrawPrimitive", "%u, 0x%X, %u, 0x%X",
                                      static_cast<unsigned>(type), fvf, vertexCount, flags);
        FAILED(hr))
        return hr;
    D3DVertexFormat format;
    if (!format.Decode(fvf))
        return D3DERR_INVALIDVERTEXTYPE;
    if (!vertices)
        return DDERR_INVALIDPARAMS;
    return Draw(type, format, static_cast<const uint8_t*>(vertices), nullptr, 0, vertexCount, nullptr, 0);
}

HRESULT IDirect3DDevice7::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices,
                                               DWORD vertexCount, const uint16_t* indices, DWORD indexCount,
                                               DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::DrawIndexedPrimitive", "%u, 0x%X, %u, %u, 0x%X",
                                      static_cast<unsigned>(type), fvf, vertexCount, indexCount, flags);
        FAILED(hr))
        return hr;
    D3DVertexFormat format;
    if (!format.Decode(fvf))
        return D3DERR_INVALIDVERTEXTYPE;
    if (!vertices || !indices)
        return DDERR_INVALIDPARAMS;
    return Draw(type, format, static_cast<const uint8_t*>(vertices), nullptr, 0, vertexCount, indices,
                indexCount);
}

namespace {

HRESULT CheckBuffer(IDirect3DVertexBuffer7* buffer, DWORD startVertex, DWORD vertexCount,
                    const IDirectDrawSurface7* target)
{
    if (!buffer)
        return DDERR_INVALIDPARAMS;
    if (static_cast<uint64_t>(startVertex) + vertexCount > buffer->GetVertexCount())
        return DDERR_INVALIDPARAMS;
    if (buffer->IsLocked())
        return D3DERR_VERTEXBUFFERLOCKED;
    if (!buffer->GetBufferObject() || !buffer->GetWindow())
        return DDERR_SURFACELOST;
    if (buffer->GetWindow() != target->GetWindow())
        return DDERR_INVALIDPARAMS;
    return D3D_OK;
}

} // namespace

HRESULT IDirect3DDevice7::DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                                          DWORD startVertex, DWORD vertexCount, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::DrawPrimitiveVB", "%u, %p, %u, %u, 0x%X",
                                      static_cast<unsigned>(type), static_cast<void*>(buffer), startVertex,
                                      vertexCount, flags);
        FAILED(hr))
        return hr;
    m_nextBuffer.Visit(buffer, IDirect3DVertexBuffer7::kDrawnBytes);
    if (HRESULT hr = CheckBuffer(buffer, startVertex, vertexCount, m_target); FAILED(hr))
        return hr;
    buffer->NoteDrawn();
    const D3DVertexFormat& format = buffer->GetFormat();
    GLenum mode = 0;
    if (IsSteadyFor(format) && ModeOf(type, mode))
        return DrawSteady(mode, format, buffer, startVertex, vertexCount);
    return Draw(type, format, nullptr, buffer, startVertex, vertexCount, nullptr, 0);
}

HRESULT IDirect3DDevice7::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                                                 DWORD startVertex, DWORD vertexCount,
                                                 const uint16_t* indices, DWORD indexCount, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::DrawIndexedPrimitiveVB", "%u, %p, %u, %u, %u, 0x%X",
                                      static_cast<unsigned>(type), static_cast<void*>(buffer), startVertex,
                                      vertexCount, indexCount, flags);
        FAILED(hr))
        return hr;
    if (!indices)
        return DDERR_INVALIDPARAMS;
    m_nextBuffer.Visit(buffer, IDirect3DVertexBuffer7::kDrawnBytes);
    if (HRESULT hr = CheckBuffer(buffer, startVertex, vertexCount, m_target); FAILED(hr))
        return hr;
    buffer->NoteDrawn();
    const D3DVertexFormat& format = buffer->GetFormat();
    GLenum mode = 0;
    if (IsSteadyFor(format) && ModeOf(type, mode))
        return DrawSteadyIndexed(mode, format, buffer, startVertex, vertexCount, indices, indexCount);
    return Draw(type, format, nullptr, buffer, startVertex, vertexCount, indices, indexCount);
}
