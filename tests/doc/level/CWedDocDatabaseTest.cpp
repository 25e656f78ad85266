/*
 * Checks the catalogues a CWedDoc holds as soon as it is constructed on the demo folder: pathing
 * categories, sound events, unit shadows, building decals, forest alerts and tile set names. Most
 * catalogue tests flatten the entries to strings and compare whole vectors, so order and count are
 * checked along with the text. The CWedDocLoaders tests alter database rows first and then
 * construct their own document, to pin down what a missing or repeated row does to the entries
 * made from it.
 */
#include "WedDoc.h"

#include "DemoDatabase.h"
#include "DemoNames.h"
#include "DocFixture.h"
#include "GameDbWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using CWedDocCatalogues = DocFixture;

// A document on the demo folder whose database a test changed first.
class CWedDocLoaders : public DemoFolderFixture {
  protected:
    // The change has to be in the written database before the document is constructed: the tests
    // read the catalogues straight from the returned reference, with no load call in between. The
    // reference is valid until TearDown or the next MakeWith.
    CWedDoc& MakeWith(const std::function<void(gamedb::Database&)>& change)
    {
        WriteDatabase(change);
        m_doc = std::make_unique<CWedDoc>();
        return *m_doc;
    }
    void TearDown() override
    {
        // The document goes before the base fixture's teardown, so it never outlives what
        // DemoFolderFixture set up for it.
        m_doc.reset();
        DemoFolderFixture::TearDown();
    }
    std::unique_ptr<CWedDoc> m_doc;
};

std::string Text(const Q_String& s)
{
    // Constructing a std::string from a null pointer is undefined, so a string without text
    // compares as "".
    return s.GetAnsi() ? s.GetAnsi() : "";
}

} // namespace

TEST_F(CWedDocCatalogues, TheDemoFolderFillsEveryCatalogue)
{
    const CWedDoc& doc = Doc();
    std::vector<std::string> categories;
    for (const CPathingCategoryRecord& record : doc.m_PathingCategories)
        categories.push_back(Text(record.desc.displayName) + "/" + Text(record.desc.categoryName) + "/" +
                             std::to_string(record.desc.type));
    EXPECT_EQ(categories, (std::vector<std::string>{"Infantry/PATHING_INFANTRY/0", "Cavalry/PATHING_CAVALRY/1",
                                                    "Siege/PATHING_SIEGE/2", "Peasant/PATHING_PEASANT/3"}));

    std::vector<std::string> events;
    for (uint32_t i = 0; i < doc.m_SoundEvents.GetCount(); ++i) {
        const CSoundEventEntry& e = doc.m_SoundEvents[i];
        events.push_back(Text(e.strEventType) + "/" + Text(e.strName) + "/" + Text(e.strSoundType) + "/" +
                         Text(e.strFileName));
    }
    // "Campfire" is not placeable in the editor.
    EXPECT_EQ(events, (std::vector<std::string>{"SOUNDEVENT_AMBIENT_BIRDS/Birds/SOUND_AMBIENT_BIRDS/birds.wav",
                                                "SOUNDEVENT_AMBIENT_WIND/Wind/SOUND_AMBIENT_WIND/wind.wav",
                                                "SOUNDEVENT_AMBIENT_RIVER/River/SOUND_AMBIENT_RIVER/river.wav"}));

    std::vector<std::string> shadows;
    // std::to_string prints six decimals, which is why a size of 1.1f is expected as "1.100000".
    for (uint32_t i = 0; i < doc.m_UnitShadows.GetCount(); ++i)
        shadows.push_back(Text(doc.m_UnitShadows[i].strUnitType) + "/" +
                          std::to_string(doc.m_UnitShadows[i].fShadowSize));
    EXPECT_EQ(shadows, (std::vector<std::string>{"UNIT_PEASANT/1.000000", "UNIT_SPEARMAN/1.100000",
                                                 "UNIT_HORSEMAN/2.000000"}));

    ASSERT_EQ(doc.m_BuildingDecals.GetCount(), 2u);
    const CBuildingDecalEntry& house = doc.m_BuildingDecals[0];
    // The stored decal paths are full ones, so the expected prefix comes from the document itself
    // and does not depend on where the demo folder lies.
    std::string decals = Text(doc.ProgramPath("Models\\decals\\"));
    EXPECT_EQ(Text(house.strBuildingType), "BUILDING_HOUSE");
    EXPECT_EQ(Text(house.strDecals[0]), decals + demo::kDecalConstruction);
    // Three decals name the same material type: each gets its path.
    for (int d = 1; d <= 3; ++d)
        EXPECT_EQ(Text(house.strDecals[d]), decals + demo::kDecalHouse) << d;
    // The five slots run construction, three times the house decal, then ruins.
    EXPECT_EQ(Text(house.strDecals[4]), decals + demo::kDecalRuins);

    std::vector<std::string> alerts;
    for (uint32_t i = 0; i < doc.m_ForestAlerts.GetCount(); ++i) {
        const CForestAlertEntry& a = doc.m_ForestAlerts[i];
        alerts.push_back(Text(a.strType) + "/" + Text(a.strName) + "/" + Text(a.strAmbientSound) + "/" +
                         Text(a.strParticleEffect));
    }
    EXPECT_EQ(alerts, (std::vector<std::string>{
                          "FORESTALERT_BIRDS/Startled Birds/SOUNDEVENT_AMBIENT_BIRDS/EFFECT_NONE",
                          "FORESTALERT_FIREFLIES/Fireflies/SOUNDEVENT_AMBIENT_WIND/EFFECT_FIREFLIES"}));
}

