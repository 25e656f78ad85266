/*
 * Exercises the terrain sculpting steps (paint height, smooth, roughen, flatten, move) on a small
 * flat terrain, together with the history that undoes them. A case stamps the brush footprint,
 * Tick captures and applies a step, and the heights are compared before and after Undo and Redo.
 * Later ticks of a stroke are added as children of the first, so one Undo takes back the whole
 * stroke. Further cases cover the things standing on the ground, the rebuilding of passability
 * inside a limited area and the size a step reports.
 */
#include "CTerrainSteps.h"

#include "WedDoc.h"
#include "WedFootprint.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include "Q_PathGrid.h"
#include "Q_Terrain.h"
#include "win32/Win32Time.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Set by hand in the roughen case, so that the test decides which time a step sees.
uint64_t g_clock = 0; // nanoseconds
uint64_t FakeClock()
{
    return g_clock;
}

// A document with a 16 x 16 flat terrain of its own and a fake 3D view.
class CTerrainSteps : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the document is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        CWedDoc& doc = *m_doc;
        auto* terrain = new Q_Terrain;
        ASSERT_TRUE(terrain->Create(16, 16, nullptr));
        doc.m_World.m_pTerrain = terrain;
        // One value per vertex, 17 x 17 for 16 x 16 tiles. The parentheses zero the array, which
        // means that no vertex starts out selected.
        doc.m_pVertexValues = new int32_t[17 * 17]();
        m_view = std::make_unique<FakeViewServices>(doc);
        SetBrush(4, 4);
    }
    void TearDown() override
    {
        // The fake view was made on the document, so it goes before the base fixture tears the
        // document down.
        m_view.reset();
        DocEngineFixture::TearDown();
    }
    void SetBrush(uint32_t w, uint32_t h, float strength = 1.0f)
    {
        CTerrainBrush& brush = m_doc->m_CurrentBrush;
        brush.m_nWidth = w;
        brush.m_nHeight = h;
        brush.m_fStrength = strength;
        // The weights depend on the size, so the map is rebuilt after each change; the strength is
        // not checked as part of the map.
        brush.BuildFalloffMap();
    }
    Q_Terrain& Terrain() { return *m_doc->GetTerrain(); }
    // Rows are 17 vertices long, one more than the tiles, so (8, 8) is entry 8 + 8 * 17 = 144.
    float& Height(int x, int y) { return Terrain().m_pVertices[x + y * 17].height; }
    std::vector<float> Heights()
    {
        std::vector<float> out;
        for (int i = 0; i < 17 * 17; ++i)
            out.push_back(Terrain().m_pVertices[i].height);
        return out;
    }
    void Stamp(float column, float row)
    {
        // A tile is 2 world units wide, so vertex 8 lies at world coordinate 16.
        Wed_StampBrushFootprint(*m_doc, Q_Vec3(column * 2.0f, row * 2.0f, 0.0f), nullptr, nullptr);
    }
    // A tool's tick: capture, apply, hand to the history (a stroke's later
    // ticks as children).
    template <class Step, class... Args> Step* Tick(bool child, Args... args)
    {
        auto* step = new Step;
        step->Capture(m_doc.get(), args...);
        // Capture has to run first, since Redo applies what was captured. On failure the step is
        // deleted and the caller gets null; on success the returned pointer is for reading, as the
        // history now holds the step.
        if (!step->Redo()) {
            delete step;
            return nullptr;
        }
        m_doc->AddHistoryStep(step, child);
        return step;
    }

    std::unique_ptr<FakeViewServices> m_view;
};

} // namespace

TEST_F(CTerrainSteps, PaintHeightRaisesByTheBrushWeightAndUndoesExactly)
{
    const std::vector<float> before = Heights();
    Stamp(8, 8);
    ASSERT_NE(Tick<CPaintHeightStep>(false, 1), nullptr);
    // At strength 1 a tick raises a vertex by 2 times its weight. The diagonal neighbour is 1.414
    // away on a radius of 2, which leaves 1 - 0.7071 = 0.2929, and vertex 6 lies on the rim with
    // weight 0.
    EXPECT_FLOAT_EQ(Height(8, 8), 2.0f); // weight 1
    EXPECT_FLOAT_EQ(Height(7, 8), 1.0f); // weight 0.5
    EXPECT_NEAR(Height(7, 7), 2.0f * 0.29289f, 1e-5f);
    EXPECT_FLOAT_EQ(Height(6, 8), 0.0f); // outside the cone
    EXPECT_TRUE(m_doc->IsModified());
    const std::vector<float> after = Heights();

    m_doc->Undo();
    // The floats are compared exactly: Undo has to restore the earlier heights and not subtract
    // what was added, which could leave rounding errors.
    EXPECT_EQ(Heights(), before);
    m_doc->Redo();
    EXPECT_EQ(Heights(), after);
}

