// The device's material and lights, and Direct3D's lighting on GL's.
//
// Direct3D lights in world space with the material's colours, each of which
// may come from the vertex instead (the colour sources, while COLORVERTEX is
// on).  GL's fixed function gives the same for directional lights and at most
// one material colour taken from the vertex diffuse colour (glColorMaterial);
// there GL lights in eye space with light positions taken through the
// model-view matrix at the time they are given, so they are sent with the view
// matrix alone.  Point and spot lights (range, the spot's inner cone),
// several colours from the vertex, the vertex specular colour and specular
// highlights go through the lighting program (D3DLightingProgram.h) instead,
// which takes the lights in camera space.
#include "D3DFaults.h"
#include "D3DGL.h"
#include "D3DTextureCombiner.h"
#include "D3DVertexFormat.h"
#include "Direct3DDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void Send(GLenum parameter, const D3DCOLORVALUE& colour)
{
    const GLfloat rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    glMaterialfv(GL_FRONT_AND_BACK, parameter, rgba);
}

void SendLight(GLenum light, GLenum parameter, const D3DCOLORVALUE& colour)
{
    const GLfloat rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    glLightfv(light, parameter, rgba);
}

// A light made by LightEnable without SetLight: white, directional, pointing down z.
D3DLIGHT7 DefaultLight()
{
    D3DLIGHT7 light;
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.dvDirection = D3DVECTOR{0.0f, 0.0f, 1.0f};
    return light;
}

// ApplyLighting's key of what GL was given for a draw of `format`, as far as
// an unlit draw depends on it (the normalising and the specular sum); the lit
// and program bits are added to it.
uint32_t UnlitKey(const DWORD* rs, const D3DVertexFormat& format)
{
    return (format.hasDiffuse ? 2u : 0u) | (format.hasSpecular ? 4u : 0u) |
           (rs[D3DRENDERSTATE_NORMALIZENORMALS] ? 16u : 0u) | (rs[D3DRENDERSTATE_SPECULARENABLE] ? 32u : 0u);
}

bool ValidLight(const D3DLIGHT7& light)
{
    if (light.dltType < D3DLIGHT_POINT || light.dltType > D3DLIGHT_DIRECTIONAL)
        return false;
    if (light.dltType != D3DLIGHT_POINT) {
        const D3DVECTOR& d = light.dvDirection;
        if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
            return false;
    }
    return light.dvRange >= 0.0f;
}

// Where each material colour comes from for this draw; a vertex colour the
// format lacks stands for the material's.
D3DLightingProgram::Sources SourcesOf(const DWORD* rs, const D3DVertexFormat& format)
{
    auto source = [&](D3DRENDERSTATETYPE state) -> DWORD {
        const DWORD from = rs[D3DRENDERSTATE_COLORVERTEX] ? rs[state] : D3DMCS_MATERIAL;
        if ((from == D3DMCS_COLOR1 && format.hasDiffuse) || (from == D3DMCS_COLOR2 && format.hasSpecular))
            return from;
        return D3DMCS_MATERIAL;
    };
    D3DLightingProgram::Sources sources;
    sources.diffuse = source(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE);
    sources.ambient = source(D3DRENDERSTATE_AMBIENTMATERIALSOURCE);
    sources.specular = source(D3DRENDERSTATE_SPECULARMATERIALSOURCE);
    sources.emissive = source(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE);
    if (!rs[D3DRENDERSTATE_SPECULARENABLE])
        sources.specular = D3DMCS_MATERIAL; // no highlights at all
    return sources;
}

// True when GL's fixed function lights as Direct3D does with these sources:
// no highlights, no colour from the vertex specular colour, and the colours
// taken from the vertex diffuse colour one glColorMaterial mode.
bool FixedFunctionFollows(const DWORD* rs, const D3DLightingProgram::Sources& sources)
{
    if (rs[D3DRENDERSTATE_SPECULARENABLE])
        return false;
    const DWORD all[3] = {sources.diffuse, sources.ambient, sources.emissive};
    for (DWORD from : all) {
        if (from == D3DMCS_COLOR2)
            return false;
    }
    const bool diffuse = sources.diffuse == D3DMCS_COLOR1;
    const bool ambient = sources.ambient == D3DMCS_COLOR1;
    const bool emissive = sources.emissive == D3DMCS_COLOR1;
    return !emissive || (!diffuse && !ambient);
}

bool HasLocalLights(const std::map<DWORD, D3DLightSlot>& lights)
{
    for (const auto& [index, slot] : lights) {
        if (slot.enabled && slot.light.dltType != D3DLIGHT_DIRECTIONAL)
            return true;
    }
    return false;
}

