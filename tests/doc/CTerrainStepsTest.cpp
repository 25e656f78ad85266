/*
 * Runs the terrain brush steps on a small flat terrain and checks the heights, the undo history
 * and the things placed on the ground. Stamp lays the current brush down as a footprint, and Tick
 * then captures a step from the document, applies it with Redo and hands it to the history, as a
 * tool would during a stroke. Brush, footprint and selection live in the document, so a test sets
 * them before Tick, and a footprint stays in force until the next Stamp or until its count is
 * cleared.
 */
#include "CTerrainSteps.h"

#include "WedDoc.h"
#include "WedFootprint.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include "Q_Terrain.h"
#include "win32/Win32Time.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The clock stands still until a test assigns a new value, which makes the time seen by a step
// repeatable.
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
        // An ASSERT or a skip in the base SetUp only leaves that function, so this one has to look
        // for it before it uses the document.
        if (IsSkipped() || HasFatalFailure())
            return;
        CWedDoc& doc = *m_doc;
        auto* terrain = new Q_Terrain;
        ASSERT_TRUE(terrain->Create(16, 16, nullptr));
        doc.m_World.m_pTerrain = terrain;
        // Sixteen tiles a side have 17 vertices a side, and the trailing parentheses set the
        // values to zero.
        doc.m_pVertexValues = new int32_t[17 * 17]();
        m_view = std::make_unique<FakeViewServices>(doc);
        SetBrush(4, 4);
    }
    void TearDown() override
    {
        // The fake view was built on the document, so it goes before the base fixture is torn
        // down.
        m_view.reset();
        DocEngineFixture::TearDown();
    }
    void SetBrush(uint32_t w, uint32_t h, float strength = 1.0f)
    {
        CTerrainBrush& brush = m_doc->m_CurrentBrush;
        brush.m_nWidth = w;
        brush.m_nHeight = h;
        brush.m_fStrength = strength;
        // The map is built from the brush's own fields, so the call has to follow the three
        // assignments.
        brush.BuildFalloffMap();
    }
    Q_Terrain& Terrain() { return *m_doc->GetTerrain(); }
    // Vertices lie row by row, 17 to a row, so (8, 8) is entry 8 + 8 * 17 = 144.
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
        // Neighbouring vertices are 2 world units apart, so column 8 becomes x = 16.
        Wed_StampBrushFootprint(*m_doc, Q_Vec3(column * 2.0f, row * 2.0f, 0.0f), nullptr, nullptr);
    }
    // A tool's tick: capture, apply, hand to the history (a stroke's later
    // ticks as children).
    template <class Step, class... Args> Step* Tick(bool child, Args... args)
    {
        auto* step = new Step;
        step->Capture(m_doc.get(), args...);
        // A step that refuses is deleted here and does not enter the history, so the caller gets
        // null.
        if (!step->Redo()) {
            delete step;
            return nullptr;
        }
        // The history holds the step from here on. The returned pointer is for inspection, and
        // callers do not delete it.
        m_doc->AddHistoryStep(step, child);
        return step;
    }

    std::unique_ptr<FakeViewServices> m_view;
};

} // namespace

// A 4 x 4 brush makes a cone two vertices in radius, and full weight raises by 2. The diagonal
// neighbour is 1.41421 vertices away, so its weight is 1 - 1.41421 / 2 = 0.29289.
TEST_F(CTerrainSteps, PaintHeightRaisesByTheBrushWeightAndUndoesExactly)
{
    const std::vector<float> before = Heights();
    Stamp(8, 8);
    ASSERT_NE(Tick<CPaintHeightStep>(false, 1), nullptr);
    EXPECT_FLOAT_EQ(Height(8, 8), 2.0f); // weight 1
    EXPECT_FLOAT_EQ(Height(7, 8), 1.0f); // weight 0.5
    EXPECT_NEAR(Height(7, 7), 2.0f * 0.29289f, 1e-5f);
    EXPECT_FLOAT_EQ(Height(6, 8), 0.0f); // outside the cone
    EXPECT_TRUE(m_doc->IsModified());
    const std::vector<float> after = Heights();

    m_doc->Undo();
    EXPECT_EQ(Heights(), before);
    m_doc->Redo();
    EXPECT_EQ(Heights(), after);
}

// The first two ticks add 2 each at (8, 8). The third is centred one column over, which leaves (8,
// 8) a weight of 0.5 and adds 1. The later ticks are children of the first, so one Undo takes back
// all three although they overlap.
TEST_F(CTerrainSteps, AStrokeUndoesAsOneStepEvenOverTheSameVertices)
{
    const std::vector<float> before = Heights();
    Stamp(8, 8);
    Tick<CPaintHeightStep>(false, 1);
    Tick<CPaintHeightStep>(true, 1);
    Stamp(9, 8);
    Tick<CPaintHeightStep>(true, 1);
    EXPECT_FLOAT_EQ(Height(8, 8), 2.0f + 2.0f + 1.0f);
    EXPECT_EQ(RecordHistory(*m_doc).steps,
              (std::vector<std::string>{"Start History", "Paint Height[Paint Height, Paint Height]"}));
    m_doc->Undo();
    EXPECT_EQ(Heights(), before);
}

TEST_F(CTerrainSteps, HeightsStopAtTheTerrainsLimits)
{
    Stamp(8, 8);
    // Forty ticks of 2 would reach 80, so the limit of 60 is met. Only the first tick is a parent,
    // which lets the single Undo below clear the stroke before the next one lowers the ground with
    // direction 0.
    for (int i = 0; i < 40; ++i)
        Tick<CPaintHeightStep>(i > 0, 1);
    EXPECT_EQ(Height(8, 8), 60.0f);
    m_doc->Undo();
    for (int i = 0; i < 40; ++i)
        Tick<CPaintHeightStep>(i > 0, 0);
    EXPECT_EQ(Height(8, 8), -60.0f);
}

