/*
 * Exercises the trip of a level between the document's working lists (markers, lights, sounds,
 * objects, trees, rice, player slots) and the flat records of m_World, directly or through a saved
 * file. One kind of test fills the lists, saves, opens the file into the same document and
 * compares what came back. The other kind writes or damages records by hand and then unbakes them,
 * or saves m_World itself, so that loading meets values the editor's own bake would not have
 * produced. An open replaces the lists, so pointers taken before it must not be followed
 * afterwards; expected values are copied out first.
 */
#include "WedDoc.h"
#include "WedVegetation.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"
#include "PointTestSupport.h"

#include "Q_WorldRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "WedStrings.h"
#include "Q_AnimatedMesh.h"
#include "Q_Light.h"
#include "Q_Model.h"
#include "Q_Terrain.h"
#include "Win32Time.h"

namespace {

// Starts from the base fixture's new level and adds the helpers that put markers and objects into
// m_doc and take the document through a file. The tests work on the document's public lists and
// records directly, so they depend on the order in which a load refills those lists.
class CWedDocBake : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        // The return comes before m_doc is dereferenced, so a base setup that did not become ready
        // ends here without touching the document.
        if (!Ready())
            return;
        CWedDoc& doc = *m_doc;
        doc.LoadCatalogues();
    }
    // Marker has to be the class that Wed_NewMarker makes for the given kind. The cast is static
    // and checks nothing, so a mismatched pair would write derived fields into an object that does
    // not have them. The list takes the raw pointer, and the returned one lets a test set fields
    // of the derived class.
    template <class Marker = CMapMarker>
    Marker* Add(Q_List<CMapMarker*>& list, CMarkerKind kind, const char* name, Q_Vec3 position)
    {
        auto* marker = static_cast<Marker*>(Wed_NewMarker(kind));
        marker->m_nId = m_doc->TakeNextId();
        marker->m_strName = name;
        marker->m_vPosition = position;
        // Tests that expect a name to be gone from the registry after an open depend on this call:
        // had the name never been registered, their check would pass without proving anything.
        m_doc->RegisterName(marker->m_strName);
        list.AddTail(marker);
        return marker;
    }
    // Opens the file into the document that wrote it. No separate bake is needed, as WriteLevel
    // takes the current lists along. A failed ASSERT here returns from this helper alone and the
    // calling test runs on, which is why callers assert a list's count before they follow its
    // head.
    void SaveAndReopen()
    {
        const Q_String path = LevelPath("baked.vmp");
        ASSERT_EQ(m_doc->WriteLevel(path), 1);
        ASSERT_EQ(m_doc->OnOpenDocument(path), 1);
    }
    // Meant for markers that have a name. Where a name may be empty, the tests check IsEmpty
    // before they use GetAnsi.
    static std::string Name(const CMapMarker* marker) { return marker->m_strName.GetAnsi(); }
    // A placed object of the type at (x, y) on the ground, named (and the name
    // registered) when a name is given.
    CMapObject* AddObject(const char* type, float x, float y, const char* name = nullptr)
    {
        CWedDoc& doc = *m_doc;
        auto* object = new CMapObject;
        // The type has to be set first, because the category on the next line is derived from it.
        object->SetType(doc, doc.FindObjectType(type));
        object->SetCategoryFromType();
        // ASSERT cannot be used in a function that returns a value. A Create that fails is
        // therefore reported with the type name, and the object still goes into the document.
        EXPECT_TRUE(object->Create(doc)) << type;
        // Starting exactly at ground height lets a test add a lift to z afterwards and know that
        // the stored height is ground plus that lift.
        object->SetPosition(x, y, doc.GetTerrain()->GetGroundHeight(x, y));
        if (name)
            object->m_strName = name;
        doc.AddObject(object);
        return object;
    }
    // Returns the first match in list order, or null when the type has no object. With several
    // objects of one type this is the earliest, so it suits types placed once or questions about
    // the model they share.
    const CMapObject* FindByType(const char* type) const
    {
        for (const Q_ListNode<CMapObject*>* node = m_doc->m_Objects.head; node; node = node->next) {
            Q_String name;
            node->item->GetTypeName(name);
            if (name == Q_String(type))
                return node->item;
        }
        return nullptr;
    }
};

} // namespace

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
    // The baked array is packed, with no record for a slot that is off. Slot 3 joins slots 0 and
    // 9, which a new level already has on, so there are three records and slot 3 sits at index 1.
    // Its own number travels in the slot field.
    ASSERT_EQ(doc.m_World.m_nPlayerCount, 3u);
    EXPECT_EQ(doc.m_World.m_pPlayers[1].slot, 3u);

    SaveAndReopen();
    const CPlayerSlot& back = doc.m_Players[3];
    EXPECT_EQ(back.m_bEnabled, 1);
    // The test never set the player number; it has to agree with the index of the slot the record
    // was put back into.
    EXPECT_EQ(back.m_nPlayerNumber, 3);
    EXPECT_EQ(back.m_nClan, 2);
    EXPECT_EQ(back.m_nTeamColor, 5);
    EXPECT_EQ(back.m_nControl, CPlayerSlot::kAI);
    EXPECT_EQ(back.m_nAlliances[0], CPlayerSlot::kAllied);
    EXPECT_EQ(back.m_nWords[1], 77);
    // Slot 9 was on from the start and needs its record to come back on, while slot 5 had no
    // record and must stay off.
    EXPECT_EQ(doc.m_Players[9].m_bEnabled, 1);
    EXPECT_EQ(doc.m_Players[5].m_bEnabled, 0);
}

TEST_F(CWedDocBake, AnUnknownSlotIndexIsDroppedNotWrittenPastTheSlots)
{
    CWedDoc& doc = *m_doc;
    doc.m_World.m_nPlayerCount = 2;
    doc.m_World.m_pPlayers = new Q_WorldPlayer[2]();
    // There are ten slots, 0 to 9, so index 12 would land beyond m_Players if it were used
    // unchecked. The second record shows that a refused one does not stop those after it.
    doc.m_World.m_pPlayers[0].slot = 12;
    doc.m_World.m_pPlayers[0].enabled = 1;
    doc.m_World.m_pPlayers[1].slot = 4;
    doc.m_World.m_pPlayers[1].enabled = 1;
    doc.UnbakePlayers();
    EXPECT_EQ(doc.m_Players[4].m_bEnabled, 1);
    // Unbaking consumes the records: the array handed to m_World above is no longer there once the
    // slots have been filled.
    EXPECT_EQ(doc.m_World.m_pPlayers, nullptr);
}

