/*
 * Checks the values behind three forms that work with point markers: the one for placing tags, the
 * camera form and the sound form. Each form keeps a list whose rows are rebuilt from the
 * document's marker lists when a hint from the raster view arrives, and the tests hand those hints
 * over themselves. A fake set of view services records the calls a form makes and holds the
 * camera, while scripted dialogs stand in for the property windows. Most tests need only a
 * document; those that ask for the ground height or place a camera point use a fixture with a new
 * level.
 */
#include "PointToolFormsValues.h"

#include "CMapMarker.h"
#include "DocFixture.h"
#include "DocRecorders.h"
#include "GameDbWriter.h"
#include "WedDoc.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the marker straight into the document's list, with no undo step or hint, so a form learns
// of it only at its next rebuild. The list holds the raw pointer; a test that deletes a marker
// takes it out of the list first.
template <class Marker> Marker* Add(Q_List<CMapMarker*>& list, const char* name, bool selected = false)
{
    auto* marker = new Marker;
    marker->m_strName = Q_String(name);
    marker->m_bSelected = selected ? 1 : 0;
    list.AddTail(marker);
    return marker;
}

std::vector<std::string> Texts(const CPointList& list)
{
    std::vector<std::string> texts;
    for (const CPointListRow& row : list.Rows())
        texts.emplace_back(row.text.GetAnsi());
    return texts;
}

// Walks from head to tail, because the order of the entries is part of what the tests compare.
std::vector<std::pair<std::string, int32_t>> CreatureTypes(const CWedDoc& doc)
{
    std::vector<std::pair<std::string, int32_t>> types;
    for (const Q_ListNode<CNamedValue*>* node = doc.m_TagValues.head; node; node = node->next)
        types.emplace_back(node->item->strName.GetAnsi(), node->item->nValue);
    return types;
}

void ExpectNear(const Q_Vec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
}

// Answers every dialog with OK after renaming the thing, and writes down
// which dialog ran.
class RenameDialogs : public IWedPropertyDialogs {
  public:
    bool RunWaypoint(CWaypointValues& v) override { return Run("waypoint", v.m_Name); }
    bool RunDefensiveObjective(CDefensiveObjectiveValues& v) override { return Run("defensive", v.m_Name); }
    bool RunCreatureSpawn(CCreatureSpawnValues& v) override { return Run("spawn", v.m_Name); }
    bool RunSoundPoint(CSoundPointValues& v) override { return Run("sound", v.m_Name); }
    // The light has a second step after its name. It runs only when the name was accepted, since
    // && stops at the first false.
    bool RunLight(CLightPropsValues& v) override { return Run("light", v.m_Name) && v.OnOK(); }
    std::vector<std::string> shown;

  private:
    bool Run(const char* dialog, CScriptNameValue& name)
    {
        // The dialog is noted before the name is accepted, so it counts as shown even if the name
        // is refused.
        shown.push_back(dialog);
        name.m_strName = Q_String((std::string(dialog) + " renamed").c_str());
        return name.Accept();
    }
};

using PointToolFormsValuesDoc = DocFixture;

class PointToolFormsValuesTest : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        // Returning from the base SetUp does not stop this one, so a skip or a fatal failure there
        // has to be checked before a level is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewLevel();
    }
};

} // namespace

TEST_F(PointToolFormsValuesDoc, ThePlaceTagsFormStartsOnTeamStartPointsWithTheTagsDeselected)
{
    FakeViewServices view(Doc());
    CWaypointMarker* waypoint = Add<CWaypointMarker>(Doc().m_Waypoints, "Gate", true);
    // Starts on another kind, so the 3 below shows that the form sets the kind and does not merely
    // find it there.
    Doc().m_nTagKind = 1;
    CPlaceTagsViewValues tags;
    tags.OnInitialUpdate(Doc());
    EXPECT_EQ(tags.m_nRadio, 3);
    EXPECT_EQ(Doc().m_nTagKind, 3);
    EXPECT_EQ(CPlaceTagsViewValues::RadioIdOfKind(tags.m_nRadio), CPlaceTagsViewValues::IDC_START_POINT);
    // The tags are deselected before the next click is set to place one; the comparison fixes that
    // order as well as the calls.
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"DeselectAllTags", "SetTagClickPending"}));
    ASSERT_EQ(tags.m_List.Rows().size(), 1u);
    EXPECT_EQ(tags.m_List.Rows()[0].marker, waypoint);
}

