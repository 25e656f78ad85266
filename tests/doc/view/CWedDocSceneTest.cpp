// The document's placed things in the 3D view: which lights light what, the
// blended pass, and what the picture shows of a placed object.
#include "ViewDocScene.h"

#include "CEditorLight.h"
#include "CMapMarker.h"
#include "CMapObject.h"
#include "CObjectType.h"
#include "ObjectTestSupport.h"
#include "PngWriter.h"
#include "ViewObjectTool.h"
#include "WedDoc.h"
#include "WedStatistics.h"
#include "WedVegetation.h"

#include "Q_Camera.h"
#include "Q_LightMgr.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Gives each test a document, a camera and a scene. A test places things and lights, aims with
// LookAt, and then checks the enabled lights, the document's lists and counters, or the pixels
// that Draw reads back.
class CWedDocSceneTest : public ObjectDocFixture {
  protected:
    static constexpr int32_t kSize = 64; // the fixture's offscreen surface

    void SetUp() override
    {
        ObjectDocFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the next line would use a document that may not have been made.
        if (IsSkipped() || HasFatalFailure())
            return;
        Doc().m_nToolMode = VIEW_TOOL_OBJECTS;
    }

    // The camera close above (x, y), looking down at it.
    void LookAt(float x, float y, float distance)
    {
        // The angle is in radians: 0.7853982 is 45 degrees.
        camera.SetProjection(0.7853982f, 1.0f, 1.0f, 600.0f);
        camera.SetTarget(Q_Vec3(x, y, Doc().GetTerrain()->GetGroundHeight(x, y)));
        camera.SetOrbitDegrees(distance, -90.0f, 30.0f);
        camera.Apply();
        // Comes last because the patches are collected for the view that Apply has just set.
        Doc().GetTerrain()->CollectVisiblePatches();
    }

    // Puts an object on the ground through the same tool the editor uses and returns it, or null
    // if the tool refuses. An unknown type name is only a non-fatal failure here, so callers
    // assert on the pointer before they use it.
    CMapObject* Place(const char* typeName, float x, float y)
    {
        CWedDoc& doc = Doc();
        doc.m_nSelectedObjectType = doc.FindObjectType(Q_String(typeName));
        EXPECT_GE(doc.m_nSelectedObjectType, 0) << typeName;
        const Q_Vec3 point(x, y, doc.GetTerrain()->GetGroundHeight(x, y));
        // The preview is brought to the same point first, as it would be when the cursor moves
        // there before a click.
        CViewObjectTool::UpdatePlacementPreview(doc, point);
        if (!CViewObjectTool::PlaceObject(doc, point))
            return nullptr;
        // No preview box in the pictures.
        doc.m_nSelectedObjectType = -1;
        // Relies on placing to append: the new object is the tail of the document's list.
        return doc.m_Objects.tail->item;
    }

