#include "D3D7_Materials.h"

#include "D3D7.h"
#include "D3D7_Texture.h"
#include "Q_Color.h"
#include "Q_Light.h"
#include "Q_Material.h"
#include "Q_MaterialMgr.h"
#include "d3d/D3DDrawTypes.h"
#include "Q_TextureMgr.h"
#include "d3d/Direct3DDevice.h"

namespace {

Q_Material* g_current = nullptr;
Q_MaterialHandle g_defaultMaterial = nullptr;
D3D7_StageCacheEntry g_stageCache[Q_MATERIAL_STAGES];
Q_Color g_textureFactor;
Q_Color g_materialColors[4]; // diffuse, ambient, specular, emissive

// The four colour sources last sent (diffuse, ambient, specular, emissive);
// unknown until the first draw after the default states.
uint32_t g_colourSources[4] = {};
bool g_colourSourcesKnown = false;

// What the last D3D7_ApplyMaterial left in force, kept while nothing else has
// changed the stages since: the stage mask, the records of the stages in it
// and the colour sources.  A draw whose material still holds exactly these
// would send nothing and bind nothing, so it skips the stages altogether.
struct AppliedMaterial {
    bool valid = false;
    uint32_t stageMask = 0;
    Q_MaterialStage stages[Q_MATERIAL_STAGES];
    uint32_t sources[4] = {};
    uint64_t stageTextureChanges = 0; // D3D7_GetStageTextureChanges() after it
};
AppliedMaterial g_applied;

// The colour and alpha operations of a stage's first word when it is off.
constexpr uint32_t kStageOpsMask = 0x3FFu;
constexpr uint32_t kStageOff = D3DTOP_DISABLE | D3DTOP_DISABLE << 5;

D3DCOLORVALUE ColorValue(const Q_Color& colour, float alpha)
{
    return D3DCOLORVALUE{colour.r, colour.g, colour.b, alpha};
}

// Fields of the stage words.
uint32_t Field(uint32_t word, uint32_t shift, uint32_t bits)
{
    return (word >> shift) & ((1u << bits) - 1u);
}

void SetStageState(IDirect3DDevice7* device, uint32_t stage, D3DTEXTURESTAGESTATETYPE state, uint32_t value)
{
    device->SetTextureStageState(stage, state, value);
}

// Per stage: the handle a material last bound there and the texture the
// stage then held (by its identifier, the stage cache's key), while the bind
// held; a handle left is never given out again, nor an identifier.
struct BoundStage {
    Q_TextureHandle handle = nullptr;
    Q_TextureHandle held = nullptr;
};
BoundStage g_boundStages[Q_MATERIAL_STAGES];

// A stage without texture handle keeps the texture bound to it.  The same
// handle again on a stage that holds what it bound there last time (the
// ground's cloud shadows at each texture run) is not looked up again.
void BindStageTexture(uint32_t stage, const Q_MaterialStage& record)
{
    if (!record.texture)
        return;
    BoundStage& bound = g_boundStages[stage];
    if (bound.handle == record.texture && bound.held && D3D7_GetStageTexture(stage) == bound.held)
        return;
    bound = BoundStage{};
    if (Q_Texture* texture = Q_TextureMgr::GetTexture(record.texture)) {
        texture->SetToStage(stage);
        const Q_TextureHandle identifier = texture->GetIdentifier();
        if (identifier && D3D7_GetStageTexture(stage) == identifier)
            bound = BoundStage{record.texture, identifier};
    }
}

} // namespace

HRESULT D3D7_SetMaterial(Q_Material* material)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!material)
        return E_INVALIDARG;
    D3DMATERIAL7 sent;
    sent.dcvDiffuse = ColorValue(material->diffuse, material->diffuse.a);
    sent.dcvAmbient = ColorValue(material->ambient, material->ambient.a);
    sent.dcvSpecular = ColorValue(material->specular, material->specular.a);
    sent.dcvEmissive = ColorValue(material->emissive, 0.0f);
    // The device never gets a specular power: specular highlights are not used.
    sent.dvPower = 0.0f;
    g_materialColors[0] = material->diffuse;
    g_materialColors[1] = material->ambient;
    g_materialColors[2] = material->specular;
    g_materialColors[3] = material->emissive;
    if (material->textureFactor.packed != g_textureFactor.packed) {
        g_textureFactor = material->textureFactor;
        if (device)
            device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, g_textureFactor.packed);
    }
    g_current = material;
    material->changed = 1;
    return device ? device->SetMaterial(&sent) : D3DERR_INVALID_DEVICE;
}

HRESULT D3D7_GetMaterial(Q_Material* material)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device)
        return D3DERR_INVALID_DEVICE;
    if (!material)
        return E_INVALIDARG;
    D3DMATERIAL7 read;
    HRESULT hr = device->GetMaterial(&read);
    if (FAILED(hr))
        return hr;
    material->diffuse.Set(read.dcvDiffuse.r, read.dcvDiffuse.g, read.dcvDiffuse.b, read.dcvDiffuse.a);
    material->specular.Set(read.dcvSpecular.r, read.dcvSpecular.g, read.dcvSpecular.b, read.dcvSpecular.a);
    material->ambient.Set(read.dcvAmbient.r, read.dcvAmbient.g, read.dcvAmbient.b, material->ambient.a);
    material->emissive.Set(read.dcvEmissive.r, read.dcvEmissive.g, read.dcvEmissive.b, material->emissive.a);
    material->power = read.dvPower;
    return hr;
}

