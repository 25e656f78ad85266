/*
 * Exercises the checks a level document runs on its map, both on request and as part of saving.
 * Tests put markers, objects and raw terrain vertices straight into the document, then call the
 * checks, a save or the terrain settling step. Results are read from return values, document
 * state, recorded message boxes and view calls. The recorders accumulate, so a test that compares
 * them exactly clears them after its setup. Positions count two units to a vertex step: vertex 10
 * lies at 20.
 */
#include "WedDoc.h"
#include "WedStrings.h"
#include "WedVegetation.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"
#include "DocSnapshot.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A new 64-tile level made through File New.
class CWedDocChecks : public NewLevelFixture {
  protected:
    // Appends at the tail, so start points stand in the list in call order, after those the level
    // already has.
    void AddStartPoint(float x, float y)
    {
        auto* marker = Wed_NewMarker(CMarkerKind::kStartPoint);
        marker->m_nId = m_doc->TakeNextId();
        marker->m_vPosition = Q_Vec3(x, y, 0.5f);
        m_doc->m_StartPoints.AddTail(marker);
    }
    // Sets nothing but the creature type; position and the rest keep their constructed values.
    void AddSpawn(const char* creature)
    {
        auto* spawn = new CSpawnPointMarker;
        spawn->m_strCreatureType = creature;
        m_doc->m_SpawnPoints.AddTail(spawn);
    }
    // Stacks the whole batch on one spot, which is enough for the counting checks. A count of 0
    // adds nothing, so table rows can leave a category out. The building tests pass their own
    // position.
    void AddObjects(int32_t category, int count, float x = 60.0f, float y = 60.0f)
    {
        for (int i = 0; i < count; ++i) {
            auto* object = new CMapObject;
            object->m_nCategory = category;
            object->m_vPosition = Q_Vec3(x, y, 0.0f);
            // A unit cube standing on its position.
            object->m_ModelBox.halfExtents = Q_Vec3(0.5f, 0.5f, 0.5f);
            // Raising the centre by half the height puts the cube's base at z 0 and its middle at
            // z 0.5, the height the camera tests expect as target.
            object->m_ModelBox.centre = Q_Vec3(0.0f, 0.0f, 0.5f);
            m_doc->m_Objects.AddTail(object);
        }
    }
    // Holds the message ids in the order shown since the last Clear, so comparing the whole vector
    // also pins the order of the warnings.
    std::vector<uint32_t> Warnings() const { return m_boxes->Ids(); }

    // A playable map whose first start point (at 38.4, 38.4) stands inside a
    // walled square of vertices 10..30, whose wall no category can climb,
    // with a shallow lake outside it at vertices 40..48 x 50..58 and the
    // water gather point on that lake.  `walledIn`: the second start point
    // inside the square too, else outside (89.6, 89.6).
    void MakeWalledMap(bool walledIn)
    {
        // Has to come first: the steps below move the water gather point and the second start
        // point that this call puts in the level.
        DocFixture_MakePlayable(*m_doc);
        Q_Terrain& terrain = *m_doc->GetTerrain();
        const uint32_t columns = terrain.m_nVertexColumns;
        // Raises just the outline of the square, which spans 20 to 60 in map units; the ground
        // inside keeps its height, so start points within it can still reach each other.
        for (uint32_t row = 10; row <= 30; ++row)
            for (uint32_t column = 10; column <= 30; ++column)
                if (row == 10 || row == 30 || column == 10 || column == 30)
                    terrain.m_pVertices[column + row * columns].height = 30.0f;
        for (uint32_t row = 50; row <= 58; ++row)
            for (uint32_t column = 40; column <= 48; ++column) {
                Q_TerrainVertex& v = terrain.m_pVertices[column + row * columns];
                v.height = -0.5f;
                v.waterBody = 1;
                v.flags |= Q_TerrainVertexFlags::kLake;
            }
        // The list is emptied first so that body 1, the one the lake vertices name, is its single
        // entry.
        terrain.m_waterBodies.Clear();
        terrain.m_waterBodies.AddTail(Q_WaterBody{1, 0.0f});
        // Heights and flags were written directly into the vertex array, so the patches and then
        // the lakes are brought up to date before anything is placed by them.
        terrain.RefreshAllPatches(1, 0);
        ASSERT_TRUE(m_doc->RebuildLakes());
        // The point goes to vertex 44, 54, the middle of the lake. This must precede
        // SettleObjectsOnTerrain, which removes a gather point that has no water near it.
        m_doc->m_WaterGathers.head->item->m_vPosition = Q_Vec3(88.0f, 108.0f, 0.0f);
        // Position 50 is vertex 25, between the walls at 10 and 30.
        if (walledIn)
            m_doc->m_StartPoints.head->next->item->m_vPosition = Q_Vec3(50.0f, 50.0f, 0.0f);
        // A known category with the display switched on lets the callers see whether a check or a
        // save disturbs either one.
        m_doc->m_nPassabilityCategory = 3;
        m_doc->m_bShowPassability = 1;
        m_doc->SettleObjectsOnTerrain();
        // A fatal assertion in a helper leaves just the helper, so callers must test
        // HasFatalFailure before they go on.
        ASSERT_EQ(m_doc->m_WaterGathers.count, 1u);
        m_boxes->Clear();
    }
};

} // namespace