    // A white light from above and behind the camera, lighting everything.
    void AddSceneLight()
    {
        auto* light = new CEditorLight;
        // An ASSERT can only be used in a function returning void, and it leaves this helper
        // alone; the calling test would go on.
        ASSERT_NE(light->Create(Doc()), 0);
        light->SetType(Q_LIGHT_DIRECTIONAL);
        // Group 1 is in the expected set of each category and draw tested below, so this light
        // reaches an object whatever its kind.
        light->m_nGroup = 1;
        light->SetDirection(Q_Vec3(0.3f, 0.5f, -1.0f));
        light->SetDiffuse(Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetAmbient(Q_Color(0.4f, 0.4f, 0.4f, 1.0f));
        Doc().m_Lights.AddTail(light);
    }

    // Renders one frame, reads it back and also saves it as a PNG to look at. Tests take two
    // pictures with a single change between them and compare the pixels.
    std::vector<uint32_t> Draw(const char* picture)
    {
        CWedDocSceneHost host(&Doc());
        CViewSceneState state;
        state.pTerrain = Doc().GetTerrain();
        state.bShowWater = false;
        scene.Render(state, host, nullptr, 0.0f, 0);
        // The frame has to be presented before the window's pixels are read.
        Rast_Present();
        std::vector<uint32_t> pixels = m_rasterizer.Window()->ReadPixels();
        // On Linux this link leads to the running program, so the pictures land beside the test
        // binary whatever the working directory is.
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        WritePng((folder / (std::string(picture) + ".png")).string(), kSize, kSize, pixels);
        return pixels;
    }

    // Of the pixels that differ between the two pictures, how many stand out
    // in channel `c` (0 red, 1 green, 2 blue) in the first.
    static int ChangedTowards(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& other, int c)
    {
        int n = 0;
        for (size_t i = 0; i < picture.size() && i < other.size(); ++i) {
            // Equal pixels are left out, so ground or objects that already have the wanted colour
            // in both pictures don't count.
            if (picture[i] == other[i])
                continue;
            const uint32_t p = picture[i];
            const int rgb[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
            // The channel must beat both others by more than 30. With c = 0, the pixel 0xC05040
            // has red 192, green 80 and blue 64; 192 is above 110 and 94, so it counts, while a
            // grey pixel never does. The indices wrap: for c = 2 the others are 0 and 1.
            if (rgb[c] > rgb[(c + 1) % 3] + 30 && rgb[c] > rgb[(c + 2) % 3] + 30)
                ++n;
        }
        return n;
    }

    // Editor lights of the groups, in order.
    std::vector<CEditorLight*> MakeLights(std::initializer_list<int32_t> groups)
    {
        // Lights made earlier go first, so the document's list holds just the groups asked for.
        // Don't use the pointers of an earlier call after this.
        Doc().DeleteLights();
        std::vector<CEditorLight*> lights;
        for (int32_t group : groups) {
            auto* light = new CEditorLight;
            // EXPECT and not ASSERT, because this function returns a value.
            EXPECT_NE(light->Create(Doc()), 0);
            light->SetType(Q_LIGHT_DIRECTIONAL);
            light->m_nGroup = group;
            Doc().m_Lights.AddTail(light);
            lights.push_back(light);
        }
        return lights;
    }

    // Looks up each light's own index in the enabled set and gives back its group. It sees only
    // the lights passed in, and the result is a set, so neither order nor repeated groups matter.
    static std::set<int32_t> OnGroups(const std::vector<CEditorLight*>& lights)
    {
        std::set<int32_t> groups;
        for (const CEditorLight* light : lights)
            if (Q_LightMgr::GetEnabledSet().TestBit(uint32_t(light->GetLightIndex())))
                groups.insert(light->m_nGroup);
        return groups;
    }

    Q_Camera camera;
    CViewScene scene;
};

TEST_F(CWedDocSceneTest, EachCategoryIsLitByTheSceneLightsAndItsOwnGroup)
{
    // One light for each group. Group 2 is in none of the expected sets, so a call that just
    // switched everything on would fail.
    const std::vector<CEditorLight*> lights = MakeLights({1, 2, 3, 4, 5, 6, 7});
    struct Case {
        int32_t category;
        std::set<int32_t> groups;
    };
    const Case cases[] = {
        {CMapObject::kUnit, {1, 3, 4}},   {CMapObject::kBuilding, {1, 3, 5}}, {CMapObject::kStaticObject, {1, 3, 6}},
        {CMapObject::kObject, {1, 3, 7}}, {CMapObject::kEffect, {1, 3}},
    };
    // The lights are shared by all the cases, so a call must also switch off what the one before
    // left on: after the unit's group 4, the building has to show 5 without 4.
    for (const Case& c : cases) {
        CMapObject object;
        // The object is never placed or loaded; its category alone has to be enough to choose the
        // groups.
        object.m_nCategory = c.category;
        Doc().EnableLightsForObject(object);
        EXPECT_EQ(OnGroups(lights), c.groups) << "category " << c.category;
    }
}

TEST_F(CWedDocSceneTest, EnablingLightGroupsWithoutGroupsChangesNothing)
{
    const std::vector<CEditorLight*> lights = MakeLights({1, 3, 4, 5, 7});
    const int32_t decalGroups[] = {1, 3, 5};
    // Starts from a set that is neither empty nor full, so that leaving it alone can be told from
    // switching everything off or on.
    Doc().EnableLightGroups(decalGroups, 3);
    EXPECT_EQ(OnGroups(lights), (std::set<int32_t>{1, 3, 5}));
    const int32_t unitGroups[] = {4};
    // A null array with a count, then a real array with a count of zero: each alone means there
    // are no groups. Group 4 has a light here, so ignoring the zero would show up.
    Doc().EnableLightGroups(nullptr, 1);
    Doc().EnableLightGroups(unitGroups, 0);
    EXPECT_EQ(OnGroups(lights), (std::set<int32_t>{1, 3, 5}));
}

TEST_F(CWedDocSceneTest, EachDrawOfTheDocumentSwitchesOnTheLightGroupsOfWhatItDraws)
{
    CWedDoc& doc = Doc();
    LookAt(64.0f, 64.0f, 30.0f);
    // Something of each kind for every draw to draw.
    ASSERT_NE(Place("STATIC_ROCK", 64.0f, 64.0f), nullptr);
    DocFixture_MakePlayable(doc);
    const std::vector<CForestTypeItem> forestTypes = Wed_LoadForestTypes(doc);
    ASSERT_FALSE(forestTypes.empty()) << "the database has no forest type";
    // The type has to be chosen before the tree is added.
    doc.m_Forest.SetForestType(&doc.m_ForestTypes[forestTypes[0].nTypeIndex]);
    ASSERT_TRUE(doc.m_Forest.AddTree(&doc, 32, 32, 100, 0));
    // Collects what is in view without rendering. The rice must be in that view, or its draw below
    // would have nothing to work on.
    CWedDocSceneHost(&doc).CollectVisible(CViewSceneState());
    ASSERT_NE(doc.m_Rice.CountVisible(), 0u);

    const std::vector<CEditorLight*> lights = MakeLights({1, 2, 3, 4, 5, 6, 7});
    struct Case {
        const char* draw;
        // A plain function pointer is enough, since the lambdas capture nothing and take the
        // document as an argument.
        void (*run)(CWedDoc&);
        std::set<int32_t> groups;
    };
    const Case cases[] = {
        {"building decals", [](CWedDoc& d) { d.DrawBuildingDecals(); }, {1, 3, 5}},
        {"sounds", [](CWedDoc& d) { d.DrawVisibleSounds(); }, {1, 3}},
        {"tag points", [](CWedDoc& d) { d.DrawTagPoints(); }, {1, 3}},
        {"forest", [](CWedDoc& d) { d.m_Forest.Draw(&d); }, {1, 3}},
        {"rice", [](CWedDoc& d) { d.m_Rice.Draw(&d); }, {1, 3}},
    };
    const int32_t every[] = {1, 2, 3, 4, 5, 6, 7};
    for (const Case& c : cases) {
        // All seven groups are on before each draw. Otherwise a draw that touched no lights could
        // pass on what the last one left, as several cases in a row expect the same {1, 3}.
        doc.EnableLightGroups(every, 7);
        c.run(doc);
        EXPECT_EQ(OnGroups(lights), c.groups) << c.draw;
    }
}

TEST_F(CWedDocSceneTest, TheStatisticsCountTheTreesDrawnAndTheRiceInView)
{
    CWedDoc& doc = Doc();
    LookAt(64.0f, 64.0f, 30.0f);
    DocFixture_MakePlayable(doc); // a rice plant in the middle of the map
    Q_Terrain* terrain = doc.GetTerrain();
    ASSERT_TRUE(doc.m_Rice.AddPlant(terrain, 1, 1, 100, 0)); // one far behind the camera's view
    const std::vector<CForestTypeItem> forestTypes = Wed_LoadForestTypes(doc);
    ASSERT_FALSE(forestTypes.empty()) << "the database has no forest type";
    doc.m_Forest.SetForestType(&doc.m_ForestTypes[forestTypes[0].nTypeIndex]);
    ASSERT_TRUE(doc.m_Forest.AddTree(&doc, 32, 32, 100, 0));
    const auto inView = [](const Q_Vec3& p, float radius) {
        return Rasterizer_SphereInFrustum(p, radius, nullptr) != 0;
    };
    // The tail is the plant added just above. It has to be out of view, or the counts in view and
    // on the whole map would not differ.
    ASSERT_FALSE(inView(doc.m_Rice.GetPlants().tail->item->vFirst, CRiceField::kVisibleRadius));

    CWedDocSceneHost host(&doc);
    CViewSceneState state;
    state.pTerrain = terrain;
    scene.Render(state, host, nullptr, 0.0f, 0);
    // Ground, water and particle counts are copied from the scene by hand. Slot 2, the object
    // triangles, is left out because the document fills it when it draws its objects.
    doc.m_PolyCounts[0] = int32_t(scene.GetCounts().nGroundTriangles);
    doc.m_PolyCounts[1] = int32_t(scene.GetCounts().nWaterTriangles);
    doc.m_PolyCounts[3] = int32_t(scene.GetCounts().nParticleTriangles);

    const CDrawingStats drawing = Wed_DrawingStats(doc, 128, 128);
    EXPECT_GT(drawing.forestPolys, 0);
    EXPECT_EQ(drawing.forestPolys, int32_t(doc.m_Forest.GetTriangleCount()));
    EXPECT_EQ(drawing.ricePolys, 8); // four a plant
    // The total must be the sum of all six parts, so a further kind of triangle has to be added on
    // both sides.
    EXPECT_EQ(drawing.totalPolys, drawing.groundPolys + drawing.waterPolys + drawing.objectPolys +
                                      drawing.forestPolys + drawing.ricePolys + drawing.particlePolys);
    // Two clumps of the one plant in view.
    EXPECT_EQ(Wed_ScreenStats(doc, inView).ricePlants, 2);
    // Two plants of two clumps each, 2 x 2 = 4: the whole map also counts the plant behind the
    // camera.
    EXPECT_EQ(Wed_MapStats(doc).ricePlants, 4);
}

TEST_F(CWedDocSceneTest, TheBlendedPassLeavesItsFixedStatesAndCountsTheObjectTriangles)
{
    CWedDoc& doc = Doc();
    LookAt(64.0f, 64.0f, 30.0f);
    CMapObject* rock = Place("STATIC_ROCK", 64.0f, 64.0f);
    ASSERT_NE(rock, nullptr);
    doc.CollectVisibleObjects();
    // With the rock as the only visible object, its blend setting alone decides whether the
    // blended pass has work.
    ASSERT_EQ(doc.m_VisibleObjects.count, 1u);

    // Nothing blended: the blending states stay as they were.
    Rast_SetAlphaBlend(0, 5, 6);
    // Set to 1 because the blended pass leaves it at 0, so the value afterwards tells whether that
    // pass ran.
    Rast_SetSpecular(1);
    doc.DrawVisibleObjects(false);
    EXPECT_EQ(Rast_GetSpecular(), 1);
    EXPECT_GT(doc.m_PolyCounts[2], 0);

    // Changed without collecting again: the draw itself has to sort the visible objects into plain
    // and blended ones.
    rock->m_nAlphaBlend = 1;
    doc.DrawVisibleObjects(false);
    EXPECT_EQ(Rast_GetAlphaBlend(), 0);
    EXPECT_EQ(Rast_GetSpecular(), 0);
    EXPECT_NE(Rast_GetAlphaTest(), 0);
    EXPECT_GT(doc.m_PolyCounts[2], 0);
    // The list must be empty after drawing, so the next draw starts with no objects from this one.
    EXPECT_EQ(doc.m_BlendedObjects.count, 0u);
}

TEST_F(CWedDocSceneTest, APlacedBuildingWearsItsPlayersTeamColour)
{
    CWedDoc& doc = Doc();
    AddSceneLight();
    LookAt(64.0f, 64.0f, 14.0f);
    CMapObject* house = Place("BUILDING_HOUSE", 64.0f, 64.0f);
    ASSERT_NE(house, nullptr);
    const int32_t kBlue = 0, kRed = 4;
    house->m_nPlayer = 1;
    doc.m_Players[1].m_nTeamColor = kRed;
    // Called after each change of colour, before the picture is taken, so that the house wears the
    // new one.
    house->LoadTeamMask(doc);
    const std::vector<uint32_t> red = Draw("DocScene_RedHouse");
    doc.m_Players[1].m_nTeamColor = kBlue;
    house->LoadTeamMask(doc);
    const std::vector<uint32_t> blue = Draw("DocScene_BlueHouse");
    // Where the pictures differ, the one is red and the other blue.
    EXPECT_GT(ChangedTowards(red, blue, 0), 8);
    // The arguments are swapped here, since only the first picture's pixels are judged: blue is
    // looked for in the blue house.
    EXPECT_GT(ChangedTowards(blue, red, 2), 8);
}

TEST_F(CWedDocSceneTest, AHoveredObjectIsHighlighted)
{
    CWedDoc& doc = Doc();
    AddSceneLight();
    LookAt(64.0f, 64.0f, 14.0f);
    CMapObject* rock = Place("STATIC_ROCK", 64.0f, 64.0f);
    ASSERT_NE(rock, nullptr);
    const std::vector<uint32_t> plain = Draw("DocScene_Rock");
    // The cursor over it, as the tool's hover sees it.
    const Q_Vec3 eye(64.0f, 64.0f, 100.0f), down(0.0f, 0.0f, -1.0f);
    CViewObjectTool::UpdateObjectHover(doc, eye, down);
    ASSERT_EQ(rock->m_bHighlighted, 1);
    const std::vector<uint32_t> hovered = Draw("DocScene_HoveredRock");
    // The highlight is looked for in green. More than 8 pixels of the 64 x 64 picture must turn,
    // so a stray one is not enough.
    EXPECT_GT(ChangedTowards(hovered, plain, 1), 8);
    // Moved off it, the highlight goes.
    CViewObjectTool::UpdateObjectHover(doc, Q_Vec3(10.0f, 10.0f, 100.0f), down);
    EXPECT_EQ(rock->m_bHighlighted, 0);
}

TEST_F(CWedDocSceneTest, TagPointsInViewAreListedKindByKind)
{
    CWedDoc& doc = Doc();
    LookAt(64.0f, 64.0f, 40.0f);
    struct Entry {
        CMarkerKind kind;
        Q_List<CMapMarker*>* list;
        float x; // 200 is out of view
    };
    // Added in an order unlike the expected one, so the result cannot simply be the order of
    // adding.
    const Entry entries[] = {
        {CMarkerKind::kCameraPoint, &doc.m_CameraPoints, 64.0f}, {CMarkerKind::kWaypoint, &doc.m_Waypoints, 60.0f},
        {CMarkerKind::kStartPoint, &doc.m_StartPoints, 62.0f},   {CMarkerKind::kWaypoint, &doc.m_Waypoints, 200.0f},
        {CMarkerKind::kSpawnPoint, &doc.m_SpawnPoints, 66.0f},   {CMarkerKind::kWaterGather, &doc.m_WaterGathers, 68.0f},
        {CMarkerKind::kDefensivePoint, &doc.m_DefensivePoints, 70.0f},
    };
    for (const Entry& e : entries) {
        CMapMarker* marker = Wed_NewMarker(e.kind);
        ASSERT_NE(marker, nullptr);
        marker->m_vPosition = Q_Vec3(e.x, 64.0f, 0.0f);
        // A camera point has an eye as well as a position. Both are put in the same place, so the
        // point is in view by either.
        if (auto* camera = dynamic_cast<CCameraPointMarker*>(marker))
            camera->m_vEye = marker->m_vPosition;
        e.list->AddTail(marker);
    }
    doc.CollectVisibleTagPoints();
    std::vector<CMarkerKind> kinds;
    for (auto* node = doc.m_TagDrawList.head; node; node = node->next)
        kinds.push_back(node->item->m_nKind);
    // Seven markers went in and six come out, as the waypoint at 200 is dropped. The camera point
    // was added first but is listed last.
    EXPECT_EQ(kinds, (std::vector<CMarkerKind>{CMarkerKind::kWaypoint, CMarkerKind::kDefensivePoint,
                                               CMarkerKind::kSpawnPoint, CMarkerKind::kStartPoint,
                                               CMarkerKind::kWaterGather, CMarkerKind::kCameraPoint}));
}

TEST_F(CWedDocSceneTest, TheWaterGatherCursorShowsWithTheTagToolEvenAtTheOrigin)
{
    CWedDoc& doc = Doc();
    // Looking at the map's corner, where both cursor points are.
    LookAt(0.0f, 0.0f, 14.0f);
    // All zeros is a real place on the map, its corner, and must not be taken to mean that no
    // cursor is set.
    doc.m_vWaterCursor = Q_Vec3(0.0f, 0.0f, 0.0f);
    doc.m_vWaterCursorSnapped = Q_Vec3(0.0f, 0.0f, 0.0f);
    doc.m_nToolMode = VIEW_TOOL_TAG_POINTS;
    // The first picture differs from the second only in the tag kind, so the blue pixels found
    // below must come from the water gather cursor.
    doc.m_nTagKind = int32_t(CMarkerKind::kWaypoint);
    const std::vector<uint32_t> waypoints = Draw("DocScene_NoWaterCursor");
    doc.m_nTagKind = int32_t(CMarkerKind::kWaterGather);
    const std::vector<uint32_t> water = Draw("DocScene_WaterCursor");
    EXPECT_GT(ChangedTowards(water, waypoints, 2), 8);
}

} // namespace
