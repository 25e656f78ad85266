/*
 * Runs the tools for tags, lights and sounds on a new level without a window. The fixture looks
 * straight down and turns a world point into a tick whose pixel, ground point and ray agree;
 * Press, MoveTo and Release string such ticks into clicks and drags. As no frame is drawn and no
 * input tick runs, Frame refreshes the visible lists and Release clears the stroke's flags. Call
 * Frame after adding a point or light and before reaching for it. Results are read from the
 * markers, the history's step names, the message boxes and the recording host.
 */
#include "ViewPointTools.h"

#include "CEditorLight.h"
#include "CPointSteps.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"
#include "PointTestSupport.h"
#include "WaterTestSupport.h"

#include "Q_Camera.h"
#include "Q_Rasterizer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Writes down which dialogs the tools asked for.
class RecordingToolHost : public CPointToolHost {
  public:
    void Redraw() override {}
    void SetIgnoreButtons() override { ++ignored; }
    void EditLight(CEditorLight& light) override { edited.push_back("light " + Name(light.m_strName)); }
    void EditSoundProperties(CSoundMarker& sound) override { edited.push_back("sound " + Name(sound.m_strName)); }
    void EditMarker(CMapMarker& marker) override { edited.push_back("marker " + Name(marker.m_strName)); }
    static std::string Name(const Q_String& name) { return name.IsEmpty() ? "" : name.GetAnsi(); }

    std::vector<std::string> edited;
    int ignored = 0;
};

constexpr int32_t kClient = 200;
constexpr float kEyeHeight = 100.0f;
// The view looks straight down on the map's centre.
const Q_Vec3 kCentre(64.0f, 64.0f, 0.0f);

// Shift, Ctrl and Alt held on a tick.
struct Keys {
    // The tests fill this by position: Keys{false, true, false} is Ctrl alone.
    bool shift = false, control = false, alt = false;
};

