/*
 * Runs the undoable steps that place, move and delete tag points, cameras, lights and sounds on a
 * new level's document. A step goes through Wed_ApplyStep, and the tests then walk the history
 * with Undo and Redo and look at the marker lists, registered names, message boxes and view hints.
 * Undo can take a marker off its list, so most checks read the list again or compare ids instead
 * of keeping a pointer. Sound tests that need a running play start the player themselves.
 */
#include "CPointSteps.h"

#include "CEditorLight.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"
#include "PointTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class CPointSteps : public NewLevelFixture {
  protected:
    // The player is stopped before the base fixture takes its part down. Left to the member's own
    // destruction, it would live on until after TearDown, when the fixture object goes.
    void TearDown() override
    {
        m_sound.reset();
        NewLevelFixture::TearDown();
    }
    CWedDoc& D() { return *m_doc; }
    // Applies the step and adds it to the history; the test fails when the
    // step does not apply.
    template <class Step> Step* Apply(Step* step)
    {
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros cannot be used in a function
        // that returns a value. The typed pointer comes back so that a test can read the step's
        // fields after it has joined the history.
        EXPECT_TRUE(Wed_ApplyStep(D(), step));
        return step;
    }
    // Gives the names in list order. An unnamed marker yields an empty string instead of being
    // skipped, so positions in the result match positions in the list.
    static std::vector<std::string> Names(const Q_List<CMapMarker*>& list)
    {
        std::vector<std::string> names;
        for (const Q_ListNode<CMapMarker*>* node = list.head; node; node = node->next)
            names.push_back(node->item->m_strName.IsEmpty() ? "" : node->item->m_strName.GetAnsi());
        return names;
    }
    // Not part of the set-up, because the refusal of a sound that cannot play depends on no player
    // running.
    void StartSound() { m_sound = std::make_unique<SoundPlayerForTests>(); }

    std::unique_ptr<SoundPlayerForTests> m_sound;
};

struct PlaceCase {
    const char* label;
    // A factory instead of a finished step, since the table is built before any test has a
    // document, and each use needs a new step.
    std::function<CHistoryStep*(CWedDoc*, const Q_Vec3&)> make;
    CMarkerKind kind;
    const char* firstName;
    float sphereRadius;
};

const PlaceCase kPlaceCases[] = {
    {"waypoint", [](CWedDoc* d, const Q_Vec3& p) { return new CPlaceWayPointStep(d, p); }, CMarkerKind::kWaypoint,
     "Waypoint 0", 0.5f},
    {"defensive point", [](CWedDoc* d, const Q_Vec3& p) { return new CPlaceDefensivePointStep(d, p); },
     CMarkerKind::kDefensivePoint, "Defensive Objective 0", 0.5f},
    {"spawn point", [](CWedDoc* d, const Q_Vec3& p) { return new CPlaceCreatureSpawnPointStep(d, p); },
     CMarkerKind::kSpawnPoint, "Creature Spawn Point 0", 1.0f},
    {"start point", [](CWedDoc* d, const Q_Vec3& p) { return new CPlaceStartPointStep(d, p); },
     CMarkerKind::kStartPoint, "Team_Start_Point_0", 0.5f},
};

} // namespace

TEST_F(CPointSteps, EveryTagKindIsPlacedUndoneAndRedoneUnderItsId)
{
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.label);
        Q_List<CMapMarker*>& list = *Wed_MarkerList(D(), c.kind);
        // The point lies at height 3, so the 0.5 spheres end at z 3.5 and the spawn point, with
        // its 1.0 sphere, at 4.
        ASSERT_TRUE(Wed_ApplyStep(D(), c.make(&D(), Q_Vec3(10, 20, 3))));
        ASSERT_EQ(list.count, 1u);
        CMapMarker* placed = list.head->item;
        EXPECT_EQ(placed->m_nKind, c.kind);
        EXPECT_EQ(placed->m_strName.GetAnsi(), std::string(c.firstName));
        EXPECT_TRUE(D().IsNameRegistered(placed->m_strName));
        // The sphere rests on the point.
        EXPECT_FLOAT_EQ(placed->m_vPosition.z, 3.0f + c.sphereRadius);
        // Saved as a value, so that the check after Redo does not lean on a marker that Undo took
        // off the list.
        const int32_t id = placed->m_nId;

        D().Undo();
        EXPECT_EQ(list.count, 0u);
        // Undo has to release the name as well; if it stayed registered, Redo could find it taken
        // and come up with another.
        EXPECT_FALSE(D().IsNameRegistered(Q_String(c.firstName)));
        D().Redo();
        ASSERT_EQ(list.count, 1u);
        EXPECT_EQ(list.head->item->m_nId, id);
        EXPECT_EQ(list.head->item->m_strName.GetAnsi(), std::string(c.firstName));
    }
}

