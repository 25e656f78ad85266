/*
 * Drives CViewInput with hand-made mouse and key states and checks what it asks of its host. The
 * ticks go through the fixture's camera onto a real terrain, so pixels become ground points, and
 * the recording host notes the resulting calls. The input remembers buttons, pointer and stroke
 * from one tick to the next, so the order of the ticks within a test is part of the test. The
 * fixture aims at the middle of a flat map; tests that need a miss, a slope or a view from above
 * change the aim or the heights first.
 */
#include "ViewInput.h"

#include "ViewFixture.h"

#include "Q_Rasterizer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records what the tick asks of the document, the windows and the tools.
class RecordingHost : public CViewInputHost {
  public:
    // Borrowed from the fixture, which owns the terrain. A test may set it to null to act as a
    // document without a map.
    Q_Terrain* terrain = nullptr;
    uint32_t toolMode = VIEW_TOOL_PAINT_HEIGHT;
    int32_t pickMode = VIEW_PICK_NONE;
    uint32_t paintColor = 0;
    int redraws = 0;
    // Calls of different kinds share one list so that tests can compare their order. Redraws,
    // footprints and the paint colour are kept apart, so a list of expected calls need not mention
    // them.
    std::vector<std::string> calls;
    // Grows together with the "action" entries of calls and keeps a copy of the tick, for tests
    // that look at the hit point or the first-step flag.
    std::vector<CViewToolTick> actionTicks;
    std::vector<Q_Vec3> footprints;

    Q_Terrain* GetTerrain() override { return terrain; }
    uint32_t GetToolMode() override { return toolMode; }
    int32_t GetPickMode() override { return pickMode; }
    void SetPickMode(int32_t mode) override { pickMode = mode; }
    float GetScrollSpeed() override { return 2.0f; }
    void Redraw() override { ++redraws; }
    void SetStatusText(const char*) override {}
    void SendHint(WedHint hint) override
    {
        calls.push_back("hint " + std::to_string(static_cast<int>(hint)));
    }
    void ShowTerrainPointInfo(const Q_Vec3&) override {}
    void StampFootprint(const Q_Vec3& point) override { footprints.push_back(point); }
    void SetPaintColor(uint32_t abgr) override { paintColor = abgr; }
    // Adds " first" when the tick opens a stroke, so that comparing strings also checks where a
    // stroke starts.
    void RunToolAction(CViewToolAction action, const CViewToolTick& tick) override
    {
        calls.push_back("action " + std::to_string(static_cast<int>(action)) + (tick.bFirst ? " first" : ""));
        actionTicks.push_back(tick);
    }
    void RunToolRelease(uint32_t mode, const CViewToolTick&) override
    {
        calls.push_back("release " + std::to_string(mode));
    }
    void RunObjectTool(const CViewToolTick&) override { calls.push_back("objects"); }
    void PushPullWithoutHit(int32_t direction) override
    {
        calls.push_back("push/pull " + std::to_string(direction));
    }
    void ReleaseRefresh() override { calls.push_back("release refresh"); }
    void RecomputePassability() override { calls.push_back("passability"); }
    void EndStroke() override { calls.push_back("end stroke"); }
    void ClearVertexSelection() override { calls.push_back("clear selection"); }
    void DeselectAll(uint32_t mode) override { calls.push_back("deselect " + std::to_string(mode)); }
    void DeleteSelected(uint32_t mode) override { calls.push_back("delete " + std::to_string(mode)); }
};

// Built from the enumerator, so the expected lists still hold if the actions are renumbered.
const std::string kPaintHeight = "action " + std::to_string(static_cast<int>(CViewToolAction::PaintHeight));

class ViewInputTest : public ViewFixture {
  protected:
    // The base must run first because it starts the rasterizer that the terrain needs. A skip or
    // fatal failure in there returns from the base's function alone, so it is tested here before
    // anything is built on it.
    void SetUp() override
    {
        ViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        host.terrain = &MakeTerrain(32, 32);
        // Looking down onto the map's centre: the middle of the view is on the ground.
        Aim(Q_Vec3(32.0f, 32.0f, 0.0f), 60.0f, -45.0f, 30.0f);
    }

    // Gives the fixture's view size along with the position. Other buttons keep their defaults; a
    // test that needs the right one sets it on the returned copy.
    CViewMouse Mouse(int32_t x, int32_t y, bool left) const
    {
        CViewMouse mouse;
        mouse.x = x;
        mouse.y = y;
        mouse.clientWidth = kWidth;
        mouse.clientHeight = kHeight;
        mouse.bLeft = left;
        return mouse;
    }

    RecordingHost host;
    // Declared after host because members are built in order of declaration and this one is handed
    // the host. The camera lives in the base class and exists earlier still.
    CViewInput input{camera, host};
};

