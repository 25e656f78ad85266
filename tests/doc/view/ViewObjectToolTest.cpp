/*
 * Drives the object tool as a view would, but with hand-made mouse ticks and no window, and reads
 * the results back from a document. The fixture points the camera straight down and offers two
 * ways in: Place calls the tool's static preview and placement steps, while Tick builds the input
 * for OnTick. A stroke is a press, any drags and a release, sent in that order. The tests then
 * check positions, selection, the active object and the undo history, where a refused action must
 * leave no step.
 */
#include "ViewObjectTool.h"

#include "CMapObject.h"
#include "CObjectType.h"
#include "ObjectTestSupport.h"
#include "ViewInput.h"
#include "WedDoc.h"
#include "WedPropertyValues.h"

#include "Q_Camera.h"
#include "Q_Terrain.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The property dialogs, answering Cancel and noting which ran.
class NotingDialogs : public IWedPropertyDialogs {
  public:
    std::vector<std::string> shown;
    bool RunWaypoint(CWaypointValues&) override { return false; }
    bool RunDefensiveObjective(CDefensiveObjectiveValues&) override { return false; }
    bool RunCreatureSpawn(CCreatureSpawnValues&) override { return false; }
    bool RunSoundPoint(CSoundPointValues&) override { return false; }
    bool RunLight(CLightPropsValues&) override { return false; }
    bool RunObject(CObjectPropertyValues& values) override
    {
        shown.push_back(values.m_strObjectName.GetAnsi());
        return false;
    }
};

// Stands in for the view around the tool: redraws are dropped, the noting dialogs are handed out,
// and the request to ignore the buttons stays set once made.
class ToolHost : public CViewObjectToolHost {
  public:
    NotingDialogs dialogs;
    bool ignoreButtons = false;
    void Redraw() override {}
    void SetIgnoreButtons() override { ignoreButtons = true; }
    IWedPropertyDialogs* GetPropertyDialogs() override { return &dialogs; }
};

class ViewObjectToolTest : public ObjectDocFixture {
  protected:
    void SetUp() override
    {
        ObjectDocFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // asked about here before the document is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Doc().m_nToolMode = VIEW_TOOL_OBJECTS;
        // Straight down onto the map's middle, the whole 64-tile map in view.
        camera.SetProjection(0.7853982f, 1.0f, 5.0f, 600.0f);
        camera.SetTarget(Q_Vec3(64.0f, 64.0f, 0.0f));
        camera.SetOrbitDegrees(200.0f, -90.0f, 0.5f);
        camera.Apply();
        tool = std::make_unique<CViewObjectTool>(Doc(), input, host);
    }
    void TearDown() override
    {
        // The tool was built on the document and the input, so it goes before the base class tears
        // down.
        tool.reset();
        ObjectDocFixture::TearDown();
    }

    // An object of the type placed at (x, y) on the ground through the
    // tool's preview and Place step, with a 2 x 2 x 2 box standing on its
    // position so that the tests know where it is hit.
    CMapObject* Place(const char* typeName, float x, float y)
    {
        CWedDoc& doc = Doc();
        doc.m_nSelectedObjectType = TypeIndex(typeName);
        const Q_Vec3 point(x, y, doc.GetTerrain()->GetGroundHeight(x, y));
        CViewObjectTool::UpdatePlacementPreview(doc, point);
        // PlaceObject goes by the preview just updated for the same point, so the order matters.
        // On a refusal the list's tail would be an older object, hence the return before it is
        // read.
        if (!CViewObjectTool::PlaceObject(doc, point))
            return nullptr;
        CMapObject* object = doc.m_Objects.tail->item;
        // Set after the placement, so this box plays no part in whether the object itself fits. At
        // (40, 64) it spans x 39 to 41, y 63 to 65 and 2 units up from the ground.
        object->m_ModelBox.halfExtents = Q_Vec3(1.0f, 1.0f, 1.0f);
        object->m_ModelBox.centre = Q_Vec3(0.0f, 0.0f, 1.0f);
        doc.CollectVisibleObjects();
        return object;
    }

    std::vector<int32_t> Selected()
    {
        std::vector<int32_t> ids;
        for (auto* node = Doc().m_Objects.head; node; node = node->next)
            if (node->item->m_bSelected)
                ids.push_back(node->item->m_nId);
        return ids;
    }

