/*
 * Tests how lakes are painted, carved and reflowed when the ground under them changes. A lake's
 * extent is held twice, as flags and a water body id in the terrain's vertices and as vertex sets
 * in the CLake, so the tests look at both sides. The reflow tests share a pattern: build a lake,
 * list its id as affected, change heights by hand, call Reflow and inspect the outcome. The later
 * tests go through a history step with undo and through whole strokes of several ticks.
 */
#include "ViewLakes.h"
#include "WedStroke.h"

#include "CLakeList.h"
#include "CTerrainSteps.h"
#include "WedFootprint.h"
#include "WedStrings.h"

#include "LakeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Q_TerrainVertexFlags::kLake;
using Q_TerrainVertexFlags::kShore;

class ViewLakesTest : public LakeFixture {
  protected:
    CViewLakes& View() { return m_view->lakes; }
    // Replaces the list instead of adding to it. The order of the ids matters, because lakes that
    // merge go into the first one listed.
    void Affect(std::initializer_list<int32_t> ids)
    {
        View().m_AffectedLakes.Clear();
        for (int32_t id : ids)
            View().m_AffectedLakes.AddTail(id);
    }
    // Copies the linked list into a vector so that a test can compare contents and order in one
    // expectation.
    std::vector<int32_t> Affected()
    {
        std::vector<int32_t> out;
        for (const Q_ListNode<int32_t>* node = View().m_AffectedLakes.head; node; node = node->next)
            out.push_back(node->item);
        return out;
    }
    // Makes footprint entries of full weight. The index has to name the same vertex as x and y, so
    // it is derived from them here.
    std::vector<CBrushVertex> Entries(std::initializer_list<std::pair<int, int>> points)
    {
        std::vector<CBrushVertex> out;
        for (auto [x, y] : points) {
            CBrushVertex entry;
            entry.weight = 1.0f;
            entry.x = x;
            entry.y = y;
            entry.index = Index(x, y);
            out.push_back(entry);
        }
        return out;
    }
    // Heights and the affected list must be set before this call; the entries tell the reflow
    // which vertices the brush covered.
    bool Reflow(const std::vector<CBrushVertex>& entries)
    {
        return View().ReflowLakes(Doc(), false, entries.data(), int32_t(entries.size()));
    }
};

