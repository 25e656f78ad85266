// The document's share of the game database: the archives it mounts, the
// catalogues it reads at start-up, the shadow materials and the tile-set list.
#include "WedDoc.h"
#include "WedTableQuery.h"

#include "Q_MaterialMgr.h"
#include "Q_Material.h"
#include "Q_TextureMgr.h"

#include <initializer_list>
#include <string_view>

// Loads the game database and turns its tables into lists the document keeps in memory.
// OpenArchives comes first: it fills the two table sets that the lookups here read, mounts the
// archives, then runs five loaders in turn. A loader resolves enumerations, tables and columns
// through a Lookup, binds columns to strings that a RowQuery refills row by row, and converts the
// text into an entry. Shadow materials and the tile-set list are separate steps, and
// IsPlaceableOnImpassable queries the tables afresh on each call. Wed_SameKey compares two keys
// without regard to case.
bool Wed_SameKey(const Q_String& a, const Q_String& b)
{
    // Compared ignoring case whatever the process-wide comparison rule: the
    // upper-case forms, character by character up to the end of either.
    const char16_t* l = a.GetWide() ? a.GetWide() : u"";
    // A null string is read as an empty one, so null and empty keys compare equal and the loop has
    // a terminator to stop at.
    const char16_t* r = b.GetWide() ? b.GetWide() : u"";
    // The terminators are compared too, which settles different lengths: for "ab" and "ABC" the
    // third step sets the end of the first against C and returns false.
    for (;; ++l, ++r) {
        if (Q_CharUpperW(*l) != Q_CharUpperW(*r))
            return false;
        if (!*l)
            return true;
    }
}

using Lookup = WedTableLookup;
using RowQuery = WedRowQuery;

// Returns false at the first failing stage, and what earlier stages loaded or mounted stays in
// place. The loaders run last because they read the tables loaded here.
bool CWedDoc::OpenArchives()
{
    Q_String database = ProgramPath("Varkhold.dat");
    // What was read from the tables before is read again from these.
    m_pUnbakeLookups.reset();
    m_bVegetationTypesRegistered = false;
    // Both table sets read the same file: m_EnumTables answers the lookups from number to name,
    // m_DataTables supplies the rows.
    if (!m_DataTables.Load(database) || !m_EnumTables.Load(database))
        return false;

    m_hModelsArchive = Q_File::MountArchive(ProgramPath("models\\Models.ZPK"), 1, 0);
    m_hEffectsArchive = Q_File::MountArchive(ProgramPath("effects\\Effects.ZPK"), 1, 0);
    m_hTexturesArchive = Q_File::MountArchive(ProgramPath("textures\\Textures.ZPK"), 1, 0);
    // Tested before the handles are used below, because the result of GetMountedArchive is
    // dereferenced without a check of its own.
    if (!m_hModelsArchive || !m_hEffectsArchive || !m_hTexturesArchive)
        return false;
    // Loose files in these folders are read in place of the archived ones.
    Q_File::GetMountedArchive(m_hModelsArchive)->SetOverrideFolder(ProgramPath("models"));
    Q_File::GetMountedArchive(m_hEffectsArchive)->SetOverrideFolder(ProgramPath("effects"));
    Q_File::GetMountedArchive(m_hTexturesArchive)->SetOverrideFolder(ProgramPath("textures"));

    // The chain stops at the first loader that fails. If LoadSoundEvents fails, the unit shadows,
    // building decals and forest alerts are not reset and keep what they held before.
    return LoadPathingCategories() && LoadSoundEvents() && LoadUnitShadows() && LoadBuildingDecals() &&
           LoadForestAlerts();
}