TEST_F(CTerrainSteps, AStrokeUndoesAsOneStepEvenOverTheSameVertices)
{
    const std::vector<float> before = Heights();
    Stamp(8, 8);
    Tick<CPaintHeightStep>(false, 1);
    Tick<CPaintHeightStep>(true, 1);
    Stamp(9, 8);
    Tick<CPaintHeightStep>(true, 1);
    // The first two ticks add 2 each at the centre; the third is centred one vertex to the right
    // and reaches (8, 8) with weight 0.5, adding 1.
    EXPECT_FLOAT_EQ(Height(8, 8), 2.0f + 2.0f + 1.0f);
    EXPECT_EQ(RecordHistory(*m_doc).steps,
              (std::vector<std::string>{"Start History", "Paint Height[Paint Height, Paint Height]"}));
    m_doc->Undo();
    // Vertex (8, 8) went through 0, 2, 4 and 5. The single Undo must end at 0, the height before
    // the first tick, and not at one that a later tick started from.
    EXPECT_EQ(Heights(), before);
}

TEST_F(CTerrainSteps, UndoOfAStrokeLeavesTheFootprintWhereTheStrokeBegan)
{
    // The brush is drawn from the document's footprint: after the Undo it
    // shows where the stroke's first tick painted, not where the pointer
    // rested before or after the stroke, until the pointer moves again.
    Stamp(8, 8);
    Tick<CPaintHeightStep>(false, 1);
    const int32_t firstCentre = m_doc->m_Footprint[0].index;
    Stamp(10, 8);
    Tick<CPaintHeightStep>(true, 1);
    Stamp(12, 9); // the pointer rests elsewhere after the release
    // Without this the last check could pass even if Undo left the footprint alone.
    ASSERT_NE(m_doc->m_Footprint[0].index, firstCentre);
    m_doc->Undo();
    EXPECT_EQ(m_doc->m_Footprint[0].index, firstCentre);
}

TEST_F(CTerrainSteps, HeightsStopAtTheTerrainsLimits)
{
    Stamp(8, 8);
    // The first tick opens the stroke and the other 39 join it as children. At 2 per tick the
    // centre would reach 80, so the limit of 60 is hit after 30 ticks.
    for (int i = 0; i < 40; ++i)
        Tick<CPaintHeightStep>(i > 0, 1);
    EXPECT_EQ(Height(8, 8), 60.0f);
    m_doc->Undo();
    // The argument 0 lowers the ground. The Undo above brought it back to 0, so 40 ticks would
    // lead to -80 and are stopped at -60.
    for (int i = 0; i < 40; ++i)
        Tick<CPaintHeightStep>(i > 0, 0);
    EXPECT_EQ(Height(8, 8), -60.0f);
}

TEST_F(CTerrainSteps, UndoOfPaintHeightGivesBackTheStrokesBrush)
{
    SetBrush(6, 6, 0.25f);
    Stamp(8, 8);
    Tick<CPaintHeightStep>(false, 1);
    // A different brush is set in between, so the values below can come only from the copy the
    // step kept.
    SetBrush(2, 2, 1.0f);
    m_doc->Undo();
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nWidth, 6u);
    EXPECT_EQ(m_doc->m_CurrentBrush.m_fStrength, 0.25f);
}

TEST_F(CTerrainSteps, SmoothingACornerCountsMissingNeighboursWithItsOwnHeight)
{
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            Height(x, y) = 5.0f;
    Stamp(0, 0);
    ASSERT_NE(Tick<CSmoothTerrainStep>(false, 2), nullptr);
    // The corner has three neighbours at 5 and five off the map. Counted with its own height these
    // leave the average at 5; counted as 0 they would pull it down to (2 x 5 + 3 x 5) / 10 = 2.5.
    EXPECT_FLOAT_EQ(Height(0, 0), 5.0f);

    // A spike between flat neighbours: (N h + 8 x 0) / (N + 8).
    Height(8, 8) = 10.0f;
    SetBrush(2, 2); // one entry, the centre
    Stamp(8, 8);
    ASSERT_EQ(m_doc->m_nFootprintCount, 1);
    Tick<CSmoothTerrainStep>(false, 2);
    // With N = 2 this is (2 x 10 + 0) / 10 = 2.
    EXPECT_FLOAT_EQ(Height(8, 8), 2.0f);
}

