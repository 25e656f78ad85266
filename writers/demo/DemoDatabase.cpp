/*
 * Builds the demo game database in memory and writes it under the root folder. Each Add function
 * appends its own enumerations and tables to the Database that DemoDatabase passes along. Rows
 * refer to each other by plain numbers or names, across tables too, so a changed type value must
 * be changed wherever it is used. Models, sounds and effects come from the shared demo lists,
 * which keeps their enumeration entries and table rows in step.
 */
#include "DemoDatabase.h"

#include "DemoNames.h"

#include <string>

namespace demo {

using gamedb::Cell;
using gamedb::Column;
using gamedb::Enumeration;
using gamedb::kTypeFloat;
using gamedb::kTypeInt;
using gamedb::kTypeString;
using gamedb::Table;

namespace {

// Material types: the shadows, the building decals and the four clan remaps
// (their values are the ones the placed objects look for).
constexpr uint32_t kMaterialShadow = 1;
constexpr uint32_t kMaterialShadowHorse = 2;
constexpr uint32_t kMaterialDecalConstruction = 10;
constexpr uint32_t kMaterialDecalHouse = 11;
constexpr uint32_t kMaterialDecalRuins = 12;
// The first of four consecutive values, 204 to 207; AddBuildingsAndMaterials counts up from it.
constexpr uint32_t kMaterialClanRemap1 = 204;

uint32_t ModelTypeOf(const char* name)
{
    // The std::string makes == compare characters. A name that is not in Models() gives 0, and the
    // callers put that straight into their ModelType cell, so a misspelt name passes without any
    // error.
    for (const DemoModel& m : Models())
        if (std::string(m.name) == name)
            return m.modelType;
    return 0;
}

void AddPathing(gamedb::Database& db)
{
    db.enums.push_back(
        {"Enum_PathingCategory",
         {{"PATHING_INFANTRY", 0}, {"PATHING_CAVALRY", 1}, {"PATHING_SIEGE", 2}, {"PATHING_PEASANT", 3}}});
    // Cells belong to columns by position, here and in the tables below, so a new column needs a
    // cell at the same place in each row. The Category numbers repeat the values of
    // Enum_PathingCategory.
    db.tables.push_back(
        {"Data_PathingCategory",
         {{"Category", kTypeInt}, {"Name", kTypeString}, {"MaxSlope", kTypeFloat}, {"maxDepth", kTypeFloat}},
         {{0, "Infantry", 45.0f, 0.5f},
          {1, "Cavalry", 35.0f, 0.7f},
          {2, "Siege", 20.0f, 0.2f},
          {3, "Peasant", 45.0f, 1.0f}}});
}

void AddTeamColors(gamedb::Database& db)
{
    // There is no id column, so a colour is known by its row position alone. Inserting or moving a
    // row would shift the ids of those after it. The components are fractions from 0 to 1.
    db.tables.push_back(
        {"Data_TeamColors",
         {{"TeamColor", kTypeString}, {"R", kTypeFloat}, {"G", kTypeFloat}, {"B", kTypeFloat}},
         // In the order of the team colour ids the editor names them by:
         // blue, green, orange, purple, red, salmon, teal, yellow.
         {{"Blue", 0.1f, 0.2f, 0.8f},
          {"Green", 0.1f, 0.6f, 0.1f},
          {"Orange", 0.9f, 0.5f, 0.1f},
          {"Purple", 0.5f, 0.1f, 0.6f},
          {"Red", 0.8f, 0.1f, 0.1f},
          {"Salmon", 0.95f, 0.55f, 0.45f},
          {"Teal", 0.1f, 0.55f, 0.55f},
          {"Yellow", 0.9f, 0.8f, 0.1f}}});
}

void AddSounds(gamedb::Database& db)
{
    Enumeration soundTypes{"Enum_SoundType", {}};
    Table sounds{"Data_Sounds", {{"Type", kTypeInt}, {"FileName", kTypeString}}, {}};
    // One pass fills both the enumeration and the table, so a sound's type has the same number in
    // each.
    for (const DemoSound& s : Sounds()) {
        soundTypes.entries.push_back({s.enumName, s.soundType});
        sounds.rows.push_back({s.soundType, s.fileName});
    }
    db.enums.push_back(soundTypes);
    db.tables.push_back(sounds);

    db.enums.push_back({"Enum_SoundEventType",
                        {{"SOUNDEVENT_NONE", 0},
                         {"SOUNDEVENT_AMBIENT_BIRDS", 1},
                         {"SOUNDEVENT_AMBIENT_WIND", 2},
                         {"SOUNDEVENT_AMBIENT_RIVER", 3},
                         {"SOUNDEVENT_CAMPFIRE", 4}}});
    // SOUNDEVENT_NONE has no row here. Campfire is the one event with EditorPlaceable 0.
    db.tables.push_back({"Data_SoundEvents",
                         {{"Type", kTypeInt},
                          {"Name", kTypeString},
                          {"EditorPlaceable", kTypeInt},
                          {"SoundType01", kTypeInt}},
                         {{1, "Birds", 1, 1}, {2, "Wind", 1, 2}, {3, "River", 1, 3}, {4, "Campfire", 0, 4}}});
}

void AddClans(gamedb::Database& db)
{
    db.enums.push_back({"Enum_ClanType",
                        {{"CLAN_NONE", 0},
                         {"CLAN_DRAGON", 1},
                         {"CLAN_SERPENT", 2},
                         {"CLAN_WOLF", 3},
                         {"CLAN_LOTUS", 4},
                         {"CLAN_RONIN", 5}}});
    // The rows cover types 1, 3 and 5 only, so a lookup by row index would find the wrong clan.
    // The unit and building rows use clans 1 and 3, which are both present. Ronin alone names
    // remap textures, the same four that AddBuildingsAndMaterials lists as materials.
    db.tables.push_back({"Data_Clans",
                         {{"Type", kTypeInt},
                          {"Name", kTypeString},
                          {"ClanRemapTexture1", kTypeString},
                          {"ClanRemapTexture2", kTypeString},
                          {"ClanRemapTexture3", kTypeString},
                          {"ClanRemapTexture4", kTypeString}},
                         {{1, "Dragon", "", "", "", ""},
                          {3, "Wolf", "", "", "", ""},
                          {5, "Ronin", kClanRemap[0], kClanRemap[1], kClanRemap[2], kClanRemap[3]}}});
}

void AddUnits(gamedb::Database& db)
{
    db.enums.push_back({"Enum_UnitType", {{"UNIT_PEASANT", 1}, {"UNIT_SPEARMAN", 2}, {"UNIT_HORSEMAN", 3}}});
    // The model numbers are taken by name from Models(), so renumbering a model there needs no
    // edit here. Horseman has an empty mask name, while the other two share one mask.
    db.tables.push_back({"Data_Units",
                         {{"Type", kTypeInt},
                          {"Name", kTypeString},
                          {"ClanType", kTypeInt},
                          {"ModelType", kTypeInt},
                          {"ShadowSize", kTypeFloat},
                          {"MaskTextureName", kTypeString},
                          {"EditorPlaceable", kTypeInt}},
                         {{1, "Peasant", 1, ModelTypeOf("peasant"), 1.0f, kPeasantMask, 1},
                          {2, "Spearman", 1, ModelTypeOf("spearman"), 1.1f, kPeasantMask, 1},
                          {3, "Horseman", 3, ModelTypeOf("horseman"), 2.0f, "", 1}}});
}

void AddBuildingsAndMaterials(gamedb::Database& db)
{
    db.enums.push_back({"Enum_BuildingType", {{"BUILDING_HOUSE", 1}, {"BUILDING_TOWER", 2}}});
    // The decal cells hold material types, and each value used has a row in Data_Materials below.
    // Normal, mountain and swamp ground share the house decal; construction and ruins have their
    // own.
    db.tables.push_back(
        {"Data_Buildings",
         {{"Type", kTypeInt},
          {"Name", kTypeString},
          {"ClanType", kTypeInt},
          {"ModelType", kTypeInt},
          {"DecalConstruction_Grass", kTypeInt},
          {"DecalNormal", kTypeInt},
          {"DecalMountains", kTypeInt},
          {"DecalSwamp", kTypeInt},
          {"DecalRuins_Grass", kTypeInt},
          {"PlaceableOnImpassable", kTypeInt},
          {"TeamTextureMaskNormal", kTypeString},
          {"EditorPlaceable", kTypeInt}},
         {{1, "House", 1, ModelTypeOf("house"), kMaterialDecalConstruction, kMaterialDecalHouse,
           kMaterialDecalHouse, kMaterialDecalHouse, kMaterialDecalRuins, 0, kHouseMask, 1},
          {2, "Watch Tower", 3, ModelTypeOf("tower"), kMaterialDecalConstruction, kMaterialDecalHouse,
           kMaterialDecalHouse, kMaterialDecalHouse, kMaterialDecalRuins, 1, kHouseMask, 1}}});

    // The enumeration and its table stay local until the remap loop has added to them. push_back
    // copies them into the database, so entries added afterwards would be lost.
    Enumeration materialTypes{"Enum_MaterialType",
                              {{"MATERIAL_SHADOW", kMaterialShadow},
                               {"MATERIAL_SHADOWHORSE", kMaterialShadowHorse},
                               {"MATERIAL_DECAL_CONSTRUCTION", kMaterialDecalConstruction},
                               {"MATERIAL_DECAL_HOUSE", kMaterialDecalHouse},
                               {"MATERIAL_DECAL_RUINS", kMaterialDecalRuins}}};
    Table materials{"Data_Materials",
                    {{"Type", kTypeInt}, {"RelativePath", kTypeString}, {"FileName", kTypeString}},
                    {{kMaterialShadow, kShadowFolder, kShadowTexture},
                     {kMaterialShadowHorse, kShadowFolder, kHorseShadowTexture},
                     {kMaterialDecalConstruction, kDecalFolder, kDecalConstruction},
                     {kMaterialDecalHouse, kDecalFolder, kDecalHouse},
                     {kMaterialDecalRuins, kDecalFolder, kDecalRuins}}};
    // Names count from 1 and values from 204: i = 2 gives MATERIAL_CLANREMAP3 with type 206 and
    // kClanRemap[2]. These rows leave RelativePath empty, unlike the shadows and decals.
    for (uint32_t i = 0; i < 4; ++i) {
        materialTypes.entries.push_back(
            {"MATERIAL_CLANREMAP" + std::to_string(i + 1), kMaterialClanRemap1 + i});
        materials.rows.push_back({kMaterialClanRemap1 + i, "", kClanRemap[i]});
    }
    db.enums.push_back(materialTypes);
    db.tables.push_back(materials);
}

void AddModels(gamedb::Database& db)
{
    Enumeration modelTypes{"Enum_ModelType", {}};
    Table models{
        "Data_Models", {{"Type", kTypeInt}, {"FileName", kTypeString}, {"AlphaBlend", kTypeInt}}, {}};
    // The file name is the model's name plus an extension, so "pine" becomes "pine.mdl". The same
    // name is what ModelTypeOf searches for, so renaming a model affects both.
    for (const DemoModel& m : Models()) {
        modelTypes.entries.push_back({m.enumName, m.modelType});
        models.rows.push_back({m.modelType, std::string(m.name) + ".mdl", m.alphaBlend});
    }
    db.enums.push_back(modelTypes);
    db.tables.push_back(models);
}

void AddEffects(gamedb::Database& db)
{
    // EFFECT_NONE exists as an enumeration value only; the table gets a row just for the effects
    // in the list, each marked placeable.
    Enumeration effectTypes{"Enum_EffectType", {{"EFFECT_NONE", 0}}};
    Table effects{
        "Data_Effects",
        {{"Type", kTypeInt}, {"Name", kTypeString}, {"FileName", kTypeString}, {"EditorPlaceable", kTypeInt}},
        {}};
    for (const DemoEffect& e : Effects()) {
        effectTypes.entries.push_back({e.enumName, e.effectType});
        effects.rows.push_back({e.effectType, e.name, e.fileName, 1});
    }
    db.enums.push_back(effectTypes);
    db.tables.push_back(effects);
}

void AddStaticObjectsAndForests(gamedb::Database& db)
{
    db.enums.push_back(
        {"Enum_StaticObjectType", {{"STATIC_TREE_PINE", 1}, {"STATIC_TREE_OAK", 2}, {"STATIC_ROCK", 3}}});
    // The Type values must match Enum_StaticObjectType above, because the forest table reaches
    // these objects through the enumeration's names.
    db.tables.push_back(
        {"Data_StaticObjects",
         {{"Type", kTypeInt}, {"Name", kTypeString}, {"ModelType", kTypeInt}, {"EditorPlaceable", kTypeInt}},
         {{1, "Pine", ModelTypeOf("pine"), 1},
          {2, "Oak", ModelTypeOf("oak"), 1},
          {3, "Rock", ModelTypeOf("rock"), 1}}});
    // Trees are given by enumeration name, not by number, so the text must match an entry of
    // Enum_StaticObjectType exactly. "Total Trees" is the number of tree columns filled: 1 for the
    // pine forest, whose TreeType2 is empty, and 2 for the mixed one.
    db.tables.push_back({"MapEditor_ForestTypes",
                         {{"ForestType Name", kTypeString},
                          {"Total Trees", kTypeInt},
                          {"TreeType1", kTypeString},
                          {"TreeType2", kTypeString}},
                         {{"Pine Forest", 1, "STATIC_TREE_PINE", ""},
                          {"Mixed Forest", 2, "STATIC_TREE_PINE", "STATIC_TREE_OAK"}}});
}

void AddObjects(gamedb::Database& db)
{
    // 56 is the wild rice the rice tool plants.
    db.enums.push_back(
        {"Enum_ObjectType",
         {{"OBJECT_STATIC_RICEWILD", 56}, {"OBJECT_SIGNPOST", 57}, {"OBJECT_SPAWNPOINT", 58}}});
    // SpawnPoint has no entry to look up among the models and carries -1, which differs from the 0
    // that ModelTypeOf returns for an unknown name.
    db.tables.push_back(
        {"Data_Objects",
         {{"Type", kTypeInt}, {"Name", kTypeString}, {"ModelType", kTypeInt}, {"EditorPlaceable", kTypeInt}},
         {{56, "Wild Rice", ModelTypeOf("ricewild"), 1},
          {57, "Signpost", ModelTypeOf("signpost"), 1},
          {58, "SpawnPoint", -1, 1}}});
}

void AddForestAlerts(gamedb::Database& db)
{
    db.enums.push_back({"Enum_ForestAlertType", {{"FORESTALERT_BIRDS", 1}, {"FORESTALERT_FIREFLIES", 2}}});
    // A ParticleEffect of 0 equals EFFECT_NONE, so the birds bring no effect; the fireflies use
    // effect type 3.
    db.tables.push_back({"Data_ForestAlerts",
                         {{"Type", kTypeInt},
                          {"Name", kTypeString},
                          {"AmbientSound", kTypeInt},
                          {"ParticleEffect", kTypeInt}},
                         {{1, "Startled Birds", 1, 0}, {2, "Fireflies", 2, 3}}});
}

void AddCreatures(gamedb::Database& db)
{
    // The Creature Spawn Points dialog lists every type but "none" and the
    // count.  Every saved level needs a spawn point of horses.
    db.enums.push_back({"Enum_CreatureType",
                        {{"CREATURE_NONE", 0xFFFFFFFFu},
                         {"CREATURE_WOLF", 0},
                         {"CREATURE_BEAR", 1},
                         {"CREATURE_TIGER", 2},
                         {"CREATURE_HORSE", 3},
                         {"CREATURE_COUNT", 4}}});
}

void AddObjectCategories(gamedb::Database& db)
{
    // Each row describes another table by the text of its name and columns, so renaming a table,
    // column or enumeration above has to be repeated here. An empty cell means that the table
    // lacks such a column: Data_Effects has neither ClanType nor ModelType, and Data_StaticObjects
    // and Data_Objects have no ClanType.
    db.tables.push_back(
        {"MapEditorObjects",
         {{"ObjectType", kTypeString},
          {"ObjectDataTable", kTypeString},
          {"ObjectNameColumn", kTypeString},
          {"ClanNameColumn", kTypeString},
          {"ModelTypeColumn", kTypeString},
          {"ObjectTypeColumn", kTypeString},
          {"ObjectEnumTable", kTypeString}},
         {{"Buildings", "Data_Buildings", "Name", "ClanType", "ModelType", "Type", "Enum_BuildingType"},
          {"Units", "Data_Units", "Name", "ClanType", "ModelType", "Type", "Enum_UnitType"},
          {"Effects", "Data_Effects", "Name", "", "", "Type", "Enum_EffectType"},
          {"Static Objects", "Data_StaticObjects", "Name", "", "ModelType", "Type", "Enum_StaticObjectType"},
          {"Objects", "Data_Objects", "Name", "", "ModelType", "Type", "Enum_ObjectType"}}});
}

} // namespace

gamedb::Database DemoDatabase()
{
    // No step reads what an earlier one added: ModelTypeOf searches Models() and not db, which is
    // why AddUnits can run before AddModels. The order of the calls only sets the order of the
    // enumerations and tables.
    gamedb::Database db;
    AddPathing(db);
    AddTeamColors(db);
    AddSounds(db);
    AddClans(db);
    AddUnits(db);
    AddBuildingsAndMaterials(db);
    AddModels(db);
    AddEffects(db);
    AddStaticObjectsAndForests(db);
    AddObjects(db);
    AddForestAlerts(db);
    AddCreatures(db);
    AddObjectCategories(db);
    return db;
}

bool WriteDemoDatabase(const std::filesystem::path& root)
{
    return gamedb::WriteFile(DemoDatabase(), root / "Varkhold.dat");
}

} // namespace demo