// Row vector times matrix: a point (w = 1) or a direction (w = 0).
D3DVECTOR Transformed(const D3DVECTOR& v, const D3DMATRIX& m, float w)
{
    return D3DVECTOR{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
                     v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
                     v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2]};
}

} // namespace

HRESULT IDirect3DDevice7::SetMaterial(const D3DMATERIAL7* material)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetMaterial"); FAILED(hr))
        return hr;
    if (!material)
        return DDERR_INVALIDPARAMS;
    // The same material again changes nothing to send.
    if (std::memcmp(&m_pipeline.material, material, sizeof(D3DMATERIAL7)) == 0)
        return D3D_OK;
    m_pipeline.material = *material;
    m_pipeline.dirty |= D3DGROUP_LIGHTING;
    return D3D_OK;
}

HRESULT IDirect3DDevice7::GetMaterial(D3DMATERIAL7* material)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetMaterial"); FAILED(hr))
        return hr;
    if (!material)
        return DDERR_INVALIDPARAMS;
    *material = m_pipeline.material;
    return D3D_OK;
}

HRESULT IDirect3DDevice7::SetLight(DWORD index, const D3DLIGHT7* light)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetLight", "%u, %u", index,
                                      light ? static_cast<unsigned>(light->dltType) : 0u);
        FAILED(hr))
        return hr;
    if (!light || !ValidLight(*light))
        return DDERR_INVALIDPARAMS;
    auto [slot, made] = m_pipeline.lights.try_emplace(index);
    // The same light again (a model draw sets its lights each time) leaves
    // what GL holds as it is.
    if (!made && std::memcmp(&slot->second.light, light, sizeof(D3DLIGHT7)) == 0)
        return D3D_OK;
    slot->second.light = *light;
    m_pipeline.dirty |= D3DGROUP_LIGHTS;
    return D3D_OK;
}

HRESULT IDirect3DDevice7::GetLight(DWORD index, D3DLIGHT7* light)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetLight", "%u", index); FAILED(hr))
        return hr;
    if (!light)
        return DDERR_INVALIDPARAMS;
    auto found = m_pipeline.lights.find(index);
    if (found == m_pipeline.lights.end())
        return DDERR_INVALIDPARAMS;
    *light = found->second.light;
    return D3D_OK;
}

HRESULT IDirect3DDevice7::LightEnable(DWORD index, int32_t enable)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::LightEnable", "%u, %d", index, enable); FAILED(hr))
        return hr;
    auto found = m_pipeline.lights.find(index);
    if (found == m_pipeline.lights.end()) {
        if (!enable)
            return D3D_OK;
        found = m_pipeline.lights.emplace(index, D3DLightSlot{DefaultLight(), false}).first;
    }
    if (found->second.enabled != (enable != 0)) {
        found->second.enabled = enable != 0;
        m_pipeline.dirty |= D3DGROUP_LIGHTS;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice7::GetLightEnable(DWORD index, int32_t* enable)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::GetLightEnable", "%u", index); FAILED(hr))
        return hr;
    if (!enable)
        return DDERR_INVALIDPARAMS;
    auto found = m_pipeline.lights.find(index);
    if (found == m_pipeline.lights.end())
        return DDERR_INVALIDPARAMS;
    *enable = found->second.enabled ? 1 : 0;
    return D3D_OK;
}

bool IDirect3DDevice7::KeepsUnlitLighting(const D3DVertexFormat& format) const
{
    const D3DPipelineState& p = m_pipeline;
    const DWORD* rs = p.renderStates;
    const bool lit = rs[D3DRENDERSTATE_LIGHTING] != 0 && !format.preTransformed;
    return !lit && !p.gl.lit && !p.gl.program && UnlitKey(rs, format) == p.gl.lightingKey;
}