TEST_F(CTerrainSteps, RoughenRepeatsItsHeightsOnRedoAndNotOnANewStroke)
{
    const Win32_ClockHook previous = Win32_SetClockHook(FakeClock);
    Stamp(8, 8);
    g_clock = 5000000000ull;
    Tick<CRoughenTerrainStep>(false, 0.5f);
    const std::vector<float> first = Heights();
    EXPECT_NE(first, std::vector<float>(17 * 17, 0.0f));
    // The argument of the step bounds the change in both directions, and the ground started at 0.
    for (float h : first)
        EXPECT_LE(std::abs(h), 0.5f);
    m_doc->Undo();
    // Redo has to bring back the same bumps and not draw new ones.
    m_doc->Redo();
    EXPECT_EQ(Heights(), first);

    // The ground is flat again before the second stroke, so the clock is the one thing that
    // differs between the two.
    m_doc->Undo();
    g_clock = 9000000000ull;
    Tick<CRoughenTerrainStep>(false, 0.5f);
    EXPECT_NE(Heights(), first);
    // The hook outlives this test unless it is put back. The checks above are EXPECT, which carry
    // on after a failure, so this line is still reached.
    Win32_SetClockHook(previous);
}

TEST_F(CTerrainSteps, FlattenKeepsToTheSelectionUnderTheFootprint)
{
    Height(2, 2) = 3.0f;
    Height(8, 8) = 3.0f;
    // The selection is around (2, 2); the footprint around (8, 8).
    Stamp(2, 2);
    Wed_SelectFootprintVertices(*m_doc, true);
    m_doc->SetModifiedFlag(false);
    Stamp(8, 8);
    ASSERT_NE(Tick<CFlattenTerrainStep>(false, 1.0f), nullptr);
    // The selection covers vertices 1 to 3 and the footprint 7 to 9. They share none, so neither
    // spike moves, yet the step counts as applied and marks the document as modified.
    EXPECT_EQ(Height(2, 2), 3.0f);
    EXPECT_EQ(Height(8, 8), 3.0f);
    EXPECT_TRUE(m_doc->IsModified());

    Stamp(2, 2);
    Tick<CFlattenTerrainStep>(false, 1.0f);
    // Now the footprint lies on the selection, and the centre at weight 1 goes all the way from 3
    // to the target height 1.
    EXPECT_EQ(Height(2, 2), 1.0f);
}

TEST_F(CTerrainSteps, MovesTheSelectedVerticesAndNeedsAFootprint)
{
    Stamp(8, 8);
    Wed_SelectFootprintVertices(*m_doc, true);
    const int32_t selected = int32_t(m_doc->m_Selection.count);
    ASSERT_NE(Tick<CMoveSelectedVertsStep>(false, 1.0f), nullptr);
    int raised = 0;
    for (float h : Heights())
        raised += h == 1.0f;
    // Each selected vertex rises by the full amount, whatever the brush weighed there, so the
    // number of vertices at exactly 1 equals the size of the selection.
    EXPECT_EQ(raised, selected);

    // The selection is still there; the empty footprint alone makes the step refuse.
    m_doc->m_nFootprintCount = 0;
    EXPECT_EQ(Tick<CMoveSelectedVertsStep>(false, 1.0f), nullptr);
}

TEST_F(CTerrainSteps, AnEmptyFootprintFailsAndChangesNothing)
{
    m_doc->m_nFootprintCount = 0;
    const std::vector<float> before = Heights();
    EXPECT_EQ(Tick<CPaintHeightStep>(false, 1), nullptr);
    EXPECT_EQ(Tick<CSmoothTerrainStep>(false, 2), nullptr);
    EXPECT_EQ(Heights(), before);
    // The refused steps were deleted in Tick, so the history holds no more than its opening entry.
    EXPECT_EQ(RecordHistory(*m_doc).steps, std::vector<std::string>{"Start History"});
}

