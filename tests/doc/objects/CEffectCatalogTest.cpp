/*
 * Loads effect and model catalogues from tables that a callback has changed first, and checks what
 * a catalogue takes from them. An effect instance is lent to a holder, the caller's pointer, whose
 * address the pool keeps so that it can clear it when the instance goes back.
 */
#include "CEffectCatalog.h"

#include "AllocationWatch.h"
#include "CModelCatalog.h"
#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using CEffectCatalogFromDatabase = CatalogueTablesFixture;

} // namespace

TEST_F(CEffectCatalogFromDatabase, ATableWithoutFileNamesLoadsNothingAndFillsNoPool)
{
    // Only the column's name changes; the rows keep their file names, which can then no longer be
    // found by column.
    LoadTables([](gamedb::Database& db) { TableOf(db, "Data_Effects").columns[2].name = "File"; });
    CEffectCatalog catalog;
    EXPECT_FALSE(catalog.Load(m_tables));
    EXPECT_EQ(catalog.GetCount(), 0u);
    EXPECT_EQ(catalog.GetEffectPool().GetFreeCount(), 0u);
    Q_ParticleSystem* slot = nullptr;
    EXPECT_EQ(catalog.CreateEffect(1, &slot, 0), nullptr);
}

TEST_F(CEffectCatalogFromDatabase, InstancesComeFromThePoolAndGoBackToIt)
{
    // The load still succeeds with this row; its missing file shows only when an instance is asked
    // for.
    LoadTables([](gamedb::Database& db) { TableOf(db, "Data_Effects").rows.push_back({9, "Gone", "gone.eff", 1}); });
    CEffectCatalog catalog;
    ASSERT_TRUE(catalog.Load(m_tables));
    Q_ParticleSystem* first = nullptr;
    Q_ParticleSystem* second = nullptr;
    ASSERT_NE(catalog.CreateEffect(1, &first, 100), nullptr);
    ASSERT_NE(catalog.CreateEffect(1, &second, 100), nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(catalog.GetEffectPool().GetActiveCount(), 2u);

    catalog.ReleaseEffect(first);
    EXPECT_EQ(first, nullptr); // the pool clears its holder
    EXPECT_EQ(catalog.GetEffectPool().GetActiveCount(), 1u);

    Q_ParticleSystem* none = nullptr;
    EXPECT_EQ(catalog.CreateEffect(77, &none, 0), nullptr); // not listed
    EXPECT_EQ(catalog.CreateEffect(9, &none, 0), nullptr);  // its file is missing, and stays so
    EXPECT_EQ(catalog.CreateEffect(9, &none, 0), nullptr);
    EXPECT_EQ(none, nullptr);

    // Releasing the catalogue takes every instance back.
    catalog.Release();
    // This holder was not released by hand, so its null comes from the catalogue's Release.
    EXPECT_EQ(second, nullptr);
}

TEST_F(CEffectCatalogFromDatabase, ACatalogueHasAnEntryPerRowReadWhateverRowCountTheTableDeclares)
{
    // The demo's tables hold a few rows; a damaged count declares millions.
    struct Case {
        const char* table;
        // Builds a catalogue of its own in each call, so no entries carry over from an earlier
        // count; a failed load counts as 0.
        std::function<uint32_t(CDataTables&)> load; // the entries loaded
    };
    const Case cases[] = {
        {"Data_Effects",
         [](CDataTables& tables) {
             CEffectCatalog catalog;
             return catalog.Load(tables) ? catalog.GetCount() : 0u;
         }},
        {"Data_Models",
         [](CDataTables& tables) {
             CModelCatalog catalog;
             return catalog.Load(tables) ? catalog.GetCount() : 0u;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Loads the undamaged tables again, as the case before left a damaged count in m_tables.
        LoadTables([](gamedb::Database&) {});
        const uint32_t rows = c.load(m_tables);
        ASSERT_GT(rows, 0u);
        for (const uint32_t declared : {rows + 1, 3014757u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(declared);
            LoadTablesDeclaringRows(c.table, declared);
            uint32_t loaded = 0;
            const AllocationStats asked = Measure([&] { loaded = c.load(m_tables); });
            // The limit is 1048576 bytes. Space set aside for 3014757 declared entries would pass
            // it even at one byte an entry.
            EXPECT_LT(asked.largest, size_t(1) << 20);
            // The rows past the real ones are what follows in the file: as
            // many as it holds, no more.
            EXPECT_GE(loaded, rows);
            EXPECT_LT(loaded, 1000u);
        }
    }
}