TEST(ViewLakes, GetNeighboursListsTheSurroundingVerticesInTheFixedOrder)
{
    // A grid of 4 x 4 vertices.
    const struct {
        const char* name;
        // A vertex number is column + row x 4, so 5 is column 1 of row 1. Its neighbours are
        // listed as the next row 8, 9, 10, then the two beside it, then the previous row 0, 1, 2.
        // Edges and corners have orders of their own, not just this one with gaps.
        int32_t k;
        std::vector<int32_t> expected;
    } cases[] = {
        {"interior", 5, {8, 9, 10, 4, 6, 0, 1, 2}},
        {"first row", 1, {0, 2, 4, 5, 6}},
        {"last row", 13, {12, 14, 8, 9, 10}},
        {"first column", 4, {8, 9, 5, 1, 0}},
        {"last column", 7, {10, 11, 6, 2, 3}},
        {"first row, first column", 0, {4, 5, 1}},
        {"first row, last column", 3, {6, 7, 2}},
        {"last row, first column", 12, {13, 9, 8}},
        {"last row, last column", 15, {14, 10, 11}},
    };
    std::vector<int32_t> out;
    for (const auto& c : cases) {
        // The same vector serves all cases, so the function has to replace what the case before
        // left in it.
        CViewLakes::GetNeighbours(c.k, 4, 4, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST_F(ViewLakesTest, PaintLakesRefusesASmallBrushOrAMissingTerrainWithAMessage)
{
    const struct {
        const char* name;
        uint32_t w, h;
        bool footprint;
        uint32_t message;
    } cases[] = {
        {"a 3 x 5 brush", 3, 5, true, IDS_LAKE_BRUSH_TOO_SMALL},
        {"a 5 x 3 brush", 5, 3, true, IDS_LAKE_BRUSH_TOO_SMALL},
        {"off the terrain with a 4 x 4 brush", 4, 4, false, IDS_LAKE_NEEDS_TERRAIN},
        {"off the terrain with a 3 x 3 brush", 3, 3, false, IDS_LAKE_BRUSH_TOO_SMALL},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so that a message from an earlier row is not counted again.
        MessageRecorder messages(Doc());
        SetBrush(c.w, c.h, 1.0f);
        // An empty footprint acts as a brush off the terrain. The 3 x 3 row has both reasons for a
        // refusal and expects the brush message, so the size is checked before the terrain; 4 x 4
        // gets past the size check.
        SetFootprint(c.footprint ? Square(10, 10, 4) : std::vector<CBrushVertex>{});
        CWedStroke stroke(Doc());
        EXPECT_EQ(View().PaintLakes(Doc(), 0, stroke), CViewLakes::Result::kMessage) << c.name;
        EXPECT_EQ(messages.Ids(), std::vector<uint32_t>{c.message}) << c.name;
        // A refusal must leave neither an undo step nor a lake behind.
        EXPECT_FALSE(Doc().CanUndo()) << c.name;
        EXPECT_EQ(Lakes().GetCount(), 0u) << c.name;
    }
}

TEST_F(ViewLakesTest, CarveLakeBedLowersTheWaterTowardsTheFloor)
{
    const struct {
        const char* name;
        float strength;
        // The carve takes 2 x weight x strength off the ground at 9. Full strength would reach 7
        // and is held at the floor, 7.5; a quarter takes 0.5 and ends at 8.5.
        float expected;
    } cases[] = {
        {"full strength stops at the floor", 1.0f, 7.5f},
        {"quarter strength", 0.25f, 8.5f},
    };
    for (const auto& c : cases) {
        // Starts each case with one new lake, as carving changes the vertex and would otherwise
        // carry over into the next case.
        Lakes().RemoveAll();
        CLake* lake = Lakes().NewLake(Doc(), 0, 10.0f);
        Vertex(20, 20).height = 9.0f;
        lake->JoinUnderWater(Vertex(20, 20));
        SetBrush(4, 4, c.strength);
        const std::vector<CBrushVertex> entries = Entries({{20, 20}});
        CLakeBedArgs args;
        args.pDoc = &Doc();
        args.pEntries = entries.data();
        args.nCount = 1;
        args.pBrush = &Doc().m_CurrentBrush;
        args.fMaxLakeDepth = 3.0f; // floor 10 + 0.5 - 3
        CViewLakes::CarveLakeBed(args, *lake);
        EXPECT_FLOAT_EQ(Vertex(20, 20).height, c.expected) << c.name;
        EXPECT_EQ(Terrain().m_waterBodies.count, 1u) << c.name;
    }
}

TEST_F(ViewLakesTest, AVertexRaisedAboveTheSurfaceBesideWaterBecomesShore)
{
    CLake* lake = BuildLake(10, 10, 6); // level -0.5, bed at -1
    ASSERT_NE(lake, nullptr);
    Affect({lake->m_nId});
    Vertex(12, 12).height = 0.0f;
    ASSERT_TRUE(Reflow(Entries({{12, 12}})));
    EXPECT_FALSE(lake->m_UnderWater.Contains(&Vertex(12, 12)));
    EXPECT_TRUE(lake->m_Shore.Contains(&Vertex(12, 12)));
    // The mask leaves the two lake flags, so equality demands that kShore is set and kLake is
    // cleared. The vertex keeps the lake's id, because shore belongs to the lake as well.
    EXPECT_EQ(Vertex(12, 12).flags & (kLake | kShore), kShore);
    EXPECT_EQ(Vertex(12, 12).waterBody, lake->m_nId);
    EXPECT_TRUE(LakesAreConsistent());
}

TEST_F(ViewLakesTest, ALakeWhoseLastWaterRisesIsDeletedAndLeavesNoIds)
{
    CLake* lake = BuildLake(10, 10, 3); // one vertex under water
    ASSERT_NE(lake, nullptr);
    // Copied beforehand because the reflow deletes the lake, after which the pointer must not be
    // used.
    const int32_t id = lake->m_nId;
    Affect({id});
    Vertex(11, 11).height = 1.0f;
    ASSERT_TRUE(Reflow(Entries({{11, 11}})));
    EXPECT_EQ(Lakes().FindLake(id), nullptr);
    EXPECT_TRUE(Affected().empty());
    // Covers the whole 3 x 3 block: the eight shore vertices have to be released along with the
    // one that was under water.
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x) {
            EXPECT_EQ(Vertex(x, y).waterBody, 0);
            EXPECT_EQ(Vertex(x, y).flags & (kLake | kShore), 0u);
        }
    EXPECT_EQ(Terrain().m_waterBodies.count, 0u);
}

TEST_F(ViewLakesTest, AShoreLoweredToTheSurfaceLetsTheWaterFlowOverLowGround)
{
    CLake* lake = BuildLake(10, 10, 6); // x 10..15, level -0.5
    ASSERT_NE(lake, nullptr);
    Affect({lake->m_nId});
    // The shore vertex comes down to exactly the lake's level, which already counts as low enough
    // to flood. The three vertices beyond it lie 0.1 lower, so water can pass through this gap.
    Vertex(15, 12).height = -0.5f;
    for (int y = 11; y < 14; ++y)
        Vertex(16, y).height = -0.6f;
    ASSERT_TRUE(Reflow(Square(14, 11, 3)));
    for (int y = 11; y < 14; ++y) {
        EXPECT_TRUE(lake->m_UnderWater.Contains(&Vertex(16, y))) << y;
        EXPECT_EQ(Vertex(16, y).waterBody, lake->m_nId);
        // The flood stops at column 17, whose ground was left higher, and that column becomes the
        // new shore. The level stays as it was.
        EXPECT_TRUE(lake->m_Shore.Contains(&Vertex(17, y))) << y;
    }
    EXPECT_TRUE(lake->m_UnderWater.Contains(&Vertex(15, 12)));
    EXPECT_FLOAT_EQ(lake->m_fLevel, -0.5f);
    EXPECT_TRUE(LakesAreConsistent());
}

TEST_F(ViewLakesTest, AFloodBeyondTwiceTheFootprintIsRefusedAndTheLakeDrops)
{
    CLake* lake = BuildLake(10, 10, 6);
    ASSERT_NE(lake, nullptr);
    Affect({lake->m_nId});
    // Opens the same gap as the test before, but now the low ground behind it is 24 x 30 = 720
    // vertices, far more than twice a footprint of 3 x 3.
    Vertex(15, 12).height = -0.5f;
    for (int y = 0; y < 30; ++y)
        for (int x = 16; x < 40; ++x)
            Vertex(x, y).height = -0.6f;
    ASSERT_TRUE(Reflow(Square(14, 11, 3)));
    // A fatal check stops at the first wet vertex instead of reporting hundreds.
    for (int y = 0; y < 30; ++y)
        for (int x = 16; x < 40; ++x)
            ASSERT_EQ(Vertex(x, y).waterBody, 0) << x << ", " << y;
    EXPECT_EQ(Vertex(16, 12).flags & (kLake | kShore), 0u);
    // The lowered vertex is shore now, the lowest of them: the lake lies 0.5
    // below it.
    EXPECT_TRUE(lake->m_Shore.Contains(&Vertex(15, 12)));
    EXPECT_FLOAT_EQ(lake->m_fLevel, -1.0f);
    EXPECT_TRUE(LakesAreConsistent());
}

TEST_F(ViewLakesTest, LakesWhoseWaterComesToTouchMergeIntoTheFirstListed)
{
    CLake* first = BuildLake(10, 10, 4);  // x 10..13
    CLake* second = BuildLake(14, 10, 4); // x 14..17
    ASSERT_TRUE(first && second);
    // Both ids are kept because one of the lakes is gone after the reflow.
    const int32_t firstId = first->m_nId, secondId = second->m_nId;
    Affect({firstId, secondId});
    // Columns 13 and 14 are the two facing shores. Lowering one vertex in each to -1, under the
    // level of -0.5, joins the water on both sides.
    Vertex(13, 11).height = -1.0f;
    Vertex(14, 11).height = -1.0f;
    ASSERT_TRUE(Reflow(Entries({{13, 11}, {14, 11}})));
    EXPECT_EQ(Lakes().FindLake(secondId), nullptr);
    EXPECT_EQ(Affected(), std::vector<int32_t>{firstId});
    // Water and far corner of the second lake must both carry the first one's id, so the merge has
    // to take over the shore too.
    EXPECT_EQ(Vertex(15, 11).waterBody, firstId);
    EXPECT_EQ(Vertex(17, 13).waterBody, firstId);
    EXPECT_EQ(Terrain().m_waterBodies.count, 1u);
    EXPECT_TRUE(LakesAreConsistent());
}

TEST_F(ViewLakesTest, AHeightStrokeOverALakeReflowsItAndUndoPutsTheLakeBack)
{
    CLake* lake = BuildLake(10, 10, 6);
    ASSERT_NE(lake, nullptr);
    const int32_t id = lake->m_nId;
    // Brings the terrain's water bodies and colours up to date before the copy below is taken, so
    // that the copy is of a settled state.
    Lakes().SetTerrainWaterBodies(Terrain());
    Lakes().ColorAll(Doc());
    const uint32_t underBefore = lake->m_UnderWater.Count(), shoreBefore = lake->m_Shore.Count();
    const uint32_t count = Terrain().m_nVertexColumns * Terrain().m_nVertexRows;
    const std::vector<Q_TerrainVertex> before(Terrain().m_pVertices, Terrain().m_pVertices + count);

    // Raise the middle of the lake well above its surface.
    SetFootprint(Square(11, 11, 4));
    Affect({id});
    auto* step = new CPaintHeightStep;
    // Capture has to come before Redo: it saves the state that Undo later puts back. The step then
    // goes to the document's history, and the test does not delete it.
    step->Capture(&Doc(), 1);
    ASSERT_TRUE(step->Redo());
    Doc().AddHistoryStep(step, false);
    EXPECT_EQ(Vertex(12, 12).flags & kLake, 0u);
    EXPECT_TRUE(LakesAreConsistent());

    Doc().Undo();
    // Looked up by id again, as the lake object from before the stroke may have been replaced on
    // undo.
    const CLake* restored = Lakes().FindLake(id);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->m_UnderWater.Count(), underBefore);
    EXPECT_EQ(restored->m_Shore.Count(), shoreBefore);
    EXPECT_TRUE(Vertex(12, 12).flags & kLake);
    EXPECT_EQ(Vertex(12, 12).waterBody, id);
    EXPECT_TRUE(LakesAreConsistent());
    // Every vertex the reflow touched is as it was, the shore around the
    // raised middle too.
    for (uint32_t k = 0; k < count; ++k) {
        // Heights are compared exactly, not within a tolerance, because undo is to restore saved
        // values and not compute them afresh.
        const Q_TerrainVertex& now = Terrain().m_pVertices[k];
        ASSERT_EQ(now.height, before[k].height) << k;
        ASSERT_EQ(now.waterBody, before[k].waterBody) << k;
        ASSERT_EQ(now.flags & (kLake | kShore), before[k].flags & (kLake | kShore)) << k;
    }
}

} // namespace

