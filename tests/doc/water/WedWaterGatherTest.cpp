/*
 * Checks how water gather points are generated over a lake, placed one by one, settled again and
 * taken back through the document's history. Before each fixture test a shallow lake is made on a
 * new level, and some tests take it away with ClearLake to see what happens without water. Points
 * come either from Wed_GenerateWaterGatherPoints or from single steps, where Wed_ApplyRunStep
 * joins steps into one undoable run through a flag its caller keeps. The results are read from the
 * document's lists and its recorded history.
 */
#include "WedWaterGather.h"

#include "CPointSteps.h"
#include "WedDoc.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"
#include "WaterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class WedWaterGather : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        // Ready is asked before the lake is made, because MakeShallowLake needs m_doc to be there.
        if (!Ready())
            return;
        // A shallow lake over vertices 4..11 in both directions.
        MakeShallowLake(*m_doc, 4, 11);
    }
    CWedDoc& D() { return *m_doc; }
};

} // namespace

TEST(WedWaterGatherSpacing, FollowsTheDensity)
{
    EXPECT_FLOAT_EQ(Wed_WaterGatherSpacing(80), 8.0f);
    EXPECT_FLOAT_EQ(Wed_WaterGatherSpacing(100), 5.0f);
    EXPECT_FLOAT_EQ(Wed_WaterGatherSpacing(0), 20.0f);
}

TEST_F(WedWaterGather, PointsCoverTheLakeAtTheSpacingAndUndoAsOne)
{
    Wed_GenerateWaterGatherPoints(D());
    const uint32_t made = D().m_WaterGathers.count;
    ASSERT_GT(made, 1u);
    for (const Q_ListNode<CMapMarker*>* a = D().m_WaterGathers.head; a; a = a->next) {
        const Q_Vec3& p = a->item->m_vPosition;
        EXPECT_TRUE(D().GetTerrain()->IsWaterAt(p.x, p.y, 0)) << p.x << "," << p.y;
        EXPECT_FLOAT_EQ(p.z, 0.5f); // resting on the water
        EXPECT_EQ(a->item->m_strName.GetAnsi(), "WaterGather_" + std::to_string(a->item->m_nId));
        // Starting at a->next compares each pair once; 64 is the square of 8, the spacing at
        // density 80.
        for (const Q_ListNode<CMapMarker*>* b = a->next; b; b = b->next)
            EXPECT_GE(p.DistanceSquaredXY(b->item->m_vPosition), 64.0f);
    }
    // A second run finds no room for more.
    Wed_GenerateWaterGatherPoints(D());
    EXPECT_EQ(D().m_WaterGathers.count, made);

    // The second run must not leave a step of its own, or this single Undo would take back that
    // one and the points would stay.
    D().Undo();
    EXPECT_EQ(D().m_WaterGathers.count, 0u);
    D().Redo();
    EXPECT_EQ(D().m_WaterGathers.count, made);

    Wed_ClearWaterGatherPoints(D());
    EXPECT_EQ(D().m_WaterGathers.count, 0u);
    D().Undo();
    EXPECT_EQ(D().m_WaterGathers.count, made);
}

TEST_F(WedWaterGather, ARunWhoseFirstStepFailsDoesNotJoinTheStepBefore)
{
    Wed_ApplyStep(D(), new CPlaceWayPointStep(&D(), Q_Vec3(100, 100, 0)));
    bool started = false;
    // No water at all: this step fails and is dropped ...
    ClearLake(D());
    Wed_ApplyRunStep(D(), new CPlaceWaterGatherPointStep(&D(), Q_Vec3(12, 12, 0)), started);
    EXPECT_FALSE(started);
    // ... so the next one that applies starts the run instead of joining
    // the waypoint's step.
    MakeShallowLake(D(), 4, 11);
    Wed_ApplyRunStep(D(), new CPlaceWaterGatherPointStep(&D(), Q_Vec3(12, 12, 0)), started);
    Wed_ApplyRunStep(D(), new CPlaceWaterGatherPointStep(&D(), Q_Vec3(20, 20, 0)), started);
    const HistoryRecord history = RecordHistory(D());
    EXPECT_EQ(history.steps, (std::vector<std::string>{"Start History", "Place WayPoint",
                                                       "Place Water Gather Point[Place Water Gather Point]"}));
    D().Undo();
    EXPECT_EQ(D().m_WaterGathers.count, 0u);
    EXPECT_EQ(D().m_Waypoints.count, 1u);
}

TEST_F(WedWaterGather, APointIsPlacedOnTheNearestPassableWaterOrNotAtAll)
{
    EXPECT_TRUE(Wed_ApplyStep(D(), new CPlaceWaterGatherPointStep(&D(), Q_Vec3(30, 12, 0))));
    ASSERT_EQ(D().m_WaterGathers.count, 1u);
    const Q_Vec3& p = D().m_WaterGathers.head->item->m_vPosition;
    EXPECT_TRUE(D().GetTerrain()->IsWaterAt(p.x, p.y, 0));
    // The lake ends at a smaller x than the 30 asked for, so a smaller x shows that the point was
    // moved to the water.
    EXPECT_LT(p.x, 30.0f);

    // Without passable water nothing is placed.
    ClearLake(D());
    EXPECT_FALSE(Wed_ApplyStep(D(), new CPlaceWaterGatherPointStep(&D(), Q_Vec3(30, 12, 0))));
    EXPECT_EQ(D().m_WaterGathers.count, 1u);
}

TEST_F(WedWaterGather, SettlingKeepsAPointOnWaterWhereItIs)
{
    Wed_ApplyStep(D(), new CPlaceWaterGatherPointStep(&D(), Q_Vec3(12, 12, 0)));
    const Q_Vec3 before = D().m_WaterGathers.head->item->m_vPosition;
    D().SnapAllWaterGatherPoints();
    D().SnapAllWaterGatherPoints();
    const Q_Vec3 after = D().m_WaterGathers.head->item->m_vPosition;
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
}

TEST_F(WedWaterGather, APointWhoseWaterWentIsRemovedFromTheViewsListsToo)
{
    Wed_ApplyStep(D(), new CPlaceWaterGatherPointStep(&D(), Q_Vec3(12, 12, 0)));
    // This list holds the same marker pointer as m_WaterGathers, so it would go on naming a
    // removed marker if settling cleared only the one list.
    D().m_TagDrawList.AddTail(D().m_WaterGathers.head->item);
    ClearLake(D());
    D().SnapAllWaterGatherPoints();
    EXPECT_EQ(D().m_WaterGathers.count, 0u);
    EXPECT_EQ(D().m_TagDrawList.count, 0u);
}