TEST_F(CWedDocBake, EveryTagPointKindRoundTripsFieldForField)
{
    CWedDoc& doc = *m_doc;
    // The kinds get positions of their own, 10 and 12 here, 20 and 22 next, up to 60 and 62, so a
    // marker read back into the wrong list or with its axes swapped shows in the numbers.
    Add(doc.m_Waypoints, CMarkerKind::kWaypoint, "Waypoint 1", Q_Vec3(10, 12, 0.5f))->m_fRadius = 7.0f;
    auto* defence = Add<CDefensivePointMarker>(doc.m_DefensivePoints, CMarkerKind::kDefensivePoint, "Gate",
                                               Q_Vec3(20, 22, 0.5f));
    defence->m_nValue = 40;
    defence->m_fRadius = 30.0f;
    auto* spawn =
        Add<CSpawnPointMarker>(doc.m_SpawnPoints, CMarkerKind::kSpawnPoint, "Horses", Q_Vec3(30, 32, 1.0f));
    spawn->m_strCreatureType = "CREATURE_HORSE";
    spawn->m_nCreatureType = 79;
    spawn->m_nStartSpawnCount = 5;
    auto* start = Add<CStartPointMarker>(doc.m_StartPoints, CMarkerKind::kStartPoint, "Team_Start_Point_1",
                                         Q_Vec3(40, 42, 0.5f));
    start->m_nPlayer = 3;
    Add(doc.m_WaterGathers, CMarkerKind::kWaterGather, "Well", Q_Vec3(50, 52, 0.5f));
    auto* camera = Add<CCameraPointMarker>(doc.m_CameraPoints, CMarkerKind::kCameraPoint, "CamWayPt 1",
                                           Q_Vec3(60, 62, 3.0f));
    camera->m_vEye = Q_Vec3(61, 63, 20.0f);

    SaveAndReopen();
    // None of these three values is set by the test; they come out of the save and open. One start
    // point gives a count of 1, and a horse spawn raises the horse flag while the wolf flag stays
    // 0.
    EXPECT_EQ(doc.m_World.m_nStartPointCount, 1u);
    EXPECT_EQ(doc.m_World.m_bHorseSpawn, 1u);
    EXPECT_EQ(doc.m_World.m_bWolfSpawn, 0u);
    ASSERT_EQ(doc.m_Waypoints.count, 1u);
    EXPECT_EQ(Name(doc.m_Waypoints.head->item), "Waypoint 1");
    EXPECT_EQ(doc.m_Waypoints.head->item->m_fRadius, 7.0f);
    EXPECT_EQ(doc.m_Waypoints.head->item->m_vPosition.y, 12.0f);

    ASSERT_EQ(doc.m_DefensivePoints.count, 1u);
    // The list holds base pointers, so the dynamic cast also proves that loading made the derived
    // class again and not a plain marker, which could not hold the value field.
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
    // The old name has to leave the registry along with the old marker, otherwise it would count
    // as taken although nothing in the level bears it.
    EXPECT_FALSE(doc.IsNameRegistered(Q_String("Well")));

    ASSERT_EQ(doc.m_CameraPoints.count, 1u);
    const auto* cameraBack = dynamic_cast<CCameraPointMarker*>(doc.m_CameraPoints.head->item);
    EXPECT_EQ(cameraBack->m_vEye.x, 61.0f);
    EXPECT_EQ(cameraBack->m_vEye.y, 63.0f);
    EXPECT_EQ(cameraBack->m_vEye.z, 20.0f);
    EXPECT_EQ(cameraBack->m_vPosition.x, 60.0f);
    EXPECT_EQ(cameraBack->m_vPosition.y, 62.0f);
    EXPECT_EQ(cameraBack->m_vPosition.z, 3.0f);
    EXPECT_EQ(Name(cameraBack), "CamWayPt 1");

    // Every position and radius, kind by kind.
    EXPECT_EQ(doc.m_Waypoints.head->item->m_vPosition.z, 0.5f);
    EXPECT_EQ(defenceBack->m_vPosition.x, 20.0f);
    EXPECT_EQ(defenceBack->m_vPosition.y, 22.0f);
    EXPECT_EQ(Name(defenceBack), "Gate");
    EXPECT_EQ(spawnBack->m_vPosition.z, 1.0f);
    // The test gave this marker and the well no radius. The 1.0 here and the 0.5 below are
    // therefore the values these kinds have by themselves, unlike the waypoint's 7.0, which was
    // set and stored.
    EXPECT_EQ(spawnBack->m_fRadius, 1.0f);
    EXPECT_EQ(Name(spawnBack), "Horses");
    EXPECT_EQ(doc.m_StartPoints.head->item->m_vPosition.y, 42.0f);
    EXPECT_EQ(Name(doc.m_StartPoints.head->item), "Team_Start_Point_1");
    EXPECT_EQ(well->m_vPosition.x, 50.0f);
    EXPECT_EQ(well->m_fRadius, 0.5f);
}

TEST_F(CWedDocBake, DuplicateNamesFromAFileAreMadeUnique)
{
    CWedDoc& doc = *m_doc;
    // Add does not look for duplicates, so three markers can share a name in the list and in the
    // file. Making them unique is left to loading.
    for (float x : {10.0f, 20.0f, 30.0f})
        Add(doc.m_Waypoints, CMarkerKind::kWaypoint, "Gate", Q_Vec3(x, 10, 0.5f));
    SaveAndReopen();
    std::vector<std::string> names;
    for (const Q_ListNode<CMapMarker*>* node = doc.m_Waypoints.head; node; node = node->next)
        names.push_back(Name(node->item));
    // The first marker keeps its name, which also shows that the names of the replaced document
    // were cleared before loading. The second finds Gate taken and becomes GateGate; the third
    // finds that taken too and gets the suffix _2. The result follows list order, so the order of
    // the waypoints must survive as well.
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "GateGate", "GateGate_2"}));
}

namespace {

struct LightCase {
    uint32_t type;
    int32_t group;
    const char* name;
};

} // namespace

TEST_F(CWedDocBake, ANewMapHasTheDefaultLightsWithTheTerrainPairSwitchedOff)
{
    const CWedDoc& doc = *m_doc;
    ASSERT_EQ(doc.m_Lights.count, 4u);
    EXPECT_EQ(doc.m_Lights.head->item->GetType(), uint32_t(Q_LIGHT_AMBIENT));
    uint32_t off = 0;
    // Adds one for a light that is both in the terrain group and switched off; two of the four
    // default lights are expected to be.
    for (const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next)
        off += node->item->m_nGroup == CLightGroup::kTerrain && node->item->m_bSwitchedOff;
    EXPECT_EQ(off, 2u);
    // A new level holds its lights as editor lights alone. The record array appears when something
    // bakes.
    EXPECT_EQ(doc.m_World.m_pLights, nullptr);
}

TEST_F(CWedDocBake, LightsOfEveryTypeAndGroupRoundTripFieldForField)
{
    CWedDoc& doc = *m_doc;
    // The default lights would otherwise stand ahead of the seven cases, and the comparison by
    // index below would be out of step.
    doc.DeleteLights();
    static const LightCase kCases[] = {
        {Q_LIGHT_POINT, 1, "Torch"},   {Q_LIGHT_SPOT, 2, ""},       {Q_LIGHT_DIRECTIONAL, 3, "Sun"},
        {Q_LIGHT_AMBIENT, 4, "Glow"},  {Q_LIGHT_POINT, 5, "Forge"}, {Q_LIGHT_DIRECTIONAL, 6, ""},
        {Q_LIGHT_POINT, 7, "Lantern"},
    };
    // Runs from 1 to 7 and scales many of the fields, so that records in the wrong order would
    // show. The third light, for example, gets range 30, a linear attenuation of 0.3 and an outer
    // cone of 0.9.
    float k = 1.0f;
    for (const LightCase& c : kCases) {
        auto* light = new CEditorLight;
        light->m_nGroup = c.group;
        ASSERT_EQ(light->Create(doc), 1);
        light->SetType(c.type);
        light->SetDiffuse(Q_Color(0.2f * k / 7, 0.5f, 1.0f));
        light->SetSpecular(Q_Color(0.1f, 0.3f, 0.7f, 0.5f));
        light->SetAmbient(Q_Color(0.9f, 0.8f, k / 8));
        light->SetDirection(Q_Vec3(0.0f, -1.0f, -k));
        light->SetRange(10.0f * k);
        light->SetAttenuation0(1.0f);
        light->SetAttenuation1(0.1f * k);
        light->SetAttenuation2(0.01f * k);
        light->SetInnerConeAngle(0.2f * k);
        light->SetOuterConeAngle(0.3f * k);
        light->SetPosition(Q_Vec3(10.0f * k, 12.0f, 0.0f));
        light->m_strName = c.name;
        doc.m_Lights.AddTail(light);
        k += 1.0f;
    }
    // Read the lights back as records, then load them again from the file.
    doc.BakeObjects();
    ASSERT_EQ(doc.m_World.m_nLightCount, 7u);
    // Copies the records out, because the save, the open and the second bake replace the array in
    // m_World. After that, before[i] and m_pLights[i] are the same light ahead of and behind the
    // file.
    std::vector<Q_WorldLight> before(doc.m_World.m_pLights, doc.m_World.m_pLights + 7);
    SaveAndReopen();
    ASSERT_EQ(doc.m_Lights.count, 7u);
    doc.BakeObjects();
    ASSERT_EQ(doc.m_World.m_nLightCount, 7u);
    const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head;
    for (uint32_t i = 0; i < 7; ++i, node = node->next) {
        const Q_WorldLight& a = before[i];
        const Q_WorldLight& b = doc.m_World.m_pLights[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(node->item->m_nGroup, kCases[i].group);
        EXPECT_EQ(node->item->GetType(), kCases[i].type);
        // EXPECT_STREQ treats a null pointer and an empty string as different, so a light without
        // a name is mapped to an empty string before the comparison.
        EXPECT_STREQ(node->item->m_strName.IsEmpty() ? "" : node->item->m_strName.GetAnsi(), kCases[i].name);
        // The switch was not set when the lights were made. Loading derives it from the group, so
        // a terrain light comes back off, as in a new level, and the others come back on.
        EXPECT_EQ(node->item->m_bSwitchedOff, kCases[i].group == CLightGroup::kTerrain ? 1u : 0u);
        EXPECT_EQ(a.diffuse, b.diffuse);
        EXPECT_EQ(a.specular, b.specular);
        EXPECT_EQ(a.ambient, b.ambient);
        EXPECT_FLOAT_EQ(a.position.x, b.position.x);
        EXPECT_FLOAT_EQ(a.position.y, b.position.y);
        // Height gets a tolerance because loading divides the stored height into ground and lift,
        // and baking adds the two again, which may round. Fields that are merely copied are
        // compared exactly.
        EXPECT_NEAR(a.position.z, b.position.z, 1e-5f);
        EXPECT_EQ(a.direction.z, b.direction.z);
        EXPECT_EQ(a.range, b.range);
        EXPECT_EQ(a.attenuation[0], b.attenuation[0]);
        EXPECT_EQ(a.attenuation[1], b.attenuation[1]);
        EXPECT_EQ(a.attenuation[2], b.attenuation[2]);
        EXPECT_EQ(a.innerCone, b.innerCone);
        EXPECT_EQ(a.outerCone, b.outerCone);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.group, b.group);
    }
}