TEST_F(PointToolFormsValuesDoc, EachRadioButtonChoosesTheKindOfItsIndex)
{
    // The kind 0 comes last so that choosing it is a change, from 4, and not a value the document
    // might already hold.
    const std::pair<int32_t, int32_t> cases[] = {{1, CPlaceTagsViewValues::IDC_DEFENSIVE_POINT},
                                                 {2, CPlaceTagsViewValues::IDC_SPAWN_POINT},
                                                 {3, CPlaceTagsViewValues::IDC_START_POINT},
                                                 {4, CPlaceTagsViewValues::IDC_WATER_GATHER},
                                                 {0, CPlaceTagsViewValues::IDC_WAYPOINT}};
    CPlaceTagsViewValues tags;
    for (const auto& [kind, id] : cases) {
        tags.OnRadio(Doc(), kind);
        EXPECT_EQ(Doc().m_nTagKind, kind);
        EXPECT_EQ(CPlaceTagsViewValues::RadioIdOfKind(kind), id);
    }
}

TEST_F(PointToolFormsValuesDoc, CreatureTypesComeFromTheLastEntryBackWithoutTheMarkers)
{
    // The demo enum has N = 6 entries. Read from the back, the value 4 is dropped because it
    // equals N - 2, then 3, 2, 1 and 0 are kept, and -1 is dropped.
    CPlaceTagsViewValues::RebuildCreatureTypes(Doc());
    // The demo's "none" (-1) and count (N - 2 = 4) entries stay out; the
    // horse that every level needs comes first.
    EXPECT_EQ(CreatureTypes(Doc()),
              (std::vector<std::pair<std::string, int32_t>>{
                  {"CREATURE_HORSE", 3}, {"CREATURE_TIGER", 2}, {"CREATURE_BEAR", 1}, {"CREATURE_WOLF", 0}}));
}

TEST_F(PointToolFormsValuesDoc, FiveCreatureTypesOfValuesZeroToFourLeaveOutThree)
{
    WriteDatabase([](gamedb::Database& db) {
        for (gamedb::Enumeration& e : db.enums)
            if (e.name == "Enum_CreatureType")
                e.entries = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}, {"E", 4}};
    });
    // The document is made after the database is written, so that it works from the changed enum.
    CWedDoc& doc = MakeDoc();
    CPlaceTagsViewValues::RebuildCreatureTypes(doc);
    EXPECT_EQ(CreatureTypes(doc),
              (std::vector<std::pair<std::string, int32_t>>{{"E", 4}, {"C", 2}, {"B", 1}, {"A", 0}}));
}

TEST_F(PointToolFormsValuesDoc, WithoutTheCreatureEnumTheListIsEmpty)
{
    WriteDatabase([](gamedb::Database& db) {
        std::erase_if(db.enums, [](const gamedb::Enumeration& e) { return e.name == "Enum_CreatureType"; });
    });
    CWedDoc& doc = MakeDoc();
    // An entry from before must be gone as well: the list is emptied even when there is nothing to
    // fill it with.
    doc.m_TagValues.AddTail(new CNamedValue{Q_String("OLD"), 7});
    CPlaceTagsViewValues::RebuildCreatureTypes(doc);
    EXPECT_TRUE(CreatureTypes(doc).empty());
}

