// Direct3D 7's per-vertex lighting as a GLSL 1.20 vertex program, for the
// draws whose lighting GL's fixed function does not give as Direct3D does:
// point and spot lights (GL has no range, and its spot cone has no inner part),
// and colour sources GL's one glColorMaterial cannot follow (more than one
// material colour from the vertex, the vertex specular colour, specular
// highlights with Direct3D's viewer).  The fragment side stays fixed function:
// the program hands on the two colours, the texture coordinates of the units
// (generated ones included) and the fog distance as fixed function would.
#pragma once

#include "D3DDrawTypes.h"

#include <cstdint>

class D3DLightingProgram {
  public:
    static constexpr uint32_t kMaxLights = 8;

    // One light in camera space, as the program takes it.
    struct Light {
        D3DLIGHTTYPE type = D3DLIGHT_DIRECTIONAL;
        D3DVECTOR position{};  // camera space
        D3DVECTOR direction{}; // camera space, the way the light travels
        D3DCOLORVALUE diffuse{}, specular{}, ambient{};
        float range = 0.0f;
        float attenuation[3] = {1.0f, 0.0f, 0.0f};
        float theta = 0.0f, phi = 0.0f, falloff = 1.0f;
    };

    // Where each material colour comes from (D3DMCS_*), with the vertex
    // colours that are missing already turned into D3DMCS_MATERIAL.
    struct Sources {
        DWORD diffuse = D3DMCS_MATERIAL, ambient = D3DMCS_MATERIAL, specular = D3DMCS_MATERIAL,
              emissive = D3DMCS_MATERIAL;
    };

    // Compiles and links for `units` texture units on the current context;
    // false when GL has no GLSL 1.20 (the device then stays fixed function).
    bool Create(uint32_t units);
    // Deletes the program (its context current).
    void Destroy();
    bool IsReady() const { return m_program != 0; }

    // Makes the program current (or not) on the context.
    void Use(bool on);

    void SetMaterial(const D3DMATERIAL7& material, const Sources& sources, DWORD globalAmbient, bool specular,
                     bool localViewer, bool normalize);
    void SetLights(const Light* lights, uint32_t count);
    // The coordinate generation of each unit (the D3DTSS_TCI_* bits of
    // TEXCOORDINDEX shifted down, 0 for pass-through); `count` units used.
    void SetTexGen(const uint32_t* modes, uint32_t count);

  private:
    int Location(const char* name) const;

    uint32_t m_program = 0;
    uint32_t m_units = 0;
    int m_lightCount = -1, m_lightPosition = -1, m_lightDirection = -1, m_lightDiffuse = -1,
        m_lightSpecular = -1, m_lightAmbient = -1, m_lightAttenuation = -1, m_lightSpot = -1;
    int m_materialDiffuse = -1, m_materialAmbient = -1, m_materialSpecular = -1, m_materialEmissive = -1,
        m_power = -1, m_globalAmbient = -1, m_sources = -1, m_switches = -1, m_texGen = -1;
    uint32_t m_texGenSent[D3D_MAX_TEXTURE_STAGES] = {};
    bool m_texGenKnown = false;
    // The uniforms last sent, so that the same values are not sent again.
    struct MaterialSent {
        D3DMATERIAL7 material;
        Sources sources;
        DWORD globalAmbient = 0;
        uint32_t switches = 0; // specular, local viewer, normalize: bits 0, 1, 2
    } m_materialSent;
    bool m_materialKnown = false;
    Light m_lightsSent[kMaxLights];
    uint32_t m_lightsSentCount = 0;
    bool m_lightsKnown = false;
};
