/*
 * Checks what the document makes of the game database's forest types and wild rice. A test loads
 * through the Wed_ functions, then compares the returned items with the type lists kept in the
 * document, to which the items point by index. Tests that need other data change the database
 * first and make a new document afterwards, so that the document loads from the changed tables.
 */
#include "WedVegetation.h"

#include "WedDoc.h"
#include "WedStrings.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class WedVegetation : public DocFixture {};

// Holds plain strings, so a whole list can be compared in one EXPECT_EQ. The defaulted comparison
// looks at the order of the kinds too, so trees in another order count as a difference.
struct TypeSummary {
    std::string name;
    std::vector<std::string> kinds; // type enum names
    bool operator==(const TypeSummary&) const = default;
};

// Resolves each item through its nTypeIndex, so the items must come from the same document that is
// passed in. The name is taken from the item and not from the type, because two rows can share one
// type.
std::vector<TypeSummary> Summary(const CWedDoc& doc, const std::vector<CForestTypeItem>& items)
{
    std::vector<TypeSummary> out;
    for (const CForestTypeItem& item : items) {
        const CForestType& type = doc.m_ForestTypes[item.nTypeIndex];
        TypeSummary s{item.strName.GetAnsi(), {}};
        // Only the first m_nTreeCount entries of m_TypeNames are read.
        for (int32_t k = 0; k < type.m_nTreeCount; ++k)
            s.kinds.push_back(type.m_TypeNames[uint32_t(k)].GetAnsi());
        out.push_back(s);
    }
    return out;
}

} // namespace

TEST_F(WedVegetation, ForestTypesComeFromTheDatabaseAndTheirTreesBecomeObjectTypes)
{
    const std::vector<CForestTypeItem> items = Wed_LoadForestTypes(Doc());
    EXPECT_EQ(Summary(Doc(), items), (std::vector<TypeSummary>{{"Pine Forest", {"STATIC_TREE_PINE"}},
                                                               {"Mixed Forest", {"STATIC_TREE_PINE", "STATIC_TREE_OAK"}}}));
    // Asked for in lower case on purpose: the name is stored in capitals, so finding it shows that
    // the lookup ignores case.
    const int32_t oak = Wed_FindObjectType(Doc(), Q_String("static_tree_oak"));
    // A negative result means not found, so it has to be ruled out before the value is used as an
    // index.
    ASSERT_GE(oak, 0);
    EXPECT_STREQ(Doc().m_ObjectTypes[uint32_t(oak)].m_strObjectName.GetAnsi(), "Oak");
    EXPECT_EQ(Doc().m_ObjectTypes[uint32_t(oak)].m_nTypeValue, 2);
    // Loading again adds nothing: the lists only grow, unique by name.
    const uint32_t types = Doc().m_ForestTypes.GetCount(), objects = Doc().m_ObjectTypes.GetCount();
    EXPECT_EQ(Summary(Doc(), Wed_LoadForestTypes(Doc())), Summary(Doc(), items));
    EXPECT_EQ(Doc().m_ForestTypes.GetCount(), types);
    EXPECT_EQ(Doc().m_ObjectTypes.GetCount(), objects);
}