TEST_F(PointToolFormsValuesDoc, TheTagListHoldsEveryPointOnceInKindOrderWithWaterPointsOnlyWhenShown)
{
    // The points are added in a different order from the one expected, so the order of the rows
    // must come from the kinds: waypoint, defensive, spawn, start, water.
    Add<CStartPointMarker>(Doc().m_StartPoints, "Team_Start_Point_0");
    Add<CWaterGatherMarker>(Doc().m_WaterGathers, "WaterGather_1");
    Add<CDefensivePointMarker>(Doc().m_DefensivePoints, "Keep");
    // Equal and empty names of different points are rows of their own.
    Add<CWaypointMarker>(Doc().m_Waypoints, "Keep");
    Add<CWaypointMarker>(Doc().m_Waypoints, "");
    Add<CSpawnPointMarker>(Doc().m_SpawnPoints, "");
    CPlaceTagsViewValues tags;
    tags.OnInitialUpdate(Doc());
    EXPECT_EQ(Texts(tags.m_List), (std::vector<std::string>{"Keep", "", "Keep", "", "Team_Start_Point_0"}));
    std::vector<int32_t> images;
    for (const CPointListRow& row : tags.m_List.Rows())
        images.push_back(row.image);
    // The image is 4 plus the kind, from 4 for a waypoint to 7 for a start point and 8 for water.
    // It also tells apart the rows that share a name here.
    EXPECT_EQ(images, (std::vector<int32_t>{4, 4, 5, 6, 7}));
    tags.OnShowWater(Doc(), true);
    EXPECT_EQ(Texts(tags.m_List).back(), "WaterGather_1");
    EXPECT_EQ(tags.m_List.Rows().back().image, 8);
    tags.OnShowWater(Doc(), false);
    EXPECT_EQ(tags.m_List.Rows().size(), 5u);
}

TEST_F(PointToolFormsValuesDoc, OnlyTheViewsHintsChangeTheTagList)
{
    CPlaceTagsViewValues tags;
    tags.OnInitialUpdate(Doc());
    // Added after the form was filled, so the list is out of date until a hint makes it rebuild.
    CWaypointMarker* a = Add<CWaypointMarker>(Doc().m_Waypoints, "A");
    struct Case {
        const char* label;
        WedOrigin origin;
        WedHint hint;
        size_t rows;
    } const cases[] = {
        {"the document's hint", WedOrigin::kDocument, WedHint::kTagPointAdded, 0},
        {"an added point", WedOrigin::kRasterView, WedHint::kTagPointAdded, 1},
        {"a sound hint", WedOrigin::kRasterView, WedHint::kSoundPointsPicked, 1},
    };
    // The cases build on one another. The first leaves the list empty although a point exists, the
    // second brings it in, and the third, meant for another list, leaves that row alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tags.OnUpdate(Doc(), c.origin, c.hint);
        EXPECT_EQ(tags.m_List.Rows().size(), c.rows);
    }
    a->m_bSelected = 1;
    tags.OnUpdate(Doc(), WedOrigin::kDocument, WedHint::kTagSelectionChanged);
    EXPECT_FALSE(tags.m_List.Rows()[0].selected);
    tags.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kTagSelectionChanged);
    EXPECT_TRUE(tags.m_List.Rows()[0].selected);
    // The marker leaves the document's list before it is deleted, and the hint follows at once,
    // because the form's row still refers to the marker until the rebuild.
    Doc().m_Waypoints.RemoveValue(static_cast<CMapMarker*>(a));
    delete a;
    tags.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kTagPointsRemoved);
    EXPECT_TRUE(tags.m_List.Rows().empty());
}

