/*
 * Runs planting and removing strokes for trees and rice as history steps and compares the outcome,
 * also after Undo and Redo, with states written as text. A test lays a footprint, and at times a
 * selection, in the document; Tick then lets a new step capture the document, carries it out and
 * hands it to the history. The footprint has to be laid after MakeTerrain, because its vertex
 * indices depend on the map's width.
 */
#include "CVegetationSteps.h"

#include "VegetationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CVegetationSteps : public VegetationFixture {
  protected:
    // A square footprint of vertices [x0, x1] x [y0, y1].
    void Footprint(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        CWedDoc& doc = *m_doc;
        const int32_t vc = int32_t(Terrain().m_nVertexColumns);
        doc.m_nFootprintCount = 0;
        // A failed assertion leaves only this helper, with the count already 0, so the test would
        // go on with an empty footprint.
        ASSERT_LE((x1 - x0 + 1) * (y1 - y0 + 1), int32_t(CWedDoc::kFootprintMax));
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                CBrushVertex& e = doc.m_Footprint[doc.m_nFootprintCount++];
                e.x = x;
                e.y = y;
                // A row has one vertex more than it has tiles, so on a map 32 tiles wide (3, 3) is
                // 3 + 3 * 33 = 102.
                e.index = x + y * vc;
                e.weight = 1.0f;
            }
    }
    void Select(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        CWedDoc& doc = *m_doc;
        doc.m_Selection.Clear();
        const int32_t vc = int32_t(Terrain().m_nVertexColumns);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                doc.m_Selection.AddTail(CBrushVertex{1.0f, x + y * vc, x, y, 0});
    }
    // A stroke's first run goes through Redo as well, so planting and replaying share one path. A
    // step whose Redo returns false is deleted here and never reaches the history; otherwise it is
    // handed over and must not be deleted here.
    template <class Step> bool Tick(int32_t mode)
    {
        auto* step = new Step;
        step->Capture(m_doc.get(), mode);
        if (!step->Redo()) {
            delete step;
            return false;
        }
        m_doc->AddHistoryStep(step, false);
        return true;
    }
    // Every tree, cell by cell, as (cell, x, y, scale, colour, type, id) and
    // every shade byte.
    std::string ForestState()
    {
        // Goes by cell and not by list order, so trees that Undo puts back elsewhere in the list
        // still compare equal. The id is part of the text, so a tree that looks the same under a
        // new id counts as a difference.
        std::string out;
        for (uint32_t cell = 0; cell < Forest().GetCellCount(); ++cell) {
            const CForestTree* tree = Forest().GetTreeInCell(cell);
            if (!tree)
                continue;
            const CForestTree& t = *tree;
            out += std::to_string(t.nCell) + ":" + std::to_string(t.vPosition.x) + "," + std::to_string(t.vPosition.y) +
                   "," + std::to_string(t.vScale.z) + "," + std::to_string(t.color.packed) + "," +
                   t.strTypeName.GetAnsi() + "," + std::to_string(t.nId) + ";";
        }
        out += "|";
        const uint32_t count = Terrain().m_nVertexColumns * Terrain().m_nVertexRows;
        // Each shade becomes one letter: 255 leaves 21 and gives 'v', 101 leaves 23 and gives 'x'.
        for (uint32_t i = 0; i < count; ++i)
            out += char('a' + Terrain().m_pVertices[i].shade[0] % 26);
        return out;
    }
    std::string RiceState()
    {
        std::string out;
        for (uint32_t cell = 0; cell < Rice().GetCellCount(); ++cell) {
            const CRicePlant* plant = Rice().GetPlantInCell(cell);
            if (!plant)
                continue;
            const CRicePlant& p = *plant;
            out += std::to_string(p.nCell) + ":" + std::to_string(p.vFirst.x) + "," + std::to_string(p.vSecond.y) +
                   "," + std::to_string(p.nId) + ";";
        }
        return out;
    }
    // The cells holding a tree, sorted.
    std::vector<uint32_t> TreeCells()
    {
        std::vector<uint32_t> cells;
        for (uint32_t c = 0; c < Forest().GetCellCount(); ++c)
            if (Forest().GetTreeInCell(c))
                cells.push_back(c);
        return cells;
    }
};

} // namespace

