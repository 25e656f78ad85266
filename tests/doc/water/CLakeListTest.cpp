/*
 * Checks how lakes are created, numbered, coloured, built, merged, deleted, rebuilt from a terrain
 * and carried through a saved level. The tests work on the document's one lake list and one
 * terrain, reached through LakeFixture, so heights and flags have to be laid out before a lake is
 * built from them. A vertex names its lake by id and flag bits while the lake lists its vertices,
 * and LakesAreConsistent compares the two sides after the larger operations. Ids come from the
 * document's m_nNextId, which some tests set first so that they can expect exact numbers.
 */
#include "CLakeList.h"

#include "LakeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Q_TerrainVertexFlags::kLake;
using Q_TerrainVertexFlags::kShore;

class CLakeListTest : public LakeFixture {};

// Copies the list from head to tail, so comparing the result with a literal vector checks the
// order of the lakes as well as their ids and levels.
std::vector<Q_WaterLevel> Levels(const Q_List<Q_WaterLevel>& list)
{
    std::vector<Q_WaterLevel> out;
    for (const Q_ListNode<Q_WaterLevel>* node = list.head; node; node = node->next)
        out.push_back(node->item);
    return out;
}

// Reduces each water body to its id and level, so the terrain's list can be compared with the same
// literals as the lake list. Other fields of a body play no part in the comparison.
std::vector<Q_WaterLevel> TerrainLevels(const Q_Terrain& terrain)
{
    std::vector<Q_WaterLevel> out;
    for (const Q_ListNode<Q_WaterBody>* node = terrain.m_waterBodies.head; node; node = node->next)
        out.push_back({node->item.id, node->item.level});
    return out;
}

TEST_F(CLakeListTest, ColorVertexFollowsTheDepthBelowTheSurface)
{
    // Level 5, colour range 1..3 below it.
    CLake* lake = Lakes().NewLake(Doc(), 0, 5.0f);
    ASSERT_NE(lake, nullptr);
    Q_Color half;
    half.Lerp(Doc().m_LakeColorStart, Doc().m_LakeColorEnd, 0.5f);
    const struct {
        const char* name;
        float height;
        bool under;
        uint32_t color;
    } cases[] = {
        {"at the surface", 5.0f, true, 0xFFFFFFFFu},
        {"above the surface", 6.0f, false, 0xFFFFFFFFu},
        {"shallower than the range", 4.5f, true, 0xFFFFFFFFu},
        {"below the surface but not under water", 4.0f, false, 0xFF00FF00u},
        {"deeper than the range", 1.0f, true, Doc().m_LakeColorEnd.packed},
        {"half-way through the range", 3.0f, true, half.packed},
    };
    // Each case uses a fresh vertex, so no colour or flag carries over from the case before.
    for (const auto& c : cases) {
        Q_TerrainVertex vertex;
        vertex.height = c.height;
        vertex.flags = c.under ? kLake : 0;
        lake->ColorVertex(Doc(), vertex);
        EXPECT_EQ(vertex.color, c.color) << c.name;
    }
}

// The list holds a fixed number of records, 512, and both ways of making a lake return null once
// they are used up.
TEST_F(CLakeListTest, TheFiveHundredThirteenthLakeCannotBeMade)
{
    // NewLake raises the counter before using it: starting from 100, the first lake gets 101 and
    // the 512th gets 612, the two ids looked up below.
    Doc().m_nNextId = 100;
    for (uint32_t k = 0; k < CLakeList::kRecordCount; ++k)
        ASSERT_NE(Lakes().NewLake(Doc(), 0, 0.0f), nullptr) << k;
    EXPECT_EQ(Lakes().NewLake(Doc(), 0, 0.0f), nullptr);
    // Id 5000 is not in use, so the missing record is what makes this fail and not a duplicate id.
    EXPECT_EQ(Lakes().AddLake(0, 0.0f, 5000), nullptr);
    EXPECT_NE(Lakes().FindLake(101), nullptr);
    EXPECT_NE(Lakes().FindLake(612), nullptr);

    // RemoveAll has to return every record, drop the ids from lookup and empty the water levels,
    // after which a new lake can be made again.
    Lakes().RemoveAll();
    EXPECT_EQ(Lakes().GetFreeCount(), CLakeList::kRecordCount);
    EXPECT_EQ(Lakes().FindLake(101), nullptr);
    EXPECT_TRUE(Lakes().GetWaterLevels().count == 0);
    EXPECT_NE(Lakes().NewLake(Doc(), 0, 0.0f), nullptr);
}