void IDirect3DDevice7::ApplyLighting(const D3DVertexFormat& format)
{
    D3DPipelineState& p = m_pipeline;
    const DWORD* rs = p.renderStates;
    const bool lit = rs[D3DRENDERSTATE_LIGHTING] != 0 && !format.preTransformed;
    bool program = false;
    if (lit) {
        if (p.dirty & D3DGROUP_LIGHTS)
            p.gl.localLights = HasLocalLights(p.lights);
        program =
            (p.gl.localLights || !FixedFunctionFollows(rs, SourcesOf(rs, format))) && LightingProgramReady();
    }
    const uint32_t key = UnlitKey(rs, format) | (lit ? 1u : 0u) | (program ? 8u : 0u);
    if (!(p.dirty & D3DGROUP_LIGHTING) && key == p.gl.lightingKey) {
        if (lit &&
            ((p.dirty & D3DGROUP_LIGHTS) || std::memcmp(&p.gl.lightsView, &m_view, sizeof(m_view)) != 0))
            ApplyLights();
        if (program)
            ApplyProgramTexGen();
        return;
    }
    p.gl.lightingKey = key;
    p.dirty &= ~D3DGROUP_LIGHTING;

    if (program != p.gl.program) {
        m_lightingProgram.Use(program);
        p.gl.program = program;
    }

    if (rs[D3DRENDERSTATE_NORMALIZENORMALS])
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);

    if (!lit) {
        // Unlit vertices show their own colours; the specular colour is added
        // after texturing when it is switched on.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        p.gl.colourSum = rs[D3DRENDERSTATE_SPECULARENABLE] && format.hasSpecular;
        if (p.gl.colourSum)
            glEnable(GL_COLOR_SUM);
        else
            glDisable(GL_COLOR_SUM);
        p.gl.lit = false;
        return;
    }

    const D3DMATERIAL7& material = p.material;
    const D3DLightingProgram::Sources sources = SourcesOf(rs, format);
    p.gl.lit = true;
    if (program) {
        // The program's highlights come as the secondary colour.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        p.gl.colourSum = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
        if (p.gl.colourSum)
            glEnable(GL_COLOR_SUM);
        else
            glDisable(GL_COLOR_SUM);
        m_lightingProgram.SetMaterial(
            material, sources, rs[D3DRENDERSTATE_AMBIENT], rs[D3DRENDERSTATE_SPECULARENABLE] != 0,
            rs[D3DRENDERSTATE_LOCALVIEWER] != 0, rs[D3DRENDERSTATE_NORMALIZENORMALS] != 0);
        ApplyProgramTexGen();
        ApplyLightsIfStale();
        return;
    }

    p.gl.colourSum = false;
    glDisable(GL_COLOR_SUM);
    glEnable(GL_LIGHTING);
    const bool diffuse = sources.diffuse == D3DMCS_COLOR1;
    const bool ambient = sources.ambient == D3DMCS_COLOR1;
    const bool emissive = sources.emissive == D3DMCS_COLOR1;
    GLenum tracked = 0;
    if (diffuse && ambient)
        tracked = GL_AMBIENT_AND_DIFFUSE;
    else if (diffuse)
        tracked = GL_DIFFUSE;
    else if (ambient)
        tracked = GL_AMBIENT;
    else if (emissive)
        tracked = GL_EMISSION;

    glDisable(GL_COLOR_MATERIAL);
    Send(GL_DIFFUSE, material.dcvDiffuse);
    Send(GL_AMBIENT, material.dcvAmbient);
    Send(GL_EMISSION, material.dcvEmissive);
    // Highlights go through the program; here there are none.
    Send(GL_SPECULAR, D3DCOLORVALUE{});
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    if (tracked) {
        glColorMaterial(GL_FRONT_AND_BACK, tracked);
        glEnable(GL_COLOR_MATERIAL);
    }
    const DWORD ambientLight = rs[D3DRENDERSTATE_AMBIENT];
    const GLfloat globalAmbient[4] = {static_cast<float>((ambientLight >> 16) & 0xFF) / 255.0f,
                                      static_cast<float>((ambientLight >> 8) & 0xFF) / 255.0f,
                                      static_cast<float>(ambientLight & 0xFF) / 255.0f,
                                      static_cast<float>((ambientLight >> 24) & 0xFF) / 255.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, globalAmbient);
    ApplyLightsIfStale();
}

void IDirect3DDevice7::ApplyLightsIfStale()
{
    D3DPipelineState& p = m_pipeline;
    const uint32_t path = p.gl.program ? 2u : 1u;
    if (!(p.dirty & D3DGROUP_LIGHTS) && (p.gl.lightsSent & path) &&
        std::memcmp(&p.gl.lightsView, &m_view, sizeof(m_view)) == 0)
        return;
    ApplyLights();
}

void IDirect3DDevice7::ApplyProgramTexGen()
{
    // The units ApplyStages will enable: the stages up to the first disabled one.
    const D3DPipelineState& p = m_pipeline;
    uint32_t modes[D3D_MAX_TEXTURE_STAGES] = {};
    uint32_t active = 0;
    while (active < p.gl.units && !D3DStageEndsChain(p.stageStates[active][D3DTSS_COLOROP])) {
        modes[active] = p.stageStates[active][D3DTSS_TEXCOORDINDEX] >> 16;
        ++active;
    }
    m_lightingProgram.SetTexGen(modes, active);
}