    // A tick of the tool at the ground point under the client pixel.
    CViewToolTick Tick(float x, float y, bool left, bool first, int32_t dx = 0, int32_t dy = 0)
    {
        CViewToolTick tick;
        tick.bHit = true;
        tick.hit = Q_Vec3(x, y, Doc().GetTerrain()->GetGroundHeight(x, y));
        // Carries the last ground point over, so ticks have to be built in the order in which they
        // are sent.
        tick.previousHit = m_lastHit;
        m_lastHit = tick.hit;
        tick.bLeft = left;
        tick.bFirst = first;
        tick.dx = dx;
        tick.dy = dy;
        tick.clientWidth = 64;
        tick.clientHeight = 64;
        // The ray falls at the same (x, y) as the hit, so both agree. The pixel position keeps its
        // default; the box test sets it itself.
        tick.eye = Q_Vec3(x, y, 100.0f);
        tick.direction = Q_Vec3(0.0f, 0.0f, -1.0f);
        return tick;
    }

    // The order matters: `input` is constructed from `camera` and `inputHost`, and members are
    // initialised in the order of their declaration.
    Q_Camera camera;
    QuietInputHost inputHost{VIEW_TOOL_OBJECTS};
    CViewInput input{camera, inputHost};
    ToolHost host;
    std::unique_ptr<CViewObjectTool> tool;
    Q_Vec3 m_lastHit;
};

// Two objects stand in line on one ray. Plain and Ctrl picks make the nearest active, a Shift pick
// only toggles its selection, and Shift with Ctrl returns false and changes nothing.
TEST_F(ViewObjectToolTest, PickingFollowsTheModifierKeys)
{
    CWedDoc& doc = Doc();
    CMapObject* near = Place("OBJECT_SIGNPOST", 40.0f, 64.0f);
    CMapObject* far = Place("OBJECT_SIGNPOST", 60.0f, 64.0f);
    ASSERT_TRUE(near && far);
    // A ray along x at knee height through both boxes: `near` is nearer.
    const Q_Vec3 origin(0.0f, 64.0f, doc.GetTerrain()->GetGroundHeight(40.0f, 64.0f) + 1.0f);
    // At 1 above the ground the ray runs through the middle of the boxes, entering `near` at x =
    // 39 and `far` at x = 59.
    const Q_Vec3 direction(1.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        bool shift, control;
        std::vector<bool> before; // near, far selected
        bool picked;
        std::vector<bool> after;
        bool nearActive;
    };
    const Case cases[] = {
        {"plain click keeps only the nearest", false, false, {false, true}, true, {true, false}, true},
        {"Ctrl adds the nearest and makes it active", false, true, {false, true}, true, {true, true}, true},
        {"Shift toggles the nearest off", true, false, {true, true}, true, {false, true}, false},
        {"Shift toggles the nearest on", true, false, {false, false}, true, {true, false}, false},
        {"Shift and Ctrl pick nothing", true, true, {false, true}, false, {false, true}, false},
    };
    for (const Case& c : cases) {
        near->m_bSelected = c.before[0];
        far->m_bSelected = c.before[1];
        doc.SetActiveObject(nullptr);
        EXPECT_EQ(CViewObjectTool::PickObject(doc, origin, direction, c.shift, c.control), c.picked) << c.name;
        EXPECT_EQ(near->m_bSelected != 0, c.after[0]) << c.name;
        EXPECT_EQ(far->m_bSelected != 0, c.after[1]) << c.name;
        EXPECT_EQ(doc.GetActiveObject() == near, c.nearActive) << c.name;
    }
}

TEST_F(ViewObjectToolTest, AClickOnEmptyGroundPlacesOneObjectOfTheChosenType)
{
    CWedDoc& doc = Doc();
    doc.m_nSelectedObjectType = TypeIndex("OBJECT_SIGNPOST");
    tool->OnTick(Tick(30.0f, 30.0f, false, true, 1, 1)); // hover: the preview follows
    tool->OnTick(Tick(30.0f, 30.0f, true, true));         // press on nothing
    tool->OnTick(Tick(30.0f, 30.0f, false, false));       // release
    ASSERT_EQ(doc.m_Objects.count, 1u);
    EXPECT_FLOAT_EQ(doc.m_Objects.head->item->m_vPosition.x, 30.0f);
    EXPECT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(doc.m_Objects.count, 0u);
}