TEST_F(CTerrainSteps, UndoOfPaintHeightGivesBackTheStrokesBrush)
{
    SetBrush(6, 6, 0.25f);
    Stamp(8, 8);
    Tick<CPaintHeightStep>(false, 1);
    // The brush changes between the stroke and its undo, so the values checked below have to come
    // from what the step saved.
    SetBrush(2, 2, 1.0f);
    m_doc->Undo();
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nWidth, 6u);
    EXPECT_EQ(m_doc->m_CurrentBrush.m_fStrength, 0.25f);
}

// With N = 2 the corner gives (2 x 5 + 8 x 5) / 10 = 5, its three real neighbours and five missing
// ones each counting as 5. Missing neighbours taken as 0 would give 2.5.
TEST_F(CTerrainSteps, SmoothingACornerCountsMissingNeighboursWithItsOwnHeight)
{
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            Height(x, y) = 5.0f;
    Stamp(0, 0);
    ASSERT_NE(Tick<CSmoothTerrainStep>(false, 2), nullptr);
    EXPECT_FLOAT_EQ(Height(0, 0), 5.0f);

    // A spike between flat neighbours: (N h + 8 x 0) / (N + 8).
    Height(8, 8) = 10.0f;
    SetBrush(2, 2); // one entry, the centre
    Stamp(8, 8);
    ASSERT_EQ(m_doc->m_nFootprintCount, 1);
    // Here the formula gives (2 x 10 + 0) / 10 = 2.
    Tick<CSmoothTerrainStep>(false, 2);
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
    for (float h : first)
        EXPECT_LE(std::abs(h), 0.5f);
    m_doc->Undo();
    m_doc->Redo();
    EXPECT_EQ(Heights(), first);

    m_doc->Undo();
    // The new stroke starts from the same flat ground, so the later time is what makes its heights
    // differ.
    g_clock = 9000000000ull;
    Tick<CRoughenTerrainStep>(false, 0.5f);
    EXPECT_NE(Heights(), first);
    // A failed EXPECT does not leave the test, so the earlier hook is put back either way.
    Win32_SetClockHook(previous);
}

// Flatten changes a vertex only if it is both selected and under the footprint. In the first tick
// the two do not meet, so both spikes stay at 3, yet the step succeeds and marks the document
// modified.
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
    EXPECT_EQ(Height(2, 2), 3.0f);
    EXPECT_EQ(Height(8, 8), 3.0f);
    EXPECT_TRUE(m_doc->IsModified());

    Stamp(2, 2);
    Tick<CFlattenTerrainStep>(false, 1.0f);
    EXPECT_EQ(Height(2, 2), 1.0f);
}

TEST_F(CTerrainSteps, MovesTheSelectedVerticesAndNeedsAFootprint)
{
    Stamp(8, 8);
    Wed_SelectFootprintVertices(*m_doc, true);
    const int32_t selected = int32_t(m_doc->m_Selection.count);
    ASSERT_NE(Tick<CMoveSelectedVertsStep>(false, 1.0f), nullptr);
    int raised = 0;
    // The terrain starts flat at 0, so a height of exactly 1 marks a vertex that was moved.
    for (float h : Heights())
        raised += h == 1.0f;
    EXPECT_EQ(raised, selected);

    // The selection is still in place, so it is the missing footprint that makes the step refuse.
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
    EXPECT_EQ(RecordHistory(*m_doc).steps, std::vector<std::string>{"Start History"});
}

// World (16, 16) is vertex (8, 8), which rises by 2. The start point keeps its 0.5 above the
// ground and ends at 2.5, while the camera point ignores the ground. Undo puts the object and the
// start point back without another settle call.
TEST_F(CTerrainSteps, PlacedThingsFollowTheGroundAndComeBackOnUndo)
{
    auto* object = new CMapObject;
    object->m_nId = m_doc->TakeNextId();
    object->m_vPosition = Q_Vec3(16.0f, 16.0f, 0.0f);
    m_doc->m_Objects.AddTail(object);
    auto* start = Wed_NewMarker(CMarkerKind::kStartPoint);
    start->m_nId = m_doc->TakeNextId();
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
    EXPECT_FLOAT_EQ(object->m_vPosition.z, 2.0f);
    EXPECT_FLOAT_EQ(start->m_vPosition.z, 2.5f);
    EXPECT_FLOAT_EQ(camera->m_vPosition.z, 7.0f);

    m_doc->Undo();
    EXPECT_FLOAT_EQ(object->m_vPosition.z, 0.0f);
    EXPECT_FLOAT_EQ(start->m_vPosition.z, 0.5f);
}

TEST_F(CTerrainSteps, SizeCountsTheSavedVerticesAndTheBrushCopy)
{
    Stamp(8, 8);
    CPaintHeightStep* step = Tick<CPaintHeightStep>(false, 1);
    ASSERT_NE(step, nullptr);
    const int32_t saved = int32_t(step->m_SavedVertices.count);
    // Nine vertices have a weight above zero: the centre and its eight neighbours.
    EXPECT_EQ(saved, 9);
    const int32_t expected = 8 + step->m_AdjustStep.GetSize() + step->m_LakeStep.GetSize() +
                             4 * (18 * saved + saved + int32_t(step->m_PatchBits.bitCount / 32) +
                                  int32_t(step->m_DirtyPatches.count) + saved) +
                             18012 + 60 + 4 * 16;
    EXPECT_EQ(step->GetSize(), expected);
}
