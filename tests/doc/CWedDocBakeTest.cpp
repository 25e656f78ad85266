/*
 * Checks that player slots and tag points survive the trip into the world records, through a level
 * file and back into the document. SetUp creates a new level through the size dialog, and the
 * tests then fill slots or marker lists, save and reopen the same document, and compare. Reopening
 * builds the markers anew, so the checks start again from the list heads instead of using pointers
 * kept from before the save. Two of the tests cover input that cannot come back as it was: a slot
 * index out of range and names used more than once.
 */
#include "WedDoc.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include "Q_WorldRecords.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CWedDocBake : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CWedDoc& doc = *m_doc;
        m_view = std::make_unique<FakeViewServices>(doc);
        m_boxes = std::make_unique<MessageRecorder>(doc);
        // The document is started twice, once before the dialog has chosen a size and once after
        // it has accepted one. The tests work on the level from the second call.
        ASSERT_EQ(doc.OnNewDocument(), 1);
        CNewLevelDlg& dlg = doc.m_NewLevelDlg;
        dlg.m_pDoc = &doc;
        dlg.OnInitDialog();
        dlg.SelectSize(0);
        // OnOK returns an optional, and an empty one means that the dialog accepted its values.
        ASSERT_FALSE(dlg.OnOK().has_value());
        ASSERT_EQ(doc.OnNewDocument(), 1);
    }
    void TearDown() override
    {
        // The helpers go in the reverse order of their creation, and both go before the base
        // fixture.
        m_boxes.reset();
        m_view.reset();
        DocEngineFixture::TearDown();
    }
    template <class Marker = CMapMarker>
    Marker* Add(Q_List<CMapMarker*>& list, CMarkerKind kind, const char* name, Q_Vec3 position)
    {
        // The cast is not checked at run time, so the kind passed in has to be the one that
        // creates a Marker.
        auto* marker = static_cast<Marker*>(Wed_NewMarker(kind));
        marker->m_nId = m_doc->TakeNextId();
        marker->m_strName = name;
        marker->m_vPosition = position;
        // The name is registered as given, with no search for a free one, which lets a test put
        // several markers of the same name into a file.
        m_doc->RegisterName(marker->m_strName);
        list.AddTail(marker);
        return marker;
    }
    void SaveAndReopen()
    {
        const Q_String path = LevelPath("baked.vmp");
        ASSERT_EQ(m_doc->OnSaveDocument(path), 1);
        ASSERT_EQ(m_doc->OnOpenDocument(path), 1);
    }
    static std::string Name(const CMapMarker* marker) { return marker->m_strName.GetAnsi(); }

    std::unique_ptr<FakeViewServices> m_view;
    std::unique_ptr<MessageRecorder> m_boxes;
};

} // namespace

// Records are packed, so slot 3 lands at index 1 and its slot field tells where it goes back.
// Reading the records by index would put these values into slot 1.
TEST_F(CWedDocBake, PlayerSlotsRoundTripThroughTheLevelFile)
{
    CWedDoc& doc = *m_doc;
    CPlayerSlot& third = doc.m_Players[3];
    third.m_bEnabled = 1;
    third.m_nClan = 2;
    third.m_nTeamColor = 5;
    third.m_nControl = CPlayerSlot::kAI;
    third.m_nAlliances[0] = CPlayerSlot::kAllied;
    third.m_nWords[1] = 77;
    doc.BakePlayers();
    ASSERT_EQ(doc.m_World.m_nPlayerCount, 3u);
    EXPECT_EQ(doc.m_World.m_pPlayers[1].slot, 3u);

    SaveAndReopen();
    const CPlayerSlot& back = doc.m_Players[3];
    EXPECT_EQ(back.m_bEnabled, 1);
    // This number was not set above; it comes back equal to the slot index.
    EXPECT_EQ(back.m_nPlayerNumber, 3);
    EXPECT_EQ(back.m_nClan, 2);
    EXPECT_EQ(back.m_nTeamColor, 5);
    EXPECT_EQ(back.m_nControl, CPlayerSlot::kAI);
    EXPECT_EQ(back.m_nAlliances[0], CPlayerSlot::kAllied);
    EXPECT_EQ(back.m_nWords[1], 77);
    // Slot 9 is enabled without being touched by this test, and slot 5 shows that a slot without a
    // record stays off.
    EXPECT_EQ(doc.m_Players[9].m_bEnabled, 1);
    EXPECT_EQ(doc.m_Players[5].m_bEnabled, 0);
}

TEST_F(CWedDocBake, AnUnknownSlotIndexIsDroppedNotWrittenPastTheSlots)
{
    CWedDoc& doc = *m_doc;
    doc.m_World.m_nPlayerCount = 2;
    // The records are built by hand to get an index that lies beyond the slots. UnbakePlayers
    // takes the array over and leaves a null pointer behind.
    doc.m_World.m_pPlayers = new Q_WorldPlayer[2]();
    doc.m_World.m_pPlayers[0].slot = 12;
    doc.m_World.m_pPlayers[0].enabled = 1;
    doc.m_World.m_pPlayers[1].slot = 4;
    doc.m_World.m_pPlayers[1].enabled = 1;
    doc.UnbakePlayers();
    // The record after the bad one is still read, so an unknown index skips one entry and does not
    // end the loop.
    EXPECT_EQ(doc.m_Players[4].m_bEnabled, 1);
    EXPECT_EQ(doc.m_World.m_pPlayers, nullptr);
}

