/*
 * Checks the undoable steps that paint lakes and water translucency, run the way a brush stroke
 * runs them. A test lays down a footprint with Stamp or SetFootprint, Tick captures and runs a
 * step and hands it to the document's history, and the document's own Undo and Redo then move back
 * and forth. Copies of all vertices taken before and after are compared with Same, and the lake
 * list is checked beside them. Stamp also fills the view's lists of affected lakes, so it has to
 * come before the Tick that uses them.
 */
#include "CLakeSteps.h"

#include "WedFootprint.h"

#include "LakeFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Q_TerrainVertexFlags::kLake;
using Q_TerrainVertexFlags::kShore;

class CLakeStepsTest : public LakeFixture {
  protected:
    // Stamps the brush at vertex (x, y), as the view does on every tick.
    void Stamp(float x, float y)
    {
        // Vertices lie 2 units apart, so vertex (20, 20) is stamped at world position (40, 40).
        Wed_StampBrushFootprint(Doc(), Q_Vec3(x * 2.0f, y * 2.0f, 0.0f), &m_view->lakes.m_AffectedLakes,
                                &m_view->lakes.m_AffectedLakes2);
    }
    // The first run of a step is its Redo, after Capture has been given the document and any extra
    // arguments. If Redo fails, the step never enters the history, so it is deleted here and the
    // caller gets null. On success the history has the step and the caller must not delete the
    // returned pointer. Pass child as true for the later ticks of a stroke, so that they undo
    // together with the first.
    template <class Step, class... Args> Step* Tick(bool child, Args... args)
    {
        auto* step = new Step;
        step->Capture(&Doc(), args...);
        if (!step->Redo()) {
            delete step;
            return nullptr;
        }
        Doc().AddHistoryStep(step, child);
        return step;
    }
    // Copies the vertices by value, so a snapshot stays as it was while the terrain changes under
    // it.
    std::vector<Q_TerrainVertex> Vertices()
    {
        const Q_Terrain& terrain = Terrain();
        return {terrain.m_pVertices, terrain.m_pVertices + terrain.m_nVertexColumns * terrain.m_nVertexRows};
    }
    // Bit 31 is the terrain's own, set again whenever it rebuilds a patch; the
    // light factor is the lighting's, which every Undo and Redo of a change
    // of the ground works out afresh.
    static bool Same(const std::vector<Q_TerrainVertex>& a, const std::vector<Q_TerrainVertex>& b)
    {
        constexpr uint32_t kOwn = Q_TerrainVertexFlags::kPinned | Q_TerrainVertexFlags::kLightFactorMask;
        // The loop below indexes both snapshots by the size of the first, so a difference in size
        // has to end the comparison here.
        if (a.size() != b.size())
            return false;
        // Heights are compared exactly, without tolerance: Undo and Redo must give back the same
        // values, not close ones. The first vertex that differs is reported and ends the search.
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].height != b[k].height || (a[k].flags & ~kOwn) != (b[k].flags & ~kOwn) || a[k].waterBody != b[k].waterBody ||
                a[k].color != b[k].color) {
                ADD_FAILURE() << "vertex " << k << ": height " << a[k].height << " / " << b[k].height << ", flags "
                              << std::hex << a[k].flags << " / " << b[k].flags << ", lake " << std::dec
                              << a[k].waterBody << " / " << b[k].waterBody << ", colour " << std::hex << a[k].color
                              << " / " << b[k].color;
                return false;
            }
        return true;
    }
    std::vector<Q_WaterLevel> Levels()
    {
        std::vector<Q_WaterLevel> out;
        for (const Q_ListNode<Q_WaterLevel>* node = Lakes().GetWaterLevels().head; node; node = node->next)
            out.push_back(node->item);
        return out;
    }
};

