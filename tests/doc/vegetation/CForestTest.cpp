/*
 * Checks how the forest plants, finds, removes and shades trees on small flat maps of even and odd
 * size. The fixture tests first call MakeTerrain, which gives the document a new terrain, an empty
 * forest and a two-kind forest type. Trees then come from Fill or AddTree, or a local tree is
 * passed straight to CastTreeShadow, and the checks read the tree list, single cells or shade
 * bytes. AddTree and RemoveTree take the row before the column, while CellOf and Shade take the
 * column first.
 */
#include "CForest.h"

#include "VegetationFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using CForestFixture = VegetationFixture;

// Holds plain copies, so a summary can still be compared after the forest is cleared. The id is
// left out, so two fills can match even where tree ids differ.
struct TreeSummary {
    float x, y, z, sx, sy, sz;
    uint32_t color;
    std::string type;
    int32_t cell;
    bool operator==(const TreeSummary&) const = default;
};

std::vector<TreeSummary> Summary(const CForest& forest)
{
    std::vector<TreeSummary> out;
    for (const Q_ListNode<CForestTree*>* node = forest.GetTrees().head; node; node = node->next) {
        const CForestTree& t = *node->item;
        out.push_back({t.vPosition.x, t.vPosition.y, t.vPosition.z, t.vScale.x, t.vScale.y, t.vScale.z,
                       t.color.packed, t.strTypeName.GetAnsi(), t.nCell});
    }
    return out;
}

} // namespace

TEST(CForest, CellsAreTwoByTwoTilesAndOddEdgesHaveNone)
{
    struct Case {
        uint32_t column, row, columns, expected;
    } cases[] = {{0, 0, 16, 0}, {1, 1, 16, 0}, {2, 0, 16, 1}, {15, 15, 16, 63}, {4, 6, 17, 8 * 3 + 2}};
    for (const Case& c : cases)
        EXPECT_EQ(CForest::CellOf(c.column, c.row, c.columns), c.expected) << c.column << "," << c.row;
    EXPECT_EQ(CForest::CellCountOf(17, 15), 8u * 7u);
}

TEST_F(CForestFixture, FillingAnUnchangedMapTwiceGivesTheSameTreesInsideTheMargins)
{
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{32, 32}, {33, 31}, {9, 13}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        MakeTerrain(w, h);
        Forest().Fill(&Terrain(), 100, 0);
        const std::vector<TreeSummary> first = Summary(Forest());
        ASSERT_FALSE(first.empty());
        for (const TreeSummary& t : first) {
            // On 33 x 31 tiles this allows x from 4 to 63 and y from 4 to 59, as a tile is 2 units
            // wide.
            EXPECT_GE(t.x, 4.0f);
            EXPECT_GE(t.y, 4.0f);
            EXPECT_LE(t.x, float(2 * w) - 3.0f);
            EXPECT_LE(t.y, float(2 * h) - 3.0f);
            EXPECT_LT(uint32_t(t.cell), Forest().GetCellCount());
        }
        Forest().ClearTrees(&Terrain());
        EXPECT_EQ(Forest().GetTreeCount(), 0u);
        Forest().Fill(&Terrain(), 100, 0);
        EXPECT_EQ(Summary(Forest()), first);
    }
}