TEST_F(CWedDocBake, APointLightAboveTheGroundComesBackLifted)
{
    CWedDoc& doc = *m_doc;
    doc.DeleteLights();
    auto* light = new CEditorLight;
    ASSERT_EQ(light->Create(doc), 1);
    light->SetType(Q_LIGHT_POINT);
    const float ground = doc.GetTerrain()->GetGroundHeight(20.0f, 20.0f);
    // A light that always sits on the ground would not show its lift, so the flag is cleared
    // before the height is set.
    light->m_bAlwaysOnGround = 0;
    light->SetPosition(Q_Vec3(20.0f, 20.0f, ground));
    light->SetHeightAboveGround(6.0f);
    doc.m_Lights.AddTail(light);
    SaveAndReopen();
    ASSERT_EQ(doc.m_Lights.count, 1u);
    const CEditorLight& back = *doc.m_Lights.head->item;
    EXPECT_EQ(back.m_bAlwaysOnGround, 0u);
    // The record holds one world height, ground + 6. Loading takes the ground at (20, 20) off
    // again and, finding 6 left over, must clear the ground flag and keep the 6 as lift.
    EXPECT_NEAR(back.m_fHeightAboveGround, 6.0f, 1e-4f);
    EXPECT_NEAR(back.GetWorldPosition().z, ground + 6.0f, 1e-4f);
}

TEST_F(CWedDocBake, ALightRecordOfUnknownTypeOrGroupIsDropped)
{
    CWedDoc& doc = *m_doc;
    // Types 1 to 3 and groups 1 to 7 are valid. The first two records fail on type 9 and type 0,
    // the next three on group 0, group 8 and 0xFFFFFFFF, and {3, 2} remains. The last bad group is
    // -1 when read as signed, so a check of the upper bound alone would let it in.
    static const struct {
        uint32_t type;
        uint32_t group;
    } kRecords[] = {{9, 1}, {0, 1}, {1, 0}, {1, 8}, {2, 0xFFFFFFFFu}, {3, 2}};
    doc.m_World.ReleaseLightRecords();
    doc.m_World.m_nLightCount = 6;
    doc.m_World.m_pLights = new Q_WorldLight[6]();
    for (uint32_t i = 0; i < 6; ++i) {
        doc.m_World.m_pLights[i].type = kRecords[i].type;
        doc.m_World.m_pLights[i].group = kRecords[i].group;
    }
    // Dropping a record for its values still counts as success. False is kept for lights that
    // could not be created, as the next test shows.
    EXPECT_TRUE(doc.UnbakeLights());
    // The four default lights were not deleted here, so a count of one also shows that unbaking
    // replaces the list and does not add to it.
    ASSERT_EQ(doc.m_Lights.count, 1u);
    EXPECT_EQ(doc.m_Lights.head->item->GetType(), uint32_t(Q_LIGHT_DIRECTIONAL));
    EXPECT_EQ(doc.m_World.m_pLights, nullptr);
}

TEST_F(CWedDocBake, LightsThatFindNoEngineLightAreReportedAndDropped)
{
    CWedDoc& doc = *m_doc;
    doc.DeleteLights();
    std::vector<Q_LightHandle> taken;
    // Takes engine lights until two are free. The addition is on the left because subtracting 2
    // from an unsigned count could wrap. With two free lights, four valid records must give two
    // editor lights and two that are dropped.
    while (Q_LightMgr::GetActiveCount() + 2 < uint32_t(Q_LightMgr::GetLightCount()))
        taken.push_back(Q_LightMgr::CreateLight());
    doc.m_World.m_nLightCount = 4;
    doc.m_World.m_pLights = new Q_WorldLight[4]();
    for (uint32_t i = 0; i < 4; ++i) {
        doc.m_World.m_pLights[i].type = Q_LIGHT_POINT;
        doc.m_World.m_pLights[i].group = 1;
    }
    EXPECT_FALSE(doc.UnbakeLights());
    EXPECT_EQ(doc.m_Lights.count, 2u);
    // Two lights could not be made, but the user gets a single message for the whole load.
    EXPECT_EQ(m_boxes->Ids(), std::vector<uint32_t>{IDS_LIGHT_NOT_CREATED});
    // The light manager is shared by the whole process, so handles not given back here would leave
    // later tests short of engine lights. The checks above are EXPECT and not ASSERT, so this loop
    // is reached even when one of them fails.
    for (Q_LightHandle handle : taken)
        Q_LightMgr::DestroyLight(handle);
}

TEST_F(CWedDocBake, AMapWithoutLightsBakesNoLightArray)
{
    CWedDoc& doc = *m_doc;
    doc.DeleteLights();
    doc.BakeObjects();
    EXPECT_EQ(doc.m_World.m_nLightCount, 0u);
    // No lights means a null pointer, not an allocated array of length zero.
    EXPECT_EQ(doc.m_World.m_pLights, nullptr);
}

TEST_F(CWedDocBake, LightScriptNamesJoinTheNameTable)
{
    CWedDoc& doc = *m_doc;
    doc.m_Lights.head->item->m_strName = "Beacon";
    Q_StringArray table;
    doc.BuildNameTable(table);
    int index = -1;
    // The light is called Beacon and is looked up as beacon, so the name table has to find names
    // regardless of case.
    EXPECT_TRUE(table.Find(Q_String("beacon"), &index));
}