HRESULT D3D7_SetDefaultMaterial()
{
    Q_Material* material = Q_HandleToObject(g_defaultMaterial);
    if (!material)
        return -1;
    return D3D7_SetMaterial(material);
}

void D3D7_ClearMaterial()
{
    for (uint32_t stage = 0; stage < Q_MATERIAL_STAGES; ++stage)
        D3D7_ApplyStage(stage, nullptr);
    D3D7_SetDefaultMaterial();
}

HRESULT D3D7_SetLight(Q_Light* light, int32_t enable)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device)
        return D3DERR_INVALID_DEVICE;
    if (!light)
        return E_INVALIDARG;
    if (!enable)
        return device->LightEnable(light->index, 0);
    D3DLIGHT7 sent;
    sent.dltType = static_cast<D3DLIGHTTYPE>(light->type);
    sent.dcvDiffuse = ColorValue(light->diffuse, 0.0f);
    sent.dcvSpecular = ColorValue(light->specular, 0.0f);
    sent.dcvAmbient = ColorValue(light->ambient, 0.0f);
    sent.dvPosition = D3DVECTOR{light->position.x, light->position.y, -light->position.z};
    sent.dvDirection = D3DVECTOR{light->direction.x, light->direction.y, -light->direction.z};
    sent.dvRange = light->range;
    sent.dvFalloff = 1.0f;
    sent.dvAttenuation0 = light->attenuation0;
    sent.dvAttenuation1 = light->attenuation1;
    sent.dvAttenuation2 = light->attenuation2;
    sent.dvTheta = light->theta;
    sent.dvPhi = light->phi;
    device->SetLight(light->index, &sent);
    return device->LightEnable(light->index, 1);
}

HRESULT D3D7_SetAmbient(const Q_Color& colour)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    return device ? device->SetRenderState(D3DRENDERSTATE_AMBIENT, colour.packed) : D3DERR_INVALID_DEVICE;
}

HRESULT D3D7_SetAmbientLight(float intensity, const Q_Color& colour)
{
    return D3D7_SetAmbient(colour * intensity);
}

namespace {

// The material's colour sources, each sent only when it differs from the one
// last sent.
void SourcesOf(const Q_Material& material, uint32_t sources[4])
{
    sources[0] = material.diffuseSource;
    sources[1] = material.ambientSource;
    sources[2] = material.specularSource;
    sources[3] = material.emissiveSource;
}

bool SameStage(const Q_MaterialStage& a, const Q_MaterialStage& b)
{
    return a.texture == b.texture && a.word1 == b.word1 && a.word2 == b.word2;
}

// True when the material holds what the last application left in force and
// nothing has changed the stages since.
bool StillApplied(const Q_Material& material)
{
    if (!g_applied.valid || material.stageMask != g_applied.stageMask ||
        D3D7_GetStageTextureChanges() != g_applied.stageTextureChanges)
        return false;
    uint32_t sources[4];
    SourcesOf(material, sources);
    for (int i = 0; i < 4; ++i)
        if (sources[i] != g_applied.sources[i])
            return false;
    for (uint32_t mask = material.stageMask & 0xFFu; mask; mask &= mask - 1) {
        const uint32_t stage = static_cast<uint32_t>(__builtin_ctz(mask));
        if (!SameStage(material.stages[stage], g_applied.stages[stage]))
            return false;
    }
    return true;
}

void RememberApplied(const Q_Material& material)
{
    g_applied.valid = true;
    g_applied.stageMask = material.stageMask;
    for (uint32_t mask = material.stageMask & 0xFFu; mask; mask &= mask - 1) {
        const uint32_t stage = static_cast<uint32_t>(__builtin_ctz(mask));
        g_applied.stages[stage] = material.stages[stage];
    }
    SourcesOf(material, g_applied.sources);
    g_applied.stageTextureChanges = D3D7_GetStageTextureChanges();
}

void SendColourSources(IDirect3DDevice7* device, const Q_Material& material)
{
    uint32_t sources[4];
    SourcesOf(material, sources);
    static constexpr D3DRENDERSTATETYPE kStates[4] = {
        D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DRENDERSTATE_AMBIENTMATERIALSOURCE,
        D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DRENDERSTATE_EMISSIVEMATERIALSOURCE};
    for (int i = 0; i < 4; ++i) {
        if (g_colourSourcesKnown && sources[i] == g_colourSources[i])
            continue;
        device->SetRenderState(kStates[i], sources[i]);
        g_colourSources[i] = sources[i];
    }
    g_colourSourcesKnown = true;
}

void ApplyStageOn(IDirect3DDevice7* device, uint32_t stage, const Q_MaterialStage* record)
{
    D3D7_StageCacheEntry& cache = g_stageCache[stage];
    if (!record) {
        // Off: colour and alpha disabled; the texture stays bound.  A stage
        // the cache holds as off is off on the device already.
        if ((cache.word1 & kStageOpsMask) == kStageOff)
            return;
        SetStageState(device, stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetStageState(device, stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        cache.word1 = (cache.word1 & ~kStageOpsMask) | kStageOff;
        return;
    }
    if (record->word1 != cache.word1 || record->word2 != cache.word2) {
        const uint32_t w1 = record->word1, w2 = record->word2;
        SetStageState(device, stage, D3DTSS_COLOROP, Field(w1, 0, 5));
        SetStageState(device, stage, D3DTSS_ALPHAOP, Field(w1, 5, 5));
        SetStageState(device, stage, D3DTSS_COLORARG1, Field(w1, 10, 6));
        SetStageState(device, stage, D3DTSS_COLORARG2, Field(w1, 16, 6));
        SetStageState(device, stage, D3DTSS_ALPHAARG1, Field(w2, 0, 5));
        SetStageState(device, stage, D3DTSS_ALPHAARG2, Field(w2, 5, 5));
        SetStageState(device, stage, D3DTSS_MINFILTER, Field(w1, Q_STAGE_MINFILTER_SHIFT, 2));
        SetStageState(device, stage, D3DTSS_MAGFILTER, Field(w1, Q_STAGE_MAGFILTER_SHIFT, 2));
        SetStageState(device, stage, D3DTSS_MIPFILTER, Field(w1, Q_STAGE_MIPFILTER_SHIFT, 2));
        SetStageState(device, stage, D3DTSS_ADDRESS, Field(w1, Q_STAGE_ADDRESS_SHIFT, 3));
        // The coordinate set, with the generation mode in the bits above it.
        SetStageState(device, stage, D3DTSS_TEXCOORDINDEX, Field(w2, 12, 4) | Field(w2, 10, 2) << 16);
        cache.word1 = w1;
        cache.word2 = w2;
    }
    BindStageTexture(stage, *record);
}

} // namespace

void D3D7_ApplyStage(uint32_t stage, const Q_MaterialStage* record)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device || stage >= Q_MATERIAL_STAGES)
        return;
    g_applied.valid = false;
    ApplyStageOn(device, stage, record);
}

