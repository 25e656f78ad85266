// What an Undo or a Redo of a step that changes the ground leaves on screen
// and on the ground: the terrain drawn as a fresh refresh of its heights and
// colours draws it, lit as Light Terrain lights it, and the placed things
// standing on it.
#include "CLakeSteps.h"
#include "CPointSteps.h"
#include "ViewPointTools.h"
#include "ViewTerrainTools.h"
#include "WedFootprint.h"
#include "WedTerrainOps.h"

#include "LakeFixture.h"

#include "Q_Terrain.h"
#include "Q_PathGrid.h"
#include "Q_TerrainPatch.h"
#include "Q_WaterPiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace {

class CHistoryGround : public LakeFixture {
  protected:
    // One tick of a stroke of the tool at vertex (x, y).
    void Tick(CViewToolAction action, float x, float y, bool first)
    {
        CViewToolTick tick;
        tick.hit = Q_Vec3(x * 2.0f, y * 2.0f, 0.0f);
        tick.bHit = tick.bLeft = true;
        tick.bFirst = first;
        Wed_StampBrushFootprint(Doc(), tick.hit, &m_view->lakes.m_AffectedLakes,
                                &m_view->lakes.m_AffectedLakes2);
        if (!m_tools)
            m_tools = std::make_unique<CViewTerrainTools>(Doc());
        ASSERT_TRUE(m_tools->Run(action, tick));
    }
    // What the 3D view does when the button of a height tool is let go:
    // every category's passability rebuilt.
    void ReleaseRefresh()
    {
        const int32_t shown = Doc().m_nPassabilityCategory;
        for (int32_t category : {3, 1, 2, 0}) {
            Doc().m_nPassabilityCategory = category;
            Doc().RecomputePassability();
        }
        Doc().m_nPassabilityCategory = shown;
        Doc().RecomputePassability();
    }
    // A lake of 12 x 12 vertices from (10, 10) and a water gather point in
    // its water; the point's id.
    void PlaceGatherPointInALake(int32_t& id)
    {
        ASSERT_TRUE(BuildLake(10, 10, 12));
        // The 3D view rebuilds every category's passability when a stroke ends.
        ReleaseRefresh();
        ASSERT_TRUE(Wed_ApplyStep(Doc(), new CPlaceWaterGatherPointStep(&Doc(), Q_Vec3(32.0f, 32.0f, 0.0f))));
        ASSERT_EQ(Doc().m_WaterGathers.count, 1u);
        id = Doc().m_WaterGathers.head->item->m_nId;
    }
    // The last stroke took the gather point `id` away: its Undo brings the
    // point back and its Redo takes it again, twice over.
    void ExpectTheUndoOfTheLastStrokeBringsBack(int32_t id)
    {
        for (int cycle = 0; cycle < 2; ++cycle) {
            Doc().Undo();
            ASSERT_EQ(Doc().m_WaterGathers.count, 1u) << "after Undo " << cycle;
            EXPECT_EQ(Doc().m_WaterGathers.head->item->m_nId, id);
            Doc().Redo();
            EXPECT_EQ(Doc().m_WaterGathers.count, 0u) << "after Redo " << cycle;
        }
    }
    // The end of a stroke, as the 3D view's tools do it.
    void EndStroke()
    {
        Terrain().RefreshAllPatches(1, 1);
        Doc().SettleObjectsOnTerrain();
    }
    // What the terrain draws: every patch's vertex colours, and how much of
    // the lights reaches every vertex.
    std::vector<uint32_t> Drawn()
    {
        const Q_Terrain& terrain = Terrain();
        std::vector<uint32_t> drawn;
        for (uint32_t p = 0; p < terrain.m_nPatchColumns * terrain.m_nPatchRows; ++p) {
            const Q_TerrainPatch& patch = terrain.m_pPatches[p];
            if (!patch.m_pPatchVertices)
                continue;
            for (uint32_t k = 0; k < (patch.m_nWidth + 1) * (patch.m_nHeight + 1); ++k)
                drawn.push_back(patch.m_pPatchVertices[k].diffuse);
        }
        for (uint32_t k = 0; k < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++k) {
            drawn.push_back(terrain.m_pVertices[k].GetLightFactor());
            drawn.push_back(terrain.m_pVertices[k].GetShades());
        }
        return drawn;
    }
    // What a fresh refresh of the ground as it is draws.
    std::vector<uint32_t> FreshlyDrawn()
    {
        Terrain().RefreshAllPatches(1, 1);
        return Drawn();
    }
    // What Light Terrain of the ground as it is draws.
    std::vector<uint32_t> FreshlyLit()
    {
        Terrain().RefreshAllPatches(1, 0);
        Wed_RecalculateLighting(Terrain());
        return Drawn();
    }

    std::unique_ptr<CViewTerrainTools> m_tools;
};

} // namespace