TEST_F(CForestFixture, FillKeepsATreeNearItsCellAndAwayFromWhereTheForestEnds)
{
    // Forest on vertex columns up to 8, open ground east of them.
    MakeTerrain(32, 32);
    Paint([](uint32_t c, uint32_t) { return c <= 8 ? kForestCode : kOpenCode; });
    Forest().Fill(&Terrain(), 100, 0);
    // A tile's middle lies at 2 * column + 1, so column 4 gives 9 and column 8 gives 17. The first
    // tree may sit up to 1.5 to either side. The second has open ground to its east and must stand
    // at least 1.05 west of the middle, at x 15.95 or less.
    struct Case {
        const char* what;
        uint32_t column, row;
        float xMin, xMax;
    } cases[] = {
        {"all four corners forest", 4, 8, 9.0f - 1.5f, 9.0f + 1.5f},
        {"forest only to the west", 8, 8, 17.0f - 1.5f, 17.0f - 1.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CForestTree* tree = Forest().GetTreeInCell(CForest::CellOf(c.column, c.row, 32));
        ASSERT_NE(tree, nullptr);
        EXPECT_GE(tree->vPosition.x, c.xMin);
        EXPECT_LE(tree->vPosition.x, c.xMax);
        EXPECT_NEAR(tree->vPosition.y, 2.0f * float(c.row) + 1.0f, 1.5f);
    }
    EXPECT_EQ(Forest().GetTreeInCell(CForest::CellOf(12, 8, 32)), nullptr);
}

TEST_F(CForestFixture, PaintedTreesTakeACellOnceAndOddEdgesAreRefused)
{
    MakeTerrain(17, 15);
    CWedDoc& doc = *m_doc;
    // There are 8 x 7 cells on 17 x 15 tiles. Tile (5, 5) shares cell (2, 2) with (4, 4), so it is
    // refused, and row 13, column 15 falls in the last cell. Column 16 halves to 8, which as an
    // index would be the first cell of the next row, so the column itself has to be checked.
    struct Case {
        int32_t row, column;
        bool planted;
    } cases[] = {{4, 4, true}, {5, 5, false}, {0, 0, true}, {13, 15, true},
                 {14, 4, false}, {4, 16, false}, {-1, 4, false}, {4, 40, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Forest().AddTree(&doc, c.row, c.column, 100, 0), c.planted) << c.row << "," << c.column;
    EXPECT_EQ(Forest().GetTreeCount(), 3u);
    EXPECT_FALSE(Forest().RemoveTree(&doc, 14, 16));
    // Row 5, column 4 was not planted itself but lies in the cell of (4, 4), so it removes that
    // tree and the next call finds nothing.
    EXPECT_TRUE(Forest().RemoveTree(&doc, 5, 4));
    EXPECT_FALSE(Forest().RemoveTree(&doc, 4, 4));
    EXPECT_EQ(Forest().GetTreeCount(), 2u);
}

TEST_F(CForestFixture, EachTreeLiftsOnlyItsOwnShareOfShadeDownToTheFloor)
{
    MakeTerrain(16, 16);
    CForestTree first, second;
    first.vPosition = second.vPosition = Q_Vec3(9.0f, 9.0f, 0.0f);
    // The sun overhead shades the four vertices around the tree by 0.6:
    // 255 x (1 - 0.6) in single precision, truncated, is 101.
    Forest().CastTreeShadow(&Terrain(), first);
    EXPECT_EQ(Shade(4, 4), 101);
    EXPECT_EQ(Shade(5, 5), 101);
    EXPECT_EQ(Shade(6, 4), 255);
    Forest().CastTreeShadow(&Terrain(), first);
    EXPECT_EQ(Shade(4, 4), 101) << "a tree shades a vertex once";
    Forest().CastTreeShadow(&Terrain(), second);
    EXPECT_EQ(Shade(4, 4), 76) << "never darker than 0.3";
    // The stored sum goes on to -1.2 although the byte stops at 255 * 0.3, truncated to 76. Were
    // the sum held at -0.7, lifting 0.6 would leave -0.1 and a shade near 229 instead of the 101
    // that the remaining tree accounts for.
    EXPECT_FLOAT_EQ(Forest().GetShade(4 + 4 * 17), -1.2f);
    Forest().RemoveTreeShadow(&Terrain(), first);
    EXPECT_EQ(Shade(4, 4), 101);
    Forest().RemoveTreeShadow(&Terrain(), second);
    EXPECT_EQ(Shade(4, 4), 255);
    EXPECT_EQ(Shade(5, 5), 255);
}

TEST_F(CForestFixture, ShadowsStopAtTheMapsEastEdgeInsteadOfWrapping)
{
    MakeTerrain(16, 16);
    CForestTree tree;
    tree.vPosition = Q_Vec3(40.0f, 9.0f, 0.0f); // past the east edge: clamped onto it
    Forest().CastTreeShadow(&Terrain(), tree);
    EXPECT_EQ(Shade(16, 4), 101);
    EXPECT_EQ(Shade(16, 5), 101);
    // There is no vertex column 17: its index in row 4, 17 + 4 * 17, is that of column 0 in row 5,
    // and likewise one row further. These two vertices would darken if the shadow's second column
    // were not cut off.
    EXPECT_EQ(Shade(0, 5), 255);
    EXPECT_EQ(Shade(0, 6), 255);
}

TEST_F(CForestFixture, ALowSunDrawsAShadowTrailAgainstItsDirection)
{
    MakeTerrain(32, 32);
    // A sun direction along +x at a shallow angle: the trail runs towards -x.
    Terrain().m_lights[0].direction = Q_Vec3(1.0f, 0.0f, -0.25f);
    CForestTree tree;
    tree.vPosition = Q_Vec3(21.0f, 21.0f, 0.0f);
    Forest().CastTreeShadow(&Terrain(), tree);
    EXPECT_LT(Shade(10, 10), 255);
    EXPECT_LT(Shade(8, 10), 255);
    EXPECT_EQ(Shade(12, 10), 255) << "nothing on the other side";
    Forest().ClearShadows(&Terrain());
    EXPECT_EQ(Shade(10, 10), 255);
    EXPECT_EQ(Shade(8, 10), 255);
    // The forest does not list this local tree, and ClearShadows leaves its vertex list filled.
    // More than four entries show that the trail was added to the four vertices around the tree.
    EXPECT_TRUE(tree.shadedVertices.size() > 4);
}

TEST_F(CForestFixture, ClearingTreesKeepsTheTypeAndTheCells)
{
    MakeTerrain(16, 16);
    ASSERT_TRUE(Forest().AddTree(m_doc.get(), 8, 8, 100, 0));
    Forest().ClearTrees(&Terrain());
    EXPECT_EQ(Forest().GetTreeCount(), 0u);
    EXPECT_EQ(Shade(4, 4), 255);
    EXPECT_EQ(Forest().GetCellCount(), 64u);
    ASSERT_NE(Forest().GetForestType(), nullptr);
    // The same tile takes a tree again without another Init or SetForestType, so clearing must
    // free the cell as well as keep the type.
    EXPECT_TRUE(Forest().AddTree(m_doc.get(), 8, 8, 100, 0));
}

TEST_F(CForestFixture, PositionsComeBackFromASnapshotByTreeId)
{
    MakeTerrain(16, 16);
    ASSERT_TRUE(Forest().AddTree(m_doc.get(), 4, 4, 100, 0));
    ASSERT_TRUE(Forest().AddTree(m_doc.get(), 8, 8, 100, 0));
    const std::vector<TreeSummary> before = Summary(Forest());
    Q_List<CPositionSnapshot> snapshot;
    Forest().SavePositions(snapshot);
    for (Q_ListNode<CForestTree*>* node = Forest().GetTrees().head; node; node = node->next)
        node->item->vPosition.z += 3.0f;
    Forest().RestorePositions(snapshot);
    EXPECT_EQ(Summary(Forest()), before);
    EXPECT_EQ(snapshot.count, 0u);
}