TEST_F(CWedDocBake, SaysHowManyRecordsOfALevelItCouldNotKeep)
{
    CWedDoc& doc = *m_doc;
    const Q_String path = LevelPath("things.vmp");
    // Baking first makes m_World a complete level, to which the two empty buildings are then
    // added. It is saved directly, because WriteLevel would bake from the document's lists, which
    // hold no buildings.
    doc.Bake();
    doc.m_World.m_nBuildingCount = 2;
    doc.m_World.m_pBuildings = new Q_WorldObject[2]();
    ASSERT_EQ(doc.m_World.Save(path), 1);
    doc.m_World.ReleaseRecords();
    // Leaves just the messages of the open to be counted.
    m_boxes->Clear();
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    const std::vector<std::string> texts = m_boxes->Texts();
    ASSERT_EQ(texts.size(), 1u);
    // Two buildings without a type name.
    EXPECT_NE(texts[0].find("2 placed objects"), std::string::npos);
    EXPECT_EQ(doc.m_World.m_pBuildings, nullptr);

    // A level without them opens without a word.
    m_boxes->Clear();
    ASSERT_EQ(doc.WriteLevel(LevelPath("plain.vmp")), 1);
    ASSERT_EQ(doc.OnOpenDocument(LevelPath("plain.vmp")), 1);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

namespace {

struct SoundCase {
    const char* name;
    uint32_t entry;
    Q_Vec3 position; // z above the ground there
    int32_t onGround;
    float volume, minDistance, maxDistance;
};

} // namespace

TEST_F(CWedDocBake, PlacedSoundsRoundTripFieldForFieldAndPlayAgain)
{
    CWedDoc& doc = *m_doc;
    // Must outlive the checks at the end: they ask whether the reopened sounds are active, which
    // needs a running player.
    SoundPlayerForTests player;
    ASSERT_TRUE(player.Started());
    ASSERT_GE(doc.m_SoundEvents.GetCount(), 2u);
    static const SoundCase kCases[] = {
        {"Birds by the lake", 0, Q_Vec3(10, 12, 0.0f), 1, 0.8f, 5.0f, 30.0f},
        {"High wind", 1, Q_Vec3(30, 22, 6.0f), 0, 0.25f, 12.5f, 99.0f},
        {"", 0, Q_Vec3(40, 42, 0.1f), 1, 1.0f, 20.0f, 40.0f},
    };
    for (const SoundCase& c : kCases) {
        auto* sound = new CSoundMarker;
        sound->m_nId = doc.TakeNextId();
        sound->m_strName = c.name;
        sound->m_Entry.Copy(doc.m_SoundEvents[c.entry]);
        const float ground = doc.GetTerrain()->GetGroundHeight(c.position.x, c.position.y);
        // A world height is held in one of two ways. The third case, on the ground, puts its 0.1
        // into the position and has no lift. High wind, off the ground, keeps the bare ground
        // height in the position and 6.0 as lift. GetWorldPosition is expected to give ground plus
        // z for both after the open.
        sound->m_vPosition = Q_Vec3(c.position.x, c.position.y, ground + (c.onGround ? c.position.z : 0.0f));
        sound->m_bAlwaysOnGround = c.onGround;
        sound->m_fHeightAboveGround = c.onGround ? 0.0f : c.position.z;
        sound->m_fVolume = c.volume;
        sound->m_fMinDistance = c.minDistance;
        sound->m_fMaxDistance = c.maxDistance;
        doc.RegisterName(sound->m_strName);
        doc.m_Sounds.AddTail(sound);
    }
    SaveAndReopen();
    // A message here would mean that the open could not keep something, even if the counts below
    // happened to agree.
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_EQ(doc.m_Sounds.count, 3u);
    const Q_ListNode<CMapMarker*>* node = doc.m_Sounds.head;
    for (const SoundCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto* sound = dynamic_cast<const CSoundMarker*>(node->item);
        node = node->next;
        ASSERT_NE(sound, nullptr);
        const float ground = doc.GetTerrain()->GetGroundHeight(c.position.x, c.position.y);
        EXPECT_STREQ(sound->m_strName.IsEmpty() ? "" : sound->m_strName.GetAnsi(), c.name);
        EXPECT_TRUE(sound->m_Entry.strEventType == doc.m_SoundEvents[c.entry].strEventType);
        EXPECT_TRUE(sound->m_Entry.strFileName == doc.m_SoundEvents[c.entry].strFileName);
        EXPECT_EQ(sound->m_Entry.nEventType, doc.m_SoundEvents[c.entry].nEventType);
        EXPECT_EQ(sound->m_vPosition.x, c.position.x);
        EXPECT_EQ(sound->m_vPosition.y, c.position.y);
        EXPECT_EQ(sound->m_bAlwaysOnGround, c.onGround);
        EXPECT_NEAR(sound->GetWorldPosition().z, ground + c.position.z, 1e-4f);
        EXPECT_EQ(sound->m_fVolume, c.volume);
        EXPECT_EQ(sound->m_fMinDistance, c.minDistance);
        EXPECT_EQ(sound->m_fMaxDistance, c.maxDistance);
        EXPECT_TRUE(SoundPlayerForTests::IsActive(sound->m_hSound));
    }
    // The records carry the event, no object name and no turn.
    doc.BakeObjects();
    ASSERT_EQ(doc.m_World.m_nSoundCount, 3u);
    const Q_WorldSound& record = doc.m_World.m_pSounds[1];
    EXPECT_EQ(record.value, uint32_t(doc.m_SoundEvents[1].nEventType));
    // The record stores an index into the name table of the same bake, so it has meaning only
    // together with m_names as it stands now.
    EXPECT_TRUE(*doc.m_World.m_names.GetAt(uint32_t(record.eventName)) == doc.m_SoundEvents[1].strEventType);
    EXPECT_EQ(record.reserved, -1);
    EXPECT_EQ(record.orientation.w, 1.0f);
}

TEST_F(CWedDocBake, SoundRecordsOfUnknownEventsOrWithoutAFileAreDroppedWithTheirNames)
{
    CWedDoc& doc = *m_doc;
    ASSERT_GE(doc.m_SoundEvents.GetCount(), 2u);
    const Q_String silent = doc.m_SoundEvents[1].strEventType;
    Q_StringArray names;
    Q_Array<Q_String> list(4, 4);
    for (const char* name : {"Kept", "NoFile", "Unknown", "SOUNDEVENT_NOT_PLACEABLE"})
        list.Add(Q_String(name));
    list.Add(doc.m_SoundEvents[0].strEventType);
    list.Add(silent);
    // Records refer to names by their place in the sorted table. The list must therefore be
    // complete before the first index is taken, since a name added later could shift those behind
    // it.
    names.SetSorted(list);
    doc.m_World.m_names = names;
    doc.m_World.PackNameTable(names);
    const auto index = [&](const Q_String& name) {
        int i = -1;
        names.Find(name, &i);
        return i;
    };
    // Event 1 stays in the catalogue but has no file to play, while the event of the third record
    // is not in the catalogue at all. The two are refused for different reasons, and the first
    // record shows that a good one is still kept.
    doc.m_SoundEvents[1].strFileName = Q_String();
    doc.m_World.m_nSoundCount = 3;
    doc.m_World.m_pSounds = new Q_WorldSound[3]();
    doc.m_World.m_pSounds[0].eventName = index(doc.m_SoundEvents[0].strEventType);
    doc.m_World.m_pSounds[0].scriptName = index(Q_String("Kept"));
    doc.m_World.m_pSounds[1].eventName = index(silent);
    doc.m_World.m_pSounds[1].scriptName = index(Q_String("NoFile"));
    doc.m_World.m_pSounds[2].eventName = index(Q_String("SOUNDEVENT_NOT_PLACEABLE"));
    doc.m_World.m_pSounds[2].scriptName = index(Q_String("Unknown"));
    doc.UnbakeSounds();
    ASSERT_EQ(doc.m_Sounds.count, 1u);
    EXPECT_STREQ(doc.m_Sounds.head->item->m_strName.GetAnsi(), "Kept");
    // A script name is registered only for a sound that is kept, so the names of dropped records
    // stay free for use.
    EXPECT_FALSE(doc.IsNameRegistered(Q_String("NoFile")));
    EXPECT_FALSE(doc.IsNameRegistered(Q_String("Unknown")));
    EXPECT_EQ(doc.m_World.m_pSounds, nullptr);
}

TEST_F(CWedDocBake, AStartPointOfAnUnknownPlayerComesBackWithoutOne)
{
    CWedDoc& doc = *m_doc;
    doc.m_World.m_nStartPointRecordCount = 3;
    doc.m_World.m_pStartPoints = new Q_WorldStartPoint[3]();
    // Player 4 is valid, 10 is one past the last slot and -7 is negative. The start points
    // themselves are kept, and the last two get -1, which stands for no player, so their positions
    // are not lost with the bad number.
    const int32_t players[] = {4, 10, -7};
    for (int i = 0; i < 3; ++i)
        doc.m_World.m_pStartPoints[i].player = players[i];
    doc.UnbakeTagPoints();
    std::vector<int32_t> back;
    for (const Q_ListNode<CMapMarker*>* node = doc.m_StartPoints.head; node; node = node->next)
        back.push_back(static_cast<const CStartPointMarker*>(node->item)->m_nPlayer);
    EXPECT_EQ(back, (std::vector<int32_t>{4, -1, -1}));
}

TEST_F(CWedDocBake, ObjectsOfEveryCategoryRoundTripFieldForField)
{
    CWedDoc& doc = *m_doc;
    Q_Quaternion turned;
    // A turn about the vertical axis gives z and w values unlike those of an unturned object, so
    // an orientation lost on the way would show in either of them.
    turned.SetAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), 30.0f);
    struct Case {
        const char* type;
        int32_t category;
        const char* name;
        int32_t player, fire, health;
        Q_Vec3 scale;
    };
    const Case cases[] = {
        {"BUILDING_HOUSE", CMapObject::kBuilding, "Keep", 3, 20, 70, {1.0f, 1.0f, 1.0f}},
        {"UNIT_PEASANT", CMapObject::kUnit, "Bob", 9, 0, 100, {1.0f, 1.0f, 1.0f}},
        {"EFFECT_CAMPFIRE", CMapObject::kEffect, "Fire", 0, 0, 100, {2.0f, 2.0f, 2.0f}},
        {"STATIC_ROCK", CMapObject::kStaticObject, "", 0, 0, 100, {1.0f, 2.0f, 3.0f}},
        {"OBJECT_SIGNPOST", CMapObject::kObject, "Sign", 0, 0, 100, {0.5f, 0.5f, 0.5f}},
    };
    float x = 10.0f;
    for (const Case& c : cases) {
        CMapObject* object = AddObject(c.type, x, 20.0f + x, c.name);
        ASSERT_NE(object, nullptr);
        object->SetOrientation(turned);
        object->SetPlayer(c.player);
        object->SetFire(c.fire);
        object->SetHealth(c.health);
        object->m_vScale = c.scale;
        x += 7.0f;
    }
    SaveAndReopen();

    ASSERT_EQ(doc.m_Objects.count, 5u);
    // Objects stand at x 10, 17, 24, 31 and 38 with y 20 more. The loop must step x exactly as the
    // one above did; these are whole numbers that a float holds exactly, so the positions can be
    // compared without tolerance.
    x = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const CMapObject* object = FindByType(c.type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_nCategory, c.category);
        EXPECT_EQ(object->m_vPosition.x, x);
        EXPECT_EQ(object->m_vPosition.y, 20.0f + x);
        EXPECT_EQ(object->m_vPosition.z, doc.GetTerrain()->GetGroundHeight(x, 20.0f + x));
        EXPECT_EQ(object->m_bAlwaysOnGround, 1u);
        EXPECT_EQ(object->m_qOrientation.z, turned.z);
        EXPECT_EQ(object->m_qOrientation.w, turned.w);
        EXPECT_EQ(std::string(object->m_strName.IsEmpty() ? "" : object->m_strName.GetAnsi()), c.name);
        // Units and buildings are stored in records with player, fire and health, the other three
        // kinds in records with a scale. An object is compared on the fields that its own record
        // carries.
        if (c.category == CMapObject::kBuilding || c.category == CMapObject::kUnit) {
            EXPECT_EQ(object->m_nPlayer, c.player);
            EXPECT_EQ(object->m_nFire, c.fire);
            EXPECT_EQ(object->m_nHealth, c.health);
        } else {
            EXPECT_EQ(object->m_vScale.x, c.scale.x);
            EXPECT_EQ(object->m_vScale.y, c.scale.y);
            EXPECT_EQ(object->m_vScale.z, c.scale.z);
        }
        if (c.name[0]) {
            EXPECT_TRUE(doc.IsNameRegistered(c.name));
        }
        x += 7.0f;
    }
    EXPECT_TRUE(FindByType("EFFECT_CAMPFIRE")->HasEffect());
    EXPECT_NE(FindByType("UNIT_PEASANT")->m_pModel, nullptr);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

