/*
 * Runs the vertex colour and passability painting steps against a real document and checks both
 * the painted result and what Undo gives back. A case stamps a brush footprint around a vertex,
 * lets Tick capture and apply one step, then reads the terrain vertices or a category's path mask.
 * The stamp has to come first, because a step without a footprint refuses to apply and then never
 * reaches the history.
 */
#include "CPaintSteps.h"

#include "WedDoc.h"
#include "WedFootprint.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A document with a new 64-tile level made through File New, and a fake view.
class CPaintSteps : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        // The lines below dereference the document, so they must not run when the base fixture did
        // not get ready.
        if (!Ready())
            return;
        CWedDoc& doc = *m_doc;
        // A 4 x 4 brush weighs 1 at its centre and 0.5 one vertex to the side, which the colour
        // checks rely on. The map has to be built after the size is set.
        doc.m_CurrentBrush.m_nWidth = doc.m_CurrentBrush.m_nHeight = 4;
        doc.m_CurrentBrush.BuildFalloffMap();
    }
    // 64 tiles have 65 vertices in a row, so (20, 20) is entry 20 + 20 * 65 = 1320.
    Q_TerrainVertex& V(int x, int y) { return m_doc->GetTerrain()->m_pVertices[x + y * 65]; }
    void Stamp(float column, float row)
    {
        Wed_StampBrushFootprint(*m_doc, Q_Vec3(column * 2.0f, row * 2.0f, 0.0f), nullptr, nullptr);
    }
    template <class Step, class... Args> bool Tick(bool child, Args... args)
    {
        auto* step = new Step;
        step->Capture(m_doc.get(), args...);
        // A step that cannot apply is still owned here and is deleted; one that applies is handed
        // to the history and not freed here.
        if (!step->Redo()) {
            delete step;
            return false;
        }
        m_doc->AddHistoryStep(step, child);
        return true;
    }
    bool Open(int x, int y, int category = 3)
    {
        const Q_BitSet* mask = m_doc->m_World.GetPathMask(category);
        // The mask holds one bit per tile, 64 to a row, unlike the 65 of the vertices. A category
        // without a mask reads as closed.
        return mask && mask->TestBit(uint32_t(x + y * 64));
    }
};

} // namespace

TEST_F(CPaintSteps, PaintsVertexColourByWeightAndStrengthAndUndoesIt)
{
    m_doc->m_dwPaintColor = 0x000000FF; // red, red in the lowest byte
    const uint32_t before = V(20, 20).color;
    Stamp(20, 20);
    ASSERT_TRUE(Tick<CPaintVertexColorStep>(false, false));
    EXPECT_EQ(V(20, 20).color & 0x00FFFFFF, 0x00FF0000u);       // weight 1: the paint colour
    EXPECT_EQ(V(19, 20).color & 0x00FFFFFF, 0x00FF8080u);       // weight 0.5: half way
    m_doc->Undo();
    EXPECT_EQ(V(20, 20).color, before);
    EXPECT_EQ(V(19, 20).color, before);
}

TEST_F(CPaintSteps, ErasingPaintsWhiteAndItsUndoTakesTheEraseColour)
{
    m_doc->m_dwPaintColor = 0x00FF0000; // blue
    Stamp(20, 20);
    Tick<CPaintVertexColorStep>(false, false);
    // The colour changes before erasing, so green would show in the vertex if erasing used the
    // document's paint colour.
    m_doc->m_dwPaintColor = 0x0000FF00;
    Tick<CPaintVertexColorStep>(false, true);
    EXPECT_EQ(V(20, 20).color & 0x00FFFFFF, 0x00FFFFFFu);
    m_doc->Undo();
    EXPECT_EQ(V(20, 20).color & 0x00FFFFFF, 0x000000FFu);
    EXPECT_EQ(m_doc->m_dwPaintColor, 0xFFFFFFFFu);
}

TEST_F(CPaintSteps, LeavesUnderwaterColoursAndASelectionUnpainted)
{
    // Just the centre is under water, so its dry neighbour in the same footprint must still take
    // the paint.
    V(20, 20).flags |= Q_TerrainVertexFlags::kLake;
    const uint32_t wet = V(20, 20).color;
    m_doc->m_dwPaintColor = 0x000000FF;
    Stamp(20, 20);
    Tick<CPaintVertexColorStep>(false, false);
    EXPECT_EQ(V(20, 20).color, wet);
    EXPECT_NE(V(19, 20).color, wet);

    // With a selection the colour tool changes nothing, yet records an edit.
    Stamp(30, 30);
    Wed_SelectFootprintVertices(*m_doc, true);
    const uint32_t selected = V(30, 30).color;
    m_doc->SetModifiedFlag(false);
    ASSERT_TRUE(Tick<CPaintVertexColorStep>(false, false));
    EXPECT_EQ(V(30, 30).color, selected);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(CPaintSteps, BlocksAndFreesCellsOfACategoryAndUndoesOnlyItsChanges)
{
    ASSERT_NE(m_doc->m_World.GetPathMask(3), nullptr);
    ASSERT_TRUE(Open(20, 20));
    Stamp(20, 20);
    ASSERT_TRUE(Tick<CPaintPassabilityStep>(false, 3, CPaintPassabilityStep::kBlock));
    EXPECT_FALSE(Open(20, 20));
    EXPECT_FALSE(Open(19, 19));
    // The footprint covers vertices 19 to 21, so tile 22 lies beyond it.
    EXPECT_TRUE(Open(22, 20));

    // Painting the same cells again changes nothing, so its Undo changes nothing.
    ASSERT_TRUE(Tick<CPaintPassabilityStep>(false, 3, CPaintPassabilityStep::kBlock));
    // This takes back the second step, which found the cells already blocked; the next Undo is the
    // one that opens them.
    m_doc->Undo();
    EXPECT_FALSE(Open(20, 20));
    m_doc->Undo();
    EXPECT_TRUE(Open(20, 20));
    EXPECT_TRUE(Open(19, 19));
}

TEST_F(CPaintSteps, NeedsAFootprintAndAMask)
{
    m_doc->m_nFootprintCount = 0;
    EXPECT_FALSE(Tick<CPaintVertexColorStep>(false, false));
    EXPECT_FALSE(Tick<CPaintPassabilityStep>(false, 3, 1));
    Stamp(20, 20);
    EXPECT_FALSE(Tick<CPaintPassabilityStep>(false, 9, 1)); // no such category
}
