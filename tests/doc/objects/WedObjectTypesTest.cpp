/*
 * Tests how the object types of a document are built from the database's category tables and the
 * enum names: which rows become types, where a category ends, how clans are attached and how a
 * type already present is recognised. Doc() serves the tests on the unchanged demo data. A test
 * that needs other data calls WriteDatabase first and MakeDoc after it, because the document
 * registers its types from what is on disk when it is built.
 */
#include "WedObjectTypes.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using WedObjectTypes = DocFixture;

// An empty string is answered here without calling GetAnsi, so the result does not depend on what
// GetAnsi gives for one.
std::string Text(const Q_String& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.GetAnsi());
}

} // namespace

TEST_F(WedObjectTypes, EveryCategoryIsRegisteredBuildingsAndUnitsIncluded)
{
    const CWedDoc& doc = Doc();
    // A modelType of -1 is expected for the campfire and the spawn point, the two types here
    // without a model number.
    const struct {
        const char* type;
        const char* category;
        const char* object;
        int32_t modelType;
        int32_t value;
    } cases[] = {
        {"BUILDING_HOUSE", "Buildings", "House", 10, 1},
        {"BUILDING_TOWER", "Buildings", "Watch Tower", 11, 2},
        {"UNIT_PEASANT", "Units", "Peasant", 1, 1},
        {"UNIT_HORSEMAN", "Units", "Horseman", 3, 3},
        {"EFFECT_CAMPFIRE", "Effects", "Campfire", -1, 1},
        {"STATIC_ROCK", "Static Objects", "Rock", 22, 3},
        {"OBJECT_SIGNPOST", "Objects", "Signpost", 31, 57},
        {"OBJECT_SPAWNPOINT", "Objects", "SpawnPoint", -1, 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const int32_t index = doc.FindObjectType(c.type);
        ASSERT_GE(index, 0);
        const CObjectType& type = doc.m_ObjectTypes[uint32_t(index)];
        EXPECT_EQ(Text(type.m_strCategoryName), c.category);
        EXPECT_EQ(Text(type.m_strObjectName), c.object);
        EXPECT_EQ(type.m_nModelType, c.modelType);
        EXPECT_EQ(type.m_nTypeValue, c.value);
        // A freshly registered type is not ready; the flag has to be set before Wed_PlaceObject
        // will place one.
        EXPECT_EQ(type.m_bPlacementReady, 0);
    }
    EXPECT_EQ(doc.FindObjectType("UNIT_NOTHING"), -1);
}

TEST_F(WedObjectTypes, GroupedCategoriesNameTheClanOfEachType)
{
    CWedDoc& doc = Doc();
    const std::vector<CMapEditorObjectsRow> categories = Wed_ReadObjectCategories(doc.m_DataTables);
    // The tests pick categories by position, so the order of the rows counts: 0 is Buildings, 1 is
    // Units and 2 is the ungrouped one used below.
    ASSERT_EQ(categories.size(), 5u);
    EXPECT_EQ(Text(categories[0].strObjectType), "Buildings");
    const CMapEditorObjectsRow& units = categories[1];
    ASSERT_EQ(Text(units.strObjectType), "Units");
    const std::vector<CObjectTypeRow> rows = Wed_ReadCategoryTypes(doc.m_DataTables, doc.m_EnumTables, units);
    ASSERT_EQ(rows.size(), 3u);
    // The clan name is given on each row and not just on the first one of its group.
    EXPECT_EQ(Text(rows[0].strClanName), "CLAN_DRAGON");
    EXPECT_EQ(Text(rows[1].strClanName), "CLAN_DRAGON");
    EXPECT_EQ(rows[2].nClan, 3);
    EXPECT_EQ(Text(rows[2].strClanName), "CLAN_WOLF");
    // An ungrouped category has no clans.
    const std::vector<CObjectTypeRow> effects =
        Wed_ReadCategoryTypes(doc.m_DataTables, doc.m_EnumTables, categories[2]);
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects[0].nClan, -1);
    EXPECT_TRUE(effects[0].bPlaceable);
}

TEST_F(WedObjectTypes, ATypeWithoutAnEnumNameEndsItsCategory)
{
    WriteDatabase([](gamedb::Database& db) {
        auto& rows = TableOf(db, "Data_Objects").rows;
        // The row goes in second place, so the type before it is still registered while the
        // signpost and the spawn point after it are cut off.
        rows.insert(rows.begin() + 1, {59, "Ghost", -1, 1}); // 59 is no OBJECT_ value
        auto& statics = TableOf(db, "Data_StaticObjects");
        statics.columns[3].name = "Placeable"; // no "EditorPlaceable"
    });
    CWedDoc& doc = MakeDoc();
    EXPECT_GE(doc.FindObjectType("OBJECT_STATIC_RICEWILD"), 0);
    EXPECT_EQ(doc.FindObjectType("OBJECT_SIGNPOST"), -1);
    EXPECT_EQ(doc.FindObjectType("OBJECT_SPAWNPOINT"), -1);
    // A table without the placeable column shows nothing, yet its types count.
    EXPECT_GE(doc.FindObjectType("STATIC_ROCK"), 0);
    const std::vector<CMapEditorObjectsRow> categories = Wed_ReadObjectCategories(doc.m_DataTables);
    ASSERT_EQ(categories.size(), 5u);
    // Position 3 is the static objects category, whose column was renamed above.
    for (const CObjectTypeRow& row : Wed_ReadCategoryTypes(doc.m_DataTables, doc.m_EnumTables, categories[3]))
        EXPECT_FALSE(row.bPlaceable) << Text(row.type.m_strTypeName);
}

TEST_F(WedObjectTypes, ATypeIsAddedOnceWhateverTheCaseOfItsName)
{
    CWedDoc& doc = Doc();
    const uint32_t count = doc.m_ObjectTypes.GetCount();
    CObjectType type;
    type.m_strTypeName = "static_rock";
    // The lower-case name matches the STATIC_ROCK entry already there, so its index comes back and
    // nothing is added.
    const uint32_t index = Wed_AddUnique(doc.m_ObjectTypes, type);
    EXPECT_EQ(int32_t(index), doc.FindObjectType("STATIC_ROCK"));
    // The array's own AddUnique has to find the same entry, or the two ways of adding would
    // disagree on what a duplicate is.
    EXPECT_EQ(doc.m_ObjectTypes.AddUnique(type), int(index));
    EXPECT_EQ(doc.m_ObjectTypes.GetCount(), count);
    // Building the document again registers nothing twice.
    doc.RegisterObjectTypes();
    EXPECT_EQ(doc.m_ObjectTypes.GetCount(), count);
}

TEST_F(WedObjectTypes, AMissingCategoryTableRegistersNothing)
{
    // The table itself stays; renaming the column at index 6 is enough to leave no categories, and
    // so no types at all.
    WriteDatabase([](gamedb::Database& db) { TableOf(db, "MapEditorObjects").columns[6].name = "Enums"; });
    CWedDoc& doc = MakeDoc();
    EXPECT_TRUE(Wed_ReadObjectCategories(doc.m_DataTables).empty());
    EXPECT_EQ(doc.m_ObjectTypes.GetCount(), 0u);
}