// One start point is too few, and a wolf does not count as a horse spawn, so both warnings still
// appear although neither list is empty.
TEST_F(CWedDocChecks, WarnInOrderAndMarkTheLevelButKeepItsGameTypes)
{
    // A failed check adds bit 0x8000 and keeps the rest: 0x0001 becomes 0x8001.
    m_doc->m_World.m_nGameTypes = 0x0001;
    AddStartPoint(20, 20);
    AddSpawn("CREATURE_WOLF");
    EXPECT_FALSE(m_doc->RunMapChecks());
    EXPECT_EQ(Warnings(), (std::vector<uint32_t>{IDS_CHECK_START_POINTS, IDS_CHECK_NO_RICE,
                                                 IDS_CHECK_NO_WATER_POINTS, IDS_CHECK_NO_HORSE_SPAWNS}));
    EXPECT_EQ(m_doc->m_World.m_nGameTypes, 0x8001);
    EXPECT_EQ(m_boxes->Texts().front(), "Warning! There are not enough start points on the map.");
}

// Objects and static objects share one limit of 1600, which itself still passes: 1000 + 601 = 1601
// is too many. Units are left out of the sum, so 3000 of them raise no warning.
TEST_F(CWedDocChecks, CountObjectsAndStaticObjectsAgainstTheLimit)
{
    struct Case {
        int objects;
        int statics;
        int units;
        bool tooMany;
    };
    const Case cases[] = {{0, 1600, 0, false}, {1000, 601, 0, true}, {0, 0, 3000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.objects << " objects, " << c.statics << " static objects");
        // The rows share one document, so objects and messages of the previous row have to go
        // first.
        m_doc->DeleteObjects();
        m_boxes->Clear();
        AddObjects(CMapObject::kObject, c.objects);
        AddObjects(CMapObject::kStaticObject, c.statics);
        AddObjects(CMapObject::kUnit, c.units);
        // The return value is ignored because this level lacks start points and fails in every
        // row; the count of the one id decides.
        m_doc->RunMapChecks();
        const std::vector<uint32_t> warnings = Warnings();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), IDS_CHECK_TOO_MANY_OBJECTS),
                  c.tooMany ? 1 : 0);
    }
}

TEST_F(CWedDocChecks, CountEachRicePlantTwiceAgainstTheLimit)
{
    struct Case {
        const char* name;
        int statics;
        int rice;
        bool tooMany;
    };
    const Case cases[] = {
        {"1598 static objects and one rice plant make 1600", 1598, 1, false},
        {"1599 static objects and one rice plant make 1601", 1599, 1, true},
        {"800 rice plants make 1600", 0, 800, false},
        {"one static object and 800 rice plants make 1601", 1, 800, true},
    };
    // One choice of rice type serves all rows; RemoveAll below takes away the plants, and planting
    // must still succeed after it.
    ASSERT_TRUE(Wed_ChooseRiceType(*m_doc));
    Q_Terrain* terrain = m_doc->GetTerrain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc->DeleteObjects();
        m_doc->m_Rice.RemoveAll();
        m_boxes->Clear();
        AddObjects(CMapObject::kStaticObject, c.statics);
        // Spreads the plants over a grid, 40 to a line, so that no two share a place: plant 39
        // goes to 2, 41, plant 40 to 3, 2 and plant 799 to 21, 41.
        for (int i = 0; i < c.rice; ++i)
            ASSERT_TRUE(m_doc->m_Rice.AddPlant(terrain, 2 + i / 40, 2 + i % 40, 100, 0));
        // Makes sure the row really has its plants before the limit is judged; a lost plant would
        // shift the sum by two.
        ASSERT_EQ(m_doc->m_Rice.GetPlantCount(), uint32_t(c.rice));
        m_doc->RunMapChecks();
        const std::vector<uint32_t> warnings = Warnings();
        // Even a single plant is enough to silence the warning about missing rice.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), IDS_CHECK_NO_RICE), 0);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), IDS_CHECK_TOO_MANY_OBJECTS),
                  c.tooMany ? 1 : 0);
    }
}