TEST_F(PointToolFormsValuesDoc, ClickingTheListSelectsItsPointsAndRedraws)
{
    FakeViewServices view(Doc());
    CWaypointMarker* a = Add<CWaypointMarker>(Doc().m_Waypoints, "A", true);
    CWaypointMarker* b = Add<CWaypointMarker>(Doc().m_Waypoints, "B");
    CPlaceTagsViewValues tags;
    tags.OnInitialUpdate(Doc());
    // Forgets the calls made while the form was opening, so only those of the click are compared.
    view.Clear();
    // There is one flag per row, in row order. The flags replace the selection: A is deselected
    // although it was selected before.
    tags.OnListClicked(Doc(), {false, true});
    EXPECT_EQ(a->m_bSelected, 0);
    EXPECT_EQ(b->m_bSelected, 1);
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"Redraw"}));
    // The form leaves the removal to the view and then asks for a redraw. The first Redraw in the
    // expected list is still the one from the click.
    tags.OnDeleteKey(Doc());
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"Redraw", "DeleteSelectedTags", "Redraw"}));
}

TEST_F(PointToolFormsValuesDoc, ARightClickOpensThePropertiesOfPointsThatHaveThem)
{
    Add<CWaypointMarker>(Doc().m_Waypoints, "W");
    Add<CStartPointMarker>(Doc().m_StartPoints, "S");
    CPlaceTagsViewValues tags;
    tags.OnInitialUpdate(Doc());
    RenameDialogs dialogs;
    EXPECT_TRUE(tags.OnListRightClicked(Doc(), 0, dialogs));
    // Row 1 is a start point, which has no properties, and row 7 does not exist. Both return false
    // without running a dialog, which is why only one is noted.
    EXPECT_FALSE(tags.OnListRightClicked(Doc(), 1, dialogs));
    EXPECT_FALSE(tags.OnListRightClicked(Doc(), 7, dialogs));
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"waypoint"}));
    EXPECT_EQ(Texts(tags.m_List)[0], "waypoint renamed");
}

TEST_F(PointToolFormsValuesTest, CentringKeepsTheCameraOffsetAndLooksAtTheGround)
{
    FakeViewServices view(Doc());
    const float ground = Doc().GetTerrain()->GetGroundHeight(50.0f, 50.0f);
    // The camera is given as eye, then target. The eye is (0, -10, 10) away from the target, and
    // this offset is what centring must keep.
    view.SetCamera(Q_Vec3(0.0f, 0.0f, 10.0f), Q_Vec3(0.0f, 10.0f, 0.0f));
    // The height of 123 is ignored: the target drops to the ground at (50, 50), and adding the
    // offset puts the eye at (50, 40, ground + 10).
    Wed_CentreCameraOn(Doc(), Q_Vec3(50.0f, 50.0f, 123.0f));
    ExpectNear(view.Target(), 50.0f, 50.0f, ground);
    ExpectNear(view.Eye(), 50.0f, 40.0f, ground + 10.0f);

    view.Clear();
    // While the game camera is active the editor's camera is not moved. The request ends in a
    // redraw, and the target stays where the first call put it.
    Doc().m_bGameCameraActive = 1;
    Wed_CentreCameraOn(Doc(), Q_Vec3(20.0f, 30.0f, 0.0f));
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"Redraw"}));
    ExpectNear(view.Target(), 50.0f, 50.0f, ground);
    Doc().m_bGameCameraActive = 0;
}

TEST_F(PointToolFormsValuesDoc, CentringWithoutATerrainDoesNothing)
{
    FakeViewServices view(Doc());
    view.SetCamera(Q_Vec3(0.0f, 0.0f, 10.0f), Q_Vec3(0.0f, 10.0f, 0.0f));
    // There is no ground to look at, so the call ends before it reaches the view, without even a
    // redraw.
    Wed_CentreCameraOn(Doc(), Q_Vec3(50.0f, 50.0f, 0.0f));
    EXPECT_TRUE(view.Calls().empty());
}