// Fills the fixed array m_PathingCategories in row order; the Category value is stored in the
// record but does not choose its slot.
bool CWedDoc::LoadPathingCategories()
{
    Lookup look{m_EnumTables, m_DataTables};
    int32_t enumIndex, table, category, name, slope, depth;
    if (!look.Enum("Enum_PathingCategory", enumIndex) || !look.Table("Data_PathingCategory", table) ||
        !look.Columns(table, {{"Category", &category}, {"Name", &name}, {"MaxSlope", &slope}, {"maxDepth", &depth}}))
        return false;
    RowQuery rows(m_DataTables, table);
    Q_String categoryText, nameText, slopeText, depthText;
    if (!rows.Started() ||
        !rows.Bind({{category, &categoryText}, {name, &nameText}, {slope, &slopeText}, {depth, &depthText}}))
        return false;
    // The array sets how many rows are read: a table with fewer rows than records fails the load,
    // and surplus rows are ignored.
    for (CPathingCategoryRecord& record : m_PathingCategories) {
        if (!rows.Next())
            return false;
        record.desc.maxDepth = depthText.ToFloat();
        record.desc.maxSlope = slopeText.ToFloat();
        uint32_t value = categoryText.ToUInt();
        record.desc.type = int32_t(value);
        record.desc.displayName = nameText;
        if (!m_EnumTables.GetNameOfValue(uint32_t(enumIndex), value, record.desc.categoryName))
            return false;
    }
    m_bShowPassability = 0;
    m_nPassabilityPaint = 0;
    // Category 3 is selected at the start; it is also the one whose region map RunMapChecks uses
    // to test the start points.
    m_nPassabilityCategory = 3;
    return true;
}

// Works in two passes: the first collects the events marked as placeable, the second finds a file
// name for each through its sound type. The list is emptied first, so a failure part way leaves it
// incomplete.
bool CWedDoc::LoadSoundEvents()
{
    m_SoundEvents.Reset();
    Lookup look{m_EnumTables, m_DataTables};
    int32_t eventEnum, soundEnum, events, type, name, placeable, soundType;
    if (!look.Enum("Enum_SoundEventType", eventEnum) || !look.Enum("Enum_SoundType", soundEnum) ||
        !look.Table("Data_SoundEvents", events) ||
        !look.Columns(events, {{"Type", &type}, {"Name", &name}, {"EditorPlaceable", &placeable},
                               {"SoundType01", &soundType}}))
        return false;
    {
        // This query and its bound strings live only in this block; the second pass opens another
        // on Data_Sounds with its own strings.
        RowQuery rows(m_DataTables, events);
        Q_String typeText, nameText, placeableText, soundTypeText;
        if (!rows.Started() || !rows.Bind({{type, &typeText},
                                           {name, &nameText},
                                           {placeable, &placeableText},
                                           {soundType, &soundTypeText}}))
            return false;
        while (rows.Next()) {
            // Skipped before the names are looked up, so an unnamed type in a row that is not
            // placeable does not fail the load.
            if (placeableText.ToInt() == 0)
                continue;
            CSoundEventEntry entry;
            const uint32_t eventType = typeText.ToUInt(), entrySoundType = soundTypeText.ToUInt();
            entry.nEventType = int32_t(eventType);
            entry.nSoundType = int32_t(entrySoundType);
            if (!m_EnumTables.GetNameOfValue(uint32_t(eventEnum), eventType, entry.strEventType) ||
                !m_EnumTables.GetNameOfValue(uint32_t(soundEnum), entrySoundType, entry.strSoundType))
                return false;
            entry.strName = nameText;
            Wed_AddUnique(m_SoundEvents, entry);
        }
    }

    int32_t sounds, soundsType, fileName;
    if (!look.Table("Data_Sounds", sounds) || !look.Columns(sounds, {{"Type", &soundsType}, {"FileName", &fileName}}))
        return false;
    RowQuery rows(m_DataTables, sounds);
    Q_String typeText, fileText;
    if (!rows.Started() || !rows.Bind({{soundsType, &typeText}, {fileName, &fileText}}))
        return false;
    for (uint32_t i = 0; i < m_SoundEvents.count; ++i) {
        CSoundEventEntry& entry = m_SoundEvents.items[i];
        // The search for the previous event stopped somewhere inside the table, so each event
        // starts again from the first row.
        rows.Rewind();
        while (rows.Next()) {
            Q_String typeName;
            if (!m_EnumTables.GetNameOfValue(uint32_t(soundEnum), typeText.ToUInt(), typeName))
                return false;
            // The two tables are joined by the name of the sound type. The first matching row
            // wins: if rows 2 and 5 carry the same type, the file of row 2 is taken. Without a
            // match the entry stays in the list and no file name is assigned.
            if (typeName == entry.strSoundType) {
                entry.strFileName = fileText;
                break;
            }
        }
    }
    return true;
}

