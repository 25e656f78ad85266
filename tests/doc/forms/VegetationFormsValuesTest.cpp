/*
 * Fills a level with forest and clears its trees and rice, checking what the document, the message
 * boxes and the redraw hints show after each step. The fixture first gives the whole terrain one
 * tile code, and each test then sets the terrain class number, which picks the forest type to
 * plant. The document and its recorders live through a whole test, so cases run in a loop empty
 * them before acting.
 */
#include "VegetationFormsValues.h"

#include "WedDoc.h"
#include "WedStrings.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A document, a new 64-tile level and recorders.
class WedVegetationTool : public NewLevelFixture {
  protected:
    // Leaves early if the base fixture is not ready, before the document and its terrain are
    // touched; m_hints then stays null, which TearDown accepts.
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        m_hints = std::make_unique<HintRecorder>(*m_doc);
        // Grass, the demo's forest kind, everywhere.
        Q_Terrain& terrain = *m_doc->GetTerrain();
        // Tile codes are stored per vertex, so the range is vertex columns times vertex rows, not
        // tiles.
        std::fill(terrain.m_pTileCodes,
                  terrain.m_pTileCodes + terrain.m_nVertexColumns * terrain.m_nVertexRows, uint8_t('G'));
    }
    void TearDown() override
    {
        // The recorder was built on the document, so it goes before the base class tears down.
        m_hints.reset();
        NewLevelFixture::TearDown();
    }
    std::unique_ptr<HintRecorder> m_hints;
};

} // namespace

TEST_F(WedVegetationTool, FillForestUsesTheTileSetsForestTypeAndRefusesANumberWithoutOne)
{
    CWedDoc& doc = *m_doc;
    const std::vector<CForestTypeItem> items = Wed_LoadForestTypes(doc);
    // For the filled cases the number is also the index into items: class 1 must plant the type
    // named by items[1]. The numbers -1, 7 and 2 have no forest type here and are refused.
    struct Case {
        int32_t number;
        bool filled;
    } cases[] = {{-1, false}, {7, false}, {2, false}, {1, true}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Trees left by an earlier case would spoil the counts below.
        doc.m_Forest.ClearTrees(doc.GetTerrain());
        m_boxes->Clear();
        m_hints->Clear();
        doc.GetTerrain()->m_nTerrainClass = c.number;
        EXPECT_EQ(Wed_FillForest(doc, items), c.filled);
        if (c.filled) {
            EXPECT_TRUE(m_boxes->Ids().empty());
            EXPECT_GT(doc.m_Forest.GetTreeCount(), 0u);
            ASSERT_NE(doc.m_Forest.GetForestType(), nullptr);
            EXPECT_STREQ(doc.m_Forest.GetForestType()->strName.GetAnsi(),
                         items[size_t(c.number)].strName.GetAnsi());
            EXPECT_EQ(m_hints->Hints(),
                      (std::vector<HintRecorder::Hint>{{WedOrigin::kRasterView, WedHint::kRedraw}}));
        } else {
            EXPECT_EQ(m_boxes->Ids(), std::vector<uint32_t>{IDS_NO_FOREST_TYPE});
            EXPECT_EQ(doc.m_Forest.GetTreeCount(), 0u);
            EXPECT_TRUE(m_hints->Hints().empty());
        }
    }
}

TEST_F(WedVegetationTool, ClearingEverythingIsAskedFirstAndCancelChangesNothing)
{
    CWedDoc& doc = *m_doc;
    doc.GetTerrain()->m_nTerrainClass = 0;
    ASSERT_TRUE(Wed_FillForest(doc, Wed_LoadForestTypes(doc)));
    ASSERT_TRUE(Wed_RegisterRiceType(doc) && Wed_ChooseRiceType(doc));
    ASSERT_TRUE(doc.m_Rice.AddPlant(doc.GetTerrain(), 4, 4, 100, 0));
    const uint32_t trees = doc.m_Forest.GetTreeCount();
    ASSERT_GT(trees, 0u);
    struct Case {
        const char* what;
        std::function<bool(CWedDoc&)> clear;
        const char* text;
        const char* caption;
    } cases[] = {
        {"trees", Wed_ClearAllTrees, "Are you sure you want to remove all trees?", "Remove Trees"},
        {"rice", Wed_ClearAllRice, "Are you sure you want to remove all Rice?", "Remove Rice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes->Clear();
        m_hints->Clear();
        // The answer is set before the call, because the question is asked and answered inside it.
        m_boxes->Answer(WedAnswer::kCancel);
        EXPECT_FALSE(c.clear(doc));
        ASSERT_EQ(m_boxes->Messages().size(), 1u);
        EXPECT_EQ(m_boxes->Messages()[0].text, c.text);
        EXPECT_EQ(m_boxes->Messages()[0].caption, c.caption);
        EXPECT_EQ(m_boxes->Messages()[0].buttons, WedButtons::kOKCancel);
        EXPECT_TRUE(m_hints->Hints().empty());
        EXPECT_EQ(doc.m_Forest.GetTreeCount(), trees);
        EXPECT_EQ(doc.m_Rice.GetPlantCount(), 1u);
    }
    m_boxes->Answer(WedAnswer::kOK);
    EXPECT_TRUE(Wed_ClearAllTrees(doc));
    // Each clearing asks its own question, so the answer is given again.
    m_boxes->Answer(WedAnswer::kOK);
    EXPECT_TRUE(Wed_ClearAllRice(doc));
    EXPECT_EQ(doc.m_Forest.GetTreeCount(), 0u);
    EXPECT_EQ(doc.m_Rice.GetPlantCount(), 0u);
    // Clearing removes the plants but keeps the chosen rice type.
    EXPECT_STREQ(doc.m_Rice.GetRiceType().m_strTypeName.GetAnsi(), "OBJECT_STATIC_RICEWILD");
}