class ViewPointTools : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        // The projection goes to the rasterizer and not to m_camera. 90 degrees from 100 up show
        // 100 units to each side, and y serves as the up vector because the view runs along z.
        Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 400.0f);
        Rasterizer_SetView(nullptr, Q_Vec3(kCentre.x, kCentre.y, kEyeHeight), kCentre, Q_Vec3(0, 1, 0));
        m_input = std::make_unique<CViewInput>(m_camera, m_inputHost);
        m_tools = std::make_unique<CViewPointTools>(*m_doc, *m_input, m_host);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the tools were built on the input and the document, and the base
        // class comes last.
        m_tools.reset();
        m_input.reset();
        NewLevelFixture::TearDown();
    }
    CWedDoc& D() { return *m_doc; }

    // The tick at a world point: the cursor over it, the ray straight down.
    static CPointToolInput At(const Q_Vec3& point)
    {
        CPointToolInput in;
        in.bHit = true;
        in.hit = Q_Vec3(point.x, point.y, 0.0f);
        in.eye = Q_Vec3(point.x, point.y, kEyeHeight);
        in.direction = Q_Vec3(0, 0, -1);
        in.clientWidth = in.clientHeight = kClient;
        // 90 degrees from 100 above: 100 units each side of the centre.
        in.x = int32_t((point.x - kCentre.x) / 100.0f * 100.0f + 100.0f);
        // One unit is one pixel in the 200 pixel client, with y turned over because pixels count
        // downwards: (40, 50) gives pixel (76, 114).
        in.y = int32_t(100.0f - (point.y - kCentre.y) / 100.0f * 100.0f);
        return in;
    }
    void Press(CPointTool tool, const Q_Vec3& point, Keys keys = {})
    {
        CPointToolInput in = At(point);
        in.bPress = in.bLeft = true;
        Keyed(in, keys);
        m_tools->Tick(tool, in);
    }
    void MoveTo(CPointTool tool, const Q_Vec3& point, int32_t dx, int32_t dy, bool left = true, Keys keys = {})
    {
        CPointToolInput in = At(point);
        in.bLeft = left;
        in.dx = dx;
        in.dy = dy;
        Keyed(in, keys);
        m_tools->Tick(tool, in);
    }
    // The release, then what the input tick does at the end of every stroke.
    void Release(CPointTool tool, const Q_Vec3& point)
    {
        CPointToolInput in = At(point);
        in.bRelease = true;
        m_tools->Tick(tool, in);
        for (bool& dragging : m_input->m_bDragging)
            dragging = false;
        for (bool& box : m_input->m_bBoxSelect)
            box = false;
    }
    void Click(CPointTool tool, const Q_Vec3& point, Keys keys = {})
    {
        Press(tool, point, keys);
        Release(tool, point);
    }
    // `pressKeys`: the keys of the press, when they differ from the drag's.
    void Drag(CPointTool tool, const Q_Vec3& from, const Q_Vec3& to, Keys keys = {}, int32_t dx = 4,
              int32_t dy = 4, std::optional<Keys> pressKeys = std::nullopt)
    {
        // Ground points and pixel distance are independent here: equal `from` and `to` with a
        // large dx test a resize without a move.
        Press(tool, from, pressKeys.value_or(keys));
        MoveTo(tool, to, dx, dy, true, keys);
        Release(tool, to);
    }
    static void Keyed(CPointToolInput& in, Keys keys)
    {
        in.bShift = keys.shift;
        in.bControl = keys.control;
        in.bAlt = keys.alt;
    }
    // Refreshes the visible lists as a frame does.
    void Frame()
    {
        D().CollectVisibleTagPoints();
        D().CollectVisibleSounds();
        // Tags and sounds go through the document's own collecting; lights are all taken as
        // visible.
        D().m_VisibleLights.Clear();
        for (Q_ListNode<CEditorLight*>* node = D().m_Lights.head; node; node = node->next)
            D().m_VisibleLights.AddTail(node->item);
    }
    // `kind` indexes the array below, 0 to 4, without a check. The result is the last marker in
    // that kind's list, so a refused placement gives null only if the list was empty; with older
    // markers there, check the count as well.
    CMapMarker* PlaceTag(int32_t kind, const Q_Vec3& point)
    {
        D().m_nTagKind = kind;
        Click(CPointTool::kTags, point);
        Frame();
        Q_List<CMapMarker*>& list = *Wed_MarkerList(D(), std::array{CMarkerKind::kWaypoint, CMarkerKind::kDefensivePoint,
                                                                    CMarkerKind::kSpawnPoint, CMarkerKind::kStartPoint,
                                                                    CMarkerKind::kWaterGather}[size_t(kind)]);
        return list.tail ? list.tail->item : nullptr;
    }

    Q_Camera m_camera;
    QuietInputHost m_inputHost;
    RecordingToolHost m_host;
    std::unique_ptr<CViewInput> m_input;
    std::unique_ptr<CViewPointTools> m_tools;
};

} // namespace

