/*
 * Feeds hand-made ticks straight into CViewTerrainTools, with no window or mouse, and reads the
 * outcome from vertex heights, plants and the document's history. Each tick stamps the brush
 * footprint at a vertex and then runs one action. The first-tick flag parts one stroke from the
 * next: a first tick opens a history step, and later ticks join it.
 */
#include "ViewTerrainTools.h"

#include "WedDoc.h"
#include "WedFootprint.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ViewTerrainTools : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto* terrain = new Q_Terrain;
        ASSERT_TRUE(terrain->Create(16, 16, nullptr));
        // The document holds the terrain and the array below from here on; TearDown frees neither.
        m_doc->m_World.m_pTerrain = terrain;
        // One value a vertex, 17 * 17 for 16 by 16 tiles, all zero because of the trailing
        // parentheses.
        m_doc->m_pVertexValues = new int32_t[17 * 17]();
        m_view = std::make_unique<FakeViewServices>(*m_doc);
        m_doc->m_CurrentBrush.m_nWidth = m_doc->m_CurrentBrush.m_nHeight = 4;
        // Built after the size is set, so that the map fits the 4 by 4 brush.
        m_doc->m_CurrentBrush.BuildFalloffMap();
        tools = std::make_unique<CViewTerrainTools>(*m_doc);
    }
    void TearDown() override
    {
        // Both were built on *m_doc, so they go before the base TearDown, in the reverse order of
        // their making.
        tools.reset();
        m_view.reset();
        DocEngineFixture::TearDown();
    }
    // Rows of 17 vertices: (8, 8) is item 8 + 8 * 17 = 144. Being a reference, it also lets a test
    // set a height.
    float& Height(int x, int y) { return m_doc->GetTerrain()->m_pVertices[x + y * 17].height; }
    // One tick of a stroke over vertex (x, y).
    bool Tick(CViewToolAction action, int x, int y, bool first, bool control = false, int dy = 0)
    {
        CViewToolTick tick;
        // Vertices stand 2 units apart, so vertex 8 lies at 16.0. The hit takes the vertex's
        // present height, as changed by earlier ticks.
        tick.hit = Q_Vec3(float(x) * 2.0f, float(y) * 2.0f, Height(x, y));
        tick.bHit = true;
        tick.bFirst = first;
        tick.bLeft = true;
        tick.bControl = control;
        tick.dy = dy;
        // Stamped before the run, so that the tool works on this tick's footprint and not the last
        // one's.
        Wed_StampBrushFootprint(*m_doc, tick.hit, nullptr, nullptr);
        return tools->Run(action, tick);
    }
    std::vector<std::string> Steps() const { return RecordHistory(*m_doc).steps; }

    std::unique_ptr<FakeViewServices> m_view;
    std::unique_ptr<CViewTerrainTools> tools;
};

} // namespace

TEST_F(ViewTerrainTools, AStrokeOfTicksIsOneStepWithChildren)
{
    ASSERT_TRUE(Tick(CViewToolAction::PaintHeight, 8, 8, true));
    ASSERT_TRUE(Tick(CViewToolAction::PaintHeight, 9, 8, false));
    ASSERT_TRUE(Tick(CViewToolAction::PaintHeight, 10, 8, false));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "Paint Height[Paint Height, Paint Height]"}));
    EXPECT_GT(Height(9, 8), 0.0f);
    // A new stroke is a new step; Ctrl lowers.
    ASSERT_TRUE(Tick(CViewToolAction::PaintHeight, 4, 4, true, true));
    EXPECT_LT(Height(4, 4), 0.0f);
    // The starting entry and two strokes; the two Undos below go back to the start.
    EXPECT_EQ(Steps().size(), 3u);
    m_doc->Undo();
    m_doc->Undo();
    EXPECT_EQ(Height(9, 8), 0.0f);
}