// AddLake takes the id it is given and leaves the document's counter alone, which is why the lakes
// around id 30 are numbered 11 and 12. The summary follows each creation and deletion here without
// a call to RebuildSummary.
TEST_F(CLakeListTest, WaterLevelsFollowTheLakesInCreationOrder)
{
    Doc().m_nNextId = 10;
    CLake* first = Lakes().NewLake(Doc(), 0, 1.5f);
    Lakes().AddLake(0, 2.5f, 30);
    Lakes().NewLake(Doc(), 0, 3.5f);
    EXPECT_EQ(Levels(Lakes().GetWaterLevels()), (std::vector<Q_WaterLevel>{{11, 1.5f}, {30, 2.5f}, {12, 3.5f}}));
    Lakes().DeleteLake(first);
    EXPECT_EQ(Levels(Lakes().GetWaterLevels()), (std::vector<Q_WaterLevel>{{30, 2.5f}, {12, 3.5f}}));
    // An id names one lake only.
    EXPECT_EQ(Lakes().AddLake(0, 0.0f, 30), nullptr);
}

// The lowest rim vertex, at 3, decides the level: 3 - 0.5 = 2.5. The vertex at 4 must not win
// merely because it differs from the rest. Ground under water has to lie at least 0.5 below the
// surface, so the middle drops from 3 to 2 or lower. Of the 16 vertices 12 form the rim, corners
// included, and 4 are under water.
TEST_F(CLakeListTest, BuildSetsTheLevelHalfBelowTheLowestShore)
{
    // A 4 x 4 square whose rim lies at 5 with one vertex at 3 and one at 4,
    // its middle at 3.
    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 14; ++x)
            Vertex(x, y).height = (x == 10 || y == 10 || x == 13 || y == 13) ? 5.0f : 3.0f;
    Vertex(10, 12).height = 3.0f;
    Vertex(13, 11).height = 4.0f;
    CLake* lake = BuildLake(10, 10, 4);
    ASSERT_NE(lake, nullptr);
    EXPECT_FLOAT_EQ(lake->m_fLevel, 2.5f);
    EXPECT_EQ(lake->m_Shore.Count(), 12u);
    EXPECT_EQ(lake->m_UnderWater.Count(), 4u);
    for (int y = 11; y < 13; ++y)
        for (int x = 11; x < 13; ++x) {
            EXPECT_LE(Vertex(x, y).height, 2.0f);
            EXPECT_EQ(Vertex(x, y).waterBody, lake->m_nId);
            EXPECT_TRUE(Vertex(x, y).flags & kLake);
        }
    EXPECT_TRUE(Vertex(10, 10).flags & kShore);
    EXPECT_TRUE(LakesAreConsistent());
}

// With no border entry there is no shore height to take, so the level comes from 0 and not from
// the ground at 8: 0 - 0.5 = -0.5, and the bed is cut down to -1.
TEST_F(CLakeListTest, BuildWithoutBorderEntriesStartsTheShoreSearchAtZero)
{
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x)
            Vertex(x, y).height = 8.0f;
    std::vector<CBrushVertex> entries = Square(10, 10, 3);
    // Square flags its rim as border, so the flags are cleared to leave a footprint of inner
    // vertices only.
    for (CBrushVertex& entry : entries)
        entry.border = 0;
    CLake* lake = Lakes().NewLake(Doc(), 0, 0.0f);
    lake->Build(Doc(), nullptr, entries.data(), int32_t(entries.size()));
    EXPECT_FLOAT_EQ(lake->m_fLevel, -0.5f);
    EXPECT_FLOAT_EQ(Vertex(11, 11).height, -1.0f);
    EXPECT_TRUE(lake->m_Shore.IsEmpty());
}