namespace {

// What a placed object took from its type and its shared model as it was made.
struct MadeObject {
    int32_t category;
    uint32_t alphaBlend;
    Q_TextureHandle modelTexture, teamTexture;
    // Compared by address, so equality means the very same shared model and not merely one that
    // looks alike.
    const Q_Model* model;
    // The shadow size, root height, box centre and half extents, decal radius and lift.
    std::vector<float> sizes;
    bool operator==(const MadeObject&) const = default;
};

MadeObject MadeOf(const CMapObject& object)
{
    const Q_OBBox& box = object.m_ModelBox;
    return {object.m_nCategory,
            object.m_nAlphaBlend,
            object.m_hModelTexture,
            object.m_hTeamTexture,
            object.m_pModel,
            {object.m_fShadowSize, object.m_fRootHeight, box.centre.x, box.centre.y, box.centre.z,
             box.halfExtents.x, box.halfExtents.y, box.halfExtents.z, object.m_fDecalRadius,
             object.m_fDecalLift}};
}

// How a shared model stands: its animation, every bone and the skinned mesh.
std::vector<float> StanceOf(const Q_Model& model)
{
    // Everything is turned into floats in one vector, so a single comparison covers animation,
    // bones and mesh. The values are copies and stay as they were when the model moves on.
    std::vector<float> stance = {float(model.GetCurrentAnimation()), float(model.GetCurrentVariant()),
                                 float(model.GetNextVariant()), float(model.GetHold()),
                                 model.GetRootHeight()};
    for (uint32_t bone = 0; bone < model.GetBoneCount(); ++bone) {
        Q_Vec3 position;
        Q_Quaternion rotation;
        model.GetBonePosition(bone, position);
        model.GetBoneRotation(bone, rotation);
        stance.insert(stance.end(),
                      {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w});
    }
    // A model with no animated mesh is described by its state and bones alone.
    if (const Q_AnimatedMesh* mesh = model.GetAnimatedMesh())
        for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v) {
            const Q_Vec3& position = mesh->GetVertices()[v].position;
            stance.insert(stance.end(), {position.x, position.y, position.z});
        }
    return stance;
}

} // namespace