// Three start points stand in water, yet the warning is given for the map as a whole and not once
// per point.
TEST_F(CWedDocChecks, FlagStartPointsUnderWaterOnce)
{
    Q_Terrain& terrain = *m_doc->GetTerrain();
    // Marking the vertices is enough for this check: no height is lowered and no entry is added to
    // the water body list.
    for (uint32_t i = 0; i < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++i) {
        terrain.m_pVertices[i].flags |= Q_TerrainVertexFlags::kLake;
        terrain.m_pVertices[i].waterBody = 1;
    }
    AddStartPoint(20, 20);
    AddStartPoint(40, 40);
    AddStartPoint(60, 60);
    m_doc->RunMapChecks();
    const std::vector<uint32_t> warnings = Warnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), IDS_CHECK_START_POINTS_UNDERWATER), 1);
}

// Two start points also satisfy the minimum number, so that warning must stay away as well. Other
// checks may still warn here, which is why ids are counted one by one.
TEST_F(CWedDocChecks, StartPointsOnOneOpenMapReachEachOther)
{
    AddStartPoint(20, 20);
    AddStartPoint(100, 100);
    m_doc->RunMapChecks();
    const std::vector<uint32_t> warnings = Warnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), IDS_CHECK_START_POINTS_UNREACHABLE), 0);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), IDS_CHECK_START_POINTS_IMPASSABLE), 0);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), IDS_CHECK_START_POINTS), 0);
}

