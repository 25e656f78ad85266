/*
 * Reads the editor's object tree from a game database written for the test, then checks which rows
 * become items, which are registered as types and what choosing an item does. Wed_ReadObjectTree
 * returns a flat list whose parent indices give the tree its shape, and fills the document's
 * m_ObjectTypes on the way. An item's data ties the two together: it is the type's index plus one,
 * and Wed_ChooseObjectTreeItem takes it back. The database is written before the document is made.
 * The engine tests at the end choose real types, whose models must load.
 */
#include "WedObjectTree.h"

#include "DocFixture.h"
#include "DocRecorders.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include <string>
#include <vector>

namespace {

using gamedb::Cell;
using gamedb::Column;
using gamedb::Table;

// Each item as its path from its category ("Objects/Signpost"), in tree order.
std::vector<std::string> Paths(const std::vector<CObjectTreeItem>& items)
{
    std::vector<std::string> paths;
    for (const CObjectTreeItem& item : items) {
        std::string path = item.text;
        // Walks up the parent indices and puts each ancestor in front, until a negative parent
        // marks a category. Guard has the parent CLAN_WOLF, whose parent is Soldiers, so its path
        // is "Soldiers/CLAN_WOLF/Guard".
        for (int32_t parent = item.parent; parent >= 0; parent = items[size_t(parent)].parent)
            path = items[size_t(parent)].text + "/" + path;
        paths.push_back(path);
    }
    return paths;
}

// Returns the first item with this text, or null. The pointer leads into items, so the vector must
// outlive it and stay unchanged.
const CObjectTreeItem* FindItem(const std::vector<CObjectTreeItem>& items, const std::string& text)
{
    for (const CObjectTreeItem& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

// Searches the registered types by their enumeration name and gives -1 for one that is not
// registered. Rule out -1 before indexing with the result, as the cast to uint32_t would turn it
// into a huge index.
int32_t TypeIndex(const CWedDoc& doc, const char* typeName)
{
    for (uint32_t i = 0; i < doc.m_ObjectTypes.GetCount(); ++i)
        if (doc.m_ObjectTypes[i].m_strTypeName == Q_String(typeName))
            return int32_t(i);
    return -1;
}

// A category row of "MapEditorObjects".
std::vector<Cell> CategoryRow(const char* name, const char* table, const char* clanColumn, const char* modelColumn,
                              const char* enumTable)
{
    // The name and type columns are fixed, because the tables used here call them "Name" and
    // "Type". An empty clanColumn means the rows are not grouped, and an empty modelColumn means
    // the types get the model type -1.
    return {name, table, "Name", clanColumn, modelColumn, "Type", enumTable};
}

// Gives each test a document over a database whose categories each show one rule: hidden rows, a
// missing marker column, clan groups, an unnamed type value and a missing table.
class WedObjectTreeTest : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be tested here before going on.
        if (HasFatalFailure())
            return;
        // The categories of these tests, over tables of their own beside the
        // demo's.
        WriteDatabase([](gamedb::Database& db) {
            db.enums.push_back({"Enum_TestThing", {{"THING_POST", 1}, {"THING_CART", 2}, {"THING_WELL", 3},
                                                   {"THING_DEFENSE", 4}, {"THING_WATER", 5}, {"THING_SPAWN", 6}}});
            db.enums.push_back({"Enum_TestSoldier", {{"SOLDIER_A", 10}, {"SOLDIER_B", 11}, {"SOLDIER_C", 12}}});
            // The rows are not in the order of their type values. Well, type 3, comes after the
            // unplaceable Cart and the three point objects, so its item shows that a hidden row
            // does not end the category.
            db.tables.push_back({"Test_Things",
                                 {{"Type", gamedb::kTypeInt},
                                  {"Name", gamedb::kTypeString},
                                  {"ModelType", gamedb::kTypeInt},
                                  {"EditorPlaceable", gamedb::kTypeInt}},
                                 {{1, "Post", 3, 1},
                                  {2, "Cart", 4, 0},
                                  {4, "DefensePoint", -1, 1},
                                  {5, "WaterPoint", -1, 1},
                                  {6, "SpawnPoint", -1, 1},
                                  {3, "Well", 5, 1}}});
            // No "EditorPlaceable" column at all.
            db.tables.push_back({"Test_Unmarked",
                                 {{"Type", gamedb::kTypeInt}, {"Name", gamedb::kTypeString}},
                                 {{1, "Unmarked Post"}, {2, "Unmarked Cart"}}});
            // Grouped by clan; "EditorPlaceable" 0 does not hide a row here.
            db.tables.push_back({"Test_Soldiers",
                                 {{"Type", gamedb::kTypeInt},
                                  {"Name", gamedb::kTypeString},
                                  {"ClanType", gamedb::kTypeInt},
                                  {"EditorPlaceable", gamedb::kTypeInt}},
                                 {{10, "Archer", 3, 0}, {11, "Monk", 1, 1}, {12, "Guard", 3, 1}}});
            // A type value its enumeration does not name stops the category.
            db.tables.push_back({"Test_Broken",
                                 {{"Type", gamedb::kTypeInt},
                                  {"Name", gamedb::kTypeString},
                                  {"EditorPlaceable", gamedb::kTypeInt}},
                                 {{10, "Before", 1}, {99, "Unnamed", 1}, {11, "After", 1}}});
            Table& categories = TableOf(db, "MapEditorObjects");
            // "units" and "BUILDINGS" are written in unusual case on purpose, since both must be
            // left out whatever their case. "Missing" names a table that is not in the database,
            // yet its category still appears, without children.
            categories.rows = {CategoryRow("units", "Data_Units", "ClanType", "ModelType", "Enum_UnitType"),
                               CategoryRow("Things", "Test_Things", "", "ModelType", "Enum_TestThing"),
                               CategoryRow("BUILDINGS", "Data_Buildings", "ClanType", "ModelType",
                                           "Enum_BuildingType"),
                               CategoryRow("Soldiers", "Test_Soldiers", "ClanType", "", "Enum_TestSoldier"),
                               CategoryRow("Unmarked", "Test_Unmarked", "", "", "Enum_TestThing"),
                               CategoryRow("Broken", "Test_Broken", "", "", "Enum_TestSoldier"),
                               CategoryRow("Missing", "Test_NoSuchTable", "", "", "Enum_TestThing")};
        });
        // Made last, so that the document works on the database written above.
        MakeDoc();
    }
};

TEST_F(WedObjectTreeTest, CategoriesFollowTheTableWithoutBuildingsAndUnitsInAnyCase)
{
    const std::vector<CObjectTreeItem> items = Wed_ReadObjectTree(Doc());
    std::vector<std::string> roots;
    for (const CObjectTreeItem& item : items)
        if (item.parent < 0)
            roots.push_back(item.text);
    // The roots keep the order of the category rows once units and buildings are dropped. Unmarked
    // and Missing have no children but still count as roots.
    EXPECT_EQ(roots, (std::vector<std::string>{"Things", "Soldiers", "Unmarked", "Broken", "Missing"}));
}

TEST_F(WedObjectTreeTest, TheTreeShowsPlaceableObjectsAndGroupsByClanInFirstSeenOrder)
{
    const std::vector<std::string> paths = Paths(Wed_ReadObjectTree(Doc()));
    // The categories come first, at indices 0 to 4, followed by the rows of each in turn. Guard is
    // read after Monk and so lies at index 11, behind the Dragon group, although its parent is the
    // Wolf group at index 7. List order alone therefore does not tell which group an item belongs
    // to.
    const std::vector<std::string> expected = {
        "Things", "Soldiers", "Unmarked", "Broken", "Missing",
        // Cart is not placeable; the three point objects never show.
        "Things/Post", "Things/Well",
        // Clan 3 (Wolf) first, shared by Archer and Guard; Archer shows although
        // its "EditorPlaceable" is 0.
        "Soldiers/CLAN_WOLF", "Soldiers/CLAN_WOLF/Archer", "Soldiers/CLAN_DRAGON", "Soldiers/CLAN_DRAGON/Monk",
        "Soldiers/CLAN_WOLF/Guard",
        // Up to the unnamed type value only.
        "Broken/Before"};
    EXPECT_EQ(paths, expected);
}

TEST_F(WedObjectTreeTest, EveryRowReadIsRegisteredWhetherOrNotItShows)
{
    CWedDoc& doc = Doc();
    const std::vector<CObjectTreeItem> items = Wed_ReadObjectTree(doc);
    struct Case {
        const char* typeName;
        const char* itemText; // null: no item
    };
    // Cart and the three point objects have no item but must still be found among the types, so a
    // type's index cannot be worked out by counting visible items.
    const Case cases[] = {
        {"THING_POST", "Post"},     {"THING_CART", nullptr},  {"THING_DEFENSE", nullptr},
        {"THING_WATER", nullptr},   {"THING_SPAWN", nullptr}, {"THING_WELL", "Well"},
        {"SOLDIER_A", "Archer"},    {"SOLDIER_B", "Monk"},    {"SOLDIER_C", "Guard"},
    };
    for (const Case& c : cases) {
        const int32_t index = TypeIndex(doc, c.typeName);
        ASSERT_GE(index, 0) << c.typeName;
        if (c.itemText) {
            const CObjectTreeItem* item = FindItem(items, c.itemText);
            ASSERT_NE(item, nullptr) << c.itemText;
            // The data is one more than the type's index: a type at index 4 gives 5. This keeps 0
            // free to mean that no type is chosen.
            EXPECT_EQ(item->data, index + 1) << c.itemText;
            EXPECT_EQ(item->image, WED_OBJECT_IMAGE_OBJECT);
        }
    }
    // The rows of a category without "EditorPlaceable" are registered, not shown.
    EXPECT_EQ(FindItem(items, "Unmarked Post"), nullptr);
    // The index needs no check here, as the loop above has already asserted that THING_POST is
    // registered.
    const CObjectType& post = doc.m_ObjectTypes[uint32_t(TypeIndex(doc, "THING_POST"))];
    EXPECT_EQ(post.m_strCategoryName, Q_String("Things"));
    EXPECT_EQ(post.m_strObjectName, Q_String("Post"));
    EXPECT_EQ(post.m_nModelType, 3);
    EXPECT_EQ(post.m_nTypeValue, 1);
    // Without a model column the model type is -1.
    EXPECT_EQ(doc.m_ObjectTypes[uint32_t(TypeIndex(doc, "SOLDIER_A"))].m_nModelType, -1);
}

TEST_F(WedObjectTreeTest, ReadingStopsAtATypeValueItsEnumerationDoesNotName)
{
    // This database has the Broken category alone. With the fixture's categories, Soldiers would
    // register SOLDIER_B through Monk, and nothing could be learned from its absence.
    WriteDatabase([](gamedb::Database& db) {
        db.enums.push_back({"Enum_TestSoldier", {{"SOLDIER_A", 10}, {"SOLDIER_B", 11}}});
        db.tables.push_back({"Test_Broken",
                             {{"Type", gamedb::kTypeInt},
                              {"Name", gamedb::kTypeString},
                              {"EditorPlaceable", gamedb::kTypeInt}},
                             {{10, "Before", 1}, {99, "Unnamed", 1}, {11, "After", 1}}});
        TableOf(db, "MapEditorObjects").rows = {CategoryRow("Broken", "Test_Broken", "", "", "Enum_TestSoldier")};
    });
    CWedDoc& doc = MakeDoc();
    // Empties the registered types, so that those found below come from this one read.
    doc.m_ObjectTypes.Reset();
    Wed_ReadObjectTree(doc);
    // Type 10 is read before the unnamed 99 and stays registered; type 11 comes after it and is
    // never reached.
    EXPECT_GE(TypeIndex(doc, "SOLDIER_A"), 0);
    EXPECT_EQ(TypeIndex(doc, "SOLDIER_B"), -1);
}

TEST_F(WedObjectTreeTest, ReadingTheTreeAgainRegistersNothingNew)
{
    CWedDoc& doc = Doc();
    const std::vector<CObjectTreeItem> first = Wed_ReadObjectTree(doc);
    const uint32_t types = doc.m_ObjectTypes.GetCount();
    // The second read must find the existing types again. Were they added anew, the count would
    // grow and the items of the two reads would carry different data.
    const std::vector<CObjectTreeItem> second = Wed_ReadObjectTree(doc);
    EXPECT_EQ(doc.m_ObjectTypes.GetCount(), types);
    // Fatal on a difference, because the loop below indexes second by the size of first.
    ASSERT_EQ(Paths(first), Paths(second));
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].data, second[i].data) << first[i].text;
}

