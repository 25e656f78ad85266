// The device's material and lights, and Direct3D's lighting on GL's.
//
// Direct3D lights in world space with the material's colours, each of which
// may come from the vertex instead (the colour sources, while COLORVERTEX is
// on).  GL lights in eye space with light positions taken through the model-view
// matrix at the time they are given, so they are sent with the view matrix
// alone; and GL can take one material colour from the vertex diffuse colour
// (glColorMaterial).  A source that names the vertex specular colour, or a
// second colour taken from the vertex diffuse one, falls back to the material.
#include "D3DFaults.h"
#include "D3DGL.h"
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

} // namespace

HRESULT IDirect3DDevice7::SetMaterial(const D3DMATERIAL7* material)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DDevice7::SetMaterial"); FAILED(hr))
        return hr;
    if (!material)
        return DDERR_INVALIDPARAMS;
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
    m_pipeline.lights[index].light = *light;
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

void IDirect3DDevice7::ApplyLighting(const D3DVertexFormat& format)
{
    D3DPipelineState& p = m_pipeline;
    const DWORD* rs = p.renderStates;
    const bool lit = rs[D3DRENDERSTATE_LIGHTING] != 0 && !format.preTransformed;
    const uint32_t key = (lit ? 1u : 0u) | (format.hasDiffuse ? 2u : 0u) | (format.hasSpecular ? 4u : 0u);
    if (!(p.dirty & D3DGROUP_LIGHTING) && key == p.gl.lightingKey) {
        if (lit &&
            ((p.dirty & D3DGROUP_LIGHTS) || std::memcmp(&p.gl.lightsView, &m_view, sizeof(m_view)) != 0))
            ApplyLights();
        return;
    }
    p.gl.lightingKey = key;
    p.dirty &= ~D3DGROUP_LIGHTING;

    if (rs[D3DRENDERSTATE_NORMALIZENORMALS])
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);

    if (!lit) {
        // Unlit vertices show their own colours; the specular colour is added
        // after texturing when it is switched on.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        bool sum = rs[D3DRENDERSTATE_SPECULARENABLE] && format.hasSpecular;
        if (sum)
            glEnable(GL_COLOR_SUM);
        else
            glDisable(GL_COLOR_SUM);
        p.gl.lit = false;
        return;
    }

    glDisable(GL_COLOR_SUM);
    glEnable(GL_LIGHTING);
    // Where each colour comes from.
    auto source = [&](D3DRENDERSTATETYPE state) {
        DWORD from = rs[D3DRENDERSTATE_COLORVERTEX] ? rs[state] : D3DMCS_MATERIAL;
        if (from == D3DMCS_COLOR1 && !format.hasDiffuse)
            from = D3DMCS_MATERIAL;
        return from;
    };
    const bool diffuse = source(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE) == D3DMCS_COLOR1;
    const bool ambient = source(D3DRENDERSTATE_AMBIENTMATERIALSOURCE) == D3DMCS_COLOR1;
    const bool emissive = source(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE) == D3DMCS_COLOR1;
    const bool specular = source(D3DRENDERSTATE_SPECULARMATERIALSOURCE) == D3DMCS_COLOR1;
    GLenum tracked = 0;
    if (diffuse && ambient)
        tracked = GL_AMBIENT_AND_DIFFUSE;
    else if (diffuse)
        tracked = GL_DIFFUSE;
    else if (ambient)
        tracked = GL_AMBIENT;
    else if (emissive)
        tracked = GL_EMISSION;
    else if (specular && rs[D3DRENDERSTATE_SPECULARENABLE])
        tracked = GL_SPECULAR;

    glDisable(GL_COLOR_MATERIAL);
    const D3DMATERIAL7& material = p.material;
    Send(GL_DIFFUSE, material.dcvDiffuse);
    Send(GL_AMBIENT, material.dcvAmbient);
    Send(GL_EMISSION, material.dcvEmissive);
    // Without SPECULARENABLE Direct3D computes no highlights at all.
    Send(GL_SPECULAR, rs[D3DRENDERSTATE_SPECULARENABLE] ? material.dcvSpecular : D3DCOLORVALUE{});
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.dvPower, 0.0f, 128.0f));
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
    p.gl.lit = true;
    ApplyLights();
}

void IDirect3DDevice7::ApplyLights()
{
    D3DPipelineState& p = m_pipeline;
    // Light positions and directions are in world space: sent through the view alone.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_view.m[0][0]);
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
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