// Each kind is undone before the next, and the lists are collected anew before the draw list is
// checked. Kind 4 needs water and has its own test.
TEST_F(ViewPointTools, AClickOnTheTerrainPlacesATagOfTheChosenKindAndUndoTakesItAway)
{
    struct Case {
        int32_t kind;
        const char* name;
    };
    const Case cases[] = {{0, "Waypoint 0"}, {1, "Defensive Objective 0"}, {2, "Creature Spawn Point 0"},
                          {3, "Team_Start_Point_0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapMarker* marker = PlaceTag(c.kind, Q_Vec3(40, 50, 0));
        ASSERT_NE(marker, nullptr);
        EXPECT_STREQ(marker->m_strName.GetAnsi(), c.name);
        EXPECT_EQ(marker->m_vPosition.x, 40.0f);
        D().Undo();
        Frame();
        EXPECT_EQ(D().m_TagDrawList.count, 0u);
    }
}

// The waypoint is grabbed at its own position, so it ends exactly under the cursor. The count of 1
// shows that the press on it placed no second one, and one Undo takes back the whole stroke.
TEST_F(ViewPointTools, ADraggedWaypointMovesAsOneUndoableStep)
{
    CMapMarker* marker = PlaceTag(0, Q_Vec3(40, 50, 0));
    Drag(CPointTool::kTags, Q_Vec3(40, 50, 0), Q_Vec3(70, 60, 0));
    EXPECT_EQ(marker->m_vPosition.x, 70.0f);
    EXPECT_FLOAT_EQ(marker->m_vPosition.z, 0.5f);
    EXPECT_EQ(D().m_Waypoints.count, 1u);
    const HistoryRecord history = RecordHistory(D());
    EXPECT_EQ(history.steps.back(), "Move Tag Point");
    D().Undo();
    EXPECT_EQ(marker->m_vPosition.x, 40.0f);
    D().Redo();
    EXPECT_EQ(marker->m_vPosition.x, 70.0f);
}

TEST_F(ViewPointTools, AnElevatedPointMovesOnlyUpAndDownWithCtrl)
{
    CMapMarker* marker = PlaceTag(0, Q_Vec3(40, 50, 0));
    // Cut loose from the ground, the point ignores a sideways drag; it takes Ctrl and dy to move
    // it, and a negative dy is upwards.
    marker->m_bAlwaysOnGround = 0;
    Drag(CPointTool::kTags, Q_Vec3(40, 50, 0), Q_Vec3(70, 60, 0));
    EXPECT_EQ(marker->m_vPosition.x, 40.0f);
    // Ctrl: up by a tenth of the view's height for 20 pixels upwards.
    Drag(CPointTool::kTags, Q_Vec3(40, 50, 0), Q_Vec3(40, 50, 0), Keys{false, true, false}, 0, -20);
    EXPECT_FLOAT_EQ(marker->m_fHeightAboveGround, 6.0f);
}

TEST_F(ViewPointTools, AltCtrlAndShiftCtrlDragsResizeWithinTheirLimits)
{
    // Shift and Ctrl are held once the drag has begun (a press with Shift
    // picks as it always did); Alt and Ctrl may be held from the press on.
    struct Case {
        const char* name;
        Keys keys;
        Keys press;
    };
    for (const Case& c : {Case{"Alt+Ctrl", Keys{false, true, true}, Keys{false, true, true}},
                          Case{"Shift+Ctrl", Keys{true, true, false}, Keys{}}}) {
        SCOPED_TRACE(c.name);
        // Emptied for each pass, or the second would press on the first pass's points at the same
        // places.
        D().DeleteTagPoints();
        D().DeleteLights();
        const Keys keys = c.keys;
        const std::optional<Keys> press = c.press;
        CMapMarker* waypoint = PlaceTag(0, Q_Vec3(40, 50, 0));
        // Far to the right: the radius stops at 100.
        Drag(CPointTool::kTags, Q_Vec3(40, 50, 0), Q_Vec3(40, 50, 0), keys, 4000, 0, press);
        // 4000 pixels are 20 times the client's width, and the -8000 below run back twice as far,
        // so both limits are reached. `from` and `to` are equal, so only dx counts.
        EXPECT_EQ(waypoint->m_fRadius, 100.0f);
        Drag(CPointTool::kTags, Q_Vec3(40, 50, 0), Q_Vec3(40, 50, 0), keys, -8000, 0, press);
        EXPECT_FLOAT_EQ(waypoint->m_fRadius, 0.1f);

        // A start point moves instead.
        CMapMarker* start = PlaceTag(3, Q_Vec3(80, 50, 0));
        Drag(CPointTool::kTags, Q_Vec3(80, 50, 0), Q_Vec3(90, 55, 0), keys, 4000, 0, press);
        EXPECT_EQ(start->m_vPosition.x, 90.0f);
        EXPECT_EQ(start->m_fRadius, 0.5f);

        // A light's range stops at 20.
        ASSERT_TRUE(Wed_ApplyStep(D(), new CNewLightStep(&D(), Q_Vec3(64, 30, 0))));
        CEditorLight& lamp = *D().m_Lights.tail->item;
        lamp.SetRange(2.0f);
        Frame();
        Drag(CPointTool::kLights, Q_Vec3(64, 30, 0), Q_Vec3(64, 30, 0), keys, 4000, 0, press);
        EXPECT_EQ(lamp.GetRange(), 20.0f);
    }
}

TEST_F(ViewPointTools, AnAltDragOrAShiftHeldOnceTheDragHasBegunTurnsALightWhereItStands)
{
    struct Case {
        const char* name;
        Keys keys;
        Keys press;
    };
    for (const Case& c : {Case{"Alt", Keys{false, false, true}, Keys{false, false, true}},
                          Case{"Shift", Keys{true, false, false}, Keys{}}}) {
        SCOPED_TRACE(c.name);
        D().DeleteLights();
        ASSERT_TRUE(Wed_ApplyStep(D(), new CNewLightStep(&D(), Q_Vec3(64, 30, 0))));
        CEditorLight& lamp = *D().m_Lights.tail->item;
        Frame();
        const Q_Vec3 start = lamp.m_vPosition;
        const Q_Quaternion before = lamp.m_qOrientation;
        // A quarter of the view's width: a quarter turn.
        Drag(CPointTool::kLights, Q_Vec3(64, 30, 0), Q_Vec3(80, 30, 0), c.keys, kClient / 4, 0, c.press);
        EXPECT_TRUE(lamp.m_qOrientation != before);
        // The cursor's ground point went from x = 64 to 80, yet the light only turned.
        EXPECT_EQ(lamp.m_vPosition.x, start.x);
        EXPECT_EQ(lamp.m_vPosition.y, start.y);
        // The forward vector is turned by the old and the new orientation; the dot product of the
        // two is the cosine of the turn, 0 for 90 degrees.
        Q_Vec3 forward(0.0f, 1.0f, 0.0f), was(0.0f, 1.0f, 0.0f);
        lamp.m_qOrientation.RotateVector(forward);
        before.RotateVector(was);
        EXPECT_NEAR(forward.x * was.x + forward.y * was.y, 0.0f, 1e-3f); // at right angles
    }
}

// The lake is removed after the placement, so at the release even the starting place is dry; the
// point still goes back there. No step may be added, so that the next Undo takes away the
// placement itself.
TEST_F(ViewPointTools, AWaterGatherPointDraggedOntoDryLandGoesBackAndStaysUndoable)
{
    MakeShallowLake(D(), 4, 11);
    CMapMarker* well = PlaceTag(4, Q_Vec3(12, 12, 0));
    ASSERT_NE(well, nullptr);
    const Q_Vec3 start = well->m_vPosition;
    const size_t steps = RecordHistory(D()).steps.size();
    ClearLake(D());
    Drag(CPointTool::kTags, Q_Vec3(start.x, start.y, 0), Q_Vec3(100, 100, 0));
    ASSERT_EQ(D().m_WaterGathers.count, 1u);
    EXPECT_EQ(well->m_vPosition.x, start.x);
    EXPECT_EQ(well->m_vPosition.y, start.y);
    EXPECT_EQ(RecordHistory(D()).steps.size(), steps); // no move recorded
    D().Undo();
    EXPECT_EQ(D().m_WaterGathers.count, 0u);
}

TEST_F(ViewPointTools, TheNinthStartPointIsRefusedWithItsMessage)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(PlaceTag(3, Q_Vec3(10.0f + 10.0f * float(i), 30, 0)), nullptr);
    const size_t steps = RecordHistory(D()).steps.size();
    m_host.ignored = 0;
    // A free spot away from the row at y = 30, so only the limit can refuse it. The return value
    // is not used: it would be the eighth point.
    PlaceTag(3, Q_Vec3(10, 100, 0));
    EXPECT_EQ(D().m_StartPoints.count, 8u);
    EXPECT_EQ(RecordHistory(D()).steps.size(), steps);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Sorry, you have exceeded the maximum number of start "
                                                         "points.\nThe maximum number of start points is 8"});
}