void D3D7_ApplyMaterial()
{
    Q_Material* material = g_current;
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!material || !device)
        return;
    if (StillApplied(*material)) {
        material->changed = 0;
        return;
    }
    if (material->stageMask) {
        for (uint32_t stage = 0; stage < Q_MATERIAL_STAGES; ++stage)
            ApplyStageOn(device, stage,
                         (material->stageMask & (1u << stage)) ? &material->stages[stage] : nullptr);
    } else {
        // Stages 1 to 7 stay as the previous material left them.
        ApplyStageOn(device, 0, nullptr);
    }
    SendColourSources(device, *material);
    RememberApplied(*material);
    material->changed = 0;
}

HRESULT D3D7_SetUpDefaultMaterial()
{
    g_defaultMaterial = Q_MaterialMgr::GetMaterial(Q_String(u"RAST_DEFAULT"), nullptr, 0);
    for (Q_Color& colour : g_materialColors)
        colour.Set(0.1f, 0.0f, 0.0f, 0.0f);
    HRESULT hr = -1;
    if (Q_Material* material = Q_HandleToObject(g_defaultMaterial)) {
        material->diffuseSource = D3DMCS_COLOR1;
        material->diffuse.Set(1.0f, 1.0f, 1.0f, 0.0f);
        material->specularSource = D3DMCS_COLOR2;
        material->specular.Set(0.0f, 0.0f, 0.0f, 0.0f);
        material->ambientSource = D3DMCS_COLOR1;
        material->ambient.Set(1.0f, 1.0f, 1.0f, 0.0f);
        material->emissiveSource = D3DMCS_MATERIAL;
        material->power = 0.0f;
        hr = D3D7_SetMaterial(material);
    }
    D3D7_ClearStageCache();
    D3D7_ClearMaterial();
    return hr;
}

Q_Material* D3D7_GetCurrentMaterial()
{
    return g_current;
}

void D3D7_ForgetMaterials()
{
    g_current = nullptr;
    g_defaultMaterial = nullptr;
}

D3D7_StageCacheEntry& D3D7_GetStageCache(uint32_t stage)
{
    return g_stageCache[stage < Q_MATERIAL_STAGES ? stage : 0];
}

void D3D7_ClearStageCache()
{
    for (D3D7_StageCacheEntry& entry : g_stageCache)
        entry = D3D7_StageCacheEntry{};
    for (BoundStage& bound : g_boundStages)
        bound = BoundStage{};
    D3D7_ClearStageTextures();
    g_colourSourcesKnown = false;
    g_applied.valid = false;
}

Q_Color& D3D7_GetTextureFactorCache()
{
    return g_textureFactor;
}

const Q_Color& D3D7_GetMaterialColorCache(uint32_t which)
{
    return g_materialColors[which < 4 ? which : 0];
}