// Takes an under-water vertex, the vertex diagonal to it and the two vertices that adjoin both.
// The diagonal joins the shore only if both of those sides are shore already. FindShore returns
// the lower of the height passed in and the heights of the shore it adds: -2 when the diagonal
// joins, otherwise the 1 it was given.
TEST_F(CLakeListTest, FindShoreClosesADiagonalGapOnlyBetweenTwoShoreSides)
{
    // The first and last column matter because vertices are indexed as x + y * columns: one step
    // left of column 0 is the last vertex of the row before, not a neighbour.
    const int32_t last = Columns() - 1;
    const struct {
        const char* name;
        int ux, uy, dx, dy;
        bool bothSides;
        bool becomesShore;
    } cases[] = {
        {"inside the map, both sides shore", 10, 10, 11, 11, true, true},
        {"inside the map, one side shore", 10, 10, 11, 11, false, false},
        {"first column", 0, 5, 1, 4, true, true},
        {"last column", last, 5, last - 1, 6, true, true},
        {"first column, one side shore", 0, 5, 1, 6, false, false},
    };
    for (const auto& c : cases) {
        Lakes().RemoveAll();
        CLake* lake = Lakes().NewLake(Doc(), 0, 0.0f);
        Q_TerrainVertex& under = Vertex(c.ux, c.uy);
        Q_TerrainVertex& diagonal = Vertex(c.dx, c.dy);
        Q_TerrainVertex& side1 = Vertex(c.dx, c.uy);
        Q_TerrainVertex& side2 = Vertex(c.ux, c.dy);
        // All four vertices start without marks, so shore comes only from the joins below or from
        // FindShore itself.
        for (Q_TerrainVertex* v : {&under, &diagonal, &side1, &side2}) {
            v->flags &= ~(kLake | kShore);
            v->waterBody = 0;
        }
        diagonal.height = -2.0f;
        lake->JoinUnderWater(under);
        lake->JoinShore(side1);
        if (c.bothSides)
            lake->JoinShore(side2);
        const float lowest = lake->FindShore(Doc(), 1.0f, nullptr);
        EXPECT_EQ((diagonal.flags & kShore) != 0, c.becomesShore) << c.name;
        EXPECT_EQ(lake->m_Shore.Contains(&diagonal), c.becomesShore) << c.name;
        EXPECT_FLOAT_EQ(lowest, c.becomesShore ? -2.0f : 1.0f) << c.name;
        // The heights go back to 0 too, since a diagonal left at -2 would lower the ground for a
        // later case that uses the same vertices.
        for (Q_TerrainVertex* v : {&under, &diagonal, &side1, &side2}) {
            v->flags &= ~(kLake | kShore);
            v->waterBody = 0;
            v->height = 0.0f;
        }
    }
}

