// The Direct3D 7 driver's materials and lights: the table entries that set the
// device material and the lights, the ambient light, and the application of
// the current material's texture stages that every draw entry runs before it
// draws.  The device works with z mirrored, so light positions and
// directions are sent with z negated.
#pragma once

#include "d3d/D3DResults.h"

#include <cstdint>

class Q_Color;
class Q_Light;
class Q_Material;
struct Q_MaterialStage;

// ---- table entries ----
HRESULT D3D7_SetMaterial(Q_Material* material);
HRESULT D3D7_GetMaterial(Q_Material* material);
// The material "RAST_DEFAULT"; -1 when there is none.
HRESULT D3D7_SetDefaultMaterial();
// Every texture stage off, then the default material.
void D3D7_ClearMaterial();
HRESULT D3D7_SetLight(Q_Light* light, int32_t enable);
HRESULT D3D7_SetAmbient(const Q_Color& colour);
HRESULT D3D7_SetAmbientLight(float intensity, const Q_Color& colour);

// ---- for the draw entries and the device set-up ----
// Applies the current material's stages and colour sources (every draw).
void D3D7_ApplyMaterial();
// Sends one stage of a material, or turns the stage off for a null record.
void D3D7_ApplyStage(uint32_t stage, const Q_MaterialStage* record);
// Looks the default material up, gives it the default colours and sources,
// sets it, then clears the stage cache and every stage.  Run by the default
// states after every device creation; the result is the material's setting.
HRESULT D3D7_SetUpDefaultMaterial();
// The material whose stages the draws apply; null before the first one is set.
Q_Material* D3D7_GetCurrentMaterial();
// Forgets the current and the default material (the materials are about to
// be destroyed: the rasterizer shuts down).
void D3D7_ForgetMaterials();

// The two stage words last sent for each texture stage (the texture bound to
// each stage is kept by the texture driver, D3D7_GetStageTexture).
struct D3D7_StageCacheEntry {
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};
D3D7_StageCacheEntry& D3D7_GetStageCache(uint32_t stage);
// Clears the words and the textures of every stage.
void D3D7_ClearStageCache();
// The texture factor last sent, compared by its packed word.
Q_Color& D3D7_GetTextureFactorCache();
// The four material colours last sent: diffuse, ambient, specular, emissive.
const Q_Color& D3D7_GetMaterialColorCache(uint32_t which);