// The marker is at pixel (100, 100) and the press at (97, 98). Boxes 5 and 6 wide reach x = 102
// and 103, and the height of 4 reaches y = 102, so both enclose the marker and only the width
// decides.
TEST_F(ViewPointTools, ABoxOfFivePixelsSelectsNothingAndOfSixSelects)
{
    CMapMarker* marker = PlaceTag(0, kCentre);
    D().DeleteHistory(); // the click's selection does not matter here
    D().ResetHistory();
    marker->m_bSelected = 0;
    struct Case {
        int32_t width;
        bool selected;
    };
    for (const Case c : {Case{5, false}, Case{6, true}}) {
        marker->m_bSelected = 0;
        // From an empty spot left of and above the marker, across it.
        Q_Vec3 from(kCentre.x - 3.0f, kCentre.y + 2.0f, 0);
        Press(CPointTool::kTags, from);
        CPointToolInput in = At(from);
        in.bLeft = true;
        in.x += c.width;
        in.y += 4;
        in.dx = c.width;
        in.dy = 4;
        m_tools->Tick(CPointTool::kTags, in);
        EXPECT_EQ(marker->m_bSelected != 0, c.selected) << c.width;
        Release(CPointTool::kTags, from);
        // A box too small to select leaves the click pending: it placed a point.
        EXPECT_EQ(D().m_Waypoints.count, c.selected ? 1u : 2u);
        // The small box's click left a point at `from`; unless it is taken back, the next pass
        // would press on it instead of on empty ground.
        if (D().m_Waypoints.count > 1)
            D().Undo();
        Frame();
    }
}