TEST_F(PointToolFormsValuesDoc, TheCameraFormShowsTheCameraOrSaysThereIsNone)
{
    CCameraViewValues camera;
    // No view services exist yet at this point, so the form has no camera to ask and shows the
    // message in both fields.
    camera.ShowCamera(Doc());
    EXPECT_EQ(camera.m_strEye, "Error: No Camera");
    EXPECT_EQ(camera.m_strTarget, "Error: No Camera");
    FakeViewServices view(Doc());
    // Each number is shown with two decimals, padded or rounded: 2.5 becomes 2.50 and 0.126
    // becomes 0.13.
    view.SetCamera(Q_Vec3(1.0f, 2.5f, -3.0f), Q_Vec3(4.0f, 5.0f, 0.126f));
    camera.ShowCamera(Doc());
    EXPECT_EQ(camera.m_strEye, "(1.00, 2.50, -3.00)");
    EXPECT_EQ(camera.m_strTarget, "(4.00, 5.00, 0.13)");
    EXPECT_TRUE(camera.m_bHasCamera);
}

TEST_F(PointToolFormsValuesDoc, UpdateCameraLooksFromTheEyeAtTheTargetOutsideGameCameraMode)
{
    FakeViewServices view(Doc());
    view.SetCamera(Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(1.0f, 1.0f, 1.0f));
    CCameraViewValues camera;
    camera.OnUpdateCamera(Doc(), Q_Vec3(3.0f, 4.0f, 5.0f), Q_Vec3(6.0f, 7.0f, 8.0f));
    ExpectNear(view.Eye(), 3.0f, 4.0f, 5.0f);
    ExpectNear(view.Target(), 6.0f, 7.0f, 8.0f);
    Doc().m_bGameCameraActive = 1;
    view.Clear();
    // The eye and target given here are dropped while the game camera is active; only the redraw
    // remains.
    camera.OnUpdateCamera(Doc(), Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"Redraw"}));
    Doc().m_bGameCameraActive = 0;
}

TEST_F(PointToolFormsValuesTest, PlacingACameraPointAddsOneStepAndARow)
{
    FakeViewServices view(Doc());
    view.SetCamera(Q_Vec3(10.0f, 10.0f, 30.0f), Q_Vec3(20.0f, 20.0f, 0.0f));
    CCameraViewValues camera;
    camera.OnInitialUpdate(Doc());
    // Created after the form has opened, so the recorder holds only hints sent from the placing
    // onwards.
    HintRecorder hints(Doc());
    ASSERT_TRUE(camera.OnPlaceCameraPoint(Doc()));
    ASSERT_EQ(Doc().m_CameraPoints.count, 1u);
    auto* point = dynamic_cast<CCameraPointMarker*>(Doc().m_CameraPoints.head->item);
    ASSERT_NE(point, nullptr);
    // The marker stands where the camera looks, and the eye is kept beside it, so the whole view
    // can be restored later.
    ExpectNear(point->m_vEye, 10.0f, 10.0f, 30.0f);
    ExpectNear(point->m_vPosition, 20.0f, 20.0f, 0.0f);
    EXPECT_TRUE(Doc().CanUndo());
    EXPECT_EQ(hints.Hints().back(), (HintRecorder::Hint{WedOrigin::kRasterView, WedHint::kTagPointAdded}));
    camera.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kTagPointAdded);
    ASSERT_EQ(camera.m_List.Rows().size(), 1u);
    EXPECT_EQ(camera.m_List.Rows()[0].image, 4);
    // One undo takes the whole point away, and the document may drop the marker with it, so point
    // is not used after this. The form rereads the list on the hint, so the hint for an added
    // point also removes a row.
    Doc().Undo();
    camera.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kTagPointAdded);
    EXPECT_TRUE(camera.m_List.Rows().empty());
}