TEST_F(ViewInputTest, AStrokeIsOneFirstStepThenChildrenThenOneRelease)
{
    input.OnMouseTick(Mouse(100, 75, true));
    input.OnMouseTick(Mouse(101, 75, true));
    input.OnMouseTick(Mouse(102, 76, true));
    EXPECT_TRUE(input.IsStrokeRunning());
    // The release comes on the same pixel as the last step, so the change of button alone must end
    // the stroke. It adds no further paint step.
    input.OnMouseTick(Mouse(102, 76, false));
    EXPECT_FALSE(input.IsStrokeRunning());
    const std::vector<std::string> expected = {kPaintHeight + " first", kPaintHeight, kPaintHeight,
                                               "release refresh", "end stroke"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(ViewInputTest, BetweenTicksTheFootprintFollowsThePointerAndTheToolWaitsForTheTick)
{
    input.OnMouseTick(Mouse(100, 75, true));
    ASSERT_EQ(host.calls.size(), 1u);
    ASSERT_EQ(host.footprints.size(), 1u);

    // The pointer moved on during the stroke; a frame comes before the tick.
    input.FollowPointer(Mouse(140, 90, true));
    ASSERT_EQ(host.footprints.size(), 2u);
    const Q_Vec3 followed = host.footprints.back();
    EXPECT_EQ(input.GetCursorPoint().x, followed.x);
    EXPECT_EQ(input.GetCursorPoint().y, followed.y);
    EXPECT_EQ(host.calls.size(), 1u); // no brush step between ticks

    // The tick steps where the frame showed the footprint.
    input.OnMouseTick(Mouse(140, 90, true));
    ASSERT_EQ(host.actionTicks.size(), 2u);
    EXPECT_EQ(host.actionTicks.back().hit.x, followed.x);
    EXPECT_EQ(host.actionTicks.back().hit.y, followed.y);
    EXPECT_EQ(host.actionTicks.back().hit.z, followed.z);

    // Nothing to follow: the pointer where the tick left it, a camera drag
    // (the camera moves at the tick), the pointer outside the view.
    const size_t stamps = host.footprints.size();
    input.FollowPointer(Mouse(140, 90, true));
    CViewMouse drag = Mouse(150, 95, false);
    drag.bRight = true;
    input.FollowPointer(drag);
    input.FollowPointer(Mouse(-5, 95, true));
    // kWidth is the first column outside: the view's pixels run from 0 to 199.
    input.FollowPointer(Mouse(kWidth, 95, true));
    EXPECT_EQ(host.footprints.size(), stamps);
}

TEST_F(ViewInputTest, OnASlopeTheCursorsPointIsTheGroundThePixelShows)
{
    // Hills with steep flanks, seen from above at an angle.
    Q_Terrain& terrain = *host.terrain;
    // Overwrites the flat heights made by SetUp, so the patches have to be refreshed afterwards
    // for picking to meet the new ground.
    for (uint32_t r = 0; r < terrain.m_nVertexRows; ++r)
        for (uint32_t c = 0; c < terrain.m_nVertexColumns; ++c)
            terrain.m_pVertices[c + r * terrain.m_nVertexColumns].height =
                6.0f * std::sin(float(c) * 0.5f) * std::cos(float(r) * 0.4f) + 0.8f * float(c) - 10.0f;
    terrain.RefreshAllPatches(1, 1);
    // These hold the view that Aim applied in SetUp. The test projects with the rasterizer's own
    // matrices, so it checks the pick against what would be drawn.
    const float* view = Rasterizer_ViewMatrix.m;
    const float* projection = Rasterizer_ProjectionMatrix.m;
    int hits = 0;
    for (int32_t y = 5; y < kHeight; y += 20)
        for (int32_t x = 5; x < kWidth; x += 20) {
            // The first tick places the pointer and the second moves it by one pixel, because a
            // still mouse does nothing. The cursor's point therefore belongs to x + 1, which is
            // the column compared below.
            input.OnMouseTick(Mouse(x, y, false));
            input.OnMouseTick(Mouse(x + 1, y, false));
            const Q_Vec3 point = input.GetCursorPoint();
            if (point.x == 0.0f && point.y == 0.0f && point.z == 0.0f)
                continue; // off the map
            ++hits;
            // On the ground...
            EXPECT_NEAR(point.z, terrain.GetGroundHeight(point.x, point.y), 0.01f) << x << "," << y;
            // ...where the pixel shows it: through the view and the projection
            // back onto the same pixel (to a quarter of one).
            const float p[4] = {point.x, point.y, point.z, 1.0f};
            float v[4], q[4];
            // Points are row vectors multiplied from the left, so the translation sits in elements
            // 12 to 14 and p[3] = 1 brings it in.
            for (int j = 0; j < 4; ++j)
                v[j] = p[0] * view[j] + p[1] * view[4 + j] + p[2] * view[8 + j] + p[3] * view[12 + j];
            for (int j = 0; j < 4; ++j)
                q[j] = v[0] * projection[j] + v[1] * projection[4 + j] + v[2] * projection[8 + j] +
                       v[3] * projection[12 + j];
            // After the division by q[3] the view spans -1 to 1. Across, -1 becomes pixel 0 and 1
            // becomes 200; down, the axis is turned round, so 1 becomes 0 and -1 becomes 150.
            EXPECT_NEAR((q[0] / q[3] + 1.0f) * kWidth / 2.0f, float(x + 1), 0.25f) << x << "," << y;
            EXPECT_NEAR((1.0f - q[1] / q[3]) * kHeight / 2.0f, float(y), 0.25f) << x << "," << y;
        }
    // The loops visit 10 columns by 8 rows, 80 pixels, and more than half must meet the map.
    // Without this the test would pass with no hit at all.
    EXPECT_GT(hits, 40);
}

TEST_F(ViewInputTest, TheIgnoreButtonsFlagKeepsAClickFromStartingAStroke)
{
    input.SetIgnoreButtons();
    input.OnMouseTick(Mouse(100, 75, true));
    EXPECT_TRUE(host.calls.empty());
    // The tick that skips the click also uses up the flag.
    EXPECT_FALSE(input.GetIgnoreButtons());
    EXPECT_FALSE(input.IsStrokeRunning());
}

TEST_F(ViewInputTest, LeavingTheViewWithoutAStrokeIdlesButAStrokeGoesOnOutside)
{
    input.OnMouseTick(Mouse(-5, 75, false));
    EXPECT_TRUE(input.GetIgnoreButtons());
    EXPECT_TRUE(host.calls.empty());

    input.OnMouseTick(Mouse(100, 75, false)); // back inside: this tick counts every button up
    input.OnMouseTick(Mouse(100, 75, true));
    // The pointer is now outside, as in the first tick, but a stroke is running and so it is not
    // cut off.
    input.OnMouseTick(Mouse(kWidth + 40, 75, true));
    EXPECT_TRUE(input.IsStrokeRunning());
    input.OnMouseTick(Mouse(kWidth + 40, 75, false));
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), "end stroke");
}