TEST_F(WedObjectTreeTest, AMissingCategoryTableLeavesTheWholeTreeEmpty)
{
    WriteDatabase([](gamedb::Database& db) {
        auto& tables = db.tables;
        // Here the list of categories itself is gone, so there are not even roots. That differs
        // from the Missing category above, which lacks just its own table.
        std::erase_if(tables, [](const Table& t) { return t.name == "MapEditorObjects"; });
    });
    EXPECT_TRUE(Wed_ReadObjectTree(MakeDoc()).empty());
}

TEST_F(WedObjectTreeTest, ChoosingAGroupItemChoosesNoType)
{
    CWedDoc& doc = Doc();
    Wed_ReadObjectTree(doc);
    for (int32_t data : {0, -1}) {
        // Set to a real index first, so that the -1 below shows a selection being dropped and not
        // one that was never made.
        doc.m_nSelectedObjectType = 2;
        EXPECT_TRUE(Wed_ChooseObjectTreeItem(doc, data));
        EXPECT_EQ(doc.m_nSelectedObjectType, -1) << data;
    }
}

// For choosing a real type, whose model must load to give its box.
class WedObjectTreeEngineTest : public DocEngineFixture {};

TEST_F(WedObjectTreeEngineTest, ChoosingATypeMakesItCurrentAndTakesItsModelBox)
{
    CWedDoc& doc = Doc();
    MessageRecorder messages(doc);
    MakeNewLevel();
    doc.LoadCatalogues();
    const std::vector<CObjectTreeItem> items = Wed_ReadObjectTree(doc);
    const CObjectTreeItem* signpost = FindItem(items, "Signpost");
    ASSERT_NE(signpost, nullptr);
    // Put in place just before the choice, so that the calls it records come from the choice and
    // not from making the level.
    FakeViewServices view(doc);
    EXPECT_TRUE(Wed_ChooseObjectTreeItem(doc, signpost->data));
    // The object tool's next click places an object.
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"SetObjectClickPending"}));
    // Takes the one off again to get from the item's data to the type's index.
    EXPECT_EQ(doc.m_nSelectedObjectType, signpost->data - 1);
    const CObjectType& type = doc.m_ObjectTypes[uint32_t(signpost->data - 1)];
    // An extent above zero shows that the type's box was filled in.
    EXPECT_GT(type.m_Box.halfExtents.z, 0.0f);
    EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(WedObjectTreeEngineTest, CataloguesLeftForLaterAreLoadedWhenATypeIsChosen)
{
    CWedDoc& doc = Doc();
    MessageRecorder messages(doc);
    MakeNewLevel();
    // Leaves the catalogues owed instead of loading them. They must be loaded by the time the
    // choice returns, since the model box depends on them.
    doc.LoadCataloguesLater();
    const std::vector<CObjectTreeItem> items = Wed_ReadObjectTree(doc);
    const CObjectTreeItem* signpost = FindItem(items, "Signpost");
    ASSERT_NE(signpost, nullptr);
    FakeViewServices view(doc);
    EXPECT_TRUE(Wed_ChooseObjectTreeItem(doc, signpost->data));
    EXPECT_FALSE(doc.AreCataloguesOwed());
    EXPECT_GT(doc.m_ObjectTypes[uint32_t(signpost->data - 1)].m_Box.halfExtents.z, 0.0f);
    EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(WedObjectTreeEngineTest, ATypeWhoseModelDoesNotLoadSaysSoAndStaysCurrent)
{
    // Cell 1 of a "Data_Objects" row is the name and cell 2 the model type. The change has to be
    // in the database before MakeDoc below.
    WriteDatabase([](gamedb::Database& db) {
        // A model type "Data_Models" does not list.
        for (auto& row : TableOf(db, "Data_Objects").rows)
            if (std::get<std::u16string>(row[1].value) == u"Signpost")
                row[2] = Cell(9999);
    });
    CWedDoc& doc = MakeDoc();
    MessageRecorder messages(doc);
    MakeNewLevel();
    doc.LoadCatalogues();
    const std::vector<CObjectTreeItem> items = Wed_ReadObjectTree(doc);
    const CObjectTreeItem* signpost = FindItem(items, "Signpost");
    ASSERT_NE(signpost, nullptr);
    FakeViewServices view(doc);
    // False means that the model did not load, not that nothing was chosen: the type is current
    // all the same, as the next check shows.
    EXPECT_FALSE(Wed_ChooseObjectTreeItem(doc, signpost->data));
    EXPECT_EQ(doc.m_nSelectedObjectType, signpost->data - 1);
    EXPECT_EQ(messages.Ids(), (std::vector<uint32_t>{IDS_MODEL_NOT_LOADED}));
    // The click that the box answered starts nothing in the 3D view.
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"SetObjectClickPending", "SetIgnoreButtons"}));
}

} // namespace