// A plain click here would place an object, as a type is chosen. Once the box is wide enough it
// selects instead, and the release must place nothing.
TEST_F(ViewObjectToolTest, ABoxDraggedWiderThanFivePixelsSelectsInsteadOfPlacing)
{
    CWedDoc& doc = Doc();
    CMapObject* inside = Place("OBJECT_SIGNPOST", 64.0f, 64.0f);
    ASSERT_NE(inside, nullptr);
    doc.m_nSelectedObjectType = TypeIndex("OBJECT_SIGNPOST");
    CViewToolTick press = Tick(30.0f, 30.0f, true, true);
    // The camera looks at (64, 64), so the object there appears in the middle of the 64 x 64
    // client, at pixel (32, 32). The box from (2, 2) to (62, 62) encloses it.
    press.x = 2;
    press.y = 2;
    tool->OnTick(press);
    CViewToolTick drag = Tick(100.0f, 100.0f, true, false, 60, 60);
    drag.x = 62;
    drag.y = 62;
    tool->OnTick(drag);
    EXPECT_EQ(Selected(), std::vector<int32_t>{inside->m_nId});
    tool->OnTick(Tick(100.0f, 100.0f, false, false));
    EXPECT_EQ(doc.m_Objects.count, 1u) << "the box placed an object";
}

// The first click, made with no type chosen, must not stay pending: the later release would then
// place an object, as a type is chosen by that time.
TEST_F(ViewObjectToolTest, AShiftClickOnAnObjectAfterAnEmptyClickPlacesNothing)
{
    CWedDoc& doc = Doc();
    CMapObject* object = Place("OBJECT_SIGNPOST", 64.0f, 64.0f);
    ASSERT_NE(object, nullptr);
    doc.m_nSelectedObjectType = -1;
    tool->OnTick(Tick(20.0f, 20.0f, true, true)); // an empty click with no type chosen
    tool->OnTick(Tick(20.0f, 20.0f, false, false));
    doc.m_nSelectedObjectType = TypeIndex("OBJECT_SIGNPOST");
    CViewToolTick press = Tick(64.0f, 64.0f, true, true);
    press.bShift = true;
    tool->OnTick(press);
    CViewToolTick release = Tick(64.0f, 64.0f, false, false);
    release.bShift = true;
    tool->OnTick(release);
    EXPECT_EQ(doc.m_Objects.count, 1u);
    EXPECT_EQ(Selected(), std::vector<int32_t>{object->m_nId});
}

// Comparing the pointer to the current step shows that the history was left alone; an added step
// would have become the current one.
TEST_F(ViewObjectToolTest, APlacementThatPlacesNothingLeavesNoStep)
{
    CWedDoc& doc = Doc();
    ASSERT_NE(Place("OBJECT_SIGNPOST", 64.0f, 64.0f), nullptr);
    const CHistoryStep* before = doc.GetCurrentStep();
    // The preview overlaps the object there, so the type is not ready.
    EXPECT_EQ(Place("OBJECT_SIGNPOST", 64.5f, 64.0f), nullptr);
    EXPECT_EQ(doc.GetCurrentStep(), before);
    EXPECT_EQ(doc.m_Objects.count, 1u);
}

// The three deletions form one undoable step. Ids are compared afterwards, which works whether or
// not an object returns at the same address.
TEST_F(ViewObjectToolTest, DeletingThreeObjectsIsUndoneAtOnceAndLeavesNoActiveObject)
{
    CWedDoc& doc = Doc();
    std::vector<int32_t> ids;
    for (float x : {30.0f, 50.0f, 70.0f}) {
        CMapObject* object = Place("OBJECT_SIGNPOST", x, 40.0f);
        ASSERT_NE(object, nullptr);
        object->m_bSelected = 1;
        ids.push_back(object->m_nId);
    }
    CMapObject* kept = Place("OBJECT_SIGNPOST", 90.0f, 40.0f);
    ASSERT_NE(kept, nullptr);
    doc.SetActiveObject(doc.FindObject(ids[1]));
    // The frame's lists are frozen: the deleted objects still leave them.
    doc.m_bFreezeVisibility = 1;
    CViewObjectTool::DeleteSelectedObjects(doc);
    EXPECT_EQ(doc.m_Objects.count, 1u);
    EXPECT_EQ(doc.GetActiveObject(), nullptr);
    EXPECT_EQ(doc.m_VisibleObjects.count, 1u);
    EXPECT_EQ(doc.m_VisibleObjects.head->item, kept);
    doc.Undo();
    std::vector<int32_t> back;
    for (auto* node = doc.m_Objects.head; node; node = node->next)
        back.push_back(node->item->m_nId);
    // The later deletions are undone first, each object going back to the
    // end of the list.
    EXPECT_EQ(back, (std::vector<int32_t>{kept->m_nId, ids[2], ids[1], ids[0]}));
}