TEST_F(CPointSteps, AMoveAfterAPlaceStillFindsTheMarkerMadeAgainByRedo)
{
    Apply(new CPlaceWayPointStep(&D(), Q_Vec3(10, 10, 0)));
    CMapMarker& placed = *D().m_Waypoints.head->item;
    Apply(new CMoveTagPointStep(&D(), placed, placed.m_vPosition, Q_Vec3(30, 40, 0.5f)));
    // The first Undo takes back the move and the second the placing. Redo runs the other way
    // round, so the move must find the marker that the placing has only just put back. The
    // reference placed is not used from here on.
    D().Undo();
    D().Undo();
    EXPECT_EQ(D().m_Waypoints.count, 0u);
    D().Redo();
    D().Redo();
    ASSERT_EQ(D().m_Waypoints.count, 1u);
    EXPECT_EQ(D().m_Waypoints.head->item->m_vPosition.x, 30.0f);
    EXPECT_EQ(D().m_Waypoints.head->item->m_vPosition.y, 40.0f);
}

TEST_F(CPointSteps, ADeletedWaypointBroughtBackKeepsItsNameFromTheNextOne)
{
    Apply(new CPlaceWayPointStep(&D(), Q_Vec3(10, 10, 0)));
    Apply(new CDeleteWayPointsStep(&D(), *D().m_Waypoints.head->item));
    EXPECT_EQ(D().m_Waypoints.count, 0u);
    EXPECT_FALSE(D().IsNameRegistered(Q_String("Waypoint 0")));
    // Bringing the waypoint back must register its name again. Otherwise the next placing would
    // see \"Waypoint 0\" as free and the list would hold that name twice.
    D().Undo();
    Apply(new CPlaceWayPointStep(&D(), Q_Vec3(20, 10, 0)));
    EXPECT_EQ(Names(D().m_Waypoints), (std::vector<std::string>{"Waypoint 0", "Waypoint 1"}));
}

TEST_F(CPointSteps, AStartPointTakesTheLowestFreeTeam)
{
    // Leaves a gap at 2. A search from the bottom gives 2, while counting the start points would
    // give 3 and going past the highest would give 4.
    for (int32_t team : {0, 1, 3}) {
        auto* start = static_cast<CStartPointMarker*>(Wed_NewMarker(CMarkerKind::kStartPoint));
        start->m_nPlayer = team;
        start->m_nId = D().TakeNextId();
        D().m_StartPoints.AddTail(start);
    }
    Apply(new CPlaceStartPointStep(&D(), Q_Vec3(10, 10, 0)));
    const auto* placed = static_cast<const CStartPointMarker*>(D().m_StartPoints.tail->item);
    EXPECT_EQ(placed->m_nPlayer, 2);
    EXPECT_STREQ(placed->m_strName.GetAnsi(), "Team_Start_Point_2");
}

TEST_F(CPointSteps, AStartPointWithEveryTeamTakenIsRefused)
{
    // Takes teams 0 to 9, leaving no number for an eleventh start point.
    for (int32_t team = 0; team < 10; ++team) {
        auto* start = static_cast<CStartPointMarker*>(Wed_NewMarker(CMarkerKind::kStartPoint));
        start->m_nPlayer = team;
        D().m_StartPoints.AddTail(start);
    }
    // Calls Wed_ApplyStep directly, because the Apply helper would fail the test on a refused
    // step. The refusal must leave the ten markers alone and show exactly one message box.
    EXPECT_FALSE(Wed_ApplyStep(D(), new CPlaceStartPointStep(&D(), Q_Vec3(10, 10, 0))));
    EXPECT_EQ(D().m_StartPoints.count, 10u);
    EXPECT_EQ(m_boxes->Ids(), std::vector<uint32_t>{IDS_TOO_MANY_START_POINTS});
}

TEST_F(CPointSteps, AGeneratedNameTakenByAnotherThingGetsASuffix)
{
    // Only the name is taken, not the team: no start point exists, so the step still picks team 0
    // and then adds \"_2\" to the name built from it.
    D().RegisterName(Q_String("Team_Start_Point_0"));
    Apply(new CPlaceStartPointStep(&D(), Q_Vec3(10, 10, 0)));
    EXPECT_STREQ(D().m_StartPoints.head->item->m_strName.GetAnsi(), "Team_Start_Point_0_2");
}