TEST_F(CHistoryGround, APaintedColourIsDrawnWhileTheStrokeRunsAndAfterEveryUndoAndRedo)
{
    Doc().m_dwPaintColor = 0x000000FFu; // red
    Tick(CViewToolAction::PaintColor, 20, 20, true);
    std::vector<uint32_t> drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyDrawn()) << "while painting";
    Tick(CViewToolAction::PaintColor, 22, 20, false);
    drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyDrawn()) << "while painting";
    EndStroke();
    for (int cycle = 0; cycle < 2; ++cycle) {
        Doc().Undo();
        drawn = Drawn();
        EXPECT_EQ(drawn, FreshlyDrawn()) << "after Undo";
        Doc().Redo();
        drawn = Drawn();
        EXPECT_EQ(drawn, FreshlyDrawn()) << "after Redo";
    }
}

TEST_F(CHistoryGround, UndoAndRedoOfAHillLeaveItsShadowAsAFreshRelightGivesIt)
{
    // A low sun: the hill throws a long shadow over flat ground.
    Terrain().m_lights[0].direction = Q_Vec3(1.0f, 0.0f, -0.25f);
    Terrain().m_lights[0].direction.Normalize();
    Terrain().m_lights[1].direction = Terrain().m_lights[0].direction;
    SetBrush(12, 12, 1.0f);
    Tick(CViewToolAction::PaintHeight, 20, 20, true);
    for (int k = 0; k < 12; ++k)
        Tick(CViewToolAction::PaintHeight, 20, 20, false);
    EndStroke();
    // Light Terrain: the hill's shadow falls on the flat ground.
    const std::vector<uint32_t> shadowed = FreshlyLit();
    Doc().Undo();
    std::vector<uint32_t> drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyLit()) << "after Undo";
    Doc().Redo();
    drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyLit()) << "after Redo";
    EXPECT_EQ(drawn, shadowed);
}

TEST_F(CHistoryGround, UndoAndRedoOfAHillOnEvenGroundRedrawTheShadeItsShadowSpreadToTheMapsFarEdge)
{
    // Low lights over the new map's flat ground: the hill's shadow settles
    // into a shade that spreads to the map's far edge, far from the hill's
    // patch; Undo and Redo draw it there as Light Terrain does.
    Terrain().m_lights[0].direction = Q_Vec3(1.0f, 0.0f, -0.25f);
    Terrain().m_lights[0].direction.Normalize();
    Terrain().m_lights[1].direction = Q_Vec3(1.0f, 0.3f, -0.3f);
    Terrain().m_lights[1].direction.Normalize();
    Doc().LightTerrain();
    const Q_TerrainPatch& far = Terrain().m_pPatches[Terrain().m_nPatchColumns * Terrain().m_nPatchRows - 1];
    const auto farColours = [&] {
        std::vector<uint32_t> colours;
        for (uint32_t k = 0; k < (far.m_nWidth + 1) * (far.m_nHeight + 1); ++k)
            colours.push_back(far.m_pPatchVertices[k].diffuse);
        return colours;
    };
    const std::vector<uint32_t> even = Drawn(), farEven = farColours();
    SetBrush(12, 12, 1.0f);
    Tick(CViewToolAction::PaintHeight, 16, 16, true);
    for (int k = 0; k < 6; ++k)
        Tick(CViewToolAction::PaintHeight, 16.0f + float(k) * 0.5f, 16, false);
    EndStroke();
    Doc().LightTerrain();
    const std::vector<uint32_t> shadowed = Drawn();
    ASSERT_NE(farColours(), farEven) << "the settled shade reaches the far patch";
    for (int cycle = 0; cycle < 2; ++cycle) {
        Doc().Undo();
        EXPECT_EQ(farColours(), farEven) << "after Undo";
        std::vector<uint32_t> drawn = Drawn();
        EXPECT_EQ(drawn, even) << "after Undo";
        EXPECT_EQ(drawn, FreshlyLit()) << "after Undo";
        Doc().Redo();
        drawn = Drawn();
        EXPECT_EQ(drawn, shadowed) << "after Redo";
        EXPECT_EQ(drawn, FreshlyLit()) << "after Redo";
    }
}

TEST_F(CHistoryGround, UndoAndRedoOfALakeStrokePutThePointsStandingThereBackOnTheGround)
{
    Doc().m_nTagKind = 0;
    ASSERT_TRUE(PlaceTagPoint(Doc(), Q_Vec3(40.0f, 40.0f, 0.0f)));
    CMapMarker& waypoint = *Doc().m_Waypoints.head->item;
    const float standing = waypoint.m_vPosition.z;
    Wed_StampBrushFootprint(Doc(), Q_Vec3(40.0f, 40.0f, 0.0f), &m_view->lakes.m_AffectedLakes,
                            &m_view->lakes.m_AffectedLakes2);
    auto* lake = new CPaintLakesStep;
    lake->Capture(&Doc());
    ASSERT_TRUE(lake->Redo());
    Doc().AddHistoryStep(lake);
    EndStroke();
    const float lowered = waypoint.m_vPosition.z;
    ASSERT_LT(lowered, standing);
    Doc().Undo();
    EXPECT_FLOAT_EQ(waypoint.m_vPosition.z, standing);
    Doc().Redo();
    EXPECT_FLOAT_EQ(waypoint.m_vPosition.z, lowered);
}