TEST_F(CWedDocBake, ObjectsSharingTheirTypesOpenAsEachMadeOnItsOwnWouldBe)
{
    // An open takes each type's lookups once and leaves out a shared model's
    // pose once it repeats: every object, and every model as it stands after,
    // is what making the objects one by one (as placing them does) gives.
    CWedDoc& doc = *m_doc;
    // The three players get different colours, so that their houses need different team textures
    // for the check at the end.
    for (const auto& [slot, colour] : {std::pair{1, 2}, std::pair{2, 5}, std::pair{3, 7}}) {
        doc.m_Players[slot].m_bEnabled = 1;
        doc.m_Players[slot].m_nTeamColor = colour;
    }
    const char* const types[] = {"BUILDING_HOUSE", "UNIT_PEASANT", "STATIC_ROCK", "UNIT_HORSEMAN"};
    // Types repeat after four objects and players after three, so 24 objects cover the twelve
    // pairings twice. The houses at 0, 4 and 8, for instance, belong to players 1, 2 and 3.
    for (int i = 0; i < 24; ++i) {
        CMapObject* object = AddObject(types[i % 4], 10.0f + 4.0f * float(i), 30.0f);
        ASSERT_NE(object, nullptr);
        object->SetPlayer(1 + i % 3);
    }
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open ? "the second open" : "the first open");
        // The view drew the level's objects, each at its moment, before the
        // open: the shared models stand as the last drawn of each.
        uint32_t tick = Win32_TimeGetTime() + 300;
        for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next) {
            node->item->m_bVisible = 1;
            // The argument advances tick by 70 for each object, so no two are drawn at the same
            // time and the shared models end up in the pose of the last object drawn.
            node->item->SetAnimationTime(tick += 70);
            node->item->Draw(doc);
        }
        // And something else played the houses' first animation.
        Q_Model* house = const_cast<Q_Model*>(FindByType("BUILDING_HOUSE")->m_pModel);
        // Makes sure the next call changes something: if the default animation were already
        // playing, starting it would not leave the shared model in a state that the open has to
        // deal with.
        ASSERT_NE(house->FindDefaultAnimation(), house->GetCurrentAnimation());
        house->PlayAnimation(house->FindDefaultAnimation(), tick, 0, 1);
        SaveAndReopen();
        ASSERT_EQ(doc.m_Objects.count, 24u);
        // Gathers the distinct models in list order. Four types have to give four models, or the
        // sharing this test is about would not be there.
        std::vector<const Q_Model*> models;
        for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next)
            if (node->item->m_pModel &&
                std::find(models.begin(), models.end(), node->item->m_pModel) == models.end())
                models.push_back(node->item->m_pModel);
        ASSERT_EQ(models.size(), 4u);
        // The stances are copied before any object is made again, because making one may pose the
        // shared model. The index in opened matches the index in models.
        std::vector<std::vector<float>> opened;
        for (const Q_Model* model : models)
            opened.push_back(StanceOf(*model));

        // The same objects made one by one, in the order the open made them,
        // from the models as the open left them.
        for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next) {
            const CMapObject& unbaked = *node->item;
            Q_String typeName;
            unbaked.GetTypeName(typeName);
            SCOPED_TRACE(typeName.GetAnsi());
            CMapObject made;
            made.SetType(doc, doc.FindObjectType(typeName));
            made.SetCategoryFromType();
            // Here the player is set ahead of Create, so that what Create derives from the player,
            // such as the team texture, enters the comparison.
            made.SetPlayer(unbaked.m_nPlayer);
            ASSERT_TRUE(made.Create(doc));
            EXPECT_EQ(MadeOf(made), MadeOf(unbaked));
        }
        for (size_t m = 0; m < models.size(); ++m)
            EXPECT_EQ(StanceOf(*models[m]), opened[m]) << "model " << m;
    }
    // Each player's houses wear the player's colour.
    std::vector<Q_TextureHandle> houseTextures;
    for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next)
        if (node->item->m_nCategory == CMapObject::kBuilding &&
            std::find(houseTextures.begin(), houseTextures.end(), node->item->m_hTeamTexture) ==
                houseTextures.end())
            houseTextures.push_back(node->item->m_hTeamTexture);
    // One team texture per player, not one per house: the six houses belong to three players.
    EXPECT_EQ(houseTextures.size(), 3u);
    EXPECT_EQ(std::count(houseTextures.begin(), houseTextures.end(), nullptr), 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(CWedDocBake, ASecondOpenMakesItsObjectsInTheMemoryOfTheFirstOpensObjects)
{
    CWedDoc& doc = *m_doc;
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(AddObject(i % 2 ? "UNIT_PEASANT" : "STATIC_ROCK", 10.0f + 4.0f * float(i), 30.0f), nullptr);
    // The addresses are sorted because memory may be handed out again in another order. After an
    // open the old ones are used as plain values for comparison and never followed.
    const auto addresses = [&] {
        std::vector<const void*> list;
        for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next)
            list.push_back(node->item);
        std::sort(list.begin(), list.end());
        return list;
    };
    SaveAndReopen();
    const std::vector<const void*> first = addresses();
    ASSERT_EQ(first.size(), 12u);
    SaveAndReopen();
    const std::vector<const void*> second = addresses();
    ASSERT_EQ(second.size(), 12u);
    EXPECT_EQ(second, first);
    // Deleting the objects keeps their memory for the next ones.
    const uint32_t kept = CMapObject::KeptMemories();
    doc.DeleteObjects();
    // Twelve deleted objects add twelve blocks to the store, unless it reaches its limit first.
    EXPECT_EQ(CMapObject::KeptMemories(), std::min(kept + 12u, CMapObject::kKeptMemories));
    // And what is made there is a new object.
    auto* object = new CMapObject;
    EXPECT_NE(std::find(first.begin(), first.end(), object), first.end());
    // Reused memory must not show through: id, model and health have to be those of a fresh object
    // and not what the previous owner left.
    EXPECT_EQ(object->m_nId, 0);
    EXPECT_EQ(object->m_pModel, nullptr);
    EXPECT_EQ(object->m_nHealth, 100);
    // This object was never added to the document, so the test has to delete it.
    delete object;
}

TEST_F(CWedDocBake, AnObjectStoredAboveTheGroundComesBackLiftedAndBakesToTheSameHeight)
{
    CWedDoc& doc = *m_doc;
    // The border lies at 0.2. A rock 0.15 up still counts as standing on the ground and keeps its
    // raised z, with no lift. At 0.2 and beyond, upward or downward, z falls back to the ground
    // and the difference becomes the lift. Either way the world height is ground plus lift.
    const struct {
        const char* name;
        float lift;
        bool onGround;
    } cases[] = {{"0.15 above", 0.15f, true},
                 {"0.3 above", 0.3f, false},
                 {"0.3 below", -0.3f, false},
                 {"0.2 above", 0.2f, false},
                 {"on it", 0.0f, true}};
    float x = 8.0f;
    for (const auto& c : cases) {
        CMapObject* object = AddObject("STATIC_ROCK", x, 30.0f, c.name);
        // Raises z alone and leaves the ground flag as it was, so the flag and lift seen after the
        // open must have been worked out from the stored height.
        object->m_vPosition.z += c.lift;
        x += 6.0f;
    }
    SaveAndReopen();
    ASSERT_EQ(doc.m_Objects.count, 5u);
    x = 8.0f;
    const Q_ListNode<CMapObject*>* node = doc.m_Objects.head;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(node, nullptr);
        const CMapObject& object = *node->item;
        const float ground = doc.GetTerrain()->GetGroundHeight(x, 30.0f);
        EXPECT_EQ(object.m_bAlwaysOnGround, c.onGround ? 1u : 0u);
        EXPECT_NEAR(object.m_fHeightAboveGround, c.onGround ? 0.0f : c.lift, 1e-5f);
        EXPECT_NEAR(object.m_vPosition.z, c.onGround ? ground + c.lift : ground, 1e-5f);
        EXPECT_NEAR(object.GetWorldPosition().z, ground + c.lift, 1e-5f);
        node = node->next;
        x += 6.0f;
    }
    doc.BakeObjects();
    ASSERT_EQ(doc.m_World.m_nStaticObjectCount, 5u);
    // Record 1 is the rock 0.3 above the ground at x = 8 + 6 = 14. Its z was lowered to the ground
    // on loading, so the bake has to add the lift again.
    EXPECT_NEAR(doc.m_World.m_pStaticObjects[1].position.z,
                doc.GetTerrain()->GetGroundHeight(14.0f, 30.0f) + 0.3f, 1e-5f);
    doc.m_World.ReleaseRecords();
}