TEST_F(CTerrainSteps, PlacedThingsFollowTheGroundAndComeBackOnUndo)
{
    auto* object = new CMapObject;
    object->m_nId = m_doc->TakeNextId();
    // World coordinate 16 is vertex 8, the centre of the stamp below, where the ground will rise
    // by 2.
    object->m_vPosition = Q_Vec3(16.0f, 16.0f, 0.0f);
    m_doc->m_Objects.AddTail(object);
    // An object lifted off the ground keeps its height above it.
    auto* lifted = new CMapObject;
    lifted->m_nId = m_doc->TakeNextId();
    lifted->m_vPosition = Q_Vec3(16.0f, 16.0f, 0.0f);
    lifted->m_bAlwaysOnGround = 0;
    lifted->m_fHeightAboveGround = 3.0f;
    m_doc->m_Objects.AddTail(lifted);
    auto* start = Wed_NewMarker(CMarkerKind::kStartPoint);
    start->m_nId = m_doc->TakeNextId();
    // The start point begins 0.5 above the ground and has to keep that distance.
    start->m_vPosition = Q_Vec3(16.0f, 16.0f, 0.5f);
    m_doc->m_StartPoints.AddTail(start);
    auto* camera = Wed_NewMarker(CMarkerKind::kCameraPoint);
    camera->m_nId = m_doc->TakeNextId();
    camera->m_vPosition = Q_Vec3(16.0f, 16.0f, 7.0f);
    m_doc->m_CameraPoints.AddTail(camera);

    Stamp(8, 8);
    Tick<CPaintHeightStep>(false, 1);
    // The stroke ends: the terrain is rebuilt and everything settles.
    Terrain().RefreshAllPatches(1, 1);
    m_doc->SettleObjectsOnTerrain();
    // The ground is now at 2: the plain object stands on it, the lifted one is at 2 + 3 = 5 and
    // the start point at 2 + 0.5. The camera does not follow the ground and stays at 7.
    EXPECT_FLOAT_EQ(object->m_vPosition.z, 2.0f);
    EXPECT_FLOAT_EQ(lifted->GetWorldPosition().z, 5.0f);
    EXPECT_FLOAT_EQ(start->m_vPosition.z, 2.5f);
    EXPECT_FLOAT_EQ(camera->m_vPosition.z, 7.0f);

    m_doc->Undo();
    // Undo alone puts the things back; the test does not settle them again.
    EXPECT_FLOAT_EQ(object->m_vPosition.z, 0.0f);
    EXPECT_FLOAT_EQ(lifted->GetWorldPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(start->m_vPosition.z, 0.5f);
}

// After ground changed inside an area, rebuilding the passability there gives
// the display and the grid a whole rebuild gives, for every category; a
// display last built for another category is rebuilt whole.
TEST_F(CTerrainSteps, AnAreaPassabilityRebuildMatchesAWholeOne)
{
    struct Case {
        const char* name;
        int32_t category;
        int32_t builtFor; // the category of the last whole rebuild
    };
    const Case cases[] = {
        {"walkers", 0, 0}, {"horses", 1, 1}, {"floaters", 2, 2}, {"AI", 3, 3}, {"AI after floaters", 3, 2},
    };
    CWedDoc& doc = *m_doc;
    // The descriptions sit inside larger records, so the stride passed is the size of a record and
    // not of a description.
    doc.m_World.SetPathingCategories(&doc.m_PathingCategories[0].desc, CWedDoc::kPathingCategoryCount,
                                     sizeof(CPathingCategoryRecord));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document, so each one starts from flat ground, rebuilt grids and
        // fully open masks.
        for (int i = 0; i < 17 * 17; ++i)
            Terrain().m_pVertices[i].height = 0.0f;
        Terrain().RefreshAllPatches(1, 0);
        doc.m_World.RebuildPathGrids(0);
        for (int32_t category : {2, 3})
            doc.m_World.GetPathMask(category)->SetAll();
        // A whole rebuild for this category decides what the display holds when the area rebuild
        // starts. In the last case it belongs to another category, so the tiles outside the area
        // would be wrong if they were kept.
        doc.m_nPassabilityCategory = c.builtFor;
        doc.RecomputePassability();

        // A cliff under one vertex and a masked tile beside it.
        Height(6, 5) = 12.0f;
        Terrain().RefreshAllPatches(1, 0);
        // Tiles are numbered 16 to a row here, so this is bit 87, tile (7, 5), and the next line
        // clears bit 69, tile (5, 4).
        doc.m_World.GetPathMask(2)->ClearBit(7 + 5 * 16);
        doc.m_World.GetPathMask(3)->ClearBit(5 + 4 * 16);
        Q_List<CBrushVertex> changed;
        CBrushVertex vertex;
        vertex.index = 6 + 5 * 17;
        changed.AddTail(vertex);
        // The second vertex did not move, but it widens the area to tiles 5 to 7 across and 4 to 5
        // down, which takes in both masked tiles.
        vertex.index = 7 + 5 * 17;
        changed.AddTail(vertex);
        const CWedTileArea area = Wed_TilesAroundVertices(Terrain(), changed);
        ASSERT_FALSE(area.IsEmpty());
        doc.m_nPassabilityCategory = c.category;
        doc.RecomputePassability(area);
        // These are copies, and so is the grid below, because the whole rebuild that follows
        // overwrites the originals.
        const Q_BitSet passable = doc.m_PassableBits, mask = doc.m_MaskBits;
        const Q_BitSet grid = doc.m_World.GetPathGrid(c.category)->GetCells();

        doc.RecomputePassability();
        const Q_BitSet& wholeGrid = doc.m_World.GetPathGrid(c.category)->GetCells();
        using Pair = std::pair<const Q_BitSet*, const Q_BitSet*>;
        for (const auto& [got, want] :
             {Pair(&passable, &doc.m_PassableBits), Pair(&mask, &doc.m_MaskBits), Pair(&grid, &wholeGrid)}) {
            // The sizes must agree before the loop tests bits by index. The count of set bits is
            // compared on its own, because a partial rebuild has to keep it in step with the bits.
            ASSERT_EQ(got->bitCount, want->bitCount);
            EXPECT_EQ(got->setCount, want->setCount);
            for (uint32_t bit = 0; bit < want->bitCount; ++bit)
                EXPECT_EQ(got->TestBit(bit), want->TestBit(bit)) << "tile " << bit;
        }
        EXPECT_EQ(doc.m_World.GetPathGrid(c.category)->IsPassable(6, 5), 0u); // the cliff closed it
    }
}