TEST_F(CHistoryGround, AWaterGatherPointAStrokeLeftDryComesBackWithTheStrokesUndo)
{
    ASSERT_TRUE(BuildLake(10, 10, 12));
    ASSERT_TRUE(Wed_ApplyStep(Doc(), new CPlaceWaterGatherPointStep(&Doc(), Q_Vec3(32.0f, 32.0f, 0.0f))));
    ASSERT_EQ(Doc().m_WaterGathers.count, 1u);
    const int32_t id = Doc().m_WaterGathers.head->item->m_nId;
    const std::string name = Doc().m_WaterGathers.head->item->m_strName.GetAnsi();
    const Q_Vec3 position = Doc().m_WaterGathers.head->item->m_vPosition;
    // The lake bed raised far above its water: the lake goes, and the point
    // with it.
    SetBrush(16, 16, 1.0f);
    Tick(CViewToolAction::PaintHeight, 16, 16, true);
    for (int k = 0; k < 8; ++k)
        Tick(CViewToolAction::PaintHeight, 16, 16, false);
    EndStroke();
    ASSERT_EQ(Doc().m_WaterGathers.count, 0u);
    Doc().Undo();
    ASSERT_EQ(Doc().m_WaterGathers.count, 1u);
    const CMapMarker& back = *Doc().m_WaterGathers.head->item;
    EXPECT_EQ(back.m_nId, id);
    EXPECT_EQ(back.m_strName.GetAnsi(), name);
    EXPECT_FLOAT_EQ(back.m_vPosition.x, position.x);
    EXPECT_FLOAT_EQ(back.m_vPosition.y, position.y);
}

namespace {

struct HillCase {
    const char* name;
    Q_Vec3 sun;
    // Where the stroke's ticks hit (vertices).
    float x, y;
};

void PrintTo(const HillCase& hill, std::ostream* out)
{
    *out << hill.name;
}

const HillCase kHills[] = {
    // The shadow reaches far out of the brush's box, to the map's far side.
    {"ALowSunThrowsItsShadowOutOfTheBrushBox", {1.0f, 0.0f, -0.25f}, 20.0f, 30.0f},
    {"AHillOnTheMapsFirstCorner", {1.0f, 0.6f, -0.35f}, 0.0f, 0.0f},
    {"AHillOnTheMapsFarEdge", {-1.0f, -0.3f, -0.3f}, 64.0f, 40.0f},
    {"AHillOnTheMapsLastCorner", {-0.6f, -1.0f, -0.4f}, 64.0f, 64.0f},
};

class CHistoryGroundHill : public CHistoryGround, public ::testing::WithParamInterface<HillCase> {
  protected:
    void SetUp() override
    {
        CHistoryGround::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Terrain().m_lights[0].direction = GetParam().sun;
        Terrain().m_lights[0].direction.Normalize();
        Terrain().m_lights[1].direction = Terrain().m_lights[0].direction;
        // The designer lit the map before: Undo and Redo relight what the
        // step changed.
        Doc().LightTerrain();
    }
    void Hill(float x, float y)
    {
        SetBrush(12, 12, 1.0f);
        Tick(CViewToolAction::PaintHeight, x, y, true);
        for (int k = 0; k < 6; ++k)
            Tick(CViewToolAction::PaintHeight, x + float(k) * 0.5f, y, false);
        EndStroke();
    }
    uint32_t Vertices() { return Terrain().m_nVertexColumns * Terrain().m_nVertexRows; }
    // Undo, then Redo: each leaves the ground drawn as a whole relight
    // draws it; with `undoRelit` (`redoRelit`) that step casts fewer shadows
    // than the map has vertices.
    void ExpectUndoAndRedoAsAWholeRelight(bool undoRelit, bool redoRelit)
    {
        Doc().Undo();
        if (undoRelit)
            EXPECT_LT(Doc().GetGroundLight().LastCastCount(), Vertices()) << "after Undo";
        std::vector<uint32_t> drawn = Drawn();
        EXPECT_EQ(drawn, FreshlyLit()) << "after Undo";
        Doc().Redo();
        if (redoRelit)
            EXPECT_LT(Doc().GetGroundLight().LastCastCount(), Vertices()) << "after Redo";
        drawn = Drawn();
        EXPECT_EQ(drawn, FreshlyLit()) << "after Redo";
    }
};

} // namespace

TEST_P(CHistoryGroundHill, UndoAndRedoRelightTheHillAndItsShadowAsAWholeRelightDoes)
{
    Hill(GetParam().x, GetParam().y);
    const std::vector<uint32_t> shadowed = FreshlyLit();
    Doc().LightTerrain();
    for (int cycle = 0; cycle < 2; ++cycle) {
        Doc().Undo();
        std::vector<uint32_t> drawn = Drawn();
        // Only the ground near the hill and where its shadow fell was lit again.
        EXPECT_LT(Doc().GetGroundLight().LastCastCount(), Vertices()) << "after Undo";
        EXPECT_EQ(drawn, FreshlyLit()) << "after Undo";
        Doc().Redo();
        drawn = Drawn();
        EXPECT_LT(Doc().GetGroundLight().LastCastCount(), Vertices()) << "after Redo";
        EXPECT_EQ(drawn, FreshlyLit()) << "after Redo";
        EXPECT_EQ(drawn, shadowed);
    }
}