// Deselecting passes over camera points, while deleting takes them in. Both deletions are one
// step, named with the inner one in brackets, so one Undo restores the waypoint and the camera
// point.
TEST_F(ViewPointTools, SpaceLeavesCameraPointsSelectedAndDeleteTakesThemToo)
{
    CMapMarker* waypoint = PlaceTag(0, Q_Vec3(40, 50, 0));
    ASSERT_TRUE(Wed_ApplyStep(D(), new CPlaceCameraPointStep(
                                       &D(), Q_LookAt{Q_Vec3(60, 60, 20), Q_Vec3(60, 50, 0), Q_Vec3(0, 0, 1)})));
    CMapMarker* camera = D().m_CameraPoints.head->item;
    waypoint->m_bSelected = camera->m_bSelected = 1;
    DeselectAllTags(D());
    EXPECT_EQ(waypoint->m_bSelected, 0);
    EXPECT_EQ(camera->m_bSelected, 1);

    waypoint->m_bSelected = 1;
    HintRecorder hints(D());
    DeleteSelectedTags(D());
    EXPECT_EQ(D().m_Waypoints.count, 0u);
    EXPECT_EQ(D().m_CameraPoints.count, 0u);
    EXPECT_EQ(RecordHistory(D()).steps.back(), "Delete WayPoints[Delete Camera Points]");
    EXPECT_EQ(hints.Codes().back(), WedHint::kTagPointsRemoved);
    D().Undo();
    EXPECT_EQ(D().m_Waypoints.count, 1u);
    EXPECT_EQ(D().m_CameraPoints.count, 1u);
}

// The toggle happens on the press. The drag tick after it, still with Shift, must not move the
// marker, and the release must not place a third point; a second Shift press then takes the marker
// out of the selection.
TEST_F(ViewPointTools, AShiftClickTogglesWithoutDraggingOrPlacing)
{
    CMapMarker* marker = PlaceTag(0, Q_Vec3(40, 50, 0));
    // An empty click leaves a point placed; the Shift-click after it must
    // neither drag the marker nor place another.
    PlaceTag(0, Q_Vec3(90, 90, 0));
    marker->m_bSelected = 0;
    Press(CPointTool::kTags, Q_Vec3(40, 50, 0), Keys{true, false, false});
    EXPECT_EQ(marker->m_bSelected, 1);
    MoveTo(CPointTool::kTags, Q_Vec3(60, 60, 0), 3, 3, true, Keys{true, false, false});
    Release(CPointTool::kTags, Q_Vec3(60, 60, 0));
    EXPECT_EQ(marker->m_vPosition.x, 40.0f);
    EXPECT_EQ(D().m_Waypoints.count, 2u);
    Press(CPointTool::kTags, Q_Vec3(40, 50, 0), Keys{true, false, false});
    EXPECT_EQ(marker->m_bSelected, 0);
}

