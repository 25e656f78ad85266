/*
 * Checks how a brush stamped at a world position becomes the document's footprint, a list of
 * vertices with weight and border flag, and how that footprint changes the vertex selection. The
 * stamp reads the current brush and the terrain and replaces the footprint; selecting and
 * deselecting then work on the footprint last stamped. The selection is kept twice, as a list and
 * as one value per vertex, and the two have to agree.
 */
#include "WedFootprint.h"

#include "WedDoc.h"

#include "DocFixture.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// A document with a small flat terrain of its own, made directly.
class WedFootprint : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeTerrain(16, 16);
    }
    void MakeTerrain(uint32_t w, uint32_t h)
    {
        CWedDoc& doc = *m_doc;
        // Whatever the document held is freed first, so this can also replace a terrain with one
        // of another size; deleting null does nothing.
        delete doc.m_World.m_pTerrain;
        delete[] doc.m_pVertexValues;
        auto* terrain = new Q_Terrain;
        ASSERT_TRUE(terrain->Create(w, h, nullptr));
        doc.m_World.m_pTerrain = terrain;
        // The array must match the terrain's vertices, one more than the tiles each way, and
        // starts zeroed so that nothing counts as selected.
        doc.m_pVertexValues = new int32_t[size_t(w + 1) * (h + 1)]();
    }
    void SetBrush(uint32_t w, uint32_t h)
    {
        CTerrainBrush& brush = m_doc->m_CurrentBrush;
        brush.m_nWidth = w;
        brush.m_nHeight = h;
        brush.m_fSoftness = 1.0f;
        brush.m_fFalloff = 0.5f;
        brush.BuildFalloffMap();
    }
    std::vector<CBrushVertex> Entries() const
    {
        // A copy, so that the entries stay as they were when a later stamp replaces the footprint.
        return std::vector<CBrushVertex>(m_doc->m_Footprint, m_doc->m_Footprint + m_doc->m_nFootprintCount);
    }
    // Vertex (column, row) of the terrain as world point.
    static Q_Vec3 At(float column, float row) { return Q_Vec3(column * 2.0f, row * 2.0f, 0.0f); }

    Q_List<int32_t> lakes, lakes2;
};

} // namespace

TEST_F(WedFootprint, StampsTheWeightedCellsOfTheBrushAroundTheHit)
{
    SetBrush(4, 4);
    Wed_StampBrushFootprint(*m_doc, At(8, 8), &lakes, &lakes2);
    // The 4 x 4 cone weighs a 3 x 3 block: rows and columns 7..9 around (8, 8).
    std::vector<CBrushVertex> entries = Entries();
    ASSERT_EQ(entries.size(), 9u);
    const CTerrainBrush& brush = m_doc->m_CurrentBrush;
    for (const CBrushVertex& e : entries) {
        EXPECT_GE(e.x, 7);
        EXPECT_LE(e.x, 9);
        EXPECT_GE(e.y, 7);
        EXPECT_LE(e.y, 9);
        EXPECT_EQ(e.index, e.x + e.y * 17);
        // The brush starts half its size before the hit, at vertex 8 - 2 = 6, so vertex 8 takes
        // the weight of brush cell 2, the centre.
        EXPECT_FLOAT_EQ(e.weight, brush.Weight(uint32_t(e.x - 6), uint32_t(e.y - 6)));
    }
    // Only the centre is inside the rim.
    int interior = 0;
    for (const CBrushVertex& e : entries)
        interior += e.border == 0;
    // In a 3 x 3 block all but the middle vertex lie on an edge.
    EXPECT_EQ(interior, 1);
    EXPECT_GT(m_doc->m_DirtyPatches.count, 0u);
}

TEST_F(WedFootprint, KeepsOnlyThePartOfTheBrushOnTheTerrain)
{
    SetBrush(10, 10);
    Wed_StampBrushFootprint(*m_doc, At(0, 0), &lakes, &lakes2);
    std::vector<CBrushVertex> entries = Entries();
    ASSERT_FALSE(entries.empty());
    for (const CBrushVertex& e : entries) {
        EXPECT_GE(e.x, 0);
        EXPECT_GE(e.y, 0);
        // The brush spans vertices -5 to 4 around the corner, and what lies below 0 is dropped and
        // not moved onto the map.
        EXPECT_LT(e.x, 5); // the lower-right quarter
        EXPECT_LT(e.y, 5);
    }
    // Every hit on the terrain gives indices inside it.
    for (float c : {0.0f, 0.3f, 7.5f, 15.9f, 16.0f})
        for (float r : {0.0f, 8.2f, 16.0f}) {
            // A hit at 16 is on the last vertex row or column, where half the brush hangs over the
            // edge; the highest valid index is 16 + 16 * 17 = 288.
            Wed_StampBrushFootprint(*m_doc, At(c, r), &lakes, &lakes2);
            for (const CBrushVertex& e : Entries())
                EXPECT_TRUE(e.index >= 0 && e.index < 17 * 17) << c << "," << r;
        }
}