TEST_F(CVegetationSteps, TreesArePaintedOnTheForestGridOfTheMode)
{
    // The footprint covers 3 to 13, so multiples of 4 give 4, 8 and 12, and multiples of 6 give 6
    // and 12. The selection reaches to 20, yet no tree is expected at 18: it changes the spacing
    // but does not widen the footprint.
    struct Case {
        const char* what;
        bool selection;
        std::vector<std::pair<uint32_t, uint32_t>> columnsRows; // tiles that get a tree
    } cases[] = {
        {"footprint: every fourth vertex", false, {{4, 4}, {8, 4}, {12, 4}, {4, 8}, {8, 8}, {12, 8}, {4, 12}, {8, 12}, {12, 12}}},
        {"selection: every sixth vertex", true, {{6, 6}, {12, 6}, {6, 12}, {12, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTerrain(32, 32);
        m_doc->m_Selection.Clear();
        Footprint(3, 3, 13, 13);
        if (c.selection)
            Select(0, 0, 20, 20);
        ASSERT_TRUE(Tick<CPaintForestStep>(CVegetationStepBase::kPlant));
        std::vector<uint32_t> expected;
        for (auto [column, row] : c.columnsRows)
            expected.push_back(CForest::CellOf(column, row, 32));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(TreeCells(), expected);
        m_doc->m_Selection.Clear();
    }
}

TEST_F(CVegetationSteps, UndoAndRedoOfForestStrokesGiveBackExactlyTheSameTrees)
{
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{32, 32}, {17, 15}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        MakeTerrain(w, h);
        // MakeTerrain has just replaced the terrain, so steps made on the previous map must not
        // stay within reach of Undo.
        m_doc->ResetHistory();
        const std::string bare = ForestState();
        // The largest brush, reaching the map's last column and row.
        const int32_t x0 = std::max(0, int32_t(w) - 29), y0 = std::max(0, int32_t(h) - 29);
        // On 32 x 32 this runs from 3 to 32, which is 30 x 30 = 900 vertices; on 17 x 15 it starts
        // at 0. Vertex column w and row h have no tile of their own, so the step must cope with
        // them.
        Footprint(x0, y0, int32_t(w), int32_t(h));
        ASSERT_TRUE(Tick<CPaintForestStep>(CVegetationStepBase::kPlant));
        const std::string planted = ForestState();
        ASSERT_NE(planted, bare);
        for (const Q_ListNode<CForestTree*>* n = Forest().GetTrees().head; n; n = n->next)
            EXPECT_LT(uint32_t(n->item->nCell), Forest().GetCellCount());

        // Remove part of it, with a selection that then changes before Undo.
        Footprint(x0, y0, x0 + 8, y0 + 8);
        ASSERT_TRUE(Tick<CPaintForestStep>(CVegetationStepBase::kRemove));
        const std::string thinned = ForestState();
        ASSERT_NE(thinned, planted);
        // Undo and Redo below have to work from what each step captured, since replaying with this
        // small selection would plant other tiles.
        Select(0, 0, 2, 2);

        m_doc->Undo();
        EXPECT_EQ(ForestState(), planted);
        m_doc->Undo();
        EXPECT_EQ(ForestState(), bare);
        m_doc->Redo();
        EXPECT_EQ(ForestState(), planted);
        m_doc->Redo();
        EXPECT_EQ(ForestState(), thinned);
        m_doc->m_Selection.Clear();
    }
}

TEST_F(CVegetationSteps, UndoAndRedoOfRiceStrokesGiveBackExactlyTheSamePlants)
{
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{16, 16}, {17, 15}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        MakeTerrain(w, h, kOpenCode);
        m_doc->ResetHistory();
        // Rice takes every tile in reach, without the spacing of trees or the gaps that Fill
        // leaves. Both maps come to 210 plants: 14 * 15 and 15 * 14.
        Footprint(0, 0, int32_t(w), int32_t(h));
        ASSERT_TRUE(Tick<CPaintRiceStep>(CVegetationStepBase::kPlant));
        const std::string planted = RiceState();
        // Every tile but the first and last column and the last row.
        EXPECT_EQ(Rice().GetPlantCount(), (w - 2) * (h - 1));
        // Each of these 16 vertices stands for a planted tile, so 194 plants remain on either map.
        Footprint(2, 2, 5, 5);
        ASSERT_TRUE(Tick<CPaintRiceStep>(CVegetationStepBase::kRemove));
        const std::string thinned = RiceState();
        EXPECT_EQ(Rice().GetPlantCount(), (w - 2) * (h - 1) - 16);
        m_doc->Undo();
        EXPECT_EQ(RiceState(), planted);
        m_doc->Undo();
        EXPECT_EQ(Rice().GetPlantCount(), 0u);
        m_doc->Redo();
        m_doc->Redo();
        EXPECT_EQ(RiceState(), thinned);
    }
}

TEST_F(CVegetationSteps, AStrokeWithoutAFootprintOrATerrainMakesNoStep)
{
    MakeTerrain(16, 16);
    m_doc->m_nFootprintCount = 0;
    EXPECT_FALSE(Tick<CPaintForestStep>(CVegetationStepBase::kPlant));
    EXPECT_FALSE(Tick<CPaintRiceStep>(CVegetationStepBase::kPlant));
    // Gives the next stroke vertices to work on, so that its refusal comes from the absent view
    // services and not from an empty footprint.
    Footprint(0, 0, 4, 4);
    m_view.reset();
    m_doc->SetViewServices(nullptr);
    EXPECT_FALSE(Tick<CPaintForestStep>(CVegetationStepBase::kPlant));
    EXPECT_EQ(Forest().GetTreeCount(), 0u);
}