// Both right clicks ask for the buttons to be ignored, hence 2, but only the waypoint opens a
// dialog; the start point adds nothing to `edited`.
TEST_F(ViewPointTools, ARightClickOpensTheDialogsOfItsKindsOnly)
{
    PlaceTag(0, Q_Vec3(40, 50, 0));
    PlaceTag(3, Q_Vec3(80, 50, 0));
    for (const Q_Vec3& at : {Q_Vec3(40, 50, 0), Q_Vec3(80, 50, 0)}) {
        CPointToolInput in = At(at);
        in.bRight = true;
        m_tools->Tick(CPointTool::kTags, in);
    }
    EXPECT_EQ(m_host.edited, std::vector<std::string>{"marker Waypoint 0"});
    EXPECT_EQ(m_host.ignored, 2);
}

// The press lands half a unit from each light and selects both. Only the last in the list follows,
// and by the cursor's movement: 61 + 10 = 71, keeping its offset of 0.5 instead of jumping to the
// cursor at 70.5.
TEST_F(ViewPointTools, OverlappingLightsAreAllSelectedAndTheLastIsDragged)
{
    for (float x : {60.0f, 61.0f}) {
        ASSERT_TRUE(Wed_ApplyStep(D(), new CNewLightStep(&D(), Q_Vec3(x, 40, 0))));
        D().m_Lights.tail->item->SetRange(3.0f);
    }
    CEditorLight* first = D().m_Lights.tail->prev->item;
    CEditorLight* last = D().m_Lights.tail->item;
    Frame();
    Drag(CPointTool::kLights, Q_Vec3(60.5f, 40, 0), Q_Vec3(70.5f, 45, 0));
    EXPECT_EQ(first->m_bSelected, 1u);
    EXPECT_EQ(last->m_bSelected, 1u);
    EXPECT_FLOAT_EQ(last->m_vPosition.x, 71.0f);
    EXPECT_EQ(first->m_vPosition.x, 60.0f);
    EXPECT_EQ(RecordHistory(D()).steps.back(), "Move Light");
}

// Alt+Ctrl over 8000 pixels, 40 client widths, pushes both ranges to their ends. The outer one
// stops at 100.01, a hundredth beyond the inner one's 100, so the two stay apart.
TEST_F(ViewPointTools, ASoundIsPlacedByAClickAndItsRangesStopAtTheirLimits)
{
    // The player has to be running before the click, as the placed marker is expected to play at
    // once.
    SoundPlayerForTests player;
    ASSERT_TRUE(player.Started());
    D().m_nSelectedSoundEvent = 0;
    Click(CPointTool::kSounds, Q_Vec3(40, 50, 0));
    ASSERT_EQ(D().m_Sounds.count, 1u);
    auto* sound = static_cast<CSoundMarker*>(D().m_Sounds.head->item);
    EXPECT_TRUE(sound->IsPlaying());
    Frame();
    Drag(CPointTool::kSounds, Q_Vec3(40, 50, 0), Q_Vec3(40, 50, 0), Keys{false, true, true}, 8000, 0);
    EXPECT_EQ(sound->m_fMinDistance, 100.0f);
    EXPECT_FLOAT_EQ(sound->m_fMaxDistance, 100.01f);

    // Without an entry chosen nothing is placed and no step stays.
    D().m_nSelectedSoundEvent = -1;
    const size_t steps = RecordHistory(D()).steps.size();
    Click(CPointTool::kSounds, Q_Vec3(90, 90, 0));
    EXPECT_EQ(D().m_Sounds.count, 1u);
    EXPECT_EQ(RecordHistory(D()).steps.size(), steps);
}