// Keys each shadow size by the name of the unit type instead of its number; a number the
// enumeration cannot name fails the whole load.
bool CWedDoc::LoadUnitShadows()
{
    m_UnitShadows.Reset();
    Lookup look{m_EnumTables, m_DataTables};
    int32_t unitEnum, table, type, size;
    if (!look.Enum("Enum_UnitType", unitEnum) || !look.Table("Data_Units", table) ||
        !look.Columns(table, {{"Type", &type}, {"ShadowSize", &size}}))
        return false;
    RowQuery rows(m_DataTables, table);
    Q_String typeText, sizeText;
    if (!rows.Started() || !rows.Bind({{type, &typeText}, {size, &sizeText}}))
        return false;
    while (rows.Next()) {
        CUnitShadow shadow;
        if (!m_EnumTables.GetNameOfValue(uint32_t(unitEnum), typeText.ToUInt(), shadow.strUnitType))
            return false;
        shadow.fShadowSize = sizeText.ToFloat();
        Wed_AddUnique(m_UnitShadows, shadow);
    }
    return true;
}

// Reads the buildings first, with material names in strDecals, then goes through the materials and
// replaces those names with file paths. Until the second pass is done an entry may hold a mix of
// both.
bool CWedDoc::LoadBuildingDecals()
{
    m_BuildingDecals.Reset();
    Lookup look{m_EnumTables, m_DataTables};
    int32_t buildingEnum, materialEnum, buildings, type;
    // The position in this array is the decal's slot in strDecals: 0 construction, 1 normal, 2
    // mountains, 3 swamp, 4 ruins. The column list and the bindings below must keep the same
    // order.
    int32_t decals[CBuildingDecalEntry::kDecalCount];
    if (!look.Enum("Enum_BuildingType", buildingEnum) || !look.Enum("Enum_MaterialType", materialEnum) ||
        !look.Table("Data_Buildings", buildings) ||
        !look.Columns(buildings, {{"Type", &type},
                                  {"DecalConstruction_Grass", &decals[0]},
                                  {"DecalNormal", &decals[1]},
                                  {"DecalMountains", &decals[2]},
                                  {"DecalSwamp", &decals[3]},
                                  {"DecalRuins_Grass", &decals[4]}}))
        return false;
    int32_t materials, materialType, relativePath, fileName;
    if (!look.Table("Data_Materials", materials) ||
        !look.Columns(materials, {{"Type", &materialType}, {"RelativePath", &relativePath}, {"FileName", &fileName}}))
        return false;
    {
        RowQuery rows(m_DataTables, buildings);
        Q_String typeText, decalText[CBuildingDecalEntry::kDecalCount];
        if (!rows.Started() || !rows.Bind({{type, &typeText},
                                           {decals[0], &decalText[0]},
                                           {decals[1], &decalText[1]},
                                           {decals[2], &decalText[2]},
                                           {decals[3], &decalText[3]},
                                           {decals[4], &decalText[4]}}))
            return false;
        while (rows.Next()) {
            CBuildingDecalEntry entry;
            if (!m_EnumTables.GetNameOfValue(uint32_t(buildingEnum), typeText.ToUInt(), entry.strBuildingType))
                return false;
            for (uint32_t d = 0; d < CBuildingDecalEntry::kDecalCount; ++d)
                if (!m_EnumTables.GetNameOfValue(uint32_t(materialEnum), decalText[d].ToUInt(), entry.strDecals[d]))
                    return false;
            Wed_AddUnique(m_BuildingDecals, entry);
        }
    }

    RowQuery rows(m_DataTables, materials);
    Q_String typeText, pathText, fileText;
    if (!rows.Started() || !rows.Bind({{materialType, &typeText}, {relativePath, &pathText}, {fileName, &fileText}}))
        return false;
    for (uint32_t i = 0; i < m_BuildingDecals.count; ++i) {
        CBuildingDecalEntry& entry = m_BuildingDecals.items[i];
        // Records which slots already hold a path, since the string alone does not tell a path
        // from a material name.
        bool resolved[CBuildingDecalEntry::kDecalCount] = {};
        auto allResolved = [&] {
            for (bool r : resolved)
                if (!r)
                    return false;
            return true;
        };
        rows.Rewind();
        // The flags are tested before Next, so the scan ends as soon as the fifth slot is filled
        // and reads no further row.
        while (!allResolved() && rows.Next()) {
            Q_String typeName;
            if (!m_EnumTables.GetNameOfValue(uint32_t(materialEnum), typeText.ToUInt(), typeName))
                return false;
            Q_String path = ProgramPath("Models\\");
            path += pathText;
            path += "\\";
            path += fileText;
            // No break after a match, because several slots can name the same material: if slots 1
            // and 2 do, this one row fills both.
            for (uint32_t d = 0; d < CBuildingDecalEntry::kDecalCount; ++d) {
                if (!resolved[d] && entry.strDecals[d] == typeName) {
                    entry.strDecals[d] = path;
                    resolved[d] = true;
                }
            }
        }
        // A slot no row matched still holds a material name; it is emptied so that it cannot be
        // taken for a path.
        for (uint32_t d = 0; d < CBuildingDecalEntry::kDecalCount; ++d)
            if (!resolved[d])
                entry.strDecals[d].Clear();
    }
    return true;
}