// One tick on dry land must create the lake, cut its bed and enter it in both the lake list and
// the terrain's water bodies. Undo has to take it out of both, and Redo has to bring it back under
// the same id, 21, and not under the next free one.
TEST_F(CLakeStepsTest, PaintLakesOverDryLandMakesALakeBelowItsLowestShore)
{
    Doc().m_nNextId = 20;
    const std::vector<Q_TerrainVertex> before = Vertices();
    Stamp(20, 20);
    CPaintLakesStep* step = Tick<CPaintLakesStep>(false);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(Lakes().GetCount(), 1u);
    const CLake* lake = Lakes().FindLake(21);
    ASSERT_NE(lake, nullptr);
    // Flat ground at 0: the surface lies at -0.5, the bed 0.5 below it or deeper.
    EXPECT_FLOAT_EQ(lake->m_fLevel, -0.5f);
    EXPECT_FALSE(lake->m_UnderWater.IsEmpty());
    for (const Q_ListNode<Q_TerrainVertex*>* node = lake->m_UnderWater.Head(); node; node = node->next)
        EXPECT_LE(node->item->height, -1.0f);
    EXPECT_EQ(Levels(), (std::vector<Q_WaterLevel>{{21, -0.5f}}));
    EXPECT_EQ(Terrain().m_waterBodies.count, 1u);
    EXPECT_TRUE(LakesAreConsistent());
    const std::vector<Q_TerrainVertex> after = Vertices();

    // The lake pointer must not be used from here on, because Undo removes the lake; the checks
    // below go through the lists instead.
    Doc().Undo();
    EXPECT_TRUE(Same(Vertices(), before));
    EXPECT_EQ(Lakes().GetCount(), 0u);
    EXPECT_EQ(Terrain().m_waterBodies.count, 0u);

    Doc().Redo();
    EXPECT_TRUE(Same(Vertices(), after));
    EXPECT_EQ(Levels(), (std::vector<Q_WaterLevel>{{21, -0.5f}}));
    EXPECT_TRUE(LakesAreConsistent());
}

// The stamps are 2 columns and 1 row apart with a brush 4 wide, so each overlaps the one before
// and extends its lake instead of starting another. The second and third tick are children of the
// first, so a single Undo takes back the whole stroke and a single Redo repeats it.
TEST_F(CLakeStepsTest, AStrokeGrowsItsLakeAndUndoesAsOneStepAndRedoesTheSame)
{
    const std::vector<Q_TerrainVertex> before = Vertices();
    Stamp(20, 20);
    ASSERT_NE(Tick<CPaintLakesStep>(false), nullptr);
    Stamp(22, 21);
    ASSERT_NE(Tick<CPaintLakesStep>(true), nullptr);
    Stamp(24, 22);
    ASSERT_NE(Tick<CPaintLakesStep>(true), nullptr);
    ASSERT_EQ(Lakes().GetCount(), 1u);
    const int32_t id = Lakes().GetIds().head->item;
    // This vertex is 3 columns from the centre of the second stamp, so it shows that the third one
    // grew the same lake.
    EXPECT_EQ(Vertex(25, 23).waterBody, id);
    EXPECT_TRUE(LakesAreConsistent());
    const std::vector<Q_TerrainVertex> after = Vertices();
    const std::vector<Q_WaterLevel> levels = Levels();

    Doc().Undo();
    EXPECT_TRUE(Same(Vertices(), before));
    EXPECT_EQ(Lakes().GetCount(), 0u);

    Doc().Redo();
    EXPECT_TRUE(Same(Vertices(), after));
    EXPECT_EQ(Levels(), levels);
    EXPECT_TRUE(LakesAreConsistent());
}

// The lakes cover columns 10 to 13 and 15 to 18, with column 14 dry between them. An 8 x 8 brush
// centred at (14, 12) touches both, so the tick has to leave one lake, and Undo has to split it
// again with the old ids, levels and vertices.
TEST_F(CLakeStepsTest, PaintLakesMergesTheLakesUnderTheBrushAndUndoBringsThemBack)
{
    CLake* first = BuildLake(10, 10, 4);
    CLake* second = BuildLake(15, 10, 4);
    ASSERT_TRUE(first && second);
    // BuildLake works on the lakes directly, without a step, so the terrain's list and the vertex
    // colours are brought up to date before the snapshot. Same compares colours too.
    Lakes().SetTerrainWaterBodies(Terrain());
    Lakes().ColorAll(Doc());
    const std::vector<Q_WaterLevel> levels = Levels();
    const std::vector<Q_TerrainVertex> before = Vertices();
    const int32_t secondId = second->m_nId;

    SetBrush(8, 8, 1.0f);
    Stamp(14, 12);
    ASSERT_NE(Tick<CPaintLakesStep>(false), nullptr);
    EXPECT_EQ(Lakes().GetCount(), 1u);
    EXPECT_EQ(Lakes().FindLake(secondId), nullptr);
    EXPECT_TRUE(LakesAreConsistent());

    Doc().Undo();
    EXPECT_TRUE(Same(Vertices(), before));
    EXPECT_EQ(Levels(), levels);
    EXPECT_TRUE(LakesAreConsistent());
}