TEST_F(CWedDocCatalogues, TheTileSetListNamesTheTerrainFoldersTileSets)
{
    std::vector<std::string> names;
    for (Q_ListNode<Q_String>* node = Doc().m_TileSetNames.head; node; node = node->next)
        names.push_back(Text(node->item));
    EXPECT_EQ(names, std::vector<std::string>{"Meadow.tts"});
    // With the folder gone, a second listing has to drop "Meadow.tts": a list that was only added
    // to would still count 1.
    std::filesystem::remove_all(Folder() / "Terrain");
    Doc().ListTileSets();
    EXPECT_EQ(Doc().m_TileSetNames.count, 0u);
}

TEST_F(CWedDocLoaders, ASoundWhoseTypeNoSoundRowHasGetsNoFileName)
{
    // Erasing row 1 takes away the sound type that the second event refers to. The event must stay
    // in the catalogue, so the count is still 3 and only its file name is empty.
    CWedDoc& doc = MakeWith([](gamedb::Database& db) { TableOf(db, "Data_Sounds").rows.erase(
                                                           TableOf(db, "Data_Sounds").rows.begin() + 1); });
    ASSERT_EQ(doc.m_SoundEvents.GetCount(), 3u);
    EXPECT_EQ(Text(doc.m_SoundEvents[0].strFileName), "birds.wav");
    EXPECT_EQ(Text(doc.m_SoundEvents[1].strFileName), "");
}

TEST_F(CWedDocLoaders, TheFirstRowOfAUnitTypeGivesItsShadowSize)
{
    CWedDoc& doc = MakeWith([](gamedb::Database& db) {
        gamedb::Table& units = TableOf(db, "Data_Units");
        // A copy of row 0 that differs only in cell 4 goes to the end of the table. The expected
        // size stays 1.0 and not 9.0, and the count of 3 shows that the repeat adds no entry.
        std::vector<gamedb::Cell> again = units.rows[0];
        again[4] = 9.0f;
        units.rows.push_back(again);
    });
    ASSERT_EQ(doc.m_UnitShadows.GetCount(), 3u);
    EXPECT_EQ(doc.m_UnitShadows[0].fShadowSize, 1.0f);
}

TEST_F(CWedDocLoaders, ADecalWhoseMaterialNoRowHasIsEmpty)
{
    CWedDoc& doc = MakeWith([](gamedb::Database& db) {
        gamedb::Table& materials = TableOf(db, "Data_Materials");
        // The row is found by its file name cell and not by position. std::get throws if that cell
        // holds another type, so a changed column order fails loudly here.
        std::erase_if(materials.rows, [](const std::vector<gamedb::Cell>& row) {
            return std::get<std::u16string>(row[2].value) == u"decal_ruins.tga";
        });
    });
    EXPECT_EQ(Text(doc.m_BuildingDecals[0].strDecals[4]), "");
    // Slot 0 still has its path, so the empty slot 4 comes from the erased row and not from a
    // table that failed to load.
    EXPECT_NE(Text(doc.m_BuildingDecals[0].strDecals[0]), "");
}
