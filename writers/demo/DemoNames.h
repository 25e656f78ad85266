// The names the demo folder's parts share: the database names these files and
// the archives hold them, so both sides take them from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// What a model stands for in the editor's catalogues: units and buildings
// animate and have a skin; the rest stand still.
enum class ModelKind { Unit, Building, Tree, Prop };
// What a model's box is made of, for its texture.
enum class Surface { Cloth, Wood, Stone, Foliage };

// One model of Models.ZPK: "<name>.mdl" with its mesh "<name>.msh", its
// skeleton "<name>.skl" and its material "<name>" (Textures.ZPK holds
// "<name>.mat" and "<name>.tga").
struct DemoModel {
    const char* name;
    uint32_t modelType; // value in "Enum_ModelType" and "Data_Models"
    const char* enumName;
    float width, depth, height; // the box the mesh is
    uint32_t color;             // 0xRRGGBBAA of its texture
    uint32_t alphaBlend;        // "AlphaBlend" of its "Data_Models" row
    ModelKind kind;
    Surface surface;
};
const std::vector<DemoModel>& Models();

// One sound of SFX.ZPK, stored in no folder.
struct DemoSound {
    const char* fileName;
    uint32_t soundType; // value in "Enum_SoundType"
    const char* enumName;
    double frequency; // of its tone
};
const std::vector<DemoSound>& Sounds();

// One effect of Effects.ZPK.
struct DemoEffect {
    const char* fileName;
    uint32_t effectType; // value in "Enum_EffectType"
    const char* enumName;
    const char* name; // shown by the Objects tool
};
const std::vector<DemoEffect>& Effects();

// The particle atlas every demo effect draws with, and its texture, in Effects.ZPK.
constexpr const char* kParticleAtlas = "particles.atl";
constexpr const char* kParticleTexture = "particles.tga";

// The tile set under "Terrain\": its terrain types (one-letter codes).
struct DemoTerrainType {
    const char* name;
    char code;
    uint32_t kind;
    uint32_t color; // 0xAARRGGBB, the tile set's colour form
};
constexpr const char* kTileSetName = "Meadow";
const std::vector<DemoTerrainType>& TerrainTypes();

// Textures of Textures.ZPK that the database or the engine name, beside the
// models' own: folder (as the database gives it) and file.
constexpr const char* kShadowFolder = "shadows";
constexpr const char* kShadowTexture = "shadow.tga";
constexpr const char* kHorseShadowTexture = "shadowhorse.tga";
constexpr const char* kPeasantMask = "peasant_mask.tga";
constexpr const char* kHouseMask = "house_mask.tga";
constexpr const char* kClanRemap[4] = {"clanremap1.tga", "clanremap2.tga", "clanremap3.tga",
                                       "clanremap4.tga"};
// Building decals, under "Models\decals\" (Models.ZPK).
constexpr const char* kDecalFolder = "decals";
constexpr const char* kDecalConstruction = "decal_construction.tga";
constexpr const char* kDecalHouse = "decal_house.tga";
constexpr const char* kDecalRuins = "decal_ruins.tga";

} // namespace demo