TEST_F(ViewLakesTest, ALakeStrokeCarvesTheBrushsCellsOnceAgainstTheGroundItBeganOn)
{
    // The eye looks low over the map's south edge at a pit around world
    // (40, 40); behind the pit, along the ray, a hill may rise.
    const Q_Vec3 eye(40.0f, 4.0f, 14.0f);
    // The one-tick and twelve-tick rows share one expected result, so repeated ticks on the same
    // spot must not dig deeper.
    const struct {
        const char* name;
        bool hill;
        int ticks;
    } cases[] = {
        {"one tick on a pit", false, 1},
        {"many ticks on a pit", false, 12},
        {"one tick beside a hill", true, 1},
        {"many ticks beside a hill", true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lakes().RemoveAll();
        View().m_AffectedLakes.Clear();
        const int32_t columns = Columns(), rows = int32_t(Terrain().m_nVertexRows);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x) {
                Q_TerrainVertex& v = Vertex(x, y);
                v.flags &= ~(kLake | kShore);
                v.waterBody = 0;
                const float dx = float(x - 20), dy = float(y - 20);
                // A bowl with its lowest point at vertex (20, 20), rising to a rim at 4 about
                // seven vertices out. The hill at 12 stands well above that rim.
                v.height = std::min(4.0f, 0.08f * (dx * dx + dy * dy));
                if (c.hill && y >= 25 && y <= 31 && x >= 14 && x <= 26)
                    v.height = 12.0f;
            }
        // Needed before the pick, since the heights were written straight into the vertices.
        Terrain().RefreshAllPatches(1, 0);
        SetBrush(6, 6, 0.25f);

        Q_Vec3 hit;
        // With vertices 2 units apart, the bottom of the pit is at (40, 40, 0), which is exactly
        // the eye plus this direction. Carving lowers the ground under the ray while the stroke
        // runs.
        const Q_Vec3 direction(0.0f, 36.0f, -14.0f);
        ASSERT_TRUE(Terrain().PickRay(eye, direction, &hit, nullptr));
        // Fills the document's footprint and the two lists of affected lakes that PaintLakes works
        // from. The footprint is copied just below, together with the heights, because the
        // expected result is worked out from the state before the stroke.
        Wed_StampBrushFootprint(Doc(), hit, &View().m_AffectedLakes, &View().m_AffectedLakes2);
        ASSERT_GT(Doc().m_nFootprintCount, 0);
        const std::vector<CBrushVertex> brush(Doc().m_Footprint, Doc().m_Footprint + Doc().m_nFootprintCount);
        std::vector<float> before;
        for (int32_t k = 0; k < columns * rows; ++k)
            before.push_back(Terrain().m_pVertices[k].height);

        CWedStroke stroke(Doc());
        stroke.Begin();
        for (int tick = 0; tick < c.ticks; ++tick)
            ASSERT_EQ(View().PaintLakes(Doc(), 0, stroke, &eye, &direction),
                      CViewLakes::Result::kStep);
        View().FinishStroke();

        ASSERT_EQ(Lakes().GetCount(), 1u);
        const CLake* lake = Lakes().FindLake(Vertex(20, 20).waterBody);
        // Fatal on failure, because the level is read through the pointer next.
        ASSERT_NE(lake, nullptr);
        // Water stands at least half a unit deep over the bed, and the carve
        // lowers it by 2 x weight x strength from where the ground was, down
        // to the floor at most: each once.
        const float bed = lake->m_fLevel - 0.5f, floor = lake->m_fLevel + 0.5f - Doc().m_fMaxLakeDepth;
        std::vector<float> expected = before;
        for (const CBrushVertex& entry : brush)
            if (Terrain().m_pVertices[entry.index].flags & kLake) {
                const float ground = before[size_t(entry.index)];
                // The max keeps the carve at or above the floor, and the outer min sees that the
                // bed is deep enough and no ground is raised. Say the level is 2 and the greatest
                // depth 3, so bed 1.5 and floor -0.5: ground at 1.8 with weight 1 goes to 1.3,
                // while with weight 0.2 it would stop at 1.7 and is taken down to 1.5.
                expected[size_t(entry.index)] =
                    std::min(std::min(ground, bed), std::max(floor, ground - 2.0f * entry.weight * 0.25f));
            }
        uint32_t wrong = 0;
        // The increment runs just for vertices that differ, so wrong counts them in full while the
        // first five are described.
        for (int32_t k = 0; k < columns * rows; ++k)
            if (Terrain().m_pVertices[k].height != expected[size_t(k)] && wrong++ < 5)
                ADD_FAILURE() << "vertex (" << k % columns << ", " << k / columns << ") at "
                              << Terrain().m_pVertices[k].height << ", not " << expected[size_t(k)];
        EXPECT_EQ(wrong, 0u);
    }
}