TEST(WedTileArea, TheTilesAroundVerticesAreTheirsClippedToTheMap)
{
    Q_Terrain terrain; // only its sizes are read
    terrain.m_nWidth = 8;
    terrain.m_nHeight = 6;
    terrain.m_nVertexColumns = 9;
    terrain.m_nVertexRows = 7;
    struct Case {
        const char* name;
        std::vector<int32_t> vertices;
        uint32_t x0, y0, x1, y1;
    };
    // The upper bounds are exclusive: vertex (3, 2) touches tiles 2 and 3 across and 1 and 2 down,
    // which gives 2, 1, 4, 3. At the map's corners the range is clipped, and 9 * 7 is the first
    // index past the last vertex. With no valid vertex the area is all zeros.
    const Case cases[] = {
        {"one inner vertex", {3 + 2 * 9}, 2, 1, 4, 3},
        {"the first and the last vertex", {0, 8 + 6 * 9}, 0, 0, 8, 6},
        {"entries off the map are ignored", {-1, 9 * 7, 4 + 3 * 9}, 3, 2, 5, 4},
        {"nothing", {}, 0, 0, 0, 0},
        {"only entries off the map", {-5, 1000}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Q_List<CBrushVertex> list;
        for (int32_t index : c.vertices) {
            CBrushVertex vertex;
            vertex.index = index;
            list.AddTail(vertex);
        }
        const CWedTileArea area = Wed_TilesAroundVertices(terrain, list);
        EXPECT_EQ(area.x0, c.x0);
        EXPECT_EQ(area.y0, c.y0);
        EXPECT_EQ(area.x1, c.x1);
        EXPECT_EQ(area.y1, c.y1);
    }
}

TEST_F(CTerrainSteps, SizeCountsTheSavedVerticesAndTheBrushCopy)
{
    Stamp(8, 8);
    CPaintHeightStep* step = Tick<CPaintHeightStep>(false, 1);
    ASSERT_NE(step, nullptr);
    const int32_t saved = int32_t(step->m_SavedVertices.count);
    // The 4 x 4 brush gives weight to a 3 x 3 block of vertices.
    EXPECT_EQ(saved, 9);
    // The counts are read from the step itself, so the formula follows what it stored. A saved
    // vertex adds 18 + 1 + 1 words of 4 bytes, 720 bytes for the nine, and the closing 4 * 16
    // matches the weights of the 4 x 4 brush map.
    const int32_t expected = 8 + step->m_AdjustStep.GetSize() + step->m_LakeStep.GetSize() +
                             4 * (18 * saved + saved + int32_t(step->m_PatchBits.bitCount / 32) +
                                  int32_t(step->m_DirtyPatches.count) + saved) +
                             18012 + 60 + 4 * 16;
    EXPECT_EQ(step->GetSize(), expected);
}