// Keeps the numbers and their names side by side. The type, the ambient sound and the effect must
// all have a name, or the load fails.
bool CWedDoc::LoadForestAlerts()
{
    m_ForestAlerts.Reset();
    Lookup look{m_EnumTables, m_DataTables};
    int32_t alertEnum, soundEnum, effectEnum, table, type, name, ambient, effect;
    if (!look.Enum("Enum_ForestAlertType", alertEnum) || !look.Enum("Enum_SoundEventType", soundEnum) ||
        !look.Enum("Enum_EffectType", effectEnum) || !look.Table("Data_ForestAlerts", table) ||
        !look.Columns(table,
                      {{"Type", &type}, {"Name", &name}, {"AmbientSound", &ambient}, {"ParticleEffect", &effect}}))
        return false;
    RowQuery rows(m_DataTables, table);
    Q_String typeText, nameText, ambientText, effectText;
    if (!rows.Started() ||
        !rows.Bind({{type, &typeText}, {name, &nameText}, {ambient, &ambientText}, {effect, &effectText}}))
        return false;
    while (rows.Next()) {
        CForestAlertEntry entry;
        entry.nType = typeText.ToInt();
        entry.nAmbientSound = ambientText.ToInt();
        entry.nParticleEffect = effectText.ToInt();
        if (!m_EnumTables.GetNameOfValue(uint32_t(alertEnum), uint32_t(entry.nType), entry.strType) ||
            !m_EnumTables.GetNameOfValue(uint32_t(soundEnum), uint32_t(entry.nAmbientSound), entry.strAmbientSound) ||
            !m_EnumTables.GetNameOfValue(uint32_t(effectEnum), uint32_t(entry.nParticleEffect),
                                         entry.strParticleEffect))
            return false;
        entry.strName = nameText;
        Wed_AddUnique(m_ForestAlerts, entry);
    }
    return true;
}