// The merged lake takes the lower of the levels 1.5 and 0.5. Its own bed, dug for 1.5, must then
// sink to 0.5 - 0.5 = 0 or lower, which is why a vertex of the first lake is checked as well.
TEST_F(CLakeListTest, MergeFromMovesTheOtherLakeAndLowersTheWater)
{
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            Vertex(x, y).height = 2.0f;
    CLake* first = BuildLake(5, 5, 4);    // rim at 2: level 1.5
    Vertex(20, 5).height = 1.0f;          // the other's lowest rim
    CLake* second = BuildLake(20, 5, 4);  // level 0.5
    ASSERT_TRUE(first && second);
    // The id is saved now because the record is given up before the lookup that needs it.
    const int32_t secondId = second->m_nId;
    // The merge has to come before the deletion: it gives the other lake's vertices the id of the
    // first, whereas deleting a lake dries the vertices it still holds.
    first->MergeFrom(*second, nullptr, Doc());
    Lakes().DeleteLake(second);

    EXPECT_FLOAT_EQ(first->m_fLevel, 0.5f);
    EXPECT_EQ(Lakes().FindLake(secondId), nullptr);
    EXPECT_EQ(Vertex(21, 6).waterBody, first->m_nId);
    EXPECT_EQ(Vertex(20, 5).waterBody, first->m_nId);
    EXPECT_TRUE(Vertex(21, 6).flags & kLake);
    EXPECT_LE(Vertex(6, 6).height, 0.0f);
    EXPECT_LE(Vertex(21, 6).height, 0.0f);
    EXPECT_TRUE(LakesAreConsistent());
}

// Deletion clears both the id and the flag bits on rim and inner vertices alike, and gives the
// record back.
TEST_F(CLakeListTest, DeletingALakeLeavesNoVertexWithItsId)
{
    CLake* lake = BuildLake(10, 10, 5);
    ASSERT_NE(lake, nullptr);
    const int32_t id = lake->m_nId;
    Lakes().DeleteLake(lake);
    for (int y = 10; y < 15; ++y)
        for (int x = 10; x < 15; ++x) {
            EXPECT_EQ(Vertex(x, y).waterBody, 0);
            EXPECT_EQ(Vertex(x, y).flags & (kLake | kShore), 0u);
        }
    EXPECT_EQ(Lakes().FindLake(id), nullptr);
    EXPECT_EQ(Lakes().GetFreeCount(), CLakeList::kRecordCount);
}

// Ids 7 and 9 become 41 and 42 in list order, and the vertices are renumbered with them. The
// second entry for 7 is dropped, so its level 8 does not replace 2. Three marks are dried and
// counted as repairs: an id without a lake, a known id without a flag bit, and a shore bit without
// an id.
TEST_F(CLakeListTest, RebuildFromTerrainRenumbersTheLakesAndDriesUnknownWater)
{
    Q_Terrain& terrain = Terrain();
    terrain.m_waterBodies.Clear();
    terrain.m_waterBodies.AddTail({7, 2.0f});
    terrain.m_waterBodies.AddTail({9, 4.0f});
    terrain.m_waterBodies.AddTail({7, 8.0f}); // a repeated id makes no lake
    struct {
        int x, y;
        uint32_t bits;
        int32_t id;
    } const marks[] = {
        {5, 5, kLake, 7}, {6, 5, kShore, 7}, {20, 20, kLake, 9}, {30, 30, kLake, 11}, {31, 30, 0, 7}, {32, 30, kShore, 0},
    };
    for (const auto& m : marks) {
        Vertex(m.x, m.y).flags |= m.bits;
        Vertex(m.x, m.y).waterBody = m.id;
    }
    Doc().m_nNextId = 40;
    ASSERT_TRUE(Lakes().RebuildFromTerrain(Doc(), terrain));

    EXPECT_EQ(TerrainLevels(terrain), (std::vector<Q_WaterLevel>{{41, 2.0f}, {42, 4.0f}}));
    EXPECT_EQ(Vertex(5, 5).waterBody, 41);
    EXPECT_TRUE(Lakes().FindLake(41)->m_UnderWater.Contains(&Vertex(5, 5)));
    EXPECT_TRUE(Lakes().FindLake(41)->m_Shore.Contains(&Vertex(6, 5)));
    EXPECT_EQ(Vertex(20, 20).waterBody, 42);
    for (const auto& dry : {std::pair{30, 30}, std::pair{31, 30}, std::pair{32, 30}}) {
        EXPECT_EQ(Vertex(dry.first, dry.second).waterBody, 0);
        EXPECT_EQ(Vertex(dry.first, dry.second).flags & (kLake | kShore), 0u);
    }
    EXPECT_EQ(Lakes().GetRepairedCount(), 3u);
    EXPECT_TRUE(LakesAreConsistent());
}

