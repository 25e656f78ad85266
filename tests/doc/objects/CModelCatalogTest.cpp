/*
 * Checks the catalogue that maps a type number to a model: what makes Load fail, which row wins
 * when a type is listed twice, what GetModelBounds writes when it returns false, and what is left
 * after a model file fails to load. Each test calls LoadTables first, so that m_tables holds the
 * demo tables with the test's change before a fresh catalogue loads from them.
 */
#include "CModelCatalog.h"

#include "ObjectTestSupport.h"

#include "Q_Model.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using CModelCatalogFromDatabase = CatalogueTablesFixture;

} // namespace

TEST_F(CModelCatalogFromDatabase, LoadFailsWithoutTheTableItsColumnsOrRows)
{
    // A column is taken away by renaming it, so the rows keep their number of cells and only a
    // lookup by column name can notice.
    const struct {
        const char* name;
        std::function<void(gamedb::Database&)> change;
    } cases[] = {
        {"no table", [](gamedb::Database& db) { TableOf(db, "Data_Models").name = "Data_Other"; }},
        {"no FileName column", [](gamedb::Database& db) { TableOf(db, "Data_Models").columns[1].name = "File"; }},
        {"no Type column", [](gamedb::Database& db) { TableOf(db, "Data_Models").columns[0].name = "Kind"; }},
        {"no rows", [](gamedb::Database& db) { TableOf(db, "Data_Models").rows.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTables(c.change);
        CModelCatalog catalog;
        EXPECT_FALSE(catalog.Load(m_tables));
        EXPECT_EQ(catalog.GetCount(), 0u);
        EXPECT_EQ(catalog.GetModel(10), nullptr);
    }
}

TEST_F(CModelCatalogFromDatabase, TheFirstRowOfATypeIsTheOneUsedAndItsModelIsShared)
{
    // A second row for the house's type names the tower's file.
    LoadTables([](gamedb::Database& db) { TableOf(db, "Data_Models").rows.push_back({10, "tower.mdl", 0}); });
    CModelCatalog catalog;
    ASSERT_TRUE(catalog.Load(m_tables));
    // The model is asked for before its bounds, because GetModelBounds fails for a listed type
    // whose model was never requested, as the next test shows.
    Q_Model* house = catalog.GetModel(10);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(catalog.GetModel(10), house);
    Q_OBBox box;
    float rootHeight = -1.0f;
    ASSERT_TRUE(catalog.GetModelBounds(10, box, rootHeight));
    // halfExtents holds half the size, so a height of 3 gives 1.5; the tower's file would have
    // given 4.
    EXPECT_FLOAT_EQ(box.halfExtents.z, 1.5f); // the house is 3 high, the tower 8
    // The model's default animation runs.
    EXPECT_EQ(house->GetCurrentAnimation(), house->FindDefaultAnimation());
}

TEST_F(CModelCatalogFromDatabase, BoundsAreClearedForAModelNotLoadedAndUntouchedForATypeNotListed)
{
    LoadTables([](gamedb::Database&) {});
    CModelCatalog catalog;
    ASSERT_TRUE(catalog.Load(m_tables));
    Q_OBBox box;
    // The 7s and the 5 are marks: they tell values left untouched from values cleared to 0.
    box.halfExtents = Q_Vec3(7.0f, 7.0f, 7.0f);
    float rootHeight = 5.0f;
    EXPECT_FALSE(catalog.GetModelBounds(999, box, rootHeight));
    EXPECT_EQ(box.halfExtents.x, 7.0f);
    EXPECT_EQ(rootHeight, 5.0f);
    EXPECT_FALSE(catalog.GetModelBounds(11, box, rootHeight)); // listed, never asked for
    EXPECT_EQ(box.halfExtents.x, 0.0f);
    EXPECT_EQ(rootHeight, 0.0f);
}

TEST_F(CModelCatalogFromDatabase, AModelFileThatDoesNotLoadIsTriedAgainLater)
{
    LoadTables([](gamedb::Database& db) { TableOf(db, "Data_Models").rows.push_back({99, "missing.mdl", 0}); });
    CModelCatalog catalog;
    ASSERT_TRUE(catalog.Load(m_tables));
    EXPECT_EQ(catalog.GetModel(99), nullptr);
    EXPECT_EQ(catalog.GetModel(99), nullptr);
    // The added row is the last entry. It stays listed with a null model after both failed
    // requests.
    const CModelCatalog::Entry* last = catalog.GetEntry(catalog.GetCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->nType, 99);
    EXPECT_EQ(last->pModel, nullptr);
    // A type without a row gives null too, so null alone does not tell an unlisted type from a
    // file that failed to load.
    EXPECT_EQ(catalog.GetModel(123456), nullptr);
}