TEST_F(CWedDocBake, EveryObjectTakesTheGroundUnderItselfWhateverRecordsWereDroppedBeforeIt)
{
    // Rolling ground, objects of every kind over it stored on it, a little
    // above it or well above or below it, and the first record of each kind
    // one that is dropped: every object that comes back has the ground rule
    // worked out from the height under its own position.
    CWedDoc& doc = *m_doc;
    Q_Terrain& terrain = *doc.GetTerrain();
    for (uint32_t r = 0; r < terrain.m_nVertexRows; ++r)
        for (uint32_t c = 0; c < terrain.m_nVertexColumns; ++c)
            terrain.m_pVertices[c + r * terrain.m_nVertexColumns].height =
                6.0f * std::sin(0.37f * float(c)) + 4.0f * std::cos(0.23f * float(r));
    // The heights were written straight into the vertices, so the patches are refreshed before
    // anything is placed by them.
    terrain.RefreshAllPatches(1, 1);
    // This is also the order in which the open is expected to make the kinds. The check below
    // walks the kept positions and the object list side by side, so changing either order breaks
    // the match.
    const char* const types[] = {"UNIT_PEASANT", "BUILDING_HOUSE", "OBJECT_SIGNPOST", "STATIC_ROCK",
                                 "EFFECT_CAMPFIRE"};
    const float lifts[] = {0.0f, 0.5f, 0.1f, -0.35f, 3.0f};
    struct Stored {
        float x, y, z;
    };
    std::vector<Stored> kept;
    for (uint32_t t = 0; t < 5; ++t)
        for (uint32_t i = 0; i < 5; ++i) {
            const float x = 9.3f + 13.1f * float(i) + 2.7f * float(t), y = 11.9f + 17.3f * float(t) + 1.3f * float(i);
            CMapObject* object = AddObject(types[t], x, y);
            ASSERT_NE(object, nullptr);
            // Shifting the lift by the kind gives each kind all five lifts while its dropped first
            // object has a different one each time: 0 for the first kind, 0.5 for the second, and
            // so on.
            object->m_vPosition.z += lifts[(i + t) % 5];
            if (i > 0) // the first of each kind is dropped below
                kept.push_back({x, y, object->m_vPosition.z});
        }
    doc.Bake();
    for (auto [records, count] : {std::pair<Q_WorldObject*, uint32_t>{doc.m_World.m_pUnits, doc.m_World.m_nUnitCount},
                                  {doc.m_World.m_pBuildings, doc.m_World.m_nBuildingCount}}) {
        ASSERT_EQ(count, 5u);
        records[0].typeName = 9999; // no such name
    }
    // These three kinds have a scale in their records, and one that is not a number is reason
    // enough to drop them. Units and buildings, which have none, were given a type name that does
    // not exist instead.
    for (auto [records, count] :
         {std::pair<Q_ScaledWorldObject*, uint32_t>{doc.m_World.m_pObjects, doc.m_World.m_nObjectCount},
          {doc.m_World.m_pStaticObjects, doc.m_World.m_nStaticObjectCount},
          {doc.m_World.m_pEffects, doc.m_World.m_nEffectCount}}) {
        ASSERT_EQ(count, 5u);
        records[0].scale.x = NAN;
    }
    const Q_String path = LevelPath("ground.vmp");
    ASSERT_EQ(doc.m_World.Save(path), 1);
    doc.m_World.ReleaseRecords();
    ASSERT_EQ(doc.OnOpenDocument(path), 1);

    ASSERT_EQ(doc.m_Objects.count, kept.size());
    const Q_ListNode<CMapObject*>* node = doc.m_Objects.head;
    uint32_t lifted = 0;
    for (const Stored& stored : kept) {
        const CMapObject& object = *node->item;
        node = node->next;
        SCOPED_TRACE(std::to_string(stored.x) + ", " + std::to_string(stored.y));
        ASSERT_EQ(object.m_vPosition.x, stored.x);
        ASSERT_EQ(object.m_vPosition.y, stored.y);
        const float ground = doc.GetTerrain()->GetGroundHeight(stored.x, stored.y);
        // Uses the same ground query and subtraction as loading is expected to use, which is why
        // the lift can be compared exactly. Ground taken from a dropped neighbour's position would
        // show at once on this terrain.
        const float lift = stored.z - ground;
        if (std::fabs(lift) >= 0.2f) {
            ++lifted;
            EXPECT_EQ(object.m_bAlwaysOnGround, 0u);
            EXPECT_EQ(object.m_fHeightAboveGround, lift);
            EXPECT_EQ(object.m_vPosition.z, ground);
        } else {
            EXPECT_EQ(object.m_bAlwaysOnGround, 1u);
            EXPECT_EQ(object.m_vPosition.z, stored.z);
        }
    }
    // Guards the test itself: both branches above must have run. Each lift remains on four of the
    // twenty kept objects, so about twelve should be lifted and eight on the ground.
    EXPECT_GT(lifted, 0u);
    EXPECT_LT(lifted, kept.size());
}

TEST_F(CWedDocBake, DamagedObjectAndPlayerRecordsOpenWithSafeValuesOrAreDropped)
{
    CWedDoc& doc = *m_doc;
    AddObject("UNIT_PEASANT", 10.0f, 10.0f, "A");
    AddObject("UNIT_PEASANT", 12.0f, 10.0f, "B");
    AddObject("UNIT_PEASANT", 14.0f, 10.0f, "C");
    AddObject("UNIT_PEASANT", 16.0f, 10.0f, "D");
    AddObject("STATIC_ROCK", 18.0f, 10.0f);
    doc.m_Players[3].m_bEnabled = 1;
    doc.Bake();
    ASSERT_EQ(doc.m_World.m_nUnitCount, 4u);
    Q_WorldObject* units = doc.m_World.m_pUnits;
    units[0].player = 50; // past the ten slots
    units[0].fire = 0xFFFFFFFFu;
    units[0].health = 250;
    units[1].orientation = Q_Quaternion(NAN, 0.0f, 0.0f, 0.0f);
    units[2].typeName = 9999; // no such name
    units[3].position.x = INFINITY;
    doc.m_World.m_pStaticObjects[0].scale.y = NAN;
    for (uint32_t i = 0; i < doc.m_World.m_nPlayerCount; ++i) {
        // Colours are wrong on both sides of the range: 12 for record 1, which is slot 3, and -3
        // for the others.
        doc.m_World.m_pPlayers[i].color = i == 1 ? 12 : -3;
        doc.m_World.m_pPlayers[i].control = 5;
        doc.m_World.m_pPlayers[i].alliances[2] = 9;
    }
    const Q_String path = LevelPath("damaged.vmp");
    ASSERT_EQ(doc.m_World.Save(path), 1);
    doc.m_World.ReleaseRecords();
    m_boxes->Clear();
    ASSERT_EQ(doc.OnOpenDocument(path), 1);

    // A and B have damage that can be replaced by a default. C has no type, D no finite position
    // and the rock no usable scale, so these three go, which is the number the message must give.
    ASSERT_EQ(doc.m_Objects.count, 2u);
    const CMapObject& first = *doc.m_Objects.head->item;
    EXPECT_EQ(first.m_strName, Q_String("A"));
    // Out-of-range values are not all treated alike: a player past the slots becomes 0 and an
    // excessive fire value becomes 0, while a health of 250 is brought down to 100.
    EXPECT_EQ(first.m_nPlayer, 0);
    EXPECT_EQ(first.m_nFire, 0);
    EXPECT_EQ(first.m_nHealth, 100);
    const CMapObject& second = *doc.m_Objects.head->next->item;
    EXPECT_EQ(second.m_strName, Q_String("B"));
    // An orientation that is not a number becomes the identity, so the yaw taken from it below is
    // a number again.
    EXPECT_EQ(second.m_qOrientation.w, 1.0f);
    EXPECT_FALSE(std::isnan(second.GetYaw()));
    for (uint32_t s : {0u, 3u, 9u}) {
        EXPECT_EQ(doc.m_Players[s].m_nTeamColor, 0) << "slot " << s;
        EXPECT_EQ(doc.m_Players[s].m_nControl, CPlayerSlot::kHuman) << "slot " << s;
        EXPECT_EQ(doc.m_Players[s].m_nAlliances[2], CPlayerSlot::kNeutral) << "slot " << s;
    }
    // The name of a dropped object must not stay reserved.
    EXPECT_FALSE(doc.IsNameRegistered("C"));
    const std::vector<std::string> texts = m_boxes->Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("3 placed objects"), std::string::npos);

    // What came back bakes without a value out of range.
    doc.BakeObjects();
    ASSERT_EQ(doc.m_World.m_nUnitCount, 2u);
    EXPECT_EQ(doc.m_World.m_pUnits[0].player, 0u);
    EXPECT_EQ(doc.m_World.m_pUnits[1].orientation.w, 1.0f);
    doc.m_World.ReleaseRecords();
}