// The box is enlarged before it is tested, so a building can offend while its own box still lies
// inside the map: with minX 0.5 the cube covers 0.5 to 1.5.
TEST_F(CWedDocChecks, ABuildingReachingPastTheMapIsOnImpassableGround)
{
    struct Case {
        const char* name;
        float minX; // of the building's box before it is grown (the placeholder box is a unit cube)
        bool offending;
    };
    const Case cases[] = {
        {"well inside the map", 60.0f, false},
        {"grown past the west edge", 0.5f, true},
        {"grown past the east edge", 126.0f, true},
        {"on the blocked map border", 1.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc->DeleteObjects();
        // Both values are set again for each row because an offending building changes them: the
        // category goes to 1 and the display is switched on.
        m_doc->m_nPassabilityCategory = 3;
        m_doc->m_bShowPassability = 0;
        // Turns the left edge into the cube's position by adding half its width: 126.0 gives
        // 126.5.
        AddObjects(CMapObject::kBuilding, 1, c.minX + 0.5f, 60.0f);
        EXPECT_EQ(m_doc->FindBuildingOnImpassable(), c.offending);
        EXPECT_EQ(m_doc->m_bShowPassability, c.offending ? 1 : 0);
        if (c.offending) {
            EXPECT_EQ(m_doc->m_nPassabilityCategory, 1);
        }
    }
    // A building of a type that may stand anywhere is never offending.
    m_doc->DeleteObjects();
    // This is the spot of the west edge row, which offends there, so the building's type alone
    // makes the difference below.
    AddObjects(CMapObject::kBuilding, 1, 1.0f, 60.0f);
    m_doc->m_Objects.head->item->SetType(*m_doc, m_doc->FindObjectType("BUILDING_TOWER"));
    ASSERT_EQ(m_doc->m_Objects.head->item->GetTypeId(), 2);
    EXPECT_TRUE(m_doc->IsPlaceableOnImpassable(2));
    EXPECT_FALSE(m_doc->IsPlaceableOnImpassable(1));
    EXPECT_FALSE(m_doc->FindBuildingOnImpassable());
}

// The box grows evenly and is not clipped to the map, so its centre stays at the building's
// position, raised by 0.5. At y 0.75 the target is still 0.75, although the grown box passes the
// edge.
TEST_F(CWedDocChecks, AnOffendingBuildingAimsTheCameraAtTheCentreOfItsGrownBox)
{
    struct Case {
        const char* name;
        float x, y;      // the position of the unit-cube building
        const char* aim; // the camera target set, or none
    };
    const Case cases[] = {
        {"well inside the map", 60.0f, 60.0f, nullptr},
        {"grown past the west edge", 1.0f, 60.0f, "SetCameraTarget 1.000000 60.000000 0.500000"},
        {"grown past the north edge", 40.0f, 0.75f, "SetCameraTarget 40.000000 0.750000 0.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc->DeleteObjects();
        m_view->Clear();
        AddObjects(CMapObject::kBuilding, 1, c.x, c.y);
        EXPECT_EQ(m_doc->FindBuildingOnImpassable(), c.aim != nullptr);
        std::vector<std::string> aims;
        // Keeps the camera calls and drops other view calls. Comparing the whole list then demands
        // exactly one aim for an offending building and none otherwise.
        for (const std::string& call : m_view->Calls())
            if (call.rfind("SetCameraTarget", 0) == 0)
                aims.push_back(call);
        EXPECT_EQ(aims, c.aim ? std::vector<std::string>{c.aim} : std::vector<std::string>{});
    }
}

// Everything else about the level is in order, so the building must account for the single message
// and for the failed result.
TEST_F(CWedDocChecks, TheChecksShowTheOffendingBuildingAndItsGround)
{
    DocFixture_MakePlayable(*m_doc);
    m_doc->m_nPassabilityCategory = 3;
    m_doc->m_bShowPassability = 0;
    AddObjects(CMapObject::kBuilding, 1, 1.0f, 60.0f);
    m_boxes->Clear();
    m_view->Clear();
    EXPECT_FALSE(m_doc->RunMapChecks());
    EXPECT_EQ(
        m_boxes->Texts(),
        std::vector<std::string>{"Warning! There are one or more buildings placed on impassable terrain."});
    EXPECT_EQ(m_doc->m_nPassabilityCategory, 1);
    EXPECT_EQ(m_doc->m_bShowPassability, 1);
    const std::vector<std::string>& calls = m_view->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetCameraTarget 1.000000 60.000000 0.500000"), 1);
}

// Reachability is judged between the start points, not against the whole map: two points shut in
// together pass. A point on the wall brings the impassable message alone, even when the other two
// are also cut off from each other.
TEST_F(CWedDocChecks, StartPointsThatCannotReachEachOtherOrStandOffTheRegionsAreNamedOnce)
{
    struct Case {
        const char* name;
        bool walledIn;       // both start points of the walled map inside its square
        const char* thirdAt; // where a third start point stands, if any
        std::vector<std::string> boxes;
    };
    const std::string unreachable = "Warning!  Two are more start points are unreachable from each other!";
    const std::string impassable = "Warning!  There are one or more start points on impassable terrain!";
    const Case cases[] = {
        {"both inside the walls", true, nullptr, {}},
        {"one inside, one outside", false, nullptr, {unreachable}},
        {"two inside, a third outside", true, "outside", {unreachable}},
        {"one on the wall, the others apart", false, "wall", {impassable}},
        {"one on the wall, the others together", true, "wall", {impassable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The walls and the lake alter the terrain itself, so each row needs a new level; deleting
        // objects would not undo them.
        MakeNewLevel();
        MakeWalledMap(c.walledIn);
        ASSERT_FALSE(HasFatalFailure());
        // On the wall means 40, 20, which is vertex 20, 10 on the raised outline. Outside means
        // 100, 100, vertex 50, 50, beyond both the square and the lake's last column 48.
        if (c.thirdAt)
            AddStartPoint(std::string(c.thirdAt) == "wall" ? 40.0f : 100.0f,
                          std::string(c.thirdAt) == "wall" ? 20.0f : 100.0f);
        EXPECT_EQ(m_doc->RunMapChecks(), c.boxes.empty());
        EXPECT_EQ(m_boxes->Texts(), c.boxes);
        // The mark in the game types has to agree with the messages: set when a box was shown,
        // clear when none was.
        EXPECT_EQ(m_doc->m_World.m_nGameTypes & 0x8000, c.boxes.empty() ? 0 : 0x8000);
    }
}

TEST_F(CWedDocChecks, ASaveThatFailsACheckWritesNothingAndLeavesTheLevelModified)
{
    const std::filesystem::path file = Folder() / "Levels" / "refused.vmp";
    // Set by hand so that the later IsModified test shows the refused save did not clear the flag.
    m_doc->SetModifiedFlag(true);
    EXPECT_EQ(m_doc->OnSaveDocument(EnginePath(file)), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(Warnings().front(), IDS_CHECK_START_POINTS);
    // The refused save leaves no warning bit behind for the next try.
    DocFixture_MakePlayable(*m_doc);
    m_boxes->Clear();
    EXPECT_EQ(m_doc->OnSaveDocument(EnginePath(file)), 1);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(m_doc->m_World.m_nGameTypes & 0x8000, 0);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(CWedDocChecks, APlayableLevelStaysPlayableWhenItIsOpenedAgain)
{
    // Start points, water, horses and rice all come back from the file.
    DocFixture_MakePlayable(*m_doc);
    const Q_String path = EnginePath(Folder() / "Levels" / "playable.vmp");
    ASSERT_EQ(m_doc->OnSaveDocument(path), 1);
    ASSERT_EQ(m_doc->OnOpenDocument(path), 1);
    // Drops whatever saving and opening may have shown, leaving the messages of the checks alone.
    m_boxes->Clear();
    EXPECT_TRUE(m_doc->RunMapChecks());
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{});
}

TEST_F(CWedDocChecks, ARefusedSaveLeavesTheMapItsPassabilityAndTheHistoryAsTheyWere)
{
    // The start points cannot reach each other: the save is refused.
    MakeWalledMap(false);
    // Stops here if the map could not be built, since the assertions in MakeWalledMap do not end
    // this test by themselves.
    if (HasFatalFailure())
        return;
    // Taken after the setup and before the save, so any trace the refused save leaves in the
    // compared state shows up as a difference.
    const DocSnapshot before = DocSnapshot::Of(*m_doc);
    const std::filesystem::path file = Folder() / "Levels" / "walled.vmp";
    EXPECT_EQ(m_doc->OnSaveDocument(EnginePath(file)), 0);
    EXPECT_EQ(Warnings(), std::vector<uint32_t>{IDS_CHECK_START_POINTS_UNREACHABLE});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(DocSnapshot::Of(*m_doc), before);

    // The ground did not change under the water gather point: the next edit
    // keeps it where it was, and it can still be placed there.
    m_boxes->Clear();
    // Settling would remove the gather point, with a message, if the refused save had cut it off
    // from its water; unchanged things and no message show that it did not.
    m_doc->SettleObjectsOnTerrain();
    EXPECT_EQ(DocSnapshot::Of(*m_doc).things, before.things);
    EXPECT_TRUE(m_boxes->Texts().empty());
    Q_Vec3 found;
    EXPECT_TRUE(m_doc->FindWaterGatherPosition(Q_Vec3(88.0f, 108.0f, 0.0f), found));
}

TEST_F(CWedDocChecks, AfterASaveTheMapShowsThePassabilityTheFileGivesBack)
{
    // Both start points in the walled square: what lies outside is sealed
    // when the level is written.
    MakeWalledMap(true);
    if (HasFatalFailure())
        return;
    const Q_String path = EnginePath(Folder() / "Levels" / "sealed.vmp");
    ASSERT_EQ(m_doc->OnSaveDocument(path), 1);
    EXPECT_TRUE(Warnings().empty());
    // Taken after the save, because writing the level changes the masks; the reopened level has to
    // match this state and not the one before saving.
    const DocSnapshot saved = DocSnapshot::Of(*m_doc);
    // The lake outside is sealed now: nothing reaches it from a start point.
    EXPECT_GT(saved.masks[3].size(), 1u);

    ASSERT_EQ(m_doc->OnOpenDocument(path), 1);
    const DocSnapshot opened = DocSnapshot::Of(*m_doc);
    // Category 3 is the one MakeWalledMap selected, so the choice must survive saving and opening
    // too.
    EXPECT_EQ(opened.category, 3);
    EXPECT_EQ(opened.masks, saved.masks);
    EXPECT_EQ(opened.shownBlocked, saved.shownBlocked);
    EXPECT_EQ(opened.shownMasked, saved.shownMasked);
}

TEST_F(CWedDocChecks, AWaterGatherPointAnEditLeavesWithoutWaterGoesWithAMessageNamingIt)
{
    MakeWalledMap(false);
    if (HasFatalFailure())
        return;
    // The lake is drained: no water is left near the point.
    Q_Terrain& terrain = *m_doc->GetTerrain();
    // Takes away the body number and both water flags while the mask keeps the other flags of each
    // vertex. The list of bodies is emptied below, so neither place still speaks of a lake.
    for (uint32_t i = 0; i < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++i) {
        terrain.m_pVertices[i].waterBody = 0;
        terrain.m_pVertices[i].flags &= ~(Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore);
    }
    terrain.m_waterBodies.Clear();
    // Copied into a string of its own before settling, because the marker that holds the name is
    // removed by the next call.
    const std::string name = m_doc->m_WaterGathers.head->item->m_strName.GetAnsi();
    m_doc->SettleObjectsOnTerrain();
    EXPECT_EQ(m_doc->m_WaterGathers.count, 0u);
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    // Looks for the name anywhere in the message, so the wording around it is free to change.
    EXPECT_NE(m_boxes->Texts().front().find(name), std::string::npos) << m_boxes->Texts().front();
}