TEST_F(PointToolFormsValuesDoc, DoubleClickingACameraPointLooksThroughItAndOpensItsProperties)
{
    FakeViewServices view(Doc());
    view.SetCamera(Q_Vec3(0.0f, 0.0f, 0.0f), Q_Vec3(1.0f, 0.0f, 0.0f));
    auto* point = Add<CCameraPointMarker>(Doc().m_CameraPoints, "CamWayPt 1");
    point->m_vEye = Q_Vec3(5.0f, 5.0f, 20.0f);
    point->m_vPosition = Q_Vec3(9.0f, 9.0f, 0.0f);
    CCameraViewValues camera;
    camera.OnInitialUpdate(Doc());
    // The game camera goes first, while the eye is still at the origin, so an eye that stays at 0
    // shows the jump was held back. In the second round the eye moves to (5, 5, 20). The
    // properties open both times.
    for (const bool gameCamera : {true, false}) {
        SCOPED_TRACE(gameCamera ? "game camera" : "editor camera");
        Doc().m_bGameCameraActive = gameCamera ? 1 : 0;
        RenameDialogs dialogs;
        EXPECT_TRUE(camera.OnListDoubleClicked(Doc(), 0, dialogs));
        EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"waypoint"}));
        ExpectNear(view.Eye(), gameCamera ? 0.0f : 5.0f, gameCamera ? 0.0f : 5.0f, gameCamera ? 0.0f : 20.0f);
    }
    Doc().m_bGameCameraActive = 0;
    EXPECT_EQ(point->m_strName, Q_String("waypoint renamed"));
}

// --- the sound form ---

namespace {

// Adds a sound event that the form can offer as a global sound. An empty file name gives an event
// whose sound cannot load, which the tests use to bring up the message.
void AddEvent(CWedDoc& doc, const char* name, const char* file)
{
    CSoundEventEntry entry;
    entry.strEventType = Q_String((std::string("EVENT_") + name).c_str());
    entry.strName = Q_String(name);
    entry.strSoundType = Q_String("SOUND_AMBIENT");
    entry.strFileName = Q_String(file);
    doc.m_SoundEvents.Add(entry);
}

} // namespace

TEST_F(PointToolFormsValuesDoc, ChoosingAGlobalSoundMakesItThePlacedOneAndShowsItInThePreview)
{
    // Removes the events the document already had, so the indexes 0 to 2 used below are those of
    // the three added here.
    Doc().m_SoundEvents.Reset();
    AddEvent(Doc(), "Birds", "birds.wav");
    AddEvent(Doc(), "Wind", "wind.wav");
    AddEvent(Doc(), "Silence", "");
    FakeViewServices view(Doc());
    MessageRecorder messages(Doc());
    CSoundViewValues sounds;
    EXPECT_EQ(CSoundViewValues::GlobalNames(Doc()),
              (std::vector<Q_String>{Q_String("Birds"), Q_String("Wind"), Q_String("Silence")}));
    sounds.OnInitialUpdate(Doc(), false);
    sounds.OnGlobalSelected(Doc(), 1);
    EXPECT_EQ(Doc().m_nSelectedSoundEvent, 1);
    EXPECT_EQ(sounds.m_Preview.Entry().strFileName, Q_String("wind.wav"));
    EXPECT_EQ(sounds.m_Preview.Entry().strEventType, Q_String("EVENT_Wind"));
    // Choosing a sound also arms the next click in the view to place it.
    EXPECT_EQ(view.Calls(), (std::vector<std::string>{"SetSoundClickPending"}));
    EXPECT_TRUE(messages.Messages().empty());

    // A sound that does not load is reported but still becomes the chosen one.
    sounds.OnGlobalSelected(Doc(), 2);
    EXPECT_EQ(Doc().m_nSelectedSoundEvent, 2);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Sorry, the sound did not load."}));

    // Index -1 means no sound: the double click returns false and also clears the choice made
    // before.
    EXPECT_FALSE(sounds.OnGlobalDoubleClicked(Doc(), -1));
    EXPECT_EQ(Doc().m_nSelectedSoundEvent, -1);
    EXPECT_TRUE(sounds.OnGlobalDoubleClicked(Doc(), 0));
}