TEST_P(CHistoryGroundHill, UndoRelightsTooTheGroundAnEarlierStrokeLeftUnlit)
{
    // Two strokes, the map not lit again after either.
    Hill(GetParam().x, GetParam().y);
    Hill(32.0f, 32.0f);
    ExpectUndoAndRedoAsAWholeRelight(false, false);
}

TEST_P(CHistoryGroundHill, UndoRelightsTooAHeightChangedAwayFromTheStepSinceTheLastRelight)
{
    // The shadows of the step's own ground are cast while the map is
    // compared with what the last relight left; a bump made since on the
    // far side of the map, by no step, is found and lit all the same.
    Hill(GetParam().x, GetParam().y);
    Doc().LightTerrain();
    const uint32_t columns = Terrain().m_nVertexColumns;
    const uint32_t cx = GetParam().x < 32.0f ? columns - 10 : 8, cy = GetParam().y < 32.0f ? columns - 10 : 8;
    for (uint32_t dy = 0; dy < 3; ++dy)
        for (uint32_t dx = 0; dx < 3; ++dx)
            Terrain().m_pVertices[cx + dx + (cy + dy) * columns].height += 7.0f;
    Terrain().RefreshAllPatches(1, 0);
    ExpectUndoAndRedoAsAWholeRelight(false, false);
}

// The shadows of the step's own ground are cast from how high that ground
// stands while the map is compared with what the last relight left: ground
// raised since beside the step, by no step, above the step's own but inside
// the ground its shadows can reach, is found and its shadows cast again.
class CHistoryGroundBeside : public CHistoryGroundHill {};

TEST_P(CHistoryGroundBeside, UndoRelightsTooGroundRaisedBesideTheStepAboveItSinceTheLastRelight)
{
    // A taller hill further from the edge, in line with the step: the bump
    // below stays under the map's highest, and the shadows from the hill's
    // flanks pass over the step's ground above its top and meet the bump.
    for (int n = 0; n < 3; ++n)
        Hill(GetParam().x < 32.0f ? GetParam().x + 22.0f : GetParam().x - 22.0f, GetParam().y);
    Hill(GetParam().x, GetParam().y);
    Doc().LightTerrain();
    const uint32_t columns = Terrain().m_nVertexColumns;
    const uint32_t cx = GetParam().x < 32.0f ? 0 : columns - 1, cy = uint32_t(GetParam().y);
    float hill = -1e30f, highest = -1e30f;
    for (uint32_t i = 0; i < Vertices(); ++i) {
        highest = std::max(highest, Terrain().m_pVertices[i].height);
        const uint32_t c = i % columns, r = i / columns;
        if (std::abs(int32_t(c) - int32_t(GetParam().x)) < 8 && std::abs(int32_t(r) - int32_t(cy)) < 8)
            hill = std::max(hill, Terrain().m_pVertices[i].height);
    }
    ASSERT_LT(hill + 2.0f, highest);
    for (uint32_t dy = 0; dy < 3; ++dy)
        Terrain().m_pVertices[cx + (cy - 1 + dy) * columns].height = (hill + highest) / 2.0f;
    Terrain().RefreshAllPatches(1, 0);
    ExpectUndoAndRedoAsAWholeRelight(false, false);
}

// A sun low over the map's edge near the step: the ground the step's
// shadows can reach runs to the map's far side.
const HillCase kBeside[] = {
    {"TheSunOverTheMapsFirstEdge", {1.0f, 0.0f, -0.1f}, 8.0f, 20.0f},
    {"TheSunOverTheMapsLastEdge", {-1.0f, 0.0f, -0.1f}, 56.0f, 20.0f},
};

INSTANTIATE_TEST_SUITE_P(Hills, CHistoryGroundBeside, ::testing::ValuesIn(kBeside),
                         [](const ::testing::TestParamInfo<HillCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Hills, CHistoryGroundHill, ::testing::ValuesIn(kHills),
                         [](const ::testing::TestParamInfo<HillCase>& info) { return info.param.name; });

// The first Undo after the level was opened or made, or after the lights
// changed, finds the lighting of the ground worked out beforehand (in the
// background, from a copy of the vertices): it relights only the hill and
// its shadow, and what it leaves is what Light Terrain of the whole map
// leaves, shades the level had from elsewhere included.  The open leaves
// that work to the editor's idle time after it, or to the first stroke.
TEST_P(CHistoryGroundHill, TheFirstUndoAfterTheLevelWasOpenedRelightsOnlyTheHillAsAWholeRelightDoes)
{
    Hill(GetParam().x, GetParam().y);
    ASSERT_EQ(Doc().WriteLevel(LevelPath("lit.vmp")), 1);
    m_tools.reset();
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("lit.vmp")), 1);
    EXPECT_FALSE(Doc().GetGroundLight().Remembers());
    // The editor's idle time; the designer's first stroke comes after the
    // background work is done.
    Doc().PrepareGroundLight();
    EXPECT_TRUE(Doc().GetGroundLight().IsPreparing());
    Doc().GetGroundLight().FinishPreparing();
    Hill(32.0f, 32.0f);
    ExpectUndoAndRedoAsAWholeRelight(true, true);
}