void IDirect3DDevice7::ApplyProgramLights()
{
    D3DPipelineState& p = m_pipeline;
    D3DLightingProgram::Light lights[D3DLightingProgram::kMaxLights];
    uint32_t count = 0;
    for (const auto& [index, slot] : p.lights) {
        if (!slot.enabled || count >= D3DLightingProgram::kMaxLights)
            continue;
        const D3DLIGHT7& d = slot.light;
        D3DLightingProgram::Light& l = lights[count++];
        l.type = d.dltType;
        l.position = Transformed(d.dvPosition, m_view, 1.0f);
        l.direction = Transformed(d.dvDirection, m_view, 0.0f);
        l.diffuse = d.dcvDiffuse;
        l.specular = d.dcvSpecular;
        l.ambient = d.dcvAmbient;
        l.range = d.dvRange;
        const bool noAttenuation =
            d.dvAttenuation0 == 0.0f && d.dvAttenuation1 == 0.0f && d.dvAttenuation2 == 0.0f;
        l.attenuation[0] = noAttenuation ? 1.0f : d.dvAttenuation0;
        l.attenuation[1] = d.dvAttenuation1;
        l.attenuation[2] = d.dvAttenuation2;
        l.theta = d.dvTheta;
        l.phi = d.dvPhi;
        l.falloff = d.dvFalloff;
    }
    m_lightingProgram.SetLights(lights, count);
    p.gl.lightsView = m_view;
    p.dirty &= ~D3DGROUP_LIGHTS;
}

void IDirect3DDevice7::ApplyLights()
{
    D3DPipelineState& p = m_pipeline;
    // New lights or a new view: what either path holds is out of date.
    if ((p.dirty & D3DGROUP_LIGHTS) || std::memcmp(&p.gl.lightsView, &m_view, sizeof(m_view)) != 0)
        p.gl.lightsSent = 0;
    if (p.gl.program) {
        ApplyProgramLights();
        p.gl.lightsSent |= 2u;
        return;
    }
    p.gl.lightsSent |= 1u;
    // Light positions and directions are in world space: sent through the view alone.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_view.m[0][0]);
    if (p.gl.maxLights < 0) {
        GLint queried = 8;
        glGetIntegerv(GL_MAX_LIGHTS, &queried);
        p.gl.maxLights = queried;
    }
    const GLint maxLights = p.gl.maxLights;
    GLint used = 0;
    for (const auto& [index, slot] : p.lights) {
        if (!slot.enabled || used >= maxLights)
            continue;
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + used++);
        const D3DLIGHT7& d = slot.light;
        glEnable(light);
        SendLight(light, GL_DIFFUSE, d.dcvDiffuse);
        SendLight(light, GL_SPECULAR, d.dcvSpecular);
        SendLight(light, GL_AMBIENT, d.dcvAmbient);
        if (d.dltType == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels, GL the direction towards it.
            const GLfloat towards[4] = {-d.dvDirection.x, -d.dvDirection.y, -d.dvDirection.z, 0.0f};
            glLightfv(light, GL_POSITION, towards);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        const GLfloat position[4] = {d.dvPosition.x, d.dvPosition.y, d.dvPosition.z, 1.0f};
        glLightfv(light, GL_POSITION, position);
        bool noAttenuation = d.dvAttenuation0 == 0.0f && d.dvAttenuation1 == 0.0f && d.dvAttenuation2 == 0.0f;
        glLightf(light, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : d.dvAttenuation0);
        glLightf(light, GL_LINEAR_ATTENUATION, d.dvAttenuation1);
        glLightf(light, GL_QUADRATIC_ATTENUATION, d.dvAttenuation2);
        if (d.dltType == D3DLIGHT_SPOT) {
            const GLfloat direction[3] = {d.dvDirection.x, d.dvDirection.y, d.dvDirection.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            // GL's cone has no inner part: its edge is Direct3D's outer cone, and
            // the fall-off halves the light half-way between the two cones.
            float outer = std::clamp(d.dvPhi * 0.5f, 0.0f, 1.5707964f);
            float inner = std::clamp(d.dvTheta * 0.5f, 0.0f, outer);
            glLightf(light, GL_SPOT_CUTOFF, outer * 57.29578f);
            float halfway = std::cos((inner + outer) * 0.5f);
            float exponent = 0.0f;
            if (outer > inner && halfway > 0.0f && halfway < 1.0f)
                exponent = std::clamp(std::log(0.5f) / std::log(halfway), 0.0f, 128.0f);
            glLightf(light, GL_SPOT_EXPONENT, exponent);
        } else {
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    for (GLint i = used; i < maxLights; ++i)
        glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
    p.gl.lightsView = m_view;
    p.dirty &= ~D3DGROUP_LIGHTS;
    ApplyTransforms();
}