TEST_F(PointToolFormsValuesDoc, ChoosingAGlobalSoundTriesAMarkerOfItThatTakesAnIdAndLeavesTheMapAlone)
{
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"Birds", "birds.wav", {}},
        {"Silence", "", {"Sorry, the sound did not load."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().m_SoundEvents.Reset();
        AddEvent(Doc(), c.name, c.file);
        FakeViewServices view(Doc());
        MessageRecorder messages(Doc());
        CSoundViewValues sounds;
        sounds.OnInitialUpdate(Doc(), false);
        // Read after the form has opened, so the difference found below comes from choosing the
        // sound alone.
        const int32_t nextId = Doc().m_nNextId;
        const uint32_t placed = Doc().m_Sounds.count;

        sounds.OnGlobalSelected(Doc(), 0);
        // The trial marker uses up an id whether or not its sound loads, though it never joins the
        // placed sounds. The counter holds the last id taken: from 10, the choice moves it to 11
        // and the next TakeNextId returns 12.
        EXPECT_EQ(Doc().m_nNextId, nextId + 1);
        EXPECT_EQ(Doc().m_Sounds.count, placed);
        EXPECT_EQ(messages.Texts(), c.messages);
        EXPECT_EQ(Doc().m_nSelectedSoundEvent, 0);
        // The next thing placed takes the id after the trial marker's.
        EXPECT_EQ(Doc().TakeNextId(), nextId + 2);
    }
}

TEST_F(PointToolFormsValuesDoc, PlacedSoundsOfOneNameHaveARowEach)
{
    CSoundViewValues sounds;
    sounds.OnInitialUpdate(Doc(), false);
    // Rows stand for markers and not for names, so two sounds of the same name must not be merged
    // into one row.
    CSoundMarker* first = Add<CSoundMarker>(Doc().m_Sounds, "Birds");
    Add<CSoundMarker>(Doc().m_Sounds, "Birds");
    sounds.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kSoundPointsPicked);
    EXPECT_EQ(Texts(sounds.m_List), (std::vector<std::string>{"Birds", "Birds"}));
    Doc().m_Sounds.RemoveValue(static_cast<CMapMarker*>(first));
    delete first;
    // A hint from the document itself is ignored, so both rows remain although one marker is gone.
    // Only the raster view's hint makes the list match the document again.
    sounds.OnUpdate(Doc(), WedOrigin::kDocument, WedHint::kSoundPointsPicked);
    EXPECT_EQ(sounds.m_List.Rows().size(), 2u);
    sounds.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kSoundPointsPicked);
    EXPECT_EQ(sounds.m_List.Rows().size(), 1u);
}

TEST_F(PointToolFormsValuesDoc, ARightClickedSoundIsEditedAndTheListsHearOfIt)
{
    CSoundViewValues sounds;
    sounds.OnInitialUpdate(Doc(), false);
    CSoundMarker* sound = Add<CSoundMarker>(Doc().m_Sounds, "Birds");
    sounds.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kSoundPointsPicked);
    // Attached after the form has been filled, so the single hint expected below is the one sent
    // by the edit.
    HintRecorder hints(Doc());
    RenameDialogs dialogs;
    EXPECT_TRUE(sounds.OnListRightClicked(Doc(), 0, dialogs));
    EXPECT_EQ(sound->m_strName, Q_String("sound renamed"));
    // The form sends the change under the raster view's origin, because that is the origin the
    // lists act on. The test then passes the same hint on by hand to see the new name in the row.
    EXPECT_EQ(hints.Hints(), (std::vector<HintRecorder::Hint>{{WedOrigin::kRasterView, WedHint::kSoundPointsChanged}}));
    sounds.OnUpdate(Doc(), WedOrigin::kRasterView, WedHint::kSoundPointsChanged);
    EXPECT_EQ(Texts(sounds.m_List), (std::vector<std::string>{"sound renamed"}));
}