TEST_F(WedVegetation, DamagedForestTablesGiveWhatTheyCanAndNeverReadPastARow)
{
    struct Case {
        const char* name;
        std::function<void(gamedb::Database&)> change;
        std::vector<TypeSummary> expected;
    } cases[] = {
        {"more trees than tree-type columns",
         [](gamedb::Database& db) { TableOf(db, "MapEditor_ForestTypes").rows[1][1] = 9; },
         {{"Pine Forest", {"STATIC_TREE_PINE"}}, {"Mixed Forest", {"STATIC_TREE_PINE", "STATIC_TREE_OAK"}}}},
        {"a tree type no static object has",
         [](gamedb::Database& db) { TableOf(db, "MapEditor_ForestTypes").rows[1][3] = "STATIC_TREE_BIRCH"; },
         {{"Pine Forest", {"STATIC_TREE_PINE"}}, {"Mixed Forest", {"STATIC_TREE_PINE"}}}},
        {"tree types match ignoring case",
         [](gamedb::Database& db) { TableOf(db, "MapEditor_ForestTypes").rows[1][3] = "static_tree_oak"; },
         {{"Pine Forest", {"STATIC_TREE_PINE"}}, {"Mixed Forest", {"STATIC_TREE_PINE", "STATIC_TREE_OAK"}}}},
        {"a static object of an unnamed type ends the list",
         [](gamedb::Database& db) {
             auto& rows = TableOf(db, "Data_StaticObjects").rows;
             // The row goes in second. Pine Forest is still expected, but Mixed Forest is missing
             // altogether, unlike the birch case, where it stays with the one tree that is known.
             rows.insert(rows.begin() + 1, {99, "Ghost", 20, 1});
         },
         {{"Pine Forest", {"STATIC_TREE_PINE"}}}},
        {"no second tree-type column",
         [](gamedb::Database& db) { TableOf(db, "MapEditor_ForestTypes").columns[3].name = "Tree Type 2"; },
         {}},
        {"no forest types table",
         [](gamedb::Database& db) { TableOf(db, "MapEditor_ForestTypes").name = "MapEditor_Forests"; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDatabase(c.change);
        // The type lists live in the document, so each case gets a new one; otherwise types loaded
        // by an earlier case would still be there.
        MakeDoc();
        EXPECT_EQ(Summary(Doc(), Wed_LoadForestTypes(Doc())), c.expected);
    }
}

TEST_F(WedVegetation, TwoRowsOfOneNameShareOneForestType)
{
    WriteDatabase([](gamedb::Database& db) {
        // Differs from the first row's "Pine Forest" only in case, so it still gives an item of
        // its own, the third, but no third type.
        TableOf(db, "MapEditor_ForestTypes").rows.push_back({"pine forest", 1, "STATIC_TREE_OAK", ""});
    });
    MakeDoc();
    const std::vector<CForestTypeItem> items = Wed_LoadForestTypes(Doc());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].nTypeIndex, items[0].nTypeIndex);
    EXPECT_EQ(Doc().m_ForestTypes.GetCount(), 2u);
}

TEST_F(WedVegetation, TheWildRiceTypeIsRegisteredOnceAndChosen)
{
    EXPECT_TRUE(Wed_RegisterRiceType(Doc()));
    const uint32_t types = Doc().m_ObjectTypes.GetCount();
    EXPECT_TRUE(Wed_RegisterRiceType(Doc()));
    EXPECT_EQ(Doc().m_ObjectTypes.GetCount(), types);
    ASSERT_TRUE(Wed_ChooseRiceType(Doc()));
    EXPECT_STREQ(Doc().m_RiceType.m_strTypeName.GetAnsi(), "OBJECT_STATIC_RICEWILD");
    EXPECT_STREQ(Doc().m_RiceType.m_strObjectName.GetAnsi(), "Wild Rice");
    EXPECT_EQ(Doc().m_RiceType.m_nTypeValue, 56);

    // With the table renamed, a lookup by its usual name fails, which stands for a database
    // without it.
    WriteDatabase([](gamedb::Database& db) { TableOf(db, "Data_Objects").name = "Data_Things"; });
    MakeDoc();
    // Made after MakeDoc, because it records the messages of the document it is given.
    MessageRecorder boxes(Doc());
    EXPECT_FALSE(Wed_RegisterRiceType(Doc()));
    // A failed registration must leave no entry behind, and the check below wants it to fail
    // without a message box.
    EXPECT_LT(Wed_FindObjectType(Doc(), Q_String("OBJECT_STATIC_RICEWILD")), 0);
    EXPECT_TRUE(boxes.Messages().empty());
}