// An angle a about z takes the forward vector (0, 1, 0) to (-sin a, cos a). With the cursor at +x
// a unit turns by -pi/2 and looks along (1, 0), towards it; anything else turns by pi/2 and looks
// along (-1, 0). Comparing vectors also makes -pi and pi the same heading.
TEST_F(ViewObjectToolTest, FacingTheCursorTurnsAUnitTowardsItAndAnythingElseAway)
{
    struct Case {
        Q_Vec3 towards;
        bool unit;
        float angle;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, true, 0.0f},     {{0.0f, 1.0f, 0.0f}, false, kPi},
        {{1.0f, 0.0f, 0.0f}, true, -kPi / 2}, {{1.0f, 0.0f, 0.0f}, false, kPi / 2},
        {{0.0f, 0.0f, 0.0f}, true, kPi / 2}, // the cursor on the object itself
        // Nearly along y: the cosine must not leave [-1, 1].
        {{1e-8f, -1.0f, 0.0f}, true, -kPi},
    };
    const Q_Vec3 position(10.0f, 20.0f, 3.0f);
    for (const Case& c : cases) {
        const Q_Quaternion turn = CViewObjectTool::FacingOrientation(
            position, Q_Vec3(position.x + c.towards.x, position.y + c.towards.y, position.z + c.towards.z), c.unit);
        Q_Vec3 forward(0.0f, 1.0f, 0.0f);
        turn.RotateVector(forward);
        ASSERT_FALSE(std::isnan(forward.x) || std::isnan(forward.y));
        EXPECT_NEAR(forward.x, -std::sin(c.angle), 1e-5f) << c.towards.x << "," << c.towards.y << " unit " << c.unit;
        EXPECT_NEAR(forward.y, std::cos(c.angle), 1e-5f) << c.towards.x << "," << c.towards.y << " unit " << c.unit;
    }
}

// One stroke moves the object and then scales it up and down. A single Undo has to bring back the
// start, so the ticks may not leave a step each.
TEST_F(ViewObjectToolTest, DraggingMovesAnObjectAsOneStepAndScalingStopsAtItsLimits)
{
    CWedDoc& doc = Doc();
    CMapObject* object = Place("STATIC_ROCK", 40.0f, 40.0f);
    ASSERT_NE(object, nullptr);
    const Q_Vec3 start = object->m_vPosition;
    tool->OnTick(Tick(40.0f, 40.0f, false, true, 1, 0)); // hover
    tool->OnTick(Tick(40.0f, 40.0f, true, true));         // press on it
    ASSERT_EQ(doc.GetActiveObject(), object);
    tool->OnTick(Tick(50.0f, 44.0f, true, false, 10, 4));
    EXPECT_FLOAT_EQ(object->m_vPosition.x, 50.0f);
    EXPECT_FLOAT_EQ(object->m_vPosition.y, 44.0f);
    // Alt+Ctrl scales: far past both ends.
    CViewToolTick grow = Tick(50.0f, 44.0f, true, false, 6400, 0);
    grow.bAlt = grow.bControl = true;
    tool->OnTick(grow);
    // 6400 pixels are 100 times the client's width of 64. The ground point is the same as in the
    // tick before, so only dx counts.
    EXPECT_FLOAT_EQ(object->m_vScale.x, CViewObjectTool::kMaxScale);
    CViewToolTick shrink = Tick(50.0f, 44.0f, true, false, -64000, 0);
    shrink.bAlt = shrink.bControl = true;
    tool->OnTick(shrink);
    // The way back is ten times as long, so the lower limit is reached even from the largest
    // scale.
    EXPECT_FLOAT_EQ(object->m_vScale.z, CViewObjectTool::kMinScale);
    tool->OnTick(Tick(50.0f, 44.0f, false, false));
    input.m_bDragging[VIEW_KIND_OBJECTS] = false; // the input tick ends the stroke
    doc.Undo();
    EXPECT_FLOAT_EQ(object->m_vPosition.x, start.x);
    EXPECT_FLOAT_EQ(object->m_vPosition.y, start.y);
}