namespace {

// Trees and rice plants with the demo's forest and rice types, a few of each.
void PlantSome(CWedDoc& doc)
{
    const std::vector<CForestTypeItem> types = Wed_LoadForestTypes(doc);
    // A failed ASSERT leaves only this helper, so the tests that call it look at HasFatalFailure
    // before they go on.
    ASSERT_EQ(types.size(), 2u);
    doc.m_Forest.SetForestType(&doc.m_ForestTypes[types[1].nTypeIndex]);
    ASSERT_TRUE(Wed_RegisterRiceType(doc));
    ASSERT_TRUE(Wed_ChooseRiceType(doc));
    // Trees go to (4, 58), (10, 52), (30, 32) and (62, 0), plants to (4, 59), (10, 56), (30, 46)
    // and (62, 30). No two trees share a cell and neither do two plants, and 62 reaches the last
    // cell along an edge.
    for (int32_t at : {4, 10, 30, 62}) {
        ASSERT_TRUE(doc.m_Forest.AddTree(&doc, at, 62 - at, 100, 0));
        ASSERT_TRUE(doc.m_Rice.AddPlant(doc.GetTerrain(), at, 61 - at / 2, 100, 0));
    }
}

struct TreeFields {
    float q[4], p[3], s[3];
    uint32_t color;
    int32_t cell, treeType, modelType;
    std::string object, second, type;
    bool operator==(const TreeFields&) const = default;
};

std::vector<TreeFields> Trees(const CForest& forest)
{
    std::vector<TreeFields> out;
    // Walks the cells and not the list, so the result is in cell order however loading linked the
    // trees, and a tree that is listed but not entered in its cell would be noticed. Empty cells
    // give null and are passed over.
    for (uint32_t cell = 0; cell < forest.GetCellCount(); ++cell)
        if (const CForestTree* t = forest.GetTreeInCell(cell))
            out.push_back({{t->orientation.x, t->orientation.y, t->orientation.z, t->orientation.w},
                           {t->vPosition.x, t->vPosition.y, t->vPosition.z},
                           {t->vScale.x, t->vScale.y, t->vScale.z},
                           t->color.packed,
                           t->nCell,
                           t->nTreeType,
                           t->nModelType,
                           t->strObjectName.GetAnsi() ? t->strObjectName.GetAnsi() : "",
                           t->strSecondName.GetAnsi() ? t->strSecondName.GetAnsi() : "",
                           t->strTypeName.GetAnsi() ? t->strTypeName.GetAnsi() : ""});
    return out;
}

struct PlantFields {
    float q[4], first[3], second[3];
    int32_t cell;
    std::string object, type;
    bool operator==(const PlantFields&) const = default;
};

std::vector<PlantFields> Plants(const CRiceField& rice)
{
    std::vector<PlantFields> out;
    // Goes by cells for the same reason as the trees, which makes two snapshots comparable
    // whatever the order of the plant list.
    for (uint32_t cell = 0; cell < rice.GetCellCount(); ++cell)
        if (const CRicePlant* p = rice.GetPlantInCell(cell))
            out.push_back({{p->orientation.x, p->orientation.y, p->orientation.z, p->orientation.w},
                           {p->vFirst.x, p->vFirst.y, p->vFirst.z},
                           {p->vSecond.x, p->vSecond.y, p->vSecond.z},
                           p->nCell,
                           p->strObjectName.GetAnsi() ? p->strObjectName.GetAnsi() : "",
                           p->strTypeName.GetAnsi() ? p->strTypeName.GetAnsi() : ""});
    return out;
}

} // namespace

TEST_F(CWedDocBake, TreesAndRicePlantsRoundTripFieldForField)
{
    CWedDoc& doc = *m_doc;
    PlantSome(doc);
    if (HasFatalFailure())
        return;
    // Copies of the field values, since the open replaces the trees and plants they came from.
    const std::vector<TreeFields> trees = Trees(doc.m_Forest);
    const std::vector<PlantFields> plants = Plants(doc.m_Rice);
    ASSERT_EQ(trees.size(), 4u);
    ASSERT_EQ(plants.size(), 4u);
    EXPECT_EQ(trees[0].object == "Pine" || trees[0].object == "Oak", true);

    m_boxes->Clear();
    SaveAndReopen();
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(Trees(doc.m_Forest), trees);
    EXPECT_EQ(Plants(doc.m_Rice), plants);
    // The reopened trees shade the ground again.
    const CForestTree& first = *doc.m_Forest.GetTrees().head->item;
    // Vertices are 2 apart and 65 to a row. A tree at x 5 and y 59 gives column 2 and row 29,
    // hence vertex 29 * 65 + 2 = 1887. A shade below 255 there shows that the tree darkened the
    // ground.
    const uint32_t vertex = uint32_t(first.vPosition.y / 2) * 65 + uint32_t(first.vPosition.x / 2);
    EXPECT_LT(doc.GetTerrain()->m_pVertices[vertex].shade[0], 255);
    EXPECT_STREQ(doc.m_Rice.GetRiceType().m_strTypeName.GetAnsi(), "OBJECT_STATIC_RICEWILD");
}

TEST_F(CWedDocBake, ALevelOpenedAfterAnotherHasRiceInItsOwnCellsOnly)
{
    // Two levels of one size, their rice in other cells: after each open
    // the field's cells hold that level's plants and no other.
    CWedDoc& doc = *m_doc;
    PlantSome(doc);
    if (HasFatalFailure())
        return;
    const Q_String first = LevelPath("rice-first.vmp");
    ASSERT_EQ(doc.WriteLevel(first), 1);
    // The second level gets three plants in cells that the first does not use, at (44, 6), (30,
    // 20) and (10, 40), so a plant left over from the other level cannot hide behind one of its
    // own.
    doc.m_Rice.RemoveAll();
    for (int32_t at : {6, 20, 40})
        ASSERT_TRUE(doc.m_Rice.AddPlant(doc.GetTerrain(), 50 - at, at, 100, 0));
    const Q_String second = LevelPath("rice-second.vmp");
    ASSERT_EQ(doc.WriteLevel(second), 1);
    const auto occupied = [&] {
        std::vector<uint32_t> cells;
        for (uint32_t cell = 0; cell < doc.m_Rice.GetCellCount(); ++cell)
            if (const CRicePlant* plant = doc.m_Rice.GetPlantInCell(cell)) {
                EXPECT_EQ(plant->nCell, int32_t(cell));
                cells.push_back(cell);
            }
        return cells;
    };
    // Going back and forth means that each open meets a field still filled by the other level, the
    // first one included, as the document holds the second level's plants at that point.
    for (const Q_String* path : {&first, &second, &first, &second}) {
        ASSERT_EQ(doc.OnOpenDocument(*path), 1);
        std::vector<uint32_t> own;
        for (const Q_ListNode<CRicePlant*>* node = doc.m_Rice.GetPlants().head; node; node = node->next)
            own.push_back(uint32_t(node->item->nCell));
        // The list may be in any order, while occupied() returns cells in ascending order. Equal
        // vectors then mean that the grid and the list hold the same plants.
        std::sort(own.begin(), own.end());
        EXPECT_EQ(own.size(), path == &first ? 4u : 3u);
        EXPECT_EQ(occupied(), own);
    }
}

TEST_F(CWedDocBake, TreeAndRiceRecordsWithBadCellsOrUnknownTypesAreDroppedOnOpen)
{
    CWedDoc& doc = *m_doc;
    PlantSome(doc);
    if (HasFatalFailure())
        return;
    const Q_String path = LevelPath("damaged.vmp");
    doc.Bake();
    ASSERT_EQ(doc.m_World.m_nTreeCount, 4u);
    ASSERT_EQ(doc.m_World.m_nRicePlantCount, 4u);
    // Edits the baked records and saves m_World itself, as WriteLevel would bake them anew. The
    // terrain has 64 * 64 / 4 = 1024 cells, numbered 0 to 1023, so 1024 is the smallest cell to
    // refuse. With the two bad type names and the bad rice value, three trees and two plants go,
    // the 5 in the message.
    doc.m_World.m_pTrees[0].cell = 0x7FFFFFFFu;
    doc.m_World.m_pTrees[1].cell = 64u * 64u / 4u; // one past the last cell
    doc.m_World.m_pTrees[2].typeName = -1;
    doc.m_World.m_pRicePlants[0].value = 0xFFFFFFFFu;
    doc.m_World.m_pRicePlants[1].typeName = 100000;
    ASSERT_EQ(doc.m_World.Save(path), 1);
    doc.m_World.ReleaseRecords();
    m_boxes->Clear();
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    EXPECT_EQ(doc.m_Forest.GetTreeCount(), 1u);
    EXPECT_EQ(doc.m_Rice.GetPlantCount(), 2u);
    const std::vector<std::string> texts = m_boxes->Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("holds 5 "), std::string::npos) << texts[0];
    // What is left can still be painted away.
    const CForestTree& kept = *doc.m_Forest.GetTrees().head->item;
    // Turns the cell number back into coordinates, with 32 cells to a row and each 2 wide. Cell
    // 992, for example, gives 992 / 32 * 2 = 62 and 992 % 32 * 2 = 0. The removal succeeds only if
    // the kept tree is still entered in its cell.
    const uint32_t cells = 32;
    EXPECT_TRUE(doc.m_Forest.RemoveTree(&doc, int32_t(uint32_t(kept.nCell) / cells * 2),
                                        int32_t(uint32_t(kept.nCell) % cells * 2)));
}