// Unlike a rebuild from the terrain, a restore keeps the ids, so whatever refers to a lake by
// number still finds it. The summary holds just an id and a level per lake, so the member counts
// checked below cannot come from it.
TEST_F(CLakeListTest, RestoreFromSummaryKeepsTheIdsAndDriesWaterNotInIt)
{
    CLake* first = BuildLake(5, 5, 4);
    CLake* second = BuildLake(20, 20, 4);
    ASSERT_TRUE(first && second);
    const int32_t firstId = first->m_nId, secondId = second->m_nId;
    Q_List<Q_WaterLevel> saved;
    Lakes().GetWaterLevels(saved);
    // Water the summary does not know.
    Vertex(40, 40).flags |= kLake;
    Vertex(40, 40).waterBody = 777;

    const Q_List<int32_t> none;
    ASSERT_TRUE(Lakes().RestoreFromSummary(Doc(), Terrain(), saved, none, none));
    EXPECT_EQ(Levels(Lakes().GetWaterLevels()), Levels(saved));
    ASSERT_NE(Lakes().FindLake(firstId), nullptr);
    ASSERT_NE(Lakes().FindLake(secondId), nullptr);
    EXPECT_EQ(Lakes().FindLake(firstId)->m_UnderWater.Count(), 4u);
    EXPECT_EQ(Lakes().FindLake(secondId)->m_Shore.Count(), 12u);
    EXPECT_EQ(Vertex(40, 40).waterBody, 0);
    EXPECT_TRUE(LakesAreConsistent());
}

// A 6 x 6 square at height 1 gives level 0.5, a bed at 0, 16 vertices under water and 20 on the
// shore, and all of this has to survive writing and opening.
TEST_F(CLakeListTest, ALakeIsSavedWithTheLevelAndRebuiltWhenItOpens)
{
    for (int y = 10; y < 16; ++y)
        for (int x = 10; x < 16; ++x)
            Vertex(x, y).height = 1.0f;
    CLake* lake = BuildLake(10, 10, 6);
    ASSERT_NE(lake, nullptr);
    Lakes().SetTerrainWaterBodies(Terrain());
    // A vertex under water of a lake the level does not have.
    Vertex(40, 40).flags |= kLake;
    Vertex(40, 40).waterBody = 999;
    ASSERT_EQ(Doc().WriteLevel(LevelPath("lakes.vmp")), 1);

    // Moving the counter to 500 makes the renumbering visible: the opened lake must have an id
    // above it.
    Doc().m_nNextId = 500;
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("lakes.vmp")), 1);
    ASSERT_EQ(Lakes().GetCount(), 1u);
    // The new id is not known beforehand, so it is read from a vertex inside the lake.
    const CLake* opened = Lakes().FindLake(Vertex(12, 12).waterBody);
    ASSERT_NE(opened, nullptr);
    EXPECT_GT(opened->m_nId, 500);
    EXPECT_FLOAT_EQ(opened->m_fLevel, 0.5f);
    EXPECT_EQ(opened->m_UnderWater.Count(), 16u);
    EXPECT_EQ(opened->m_Shore.Count(), 20u);
    EXPECT_TRUE(Vertex(12, 12).flags & kLake);
    EXPECT_FLOAT_EQ(Vertex(12, 12).height, 0.0f);
    EXPECT_EQ(Vertex(40, 40).waterBody, 0);
    EXPECT_EQ(Vertex(40, 40).flags & kLake, 0u);
    EXPECT_EQ(TerrainLevels(Terrain()), (std::vector<Q_WaterLevel>{{opened->m_nId, 0.5f}}));
    EXPECT_TRUE(LakesAreConsistent());
}

} // namespace