TEST_P(CHistoryGroundHill, AStrokeRightAfterAnOpenWorksOutTheLightingForItsOwnUndo)
{
    Hill(GetParam().x, GetParam().y);
    ASSERT_EQ(Doc().WriteLevel(LevelPath("lit.vmp")), 1);
    m_tools.reset();
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("lit.vmp")), 1);
    // No idle time between: the stroke's first tick starts the work, from
    // the heights as the level was opened.
    Hill(32.0f, 32.0f);
    Doc().GetGroundLight().FinishPreparing();
    ExpectUndoAndRedoAsAWholeRelight(true, false);
}

TEST_P(CHistoryGroundHill, TheFirstUndoAfterTheLightsChangedRelightsOnlyTheHillAsAWholeRelightDoes)
{
    Hill(GetParam().x, GetParam().y);
    // The lights turned, the map not lit again: the editor's idle time works
    // out the lighting for the new lights.
    Terrain().m_lights[1].direction = Q_Vec3(-0.4f, 1.0f, -0.6f);
    Terrain().m_lights[1].direction.Normalize();
    Doc().PrepareGroundLight();
    Doc().GetGroundLight().FinishPreparing();
    ExpectUndoAndRedoAsAWholeRelight(true, false);
}

TEST_P(CHistoryGroundHill, AStrokeAfterTheLightsChangedWorksOutTheLightingForItsOwnUndo)
{
    Terrain().m_lights[1].direction = Q_Vec3(-0.4f, 1.0f, -0.6f);
    Terrain().m_lights[1].direction.Normalize();
    // No idle time between: the stroke's first tick starts the work, from
    // the heights before the stroke.
    Hill(GetParam().x, GetParam().y);
    Doc().GetGroundLight().FinishPreparing();
    Doc().Undo();
    EXPECT_LT(Doc().GetGroundLight().LastCastCount(), Vertices()) << "after Undo";
    std::vector<uint32_t> drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyLit()) << "after Undo";
}

TEST_F(CHistoryGround, TheFirstUndoAfterANewLevelRelightsOnlyTheStrokesGround)
{
    const uint32_t vertices = Terrain().m_nVertexColumns * Terrain().m_nVertexRows;
    Doc().GetGroundLight().FinishPreparing();
    SetBrush(12, 12, 1.0f);
    Tick(CViewToolAction::PaintHeight, 30, 30, true);
    for (int k = 0; k < 6; ++k)
        Tick(CViewToolAction::PaintHeight, 30.0f + float(k) * 0.5f, 30, false);
    EndStroke();
    Doc().Undo();
    EXPECT_LT(Doc().GetGroundLight().LastCastCount(), vertices);
    std::vector<uint32_t> drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyLit()) << "after Undo";
}

TEST_F(CHistoryGround, AnUndoRightAfterTheLevelWasMadeLeavesWhatAWholeRelightLeaves)
{
    SetBrush(12, 12, 1.0f);
    Tick(CViewToolAction::PaintHeight, 30, 30, true);
    EndStroke();
    Doc().Undo();
    std::vector<uint32_t> drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyLit()) << "after Undo";
    Doc().Redo();
    drawn = Drawn();
    EXPECT_EQ(drawn, FreshlyLit()) << "after Redo";
}

TEST_F(CHistoryGround, AWaterGatherPointTheUndoOfAStrokeBroughtBackStaysThroughLaterUndosAndRedos)
{
    int32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(PlaceGatherPointInALake(id));
    SetBrush(16, 16, 1.0f);
    Tick(CViewToolAction::PaintHeight, 16, 16, true);
    for (int k = 0; k < 8; ++k)
        Tick(CViewToolAction::PaintHeight, 16, 16, false);
    EndStroke();
    ReleaseRefresh();
    ASSERT_EQ(Doc().m_WaterGathers.count, 0u);
    // The Undo of the stroke that took it away brings it back (the lake's bed
    // put back, the point stands in its water again), its Redo takes it.
    ExpectTheUndoOfTheLastStrokeBringsBack(id);
}

TEST_F(CHistoryGround, AWaterGatherPointALakeStrokeLeftTooDeepComesBackWithThatStrokesUndo)
{
    int32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(PlaceGatherPointInALake(id));
    // Paint Lakes strokes over the point carve its lake ever deeper, until
    // the point has no water shallow enough near it and goes.
    SetBrush(16, 16, 1.0f);
    for (int k = 0; k < 12 && Doc().m_WaterGathers.count; ++k) {
        Wed_StampBrushFootprint(Doc(), Q_Vec3(32.0f + float(k % 3), 32.0f, 0.0f),
                                &m_view->lakes.m_AffectedLakes, &m_view->lakes.m_AffectedLakes2);
        auto* lake = new CPaintLakesStep;
        lake->Capture(&Doc());
        ASSERT_TRUE(lake->Redo());
        Doc().AddHistoryStep(lake);
        EndStroke();
        ReleaseRefresh();
    }
    ASSERT_EQ(Doc().m_WaterGathers.count, 0u);
    // The Undo of the stroke that took it away brings it back (the lake's bed
    // put back, the point stands in its water again), its Redo takes it.
    ExpectTheUndoOfTheLastStrokeBringsBack(id);
}