// The lakes that use up the records have no vertices, so none lies under the brush and the tick
// would need a new one. Redo must then fail before it touches the ground, as a failed step has no
// Undo to repair it.
TEST_F(CLakeStepsTest, PaintLakesFailsWithoutAFreeRecordAndChangesNothing)
{
    for (uint32_t k = 0; k < CLakeList::kRecordCount; ++k)
        ASSERT_NE(Lakes().NewLake(Doc(), 0, 0.0f), nullptr);
    const std::vector<Q_TerrainVertex> before = Vertices();
    Stamp(20, 20);
    EXPECT_EQ(Tick<CPaintLakesStep>(false), nullptr);
    EXPECT_TRUE(Same(Vertices(), before));
}

// Strength sets how far a value moves from 102 towards its target: half strength towards clear
// gives 51, and full strength gives 1, since 0 is not stored. The fixed value 0.4 is 0.4 * 255 =
// 102. The dry corner at (9, 9) must keep its value although the footprint covers it.
TEST_F(CLakeStepsTest, WaterTranslucencyChangesOnlyWaterAndRedoesWithItsOwnBrush)
{
    const struct {
        const char* name;
        int32_t direction;
        float strength;
        int32_t useFixed;
        uint32_t expected;
    } cases[] = {
        {"towards clear stores at least 1", 1, 1.0f, 0, 1},
        {"towards opaque", 0, 1.0f, 0, 255},
        {"half strength towards clear", 1, 0.5f, 0, 51},
        {"the fixed value", 1, 1.0f, 1, 102},
    };
    // The lake covers 10 to 17 in both directions, so (11, 11) lies inside its rim and also inside
    // the footprint, which covers 9 to 12.
    CLake* lake = BuildLake(10, 10, 8);
    ASSERT_NE(lake, nullptr);
    for (const auto& c : cases) {
        // Every vertex starts at 102 (0.4).
        for (int y = 10; y < 18; ++y)
            for (int x = 10; x < 18; ++x)
                Vertex(x, y).SetTranslucency(102);
        SetBrush(4, 4, c.strength);
        Doc().m_nLakeToolValue = c.useFixed;
        Doc().m_fFixedTranslucency = 0.4f;
        SetFootprint(Square(9, 9, 4)); // (9, *) and (*, 9) lie on dry land
        const uint32_t dry = Vertex(9, 9).GetTranslucency();
        ASSERT_NE(Tick<CPaintWaterTranslucencyStep>(false, c.direction), nullptr) << c.name;
        EXPECT_EQ(Vertex(11, 11).GetTranslucency(), c.expected) << c.name;
        EXPECT_EQ(Vertex(9, 9).GetTranslucency(), dry) << c.name;

        // The document's brush and option change; Redo gives the stroke's result.
        SetBrush(4, 4, 0.0f);
        Doc().m_nLakeToolValue = !c.useFixed;
        Doc().Undo();
        EXPECT_EQ(Vertex(11, 11).GetTranslucency(), 102u) << c.name;
        EXPECT_FLOAT_EQ(Doc().m_CurrentBrush.m_fStrength, c.strength) << c.name;
        // Undo has just put the stroke's strength back into the document, so it is set to 0 again;
        // otherwise Redo could pass by reading the document's brush.
        SetBrush(4, 4, 0.0f);
        Doc().Redo();
        EXPECT_EQ(Vertex(11, 11).GetTranslucency(), c.expected) << c.name;
    }
}

// The step records the lake settings in force when it ran, and Undo writes them back over later
// edits. The expected values are the ones LakeFixture::SetUp gives the document.
TEST_F(CLakeStepsTest, PaintLakesUndoPutsTheLakeSettingsBack)
{
    Stamp(20, 20);
    ASSERT_NE(Tick<CPaintLakesStep>(false), nullptr);
    Doc().m_fMaxLakeDepth = 12.0f;
    Doc().m_fColorRangeStart = 4.0f;
    Doc().m_fColorRangeEnd = 9.0f;
    Doc().m_LakeColorEnd = Q_Color(0xFF123456u);
    Doc().Undo();
    EXPECT_FLOAT_EQ(Doc().m_fMaxLakeDepth, 3.0f);
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeStart, 1.0f);
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeEnd, 3.0f);
    EXPECT_EQ(Doc().m_LakeColorEnd.packed, 0xFF000040u);
}

} // namespace
