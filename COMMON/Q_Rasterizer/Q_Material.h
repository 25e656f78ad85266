// Q_Material: everything the rasterizer needs to draw besides geometry - up to
// eight texture stages with their blend and sampling settings, the lighting
// colours, where the lighting takes its colours from, and a texture-factor
// colour.  Materials are named and shared through Q_MaterialMgr; drawing code
// sets one with Rast_SetMaterial and the driver applies its stages before
// every draw.
//
// A stage is described by two packed words whose fields hold the Direct3D 7
// texture-stage-state values of the same names:
//
//   word 1  bits  0-4  COLOROP        bits 16-21  COLORARG2
//           bits  5-9  ALPHAOP        bits 22-23  MINFILTER
//           bits 10-15 COLORARG1      bits 24-25  MAGFILTER
//                                     bits 26-27  MIPFILTER
//                                     bits 28-30  ADDRESS, bit 31 reserved
//   word 2  bits  0-4  ALPHAARG1      bits 10-11  texture-coordinate generation
//           bits  5-9  ALPHAARG2      bits 12-15  TEXCOORDINDEX, 16-31 reserved
//
// These words are the contract between material files, the presets below and
// the driver.
#pragma once

#include "Q_Color.h"
#include "Q_String.h"
#include "Q_TextureDriver.h"

#include <cstdint>

constexpr uint32_t Q_MATERIAL_STAGES = 8;

// The default stage: colour modulate (diffuse x current), alpha select
// argument 1 (diffuse), linear filters, no mip-mapping, clamp addressing, and
// the stage's own coordinate set.
constexpr uint32_t Q_STAGE_WORD1_DEFAULT = 0x36810044u;
constexpr uint32_t Q_StageWord2Default(uint32_t stage)
{
    return stage * 4096u + 32u;
}

// Fields of stage word 1.
constexpr uint32_t Q_STAGE_MINFILTER_SHIFT = 22;
constexpr uint32_t Q_STAGE_MAGFILTER_SHIFT = 24;
constexpr uint32_t Q_STAGE_MIPFILTER_SHIFT = 26;
constexpr uint32_t Q_STAGE_ADDRESS_SHIFT = 28;
constexpr uint32_t Q_STAGE_FILTER_BITS = 0x0FC00000u;  // the three filters
constexpr uint32_t Q_STAGE_ADDRESS_BITS = 0x70000000u; // the address mode

// The load flags material textures are loaded with (opaque textures).
constexpr uint32_t Q_MATERIAL_TEXTURE_FLAGS = Q_TEXLOAD_OPAQUE;

struct Q_MaterialStage {
    Q_TextureHandle texture = nullptr;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};

class Q_Material {
  public:
    Q_MaterialStage stages[Q_MATERIAL_STAGES];
    Q_String name;          // the key of the manager
    int32_t changed = 1;    // set by every change, cleared when the driver applied it
    uint32_t ambientSource; // 0 the material, 1 the vertex diffuse colour, 2 the vertex specular colour
    uint32_t diffuseSource;
    uint32_t emissiveSource;
    uint32_t specularSource;
    Q_Color ambient;
    Q_Color diffuse;
    Q_Color emissive;
    Q_Color specular;
    float power;        // specular power
    uint32_t stageMask; // bit i: stage i is in use
    Q_Color textureFactor;

    Q_Material();

    // The defaults of every field but the name, then ClearStages.
    void SetDefaults();
    // Stage mask 0 and every stage back to its default, without texture.
    void ClearStages();

    // Reads a material file (versions 1, 2, 4, 5 and 6) through Q_File, so from
    // the disk or a mounted archive.  1 when the whole body of a known version
    // was read with every value in range.  0 for a file that cannot be opened,
    // an unknown version, a short file or a value out of range: the material
    // is then back at its defaults without texture (the name stays) and the
    // textures the read had loaded are given back.
    int Read(const Q_String& path);

    // Stores a valid texture handle in the stage and sets its mask bit; any
    // other handle stores null and clears the bit.  Stages above 7 are ignored.
    void SetTexture(Q_TextureHandle texture, uint32_t stage);

    // Writes the stage's texture and word 1 (stages above 7 are ignored),
    // marks the material changed and adds the stage to the mask unless its
    // colour operation is 1 (the stage is off).
    void SetStageWords(uint32_t stage, const Q_MaterialStage& words);

    // Presets used by the editor and the terrain to build materials in code.
    // Stage 0 modulates texture x diffuse in colour and alpha (clamped, linear,
    // no mip-maps); a null texture puts stage 0 back to its default and clears
    // the device's material.
    void SetSingleTexture(Q_TextureHandle texture);
    // A texture on one stage (wrap addressing, coordinate set = the stage),
    // modulated with what the stages before it made; 1 for a null texture
    // (nothing changes), 0 for a stage above 7 (nothing changes).
    int SetStageTexture(uint32_t stage, Q_TextureHandle texture);
    // Two textures blended over stages 0 and 1, both on coordinate set 0.
    void SetTwoTextures(Q_TextureHandle second, Q_TextureHandle first);

    // 1 when everything that shows in a drawing is the same: name, stage mask,
    // stages, colour sources, colours and power.
    int Equals(const Q_Material& other) const;
};