TEST_F(CPointSteps, ACameraPointLooksFromTheEyeAtTheTarget)
{
    const Q_LookAt view{Q_Vec3(5, 6, 40), Q_Vec3(20, 30, 2), Q_Vec3(0, 0, 1)};
    // Here a taken name moves the number on, from 0 to 1, unlike the start point's name, which
    // keeps its number and gains a suffix.
    D().RegisterName(Q_String("CamWayPt 0"));
    Apply(new CPlaceCameraPointStep(&D(), view));
    ASSERT_EQ(D().m_CameraPoints.count, 1u);
    const auto* camera = static_cast<const CCameraPointMarker*>(D().m_CameraPoints.head->item);
    EXPECT_EQ(camera->m_vEye.z, 40.0f);
    EXPECT_EQ(camera->m_vPosition.x, 20.0f);
    EXPECT_EQ(camera->m_vPosition.z, 2.0f); // not raised
    EXPECT_STREQ(camera->m_strName.GetAnsi(), "CamWayPt 1");
}

TEST_F(CPointSteps, StepsFailWithoutTheViewAndTheTerrain)
{
    Apply(new CPlaceWayPointStep(&D(), Q_Vec3(10, 10, 0)));
    m_view.reset();
    // Kept in a unique_ptr because it never enters the history. Redo is called by hand and must
    // report 0 before it touches the list.
    auto step = std::make_unique<CDeleteWayPointsStep>(&D(), *D().m_Waypoints.head->item);
    EXPECT_EQ(step->Redo(), 0);
    EXPECT_EQ(D().m_Waypoints.count, 1u);
}

TEST_F(CPointSteps, TheStepsTellTheViewsWhatChanged)
{
    // Set up before the first step, so that it hears the hints in the order they are sent.
    HintRecorder hints(D());
    Apply(new CPlaceWayPointStep(&D(), Q_Vec3(10, 10, 0)));
    D().Undo();
    CEditorLight& light = *D().m_Lights.head->item;
    // Deleting a light and undoing that are not mirror images in their hints: the way back sends
    // kLightsChanged, whereas an undone tag point deletion sends kTagPointAdded.
    Apply(new CDeleteLightsStep(&D(), light));
    D().Undo();
    EXPECT_EQ(hints.Codes(), (std::vector<WedHint>{WedHint::kTagPointAdded, WedHint::kTagPointsRemoved,
                                                    WedHint::kLightRemoved, WedHint::kLightsChanged}));
    for (const HintRecorder::Hint& hint : hints.Hints())
        EXPECT_EQ(hint.origin, WedOrigin::kRasterView);
}

TEST_F(CPointSteps, ADeletedTagPointTellsTheViewsWhenItGoesAndWhenUndoBringsItBack)
{
    // The tag and camera forms rebuild their lists on these hints: a point
    // brought back by Undo, or taken again by Redo, is listed as it stands.
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.label);
        Apply(c.make(&D(), Q_Vec3(10, 10, 0)));
        const CMapMarker& marker = *Wed_MarkerList(D(), c.kind)->tail->item;
        // Made after the placing, so that the placing's own hint is not among the three expected
        // below.
        HintRecorder hints(D());
        Apply(Wed_NewDeleteStep(&D(), marker));
        D().Undo();
        D().Redo();
        EXPECT_EQ(hints.Codes(), (std::vector<WedHint>{WedHint::kTagPointsRemoved, WedHint::kTagPointAdded,
                                                        WedHint::kTagPointsRemoved}));
        for (const HintRecorder::Hint& hint : hints.Hints())
            EXPECT_EQ(hint.origin, WedOrigin::kRasterView);
    }
}

TEST_F(CPointSteps, AnUndeletedLightGoesToTheEndOfTheListAndOutlivesTheHistory)
{
    // With a single light, head and tail would be the same node and the move to the end would
    // prove nothing.
    ASSERT_GE(D().m_Lights.count, 2u);
    CEditorLight* first = D().m_Lights.head->item;
    const int32_t id = first->m_nId;
    Apply(new CDeleteLightsStep(&D(), *first));
    EXPECT_EQ(Wed_FindLight(D(), id), nullptr);
    D().Undo();
    EXPECT_EQ(D().m_Lights.tail->item->m_nId, id);
    // Drops the steps, including the deletion that once held this light. It must belong to the
    // document again by now, or it would go with them, and its engine light too.
    D().ResetHistory();
    EXPECT_EQ(D().m_Lights.tail->item->m_nId, id);
    EXPECT_TRUE(D().m_Lights.tail->item->HasEngineLight());
}