TEST_F(WedFootprint, FlagsTheRimOfEveryRowAndColumnAsBorder)
{
    SetBrush(8, 8);
    Wed_StampBrushFootprint(*m_doc, At(8, 8), &lakes, &lakes2);
    std::vector<CBrushVertex> entries = Entries();
    // The set is ordered, so its first element is the topmost row that has entries.
    std::set<int> rows;
    for (const CBrushVertex& e : entries)
        rows.insert(e.y);
    for (const CBrushVertex& e : entries) {
        // The starting values lie outside the 17 columns and rows, so the first entry found
        // replaces them.
        int minX = 99, maxX = -1, maxY = -1;
        for (const CBrushVertex& o : entries) {
            if (o.y == e.y) {
                minX = std::min(minX, o.x);
                maxX = std::max(maxX, o.x);
            }
            if (o.x == e.x)
                maxY = std::max(maxY, o.y);
        }
        // Each row's ends, the whole first row with entries, and each
        // column's last entry.
        const bool rim = e.x == minX || e.x == maxX || e.y == maxY || e.y == *rows.begin();
        // The rule is not symmetric: the first entry of a column counts as border only if it is
        // also in the first row or at the end of its own row.
        EXPECT_EQ(e.border != 0, rim) << e.x << "," << e.y;
    }
}

TEST_F(WedFootprint, SnapsTheTextureToolsCentreToEvenVertices)
{
    m_doc->m_nToolMode = 0x80;
    // A 2 x 2 brush has a single weighted cell, its centre, so the one entry shows directly where
    // the centre was put.
    SetBrush(2, 2);
    for (float c : {5.0f, 5.4f, 6.6f, 7.9f}) {
        Wed_StampBrushFootprint(*m_doc, At(c, c), &lakes, &lakes2);
        ASSERT_EQ(m_doc->m_nFootprintCount, 1);
        EXPECT_EQ(m_doc->m_Footprint[0].x % 2, 0) << c;
        EXPECT_EQ(m_doc->m_Footprint[0].y % 2, 0) << c;
    }
}

TEST_F(WedFootprint, SelectsEachVertexOnceAndDeselectsOnlySelectedOnes)
{
    SetBrush(6, 6);
    Wed_StampBrushFootprint(*m_doc, At(8, 8), &lakes, &lakes2);
    const int32_t count = m_doc->m_nFootprintCount;
    Wed_SelectFootprintVertices(*m_doc, true);
    // The repeated call finds every vertex selected already and must not add it to the list again.
    Wed_SelectFootprintVertices(*m_doc, true);
    EXPECT_EQ(int32_t(m_doc->m_Selection.count), count);
    for (const Q_ListNode<CBrushVertex>* node = m_doc->m_Selection.head; node; node = node->next)
        EXPECT_EQ(node->item.weight, 1.0f);
    EXPECT_EQ(m_doc->m_pVertexValues[8 + 8 * 17], 1);

    // A stamp one vertex over: the overlap stays, the rest of the new stamp joins.
    Wed_StampBrushFootprint(*m_doc, At(12, 8), &lakes, &lakes2);
    Wed_SelectFootprintVertices(*m_doc, false);
    // The first stamp covers columns 6 to 10 and this one 10 to 14, so they meet in column 10
    // alone. Vertex 12 was not selected and stays at 0, and vertex 7, outside this stamp, keeps
    // its 1.
    EXPECT_EQ(m_doc->m_pVertexValues[12 + 8 * 17], 0);
    EXPECT_EQ(m_doc->m_pVertexValues[7 + 8 * 17], 1);
    const uint32_t left = m_doc->m_Selection.count;
    Wed_SelectFootprintVertices(*m_doc, false); // nothing of it is selected now
    // Vertices that are not selected have to be skipped, or the count would drop again.
    EXPECT_EQ(m_doc->m_Selection.count, left);
}

TEST_F(WedFootprint, FindsAVertexAmongTheEntries)
{
    CBrushVertex entries[3];
    entries[0].index = 4;
    entries[1].index = 9;
    entries[2].index = 4;
    CBrushVertex probe;
    probe.index = 9;
    // The match is by index, the one field set on the probe. The count limits the search: the 9 is
    // the second entry, so it is found among three but not among the first one.
    EXPECT_EQ(Wed_IsVertexInFootprint(3, entries, probe), 1);
    EXPECT_EQ(Wed_IsVertexInFootprint(1, entries, probe), 0);
    EXPECT_EQ(Wed_IsVertexInFootprint(0, entries, probe), 0);
}