TEST_F(ViewTerrainTools, FlattenKeepsTheStrokesFirstHeightAcrossHills)
{
    Height(8, 8) = 2.0f;
    Height(12, 8) = 9.0f;
    ASSERT_TRUE(Tick(CViewToolAction::Flatten, 8, 8, true));
    ASSERT_TRUE(Tick(CViewToolAction::Flatten, 12, 8, false));
    // The first tick hit ground at 2.0, and that height holds for the stroke, though the second
    // tick hits a hill of 9.0.
    EXPECT_EQ(Height(12, 8), 2.0f);
    EXPECT_EQ(tools->GetStrokeHeight(), 2.0f);

    m_doc->m_bFlattenFixed = 1;
    m_doc->m_fFlattenHeight = -3.0f;
    // With the fixed height switched on, the ground goes to -3.0 although the tick hit it at 0.
    ASSERT_TRUE(Tick(CViewToolAction::Flatten, 4, 4, true));
    EXPECT_EQ(Height(4, 4), -3.0f);
}

TEST_F(ViewTerrainTools, PushPullFollowsTheMouseUpAndDown)
{
    // Push and pull moves the selected vertices, so a selection has to come first.
    Tick(CViewToolAction::SelectVertices, 8, 8, true);
    ASSERT_GT(m_doc->m_Selection.count, 0u);
    ASSERT_TRUE(Tick(CViewToolAction::PushPull, 8, 8, true, false, 0));
    ASSERT_TRUE(Tick(CViewToolAction::PushPull, 8, 8, false, false, -5)); // mouse up: raise
    ASSERT_TRUE(Tick(CViewToolAction::PushPull, 8, 8, false, false, -3));
    // The moves add up to -8, which raises by 2.0: a quarter unit for each count. The 4 back down
    // then leave 1.0.
    EXPECT_EQ(Height(8, 8), 2.0f);
    ASSERT_TRUE(Tick(CViewToolAction::PushPull, 8, 8, false, false, 4)); // down: lower
    EXPECT_EQ(Height(8, 8), 1.0f);
    // Selecting adds no step, and all the push and pull ticks are one, so a single Undo brings the
    // height back to 0.
    EXPECT_EQ(Steps().size(), 2u);
    m_doc->Undo();
    EXPECT_EQ(Height(8, 8), 0.0f);
}

TEST_F(ViewTerrainTools, PathDataPaintsOnlyWhenSwitchedOnWithACategory)
{
    m_doc->m_nPassabilityPaint = 0;
    EXPECT_FALSE(Tick(CViewToolAction::PathData, 8, 8, true));
    m_doc->m_nPassabilityPaint = 1;
    m_doc->m_nPassabilityCategory = -1;
    EXPECT_FALSE(Tick(CViewToolAction::PathData, 8, 8, true));
    // Refused ticks leave no trace: only the starting entry is there.
    EXPECT_EQ(Steps().size(), 1u);
}

TEST_F(ViewTerrainTools, ForestAndRiceTicksPlantAndWithCtrlRemove)
{
    CWedDoc& doc = *m_doc;
    CForestType pines;
    pines.strName = "Pines";
    pines.AddTree(20, 1, "Pine", "STATIC_TREE_PINE");
    doc.m_Forest.Init(&doc, &doc.m_ModelCatalog, CForest::CellCountOf(16, 16));
    // The forest is given the address of a local, which has to live until the last forest tick.
    doc.m_Forest.SetForestType(&pines);
    doc.m_Rice.Init(&doc, &doc.m_ModelCatalog, 16 * 16, nullptr);
    // Made after the set-up, so that it records only what the ticks send.
    HintRecorder hints(doc);

    ASSERT_TRUE(Tick(CViewToolAction::Forest, 8, 8, true));
    EXPECT_NE(doc.m_Forest.GetTreeInCell(CForest::CellOf(8, 8, 16)), nullptr);
    // The forest form hears of the tick.
    EXPECT_EQ(hints.Codes(), std::vector<WedHint>{WedHint::kForestPaintStep});
    // Marked as a first tick, so the removal is a step of its own, not a child of the planting.
    ASSERT_TRUE(Tick(CViewToolAction::Forest, 8, 8, true, true));
    EXPECT_EQ(doc.m_Forest.GetTreeCount(), 0u);

    ASSERT_TRUE(Tick(CViewToolAction::Rice, 8, 8, true));
    EXPECT_GT(doc.m_Rice.GetPlantCount(), 0u);
    ASSERT_TRUE(Tick(CViewToolAction::Rice, 8, 8, true, true));
    EXPECT_EQ(doc.m_Rice.GetPlantCount(), 0u);
    // Planting and removing record the same name, hence two equal steps for each tool.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "Paint Forest", "Paint Forest", "Paint Rice",
                                                 "Paint Rice"}));
}