TEST_F(CPointSteps, ANewLightIsAPointLightNamedAfterTheFirstFreeNumber)
{
    const int32_t count = int32_t(D().m_Lights.count);
    // Numbering starts at the number of lights. If the level has 3, the names ending in 3 and 4
    // are blocked here and the new light must end in 5.
    D().RegisterName(Q_String("Point Light %d", count));
    D().RegisterName(Q_String("Point Light %d", count + 1));
    Apply(new CNewLightStep(&D(), Q_Vec3(12, 14, 0)));
    const CEditorLight& light = *D().m_Lights.tail->item;
    EXPECT_EQ(light.GetType(), uint32_t(Q_LIGHT_POINT));
    EXPECT_EQ(light.m_nGroup, CLightGroup::kScene);
    EXPECT_EQ(light.m_strName.GetAnsi(), "Point Light " + std::to_string(count + 2));
    EXPECT_EQ(light.m_vPosition.x, 12.0f);
    D().Undo();
    EXPECT_EQ(int32_t(D().m_Lights.count), count);
}

TEST_F(CPointSteps, APlacedSoundWithoutAFileIsRefusedAndLeavesNothing)
{
    ASSERT_GT(D().m_SoundEvents.GetCount(), 0u);
    // An entry with an empty file name still exists in the table, so the refusal comes from the
    // missing file and not from a bad index.
    D().m_SoundEvents[0].strFileName = Q_String();
    EXPECT_FALSE(Wed_ApplyStep(D(), new CPlaceSoundStep(&D(), Q_Vec3(10, 10, 0), 0)));
    EXPECT_EQ(D().m_Sounds.count, 0u);
    EXPECT_EQ(m_boxes->Ids(), std::vector<uint32_t>{IDS_SOUND_NO_FILE});
}

TEST_F(CPointSteps, APlacedSoundThatCannotPlayIsRefused)
{
    // No sound player runs: the play gives no handle.
    EXPECT_FALSE(Wed_ApplyStep(D(), new CPlaceSoundStep(&D(), Q_Vec3(10, 10, 0), 0)));
    EXPECT_EQ(D().m_Sounds.count, 0u);
    EXPECT_EQ(m_boxes->Ids(), std::vector<uint32_t>{IDS_SOUND_CANT_PLAY});
}

TEST_F(CPointSteps, APlacedSoundPlaysFallsSilentWhenDeletedAndPlaysAgainWhenUndeleted)
{
    StartSound();
    // Stops the test when the player could not start, as the checks on playing below would then
    // say nothing about the step.
    ASSERT_TRUE(m_sound->Started());
    Apply(new CPlaceSoundStep(&D(), Q_Vec3(10, 10, 0), 0));
    ASSERT_EQ(D().m_Sounds.count, 1u);
    auto* sound = static_cast<CSoundMarker*>(D().m_Sounds.head->item);
    const std::string entry = D().m_SoundEvents[0].strName.GetAnsi();
    // Sound names count from 1, unlike the tag points, which begin at 0.
    EXPECT_EQ(sound->m_strName.GetAnsi(), entry + " 1");
    EXPECT_FLOAT_EQ(sound->m_vPosition.z, 0.5f);
    EXPECT_TRUE(sound->IsPlaying());
    // Copied because the deletion clears the marker's handle, and the player still has to be asked
    // whether the old play ended.
    const uint32_t first = sound->m_hSound;
    EXPECT_TRUE(m_sound->IsActive(first));

    Apply(new CDeleteSoundsStep(&D(), *sound));
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(m_sound->IsActive(first));
    // The test goes on using the same pointer, so the deletion must keep the marker alive for Undo
    // to put back. The handle is read afresh, since playing again may give a different one.
    D().Undo();
    ASSERT_EQ(D().m_Sounds.count, 1u);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(m_sound->IsActive(sound->m_hSound));
}

TEST_F(CPointSteps, APlacedSoundUsesTheEntryItRecorded)
{
    StartSound();
    D().m_nSelectedSoundEvent = 1;
    auto* step = Apply(new CPlaceSoundStep(&D(), Q_Vec3(10, 10, 0), D().m_nSelectedSoundEvent));
    D().Undo();
    // Changes the selection between Undo and Redo. Redo must go by the index stored in the step,
    // 1, or it would look up entry -1.
    D().m_nSelectedSoundEvent = -1;
    D().Redo();
    ASSERT_EQ(D().m_Sounds.count, 1u);
    EXPECT_EQ(step->m_nEntry, 1);
    EXPECT_TRUE(static_cast<CSoundMarker*>(D().m_Sounds.head->item)->m_Entry.strName ==
                D().m_SoundEvents[1].strName);
}
