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
// Each set of units in use and their coordinate modes has a program of its
// own, built at its first draw, that hands on those units' coordinates alone,
// and of the rest only what the fragments read: the secondary colour while it
// is added, the fog distance while fogging, no product with a texture matrix
// that is the identity.
#pragma once

#include "D3DDrawTypes.h"

#include <cstdint>
#include <vector>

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
    // The program for any units and modes (their modes in uniforms).
    uint32_t Name() const { return m_program; }

    // What the draw's fixed-function fragments read of a program's outputs.
    struct Outputs {
        bool secondary = true;   // the secondary colour (added after texturing)
        bool fog = true;         // the fog distance
        uint32_t plainUnits = 0; // a bit a unit whose texture matrix is the identity
    };

    // Makes current the program for the first `count` units with the
    // coordinate generation of each (the D3DTSS_TCI_* bits of TEXCOORDINDEX
    // shifted down) and `outputs`, built now if it is the first draw of
    // those, and gives it the wave's uniforms.
    void Set(const D3DVERTEXWAVE& wave, const uint32_t* modes, uint32_t count, const Outputs& outputs);
    // Another program was made current: the next Set makes its own current again.
    void ForgetCurrent() { m_current = 0; }

  private:
    // A program and the uniforms it was last given.
    struct Variant {
        uint32_t key = 0; // the units' count and modes
        uint32_t program = 0;
        int wave = -1, texGen = -1;
        float waveSent[4] = {};
        uint32_t texGenSent[D3D_MAX_TEXTURE_STAGES] = {};
        bool known = false;
    };
    Variant& VariantFor(const uint32_t* modes, uint32_t count, const Outputs& outputs);
    static void SetUniforms(Variant& variant, const float* values, const uint32_t* modes, uint32_t units,
                            uint32_t count);

    uint32_t m_program = 0;
    uint32_t m_units = 0;
    uint32_t m_current = 0; // the program made current by the last Set
    Variant m_general;      // m_program's
    std::vector<Variant> m_variants;
};