namespace {

// A step with a lake in play, made on a map with a lake of 12 x 12 vertices
// from (10, 10).
enum class LakeStepKind { kRaise, kLower, kPaintLakes, kTranslucency };

struct LakeStepCase {
    const char* name;
    LakeStepKind kind;
    // Where the stroke's ticks hit (vertices), and the brush.
    float x, y;
    uint32_t brush;
};

void PrintTo(const LakeStepCase& lake, std::ostream* out)
{
    *out << lake.name;
}

const LakeStepCase kLakeSteps[] = {
    {"APaintHeightStrokeOverALakesShore", LakeStepKind::kRaise, 10.0f, 16.0f, 8},
    {"APaintHeightStrokeThatDriesTheLake", LakeStepKind::kRaise, 16.0f, 16.0f, 16},
    {"ALoweringStrokeBesideTheLake", LakeStepKind::kLower, 24.0f, 16.0f, 8},
    {"APaintLakesStrokeThatGrowsTheLake", LakeStepKind::kPaintLakes, 22.0f, 16.0f, 8},
    {"APaintLakesStrokeThatMakesALake", LakeStepKind::kPaintLakes, 44.0f, 44.0f, 8},
    {"APaintWaterTranslucencyStroke", LakeStepKind::kTranslucency, 16.0f, 16.0f, 8},
};

class CHistoryGroundLake : public CHistoryGround, public ::testing::WithParamInterface<LakeStepCase> {
  protected:
    void SetUp() override
    {
        CHistoryGround::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The gathering category on display: its passability is the one
        // rebuilt after Undo and Redo.
        Doc().m_nPassabilityCategory = 3;
        ASSERT_TRUE(BuildLake(10, 10, 12));
        EndStroke();
        ReleaseRefresh();
        Doc().LightTerrain();
    }
    void MakeStep()
    {
        const LakeStepCase& lake = GetParam();
        SetBrush(lake.brush, lake.brush, 1.0f);
        switch (lake.kind) {
        case LakeStepKind::kRaise:
        case LakeStepKind::kLower:
            for (int k = 0; k < 6; ++k) {
                CViewToolTick tick;
                tick.hit = Q_Vec3((lake.x + 0.5f * float(k)) * 2.0f, lake.y * 2.0f, 0.0f);
                tick.bHit = tick.bLeft = true;
                tick.bFirst = k == 0;
                tick.bControl = lake.kind == LakeStepKind::kLower;
                Wed_StampBrushFootprint(Doc(), tick.hit, &m_view->lakes.m_AffectedLakes,
                                        &m_view->lakes.m_AffectedLakes2);
                if (!m_tools)
                    m_tools = std::make_unique<CViewTerrainTools>(Doc());
                ASSERT_TRUE(m_tools->Run(CViewToolAction::PaintHeight, tick));
            }
            break;
        case LakeStepKind::kPaintLakes: {
            Wed_StampBrushFootprint(Doc(), Q_Vec3(lake.x * 2.0f, lake.y * 2.0f, 0.0f),
                                    &m_view->lakes.m_AffectedLakes, &m_view->lakes.m_AffectedLakes2);
            auto* step = new CPaintLakesStep;
            step->Capture(&Doc());
            ASSERT_TRUE(step->Redo());
            Doc().AddHistoryStep(step);
            break;
        }
        case LakeStepKind::kTranslucency: {
            Wed_StampBrushFootprint(Doc(), Q_Vec3(lake.x * 2.0f, lake.y * 2.0f, 0.0f),
                                    &m_view->lakes.m_AffectedLakes, &m_view->lakes.m_AffectedLakes2);
            auto* step = new CPaintWaterTranslucencyStep;
            step->Capture(&Doc(), 1);
            ASSERT_TRUE(step->Redo());
            Doc().AddHistoryStep(step);
            break;
        }
        }
        EndStroke();
        ReleaseRefresh();
    }
    // What is drawn (the ground and its water), the shown passability and
    // the gathering category's grid, the lakes and their vertices' water.
    std::vector<uint32_t> Ground()
    {
        std::vector<uint32_t> ground = Drawn();
        const Q_Terrain& terrain = Terrain();
        for (uint32_t p = 0; p < terrain.m_nPatchColumns * terrain.m_nPatchRows; ++p) {
            const Q_TerrainPatch& patch = terrain.m_pPatches[p];
            ground.push_back(patch.m_waterPieces.count);
            for (const Q_ListNode<Q_WaterPiece>* piece = patch.m_waterPieces.head; piece;
                 piece = piece->next) {
                ground.push_back(piece->item.node);
                ground.push_back(piece->item.vertexCount);
                for (uint32_t k = 0; k < piece->item.vertexCount; ++k) {
                    uint32_t words[8];
                    std::memcpy(words, &patch.m_pWaterVertices[piece->item.firstVertex + k], sizeof words);
                    ground.insert(ground.end(), words, words + 8);
                }
            }
        }
        for (uint32_t k = 0; k < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++k) {
            ground.push_back(terrain.m_pVertices[k].flags);
            ground.push_back(uint32_t(terrain.m_pVertices[k].waterBody));
        }
        for (uint32_t i = 0; i < Doc().m_PassableBits.bitCount; ++i)
            ground.push_back(uint32_t(Doc().m_PassableBits.TestBit(i) | Doc().m_MaskBits.TestBit(i) << 1));
        if (const Q_PathGrid* grid = Doc().m_World.GetPathGrid(3))
            for (uint32_t y = 0; y < grid->GetHeight(); ++y)
                for (uint32_t x = 0; x < grid->GetWidth(); ++x)
                    ground.push_back(grid->IsPassable(x, y));
        Q_List<Q_WaterLevel> levels;
        Lakes().GetWaterLevels(levels);
        for (const Q_ListNode<Q_WaterLevel>* level = levels.head; level; level = level->next) {
            ground.push_back(uint32_t(level->item.id));
            uint32_t bits;
            std::memcpy(&bits, &level->item.level, sizeof bits);
            ground.push_back(bits);
        }
        return ground;
    }
    // What the refresh of the whole map after Undo and Redo gives.
    std::vector<uint32_t> WholeMapRefreshed()
    {
        Doc().RefreshGroundAfterSteps(CWedTileArea(), false);
        return Ground();
    }
};

} // namespace