TEST_F(ViewInputTest, ReleasingOffTheTerrainStillBringsThePassabilityUpToDate)
{
    host.toolMode = VIEW_TOOL_PATH_DATA;
    // Aim above the horizon so the cursor's ray misses the map.
    Aim(Q_Vec3(32.0f, 32.0f, 0.0f), 60.0f, -45.0f, 89.0f);
    input.OnMouseTick(Mouse(100, 5, true));
    input.OnMouseTick(Mouse(100, 5, false));
    // No action appears because the ray hit nothing. The release still runs, and for this tool it
    // is the passability update in place of the paint tools' refresh.
    const std::vector<std::string> expected = {"passability", "end stroke"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(ViewInputTest, TheEyeDropperTakesTheTerrainColourInPaintOrderAndReturnsToPainting)
{
    for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
        terrain->m_pVertices[i].color = 0xFF102030u;
    host.toolMode = VIEW_TOOL_PAINT_COLOR;
    host.pickMode = VIEW_PICK_EYE_DROPPER;
    input.OnMouseTick(Mouse(100, 75, true));
    // The vertex colour has red above blue and the paint colour the reverse, so the outer two
    // colour bytes change places: 10 20 30 becomes 30 20 10. Alpha and green stay.
    EXPECT_EQ(host.paintColor, 0xFF302010u);
    EXPECT_EQ(host.pickMode, VIEW_PICK_NONE);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "hint 24");
}

TEST_F(ViewInputTest, ALostCaptureEndsTheStrokeAndTheHeldButtonStartsNoOther)
{
    input.OnMouseTick(Mouse(100, 75, true));
    input.CancelStroke();
    input.OnMouseTick(Mouse(101, 75, true));
    EXPECT_FALSE(input.IsStrokeRunning());
    input.OnMouseTick(Mouse(102, 75, true));
    EXPECT_FALSE(input.IsStrokeRunning());
    // Letting go is what allows a new stroke. The list below shows that this release adds no
    // second "end stroke", since the cancelled stroke has already had its own.
    input.OnMouseTick(Mouse(102, 75, false));
    input.OnMouseTick(Mouse(103, 75, true));
    EXPECT_TRUE(input.IsStrokeRunning());
    const std::vector<std::string> expected = {kPaintHeight + " first", "release refresh", "end stroke",
                                               kPaintHeight + " first"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(ViewInputTest, AStillMouseWithNoButtonDoesNothing)
{
    input.OnMouseTick(Mouse(100, 75, false));
    // Counted after the first tick, which may redraw because the pointer has just arrived; the
    // second tick repeats the same state.
    const int redraws = host.redraws;
    input.OnMouseTick(Mouse(100, 75, false));
    EXPECT_EQ(host.redraws, redraws);
}

TEST_F(ViewInputTest, PushPullMovesTheSelectionWithTheCursorOffTheTerrain)
{
    host.toolMode = VIEW_TOOL_PUSH_PULL;
    Aim(Q_Vec3(32.0f, 32.0f, 0.0f), 60.0f, -45.0f, 89.0f);
    input.OnMouseTick(Mouse(100, 5, true));
    // Three pixels up the view gives direction 1. Both positions are near the top of an almost
    // level view, so there is no ground hit to take the movement from.
    input.OnMouseTick(Mouse(100, 2, true));
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), "push/pull 1");
}

TEST_F(ViewInputTest, SpaceDeselectsAndDeleteDeletesForTheCurrentTool)
{
    host.toolMode = VIEW_TOOL_LIGHTS;
    CViewKeys keys;
    keys.bSpace = true;
    keys.bDelete = true;
    input.OnKeyboardTick(keys, kWidth, kHeight);
    // Both keys are down in one tick, and the deselection is expected before the deletion. The
    // number is the current tool's mode in decimal, 0x20000.
    const std::vector<std::string> expected = {"clear selection", "deselect 131072", "delete 131072"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(ViewInputTest, TheTextureToolPaintsAgainOnlyWhereTheCursorMovedOnBothWays)
{
    host.toolMode = VIEW_TOOL_PAINT_TEXTURES;
    // Looking straight down: a row of the view is a line of constant y on the ground.
    Aim(Q_Vec3(32.0f, 32.0f, 0.0f), 60.0f, -90.0f, 0.5f);
    input.OnMouseTick(Mouse(100, 75, true)); // first tick: paints
    // Five pixels of the next step go unpainted here: the hit's x changes but its y does not, and
    // the tool wants both to differ before it paints again. Hence two actions from three ticks.
    input.OnMouseTick(Mouse(104, 75, true)); // moved across only: the hit's y stays
    input.OnMouseTick(Mouse(110, 90, true)); // moved both ways: paints
    ASSERT_EQ(host.actionTicks.size(), 2u);
    EXPECT_TRUE(host.actionTicks[0].bFirst);
    EXPECT_FALSE(host.actionTicks[1].bFirst);
}

TEST_F(ViewInputTest, ARightClickInTheTextureToolPicksTheTextureAndIgnoresTheNextClick)
{
    host.toolMode = VIEW_TOOL_PAINT_TEXTURES;
    CViewMouse mouse = Mouse(100, 75, false);
    mouse.bRight = true;
    input.OnMouseTick(mouse);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0],
              "action " + std::to_string(static_cast<int>(CViewToolAction::TexturePick)) + " first");
    // The flag raised by the pick is the one that makes the following tick skip its buttons.
    EXPECT_TRUE(input.GetIgnoreButtons());
}

TEST_F(ViewInputTest, TheWheelZoomsAndRedrawsOnlyWithAMap)
{
    float distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
    input.OnMouseWheel(120.0, false, false);
    camera.GetOrbitDegrees(distance, yaw, pitch);
    // One wheel step of 120 brings the camera from the 60 set in SetUp to 50. Without a terrain
    // the same step must leave it at 50.
    EXPECT_NEAR(distance, 50.0f, 1e-3f);
    EXPECT_EQ(host.redraws, 1);
    host.terrain = nullptr;
    input.OnMouseWheel(120.0, false, false);
    camera.GetOrbitDegrees(distance, yaw, pitch);
    EXPECT_NEAR(distance, 50.0f, 1e-3f);
}

TEST(FindViewTool, TheObjectToolAndUnknownModesHaveNoLine)
{
    EXPECT_EQ(FindViewTool(VIEW_TOOL_OBJECTS), nullptr);
    EXPECT_EQ(FindViewTool(0x100000), nullptr);
    // Fatal on failure because the next line dereferences the result.
    ASSERT_NE(FindViewTool(VIEW_TOOL_PATH_DATA), nullptr);
    EXPECT_EQ(FindViewTool(VIEW_TOOL_PATH_DATA)->release, CViewRelease::Passability);
    EXPECT_EQ(FindViewTool(VIEW_TOOL_PAINT_TEXTURES)->leftUp, CViewToolAction::TexturePick);
}

} // namespace