// Each pass presses without a modifier and holds it only during the drag, because Shift on the
// press would toggle the selection instead of starting a drag.
TEST_F(ViewObjectToolTest, ShiftTurnsAndScalesADraggedObjectAsAltDoes)
{
    struct Case {
        const char* name;
        bool alt, shift;
    };
    for (const Case& c : {Case{"Alt", true, false}, Case{"Shift", false, true}}) {
        SCOPED_TRACE(c.name);
        CWedDoc& doc = Doc();
        doc.DeleteObjects(); // the last case's giant stands in the way
        CMapObject* object = Place("STATIC_ROCK", 40.0f, 40.0f);
        ASSERT_NE(object, nullptr);
        const float x = object->m_vPosition.x;
        tool->OnTick(Tick(x, 40.0f, false, true, 1, 0));
        tool->OnTick(Tick(x, 40.0f, true, true));
        ASSERT_EQ(doc.GetActiveObject(), object);
        // Turned to face a point east of it; it stays where it stood.
        CViewToolTick turn = Tick(x + 10.0f, 40.0f, true, false, 10, 0);
        turn.bAlt = c.alt;
        turn.bShift = c.shift;
        tool->OnTick(turn);
        EXPECT_FLOAT_EQ(object->m_vPosition.x, x);
        // A rock is no unit, hence the false: with the cursor 10 units away along +x, its forward
        // vector ends up pointing along -x.
        const Q_Quaternion facing = CViewObjectTool::FacingOrientation(
            object->m_vPosition, Q_Vec3(x + 10.0f, 40.0f, object->m_vPosition.z), false);
        EXPECT_FALSE(object->m_qOrientation != facing);
        // With Ctrl it grows.
        CViewToolTick grow = Tick(x + 10.0f, 40.0f, true, false, 6400, 0);
        grow.bAlt = c.alt;
        grow.bShift = c.shift;
        grow.bControl = true;
        tool->OnTick(grow);
        EXPECT_FLOAT_EQ(object->m_vScale.x, CViewObjectTool::kMaxScale);
        tool->OnTick(Tick(x + 10.0f, 40.0f, false, false));
        input.m_bDragging[VIEW_KIND_OBJECTS] = false; // the input tick ends the stroke
    }
}

// During the drag a building may stand where it does not fit and is only marked invalid; the
// release puts it back and records nothing.
TEST_F(ViewObjectToolTest, ABuildingDraggedOffItsGroundGoesBackWithoutAStep)
{
    CWedDoc& doc = Doc();
    doc.RecomputePassability();
    CMapObject* house = Place("BUILDING_HOUSE", 40.0f, 40.0f);
    ASSERT_NE(house, nullptr);
    const Q_Vec3 start = house->m_vPosition;
    const CHistoryStep* before = doc.GetCurrentStep();
    tool->OnTick(Tick(40.0f, 40.0f, false, true, 1, 0));
    tool->OnTick(Tick(40.0f, 40.0f, true, true));
    ASSERT_EQ(doc.GetActiveObject(), house);
    // To the map's edge: its grown box reaches past the map.
    tool->OnTick(Tick(127.5f, 40.0f, true, false, 40, 0));
    // Place gave the house a half extent of 1, so at x = 127.5 it reaches 128.5, past the map's
    // 128, even before the box is grown.
    EXPECT_EQ(house->m_bPlacementValid, 0);
    tool->OnTick(Tick(127.5f, 40.0f, false, false));
    EXPECT_FLOAT_EQ(house->m_vPosition.x, start.x);
    EXPECT_EQ(house->m_bPlacementValid, 1);
    EXPECT_EQ(doc.GetCurrentStep(), before);
}

// The selected sign stands away from the cursor, so the empty selection shows that the click
// clears it, and the name "Rock" shows that the cursor chooses the object.
TEST_F(ViewObjectToolTest, ARightClickDeselectsEverythingAndOpensTheDialogOfTheObjectUnderTheCursor)
{
    CMapObject* rock = Place("STATIC_ROCK", 64.0f, 64.0f);
    CMapObject* sign = Place("OBJECT_SIGNPOST", 30.0f, 30.0f);
    ASSERT_TRUE(rock && sign);
    sign->m_bSelected = 1;
    CViewToolTick click = Tick(64.0f, 64.0f, false, true);
    click.bRight = true;
    tool->OnTick(click);
    EXPECT_EQ(host.dialogs.shown, std::vector<std::string>{"Rock"});
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(host.ignoreButtons);

    // Nothing under the cursor: no dialog.
    host.dialogs.shown.clear();
    CViewToolTick empty = Tick(100.0f, 100.0f, false, true);
    empty.bRight = true;
    tool->OnTick(empty);
    EXPECT_TRUE(host.dialogs.shown.empty());
}

} // namespace