// Each kind gets its own position and values, so a field written to the wrong place or read from
// another kind's records shows up as a wrong number.
TEST_F(CWedDocBake, EveryTagPointKindRoundTripsFieldForField)
{
    CWedDoc& doc = *m_doc;
    Add(doc.m_Waypoints, CMarkerKind::kWaypoint, "Waypoint 1", Q_Vec3(10, 12, 0.5f))->m_fRadius = 7.0f;
    auto* defence = Add<CDefensivePointMarker>(doc.m_DefensivePoints, CMarkerKind::kDefensivePoint, "Gate", Q_Vec3(20, 22, 0.5f));
    defence->m_nValue = 40;
    defence->m_fRadius = 30.0f;
    auto* spawn = Add<CSpawnPointMarker>(doc.m_SpawnPoints, CMarkerKind::kSpawnPoint, "Horses", Q_Vec3(30, 32, 1.0f));
    spawn->m_strCreatureType = "CREATURE_HORSE";
    spawn->m_nCreatureType = 79;
    spawn->m_nStartSpawnCount = 5;
    auto* start = Add<CStartPointMarker>(doc.m_StartPoints, CMarkerKind::kStartPoint, "Team_Start_Point_1", Q_Vec3(40, 42, 0.5f));
    start->m_nPlayer = 3;
    Add(doc.m_WaterGathers, CMarkerKind::kWaterGather, "Well", Q_Vec3(50, 52, 0.5f));
    auto* camera = Add<CCameraPointMarker>(doc.m_CameraPoints, CMarkerKind::kCameraPoint, "CamWayPt 1", Q_Vec3(60, 62, 3.0f));
    camera->m_vEye = Q_Vec3(61, 63, 20.0f);

    SaveAndReopen();
    EXPECT_EQ(doc.m_World.m_nStartPointCount, 1u);
    // The two spawn flags are not set by the test. The saved horse spawn point turns on the first,
    // and the second stays 0.
    EXPECT_EQ(doc.m_World.m_bHorseSpawn, 1u);
    EXPECT_EQ(doc.m_World.m_bWolfSpawn, 0u);
    ASSERT_EQ(doc.m_Waypoints.count, 1u);
    EXPECT_EQ(Name(doc.m_Waypoints.head->item), "Waypoint 1");
    EXPECT_EQ(doc.m_Waypoints.head->item->m_fRadius, 7.0f);
    EXPECT_EQ(doc.m_Waypoints.head->item->m_vPosition.y, 12.0f);

    ASSERT_EQ(doc.m_DefensivePoints.count, 1u);
    // The cast also proves that reopening created the derived marker type and not just a plain
    // CMapMarker.
    const auto* defenceBack = dynamic_cast<CDefensivePointMarker*>(doc.m_DefensivePoints.head->item);
    ASSERT_NE(defenceBack, nullptr);
    EXPECT_EQ(defenceBack->m_nValue, 40);
    EXPECT_EQ(defenceBack->m_fRadius, 30.0f);

    ASSERT_EQ(doc.m_SpawnPoints.count, 1u);
    const auto* spawnBack = dynamic_cast<CSpawnPointMarker*>(doc.m_SpawnPoints.head->item);
    ASSERT_NE(spawnBack, nullptr);
    EXPECT_STREQ(spawnBack->m_strCreatureType.GetAnsi(), "CREATURE_HORSE");
    EXPECT_EQ(spawnBack->m_nCreatureType, 79);
    EXPECT_EQ(spawnBack->m_nStartSpawnCount, 5);

    ASSERT_EQ(doc.m_StartPoints.count, 1u);
    EXPECT_EQ(dynamic_cast<CStartPointMarker*>(doc.m_StartPoints.head->item)->m_nPlayer, 3);

    // Water gather points come back named after their new ids.
    ASSERT_EQ(doc.m_WaterGathers.count, 1u);
    const CMapMarker* well = doc.m_WaterGathers.head->item;
    EXPECT_EQ(Name(well), "WaterGather_" + std::to_string(well->m_nId));
    EXPECT_TRUE(doc.IsNameRegistered(well->m_strName));
    // The old name has to leave the registry too, or it would stay taken with no marker behind it.
    EXPECT_FALSE(doc.IsNameRegistered(Q_String("Well")));

    ASSERT_EQ(doc.m_CameraPoints.count, 1u);
    const auto* cameraBack = dynamic_cast<CCameraPointMarker*>(doc.m_CameraPoints.head->item);
    EXPECT_EQ(cameraBack->m_vEye.z, 20.0f);
    EXPECT_EQ(cameraBack->m_vPosition.x, 60.0f);
}

// The first Gate keeps its name. The second finds it taken and doubles it to GateGate; the third
// finds that taken as well and gets the suffix _2. The result also shows that the markers keep
// their order in the file.
TEST_F(CWedDocBake, DuplicateNamesFromAFileAreMadeUnique)
{
    CWedDoc& doc = *m_doc;
    for (float x : {10.0f, 20.0f, 30.0f})
        Add(doc.m_Waypoints, CMarkerKind::kWaypoint, "Gate", Q_Vec3(x, 10, 0.5f));
    SaveAndReopen();
    std::vector<std::string> names;
    for (const Q_ListNode<CMapMarker*>* node = doc.m_Waypoints.head; node; node = node->next)
        names.push_back(Name(node->item));
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "GateGate", "GateGate_2"}));
}