// Finds the rows of the two shadow materials, then loads a texture for each and sets it on its
// material. A database without one of them is no failure: its handles are left as they were and
// the result is still true.
bool CWedDoc::LoadShadowMaterials()
{
    Lookup look{m_EnumTables, m_DataTables};
    int32_t materialEnum, table, type, relativePath, fileName;
    if (!look.Enum("Enum_MaterialType", materialEnum) || !look.Table("Data_Materials", table) ||
        !look.Columns(table, {{"Type", &type}, {"RelativePath", &relativePath}, {"FileName", &fileName}}))
        return false;
    Q_String folders[2], files[2]; // unit shadow, horse shadow
    {
        RowQuery rows(m_DataTables, table);
        Q_String typeText, pathText, fileText;
        if (!rows.Started() || !rows.Bind({{type, &typeText}, {relativePath, &pathText}, {fileName, &fileText}}))
            return false;
        while (rows.Next()) {
            Q_String typeName;
            if (!m_EnumTables.GetNameOfValue(uint32_t(materialEnum), typeText.ToUInt(), typeName))
                return false;
            // Gives the index shared by the four arrays of this method, or -1 for a material that
            // is neither shadow.
            int which = typeName == Q_String("MATERIAL_SHADOW") ? 0 : typeName == Q_String("MATERIAL_SHADOWHORSE") ? 1 : -1;
            if (which >= 0) {
                // The scan goes on after a match, so with several rows of one type the last one
                // counts, unlike the sound files, where the first does.
                folders[which] = pathText;
                files[which] = fileText;
            }
        }
    }
    Q_MaterialHandle* materials[2] = {&m_hShadowMaterial, &m_hHorseShadowMaterial};
    Q_TextureHandle* textures[2] = {&m_hShadowTexture, &m_hHorseShadowTexture};
    for (int which = 0; which < 2; ++which) {
        if (folders[which].IsEmpty() || files[which].IsEmpty())
            continue;
        Q_String path = ProgramPath("Textures\\");
        path += folders[which];
        path += "\\";
        path += files[which];
        // The material goes by the path without its extension, while the texture is loaded by the
        // full path; hence the copy before stripping.
        Q_String materialName = path;
        materialName.StripExtension();
        *materials[which] = Q_MaterialMgr::GetMaterial(materialName, nullptr, 0);
        *textures[which] = Q_TextureMgr::LoadTexture(path, 1024);
        if (Q_Material* material = Q_HandleToObject(*materials[which]))
            material->SetSingleTexture(*textures[which]);
    }
    return true;
}

namespace {

// Called back by EnumerateFiles for each entry found; user must be the Q_List of Q_String that
// ListTileSets passes in.
void CollectTileSet(const char16_t* path, void* user, int isFolder)
{
    if (isFolder)
        return;
    Q_String name;
    Q_String(path).GetFileName(name, true);
    static_cast<Q_List<Q_String>*>(user)->AddTail(name);
}

} // namespace

void CWedDoc::ListTileSets()
{
    // Emptied first because the callback only appends; a second call would otherwise list the
    // names twice.
    m_TileSetNames.Clear();
    // The folder is named in full, so the working directory stays as it is.
    Q_File::EnumerateFiles(ProgramPath("Terrain\\*.tts"), CollectTileSet, &m_TileSetNames, Q_ENUM_FILES);
}

// Scans Data_Buildings from the start on every call, and FindBuildingOnImpassable calls it for
// each building on the map. False also covers an unknown type and a table or column that cannot be
// found; the building's ground is then checked like any other.
bool CWedDoc::IsPlaceableOnImpassable(int32_t typeId)
{
    Lookup look{m_EnumTables, m_DataTables};
    int32_t table, type, placeable;
    if (!look.Table("Data_Buildings", table) ||
        !look.Columns(table, {{"Type", &type}, {"PlaceableOnImpassable", &placeable}}))
        return false;
    RowQuery rows(m_DataTables, table);
    Q_String typeText, placeableText;
    if (!rows.Started() || !rows.Bind({{type, &typeText}, {placeable, &placeableText}}))
        return false;
    // A matching row with 0 does not end the search: one row of this type with a value other than
    // 0 is enough for true.
    while (rows.Next())
        if (typeText.ToInt() == typeId && placeableText.ToInt() != 0)
            return true;
    return false;
}