TEST_P(CHistoryGroundLake, UndoAndRedoOfALakeStepRefreshTheLakesGroundAsARefreshOfTheWholeMapDoes)
{
    const uint32_t vertices = Terrain().m_nVertexColumns * Terrain().m_nVertexRows;
    MakeStep();
    for (int cycle = 0; cycle < 2; ++cycle) {
        Doc().Undo();
        // Only the ground near the step was lit again.
        EXPECT_LT(Doc().GetGroundLight().LastCastCount(), vertices) << "after Undo";
        std::vector<uint32_t> ground = Ground();
        EXPECT_EQ(ground, WholeMapRefreshed()) << "after Undo";
        Doc().Redo();
        EXPECT_LT(Doc().GetGroundLight().LastCastCount(), vertices) << "after Redo";
        ground = Ground();
        EXPECT_EQ(ground, WholeMapRefreshed()) << "after Redo";
    }
}

INSTANTIATE_TEST_SUITE_P(LakeSteps, CHistoryGroundLake, ::testing::ValuesIn(kLakeSteps),
                         [](const ::testing::TestParamInfo<LakeStepCase>& info) { return info.param.name; });

namespace {

// Everything the lake list holds and the water it leaves on the vertices.
struct LakeState {
    struct Lake {
        int32_t id = 0;
        float level = 0.0f;
        std::vector<uint32_t> shore, under;
        bool operator==(const Lake&) const = default;
    };
    std::vector<Lake> lakes;
    std::vector<uint32_t> vertices; // flags, id, colour of each
    std::vector<Q_WaterLevel> summary, drawn;
    uint32_t repaired = 0;
    bool operator==(const LakeState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LakeState& state)
{
    out << state.lakes.size() << " lakes:";
    for (const LakeState::Lake& lake : state.lakes)
        out << " {" << lake.id << " at " << lake.level << ", " << lake.shore.size() << " shore, "
            << lake.under.size() << " under}";
    return out << ", " << state.repaired << " dried";
}

// A stroke of a height tool over the lakes, in vertices.
struct LakeStrokeCase {
    const char* name;
    CViewToolAction action;
    bool lower;
    float x, y;
    // The first lake's water carries the shore bit too, as a damaged file
    // may have it (listed under water), and a stroke before this one raised
    // some of it out of the water.
    bool bothBits = false;
};

const LakeStrokeCase kLakeStrokes[] = {
    {"PaintHeightRaisesTheFirstLakesShore", CViewToolAction::PaintHeight, false, 12.0f, 14.0f},
    {"PaintHeightLowersTheFirstLakesShore", CViewToolAction::PaintHeight, true, 12.0f, 14.0f},
    {"PaintHeightLowersTheGroundBetweenTheLakes", CViewToolAction::PaintHeight, true, 18.0f, 14.0f},
    {"PaintHeightRaisesTheMiddleOfTheFirstLake", CViewToolAction::PaintHeight, false, 14.0f, 14.0f},
    {"SmoothOverTheFirstLakesShore", CViewToolAction::Smooth, false, 12.0f, 14.0f},
    {"PaintHeightOverTheSecondLakeAfterWaterWithTheShoreBitRose", CViewToolAction::PaintHeight, false, 24.0f,
     13.0f, true},
};

class CHistoryGroundLakeStroke : public CHistoryGround, public ::testing::WithParamInterface<LakeStrokeCase> {
  protected:
    static std::vector<uint32_t> Listed(const CLakeVertexList& list, const Q_TerrainVertex* first)
    {
        std::vector<uint32_t> out;
        for (const Q_ListNode<Q_TerrainVertex*>* node = list.Head(); node; node = node->next)
            out.push_back(uint32_t(node->item - first));
        return out;
    }
    LakeState State()
    {
        LakeState state;
        const Q_TerrainVertex* first = Terrain().m_pVertices;
        for (const Q_ListNode<int32_t>* node = Lakes().GetIds().head; node; node = node->next) {
            const CLake* lake = Lakes().FindLake(node->item);
            if (!lake)
                continue;
            state.lakes.push_back({lake->m_nId, lake->m_fLevel, Listed(lake->m_Shore, first),
                                   Listed(lake->m_UnderWater, first)});
        }
        for (uint32_t k = 0; k < Terrain().m_nVertexColumns * Terrain().m_nVertexRows; ++k) {
            state.vertices.push_back(first[k].flags);
            state.vertices.push_back(uint32_t(first[k].waterBody));
            state.vertices.push_back(first[k].color);
        }
        for (const Q_ListNode<Q_WaterLevel>* node = Lakes().GetWaterLevels().head; node; node = node->next)
            state.summary.push_back(node->item);
        for (const Q_ListNode<Q_WaterBody>* node = Terrain().m_waterBodies.head; node; node = node->next)
            state.drawn.push_back({node->item.id, node->item.level});
        state.repaired = Lakes().GetRepairedCount();
        return state;
    }
    // The lakes after an Undo against the lakes listed afresh from the whole
    // map with the same summary.
    void ExpectAsListedAfresh(const char* when)
    {
        const LakeState state = State();
        Q_List<Q_WaterLevel> levels;
        Lakes().GetWaterLevels(levels);
        const Q_List<int32_t> none;
        ASSERT_TRUE(Lakes().RestoreFromSummary(Doc(), Terrain(), levels, none, none));
        EXPECT_EQ(state, State()) << when;
        EXPECT_TRUE(LakesAreConsistent()) << when;
    }
};

} // namespace

// Two lakes side by side, the first one made by the lake tool and grown by a
// second stroke of it; a height stroke over the first one's water or shore
// (the second one out of reach or not), then Undo and Redo back and forth.
TEST_P(CHistoryGroundLakeStroke, UndoLeavesTheLakesAsListingThemAfreshDoes)
{
    ASSERT_TRUE(BuildLake(22, 10, 6));
    Lakes().SetTerrainWaterBodies(Terrain());
    Lakes().ColorAll(Doc());
    SetBrush(6, 6, 1.0f);
    for (float x : {12.0f, 15.0f}) {
        Wed_StampBrushFootprint(Doc(), Q_Vec3(x * 2.0f, 28.0f, 0.0f), &m_view->lakes.m_AffectedLakes,
                                &m_view->lakes.m_AffectedLakes2);
        auto* lake = new CPaintLakesStep;
        lake->Capture(&Doc());
        ASSERT_TRUE(Wed_ApplyStep(Doc(), lake));
    }
    ASSERT_EQ(Lakes().GetCount(), 2u);
    const LakeStrokeCase& stroke = GetParam();
    SetBrush(6, 6, 1.0f);
    const auto run = [&](CViewToolAction action, bool lower, float x, float y) {
        CViewToolTick tick;
        for (int k = 0; k < 4; ++k) {
            tick.hit = Q_Vec3((x + float(k) * 0.5f) * 2.0f, y * 2.0f, 0.0f);
            tick.bHit = tick.bLeft = true;
            tick.bFirst = k == 0;
            tick.bControl = lower;
            Wed_StampBrushFootprint(Doc(), tick.hit, &m_view->lakes.m_AffectedLakes,
                                    &m_view->lakes.m_AffectedLakes2);
            if (!m_tools)
                m_tools = std::make_unique<CViewTerrainTools>(Doc());
            ASSERT_TRUE(m_tools->Run(action, tick));
        }
        EndStroke();
    };
    if (stroke.bothBits) {
        for (uint32_t k = 0; k < Terrain().m_nVertexColumns * Terrain().m_nVertexRows; ++k)
            if (Terrain().m_pVertices[k].flags & Q_TerrainVertexFlags::kLake)
                Terrain().m_pVertices[k].flags |= Q_TerrainVertexFlags::kShore;
        Q_List<Q_WaterLevel> levels;
        Lakes().GetWaterLevels(levels);
        const Q_List<int32_t> none;
        ASSERT_TRUE(Lakes().RestoreFromSummary(Doc(), Terrain(), levels, none, none));
        run(CViewToolAction::PaintHeight, false, 14.0f, 14.0f);
    }

    run(stroke.action, stroke.lower, stroke.x, stroke.y);

    for (int cycle = 0; cycle < 2; ++cycle) {
        Doc().Undo();
        ExpectAsListedAfresh("after the stroke's Undo");
        Doc().Undo();
        ExpectAsListedAfresh("after the Undo of the step before");
        Doc().Redo();
        Doc().Redo();
        Doc().Undo();
        ExpectAsListedAfresh("after the stroke's Undo, redone");
        Doc().Redo();
    }
}

INSTANTIATE_TEST_SUITE_P(Strokes, CHistoryGroundLakeStroke, ::testing::ValuesIn(kLakeStrokes),
                         [](const ::testing::TestParamInfo<LakeStrokeCase>& info) {
                             return info.param.name;
                         });
