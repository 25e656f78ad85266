// The layer's own addition to Direct3D 7: vertices that ripple on the GPU.
// While a wave is set on the device (IDirect3DDevice7::SetVertexWave), an
// unlit draw whose vertices hold the wave's weight set moves each position
// (x, y, z, in the world transform's input space) by
//   x += weight a.x sin(x + phase)
//   y += weight a.y cos(y + phase)
//   z += weight a.z cos(x + y + phase)
// (angles in radians) before the usual transforms, so that a buffer whose
// vertices never change can still sway: the frame sends the phase, not the
// vertices.  The fragment side stays fixed function: the program hands on the
// two colours, the units' coordinates through their texture matrices
// (generated ones included) and the fog distance as fixed function would.
#pragma once

#include "D3DDrawTypes.h"

#include <cstdint>

// A wave: its amplitudes, its phase in radians and the texture coordinate
// set (1 float or more, the first read) holding each vertex's weight.
struct D3DVERTEXWAVE {
    D3DVECTOR amplitude{};
    float phase = 0.0f;
    DWORD weightSet = 0;
};

class D3DWaveProgram {
  public:
    // The generic attribute the weight comes in on (none of the fixed
    // arrays' aliases).
    static constexpr uint32_t kWeightAttribute = 6;

    // Compiles and links for `units` texture units on the current context;
    // false when GL has no GLSL 1.20 (the device then draws no waves).
    bool Create(uint32_t units);
    void Destroy();
    bool IsReady() const { return m_program != 0; }
    uint32_t Name() const { return m_program; }

    // The wave's uniforms, and the coordinate generation of each unit (the
    // D3DTSS_TCI_* bits of TEXCOORDINDEX shifted down); the program current.
    void Set(const D3DVERTEXWAVE& wave, const uint32_t* modes, uint32_t count);

  private:
    uint32_t m_program = 0;
    uint32_t m_units = 0;
    int m_wave = -1, m_texGen = -1;
    float m_waveSent[4] = {};
    uint32_t m_texGenSent[D3D_MAX_TEXTURE_STAGES] = {};
    bool m_known = false;
};
