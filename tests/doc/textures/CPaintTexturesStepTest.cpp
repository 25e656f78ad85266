/*
 * Tests painting terrain textures through the document: a brush footprint is stamped, one tool
 * tick paints the selected type onto it, and the terrain is compared with snapshots taken before
 * the paint and after undo and redo. The fixture fills the ground with dirt and installs a tile
 * set in which rock needs grass between itself and that dirt. A stamp has to come before a paint,
 * which works on the footprint the document holds at that moment. The tools object outlives a
 * tick, so a second paint in the same test can continue the stroke of the first.
 */
#include "CPaintTexturesStep.h"

#include "ViewTerrainTools.h"
#include "WedDoc.h"
#include "WedFootprint.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"
#include "TileSetWriter.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A new 64-tile level painted with a tile set of dirt, grass and rock in
// which dirt and rock never share a block, so rock on the level's grass and
// dirt needs transitions.
class CPaintTexturesStepTest : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        CWedDoc& doc = *m_doc;
        tileset::TileSet file;
        file.version = 1;
        for (const auto& [name, code] : {std::pair{"Grass", 'G'}, std::pair{"Dirt", 'D'}, std::pair{"Rock", 'R'}}) {
            tileset::Entry& entry = file.entries.emplace_back();
            entry.name = tileset::Text(name);
            entry.code = uint8_t(code);
        }
        // Leaving out only the binary pair would still let dirt and rock meet in a three-type
        // tile, so the ternary combination is left out as well.
        file.tiles = {tileset::Text("Binary_DR"), tileset::Text("Ternary_DGR")};
        ASSERT_TRUE(tileset::WriteFile(file, Folder() / "Terrain" / "Trans.tts"));
        doc.ReleaseTileSet();
        doc.m_pTileSet = new CTileSet(nullptr);
        ASSERT_TRUE(doc.m_pTileSet->Open(Q_String("Trans")));
        Q_Terrain& terrain = *doc.GetTerrain();
        for (uint32_t i = 0; i < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++i)
            terrain.m_pTileCodes[i] = 'D';
        doc.m_CurrentBrush.m_nWidth = doc.m_CurrentBrush.m_nHeight = 4;
        // The map has to follow the size it is built from, so it is rebuilt after a change of
        // width or height.
        doc.m_CurrentBrush.BuildFalloffMap();
        doc.m_nSelectedTerrainType = 'R';
        // Cleared last, so that IsModified() later reports the paint and not this preparation.
        doc.SetModifiedFlag(false);
    }

    struct State {
        std::vector<uint8_t> types;
        std::vector<Q_TextureHandle> textures;
        bool operator==(const State&) const = default;
    };
    State Snapshot() const
    {
        const Q_Terrain& terrain = *m_doc->GetTerrain();
        State state;
        state.types.assign(terrain.m_pTileCodes, terrain.m_pTileCodes + terrain.m_nVertexColumns * terrain.m_nVertexRows);
        for (uint32_t i = 0; i < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++i)
            state.textures.push_back(terrain.m_pVertices[i].texture);
        return state;
    }
    // A row holds 65 vertices, one more than the 64 cells, so vertex (20, 20) has the index 20 +
    // 20 * 65 = 1320.
    uint8_t Type(int c, int r) const { return m_doc->GetTerrain()->m_pTileCodes[c + r * 65]; }
    void Stamp(float column, float row)
    {
        // A cell is 2 world units wide, so Stamp(20, 20) puts the brush at (40, 40).
        Wed_StampBrushFootprint(*m_doc, Q_Vec3(column * 2.0f, row * 2.0f, 0.0f), nullptr, nullptr);
    }
    // One tick of the texture tool, as the 3D view runs it (a tick marked
    // first begins a stroke of the tools).
    bool Paint(bool first = true)
    {
        if (!m_tools)
            m_tools = std::make_unique<CViewTerrainTools>(*m_doc);
        CViewToolTick tick;
        tick.bLeft = true;
        tick.bFirst = first;
        tick.bHit = true;
        return m_tools->Run(CViewToolAction::PaintTextures, tick);
    }
    std::unique_ptr<CViewTerrainTools> m_tools;

};

} // namespace

TEST_F(CPaintTexturesStepTest, PaintsBlockCornersAndUndoesAndRedoesExactly)
{
    const State before = Snapshot();
    Stamp(20, 20);
    ASSERT_GT(m_doc->m_nFootprintCount, 0);
    ASSERT_TRUE(Paint());
    EXPECT_TRUE(m_doc->IsModified());
    for (int32_t i = 0; i < m_doc->m_nFootprintCount; ++i) {
        const CBrushVertex& entry = m_doc->m_Footprint[i];
        // Blocks are two cells wide, so only vertices with both coordinates even are block
        // corners: (20, 20) takes rock while (21, 20) keeps its dirt.
        const bool corner = entry.x % 2 == 0 && entry.y % 2 == 0;
        EXPECT_EQ(Type(entry.x, entry.y), corner ? 'R' : 'D') << entry.x << "," << entry.y;
    }
    // Rock never meets dirt: grass joins them, and every block has a tile.
    bool grass = false;
    for (int r = 0; r < 64; r += 2)
        for (int c = 0; c < 64; c += 2) {
            EXPECT_NE(m_doc->m_pTileSet->FindTile(m_doc->GetTerrain()->GetBlockTileCodes(uint32_t(c), uint32_t(r))),
                      nullptr)
                << c << "," << r;
            grass = grass || Type(c, r) == 'G';
        }
    EXPECT_TRUE(grass);
    const State painted = Snapshot();

    m_doc->Undo();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(m_doc->m_nSelectedTerrainType, 'R');
    m_doc->Redo();
    EXPECT_EQ(Snapshot().types, painted.types);
    // Undoing again after the redo shows that the redo did not spoil the saved state.
    m_doc->Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CPaintTexturesStepTest, UndoRestoresAVertexSavedTwiceToItsFirstState)
{
    const State before = Snapshot();
    Stamp(20, 20);
    // The same vertex selected twice: the second save holds the painted type.
    CBrushVertex entry;
    entry.x = entry.y = 20;
    entry.index = 20 + 20 * 65;
    entry.weight = 1.0f;
    // The first save holds 'D' and the second 'R', so undo has to end on the first; ending on the
    // second would leave the vertex as rock.
    m_doc->m_Selection.AddTail(entry);
    m_doc->m_Selection.AddTail(entry);
    ASSERT_TRUE(Paint());
    EXPECT_EQ(Type(20, 20), 'R');
    m_doc->Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CPaintTexturesStepTest, UndoRestoresCornersOnTheMapsFarEdges)
{
    const State before = Snapshot();
    Stamp(64, 64); // the last column and row have no block of their own
    ASSERT_TRUE(Paint());
    EXPECT_EQ(Type(64, 64), 'R');
    m_doc->Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CPaintTexturesStepTest, AFixUpThatGivesUpLeavesNoTraceAndNoStep)
{
    m_doc->m_CurrentBrush.m_nWidth = m_doc->m_CurrentBrush.m_nHeight = 30;
    m_doc->m_CurrentBrush.BuildFalloffMap();
    Stamp(32, 32);
    // Nine lone corners of rock: 36 blocks to fix at once.
    for (int y = 24; y <= 40; y += 8)
        for (int x = 24; x <= 40; x += 8) {
            CBrushVertex entry;
            entry.x = x;
            entry.y = y;
            entry.index = x + y * 65;
            // The corners are 8 cells apart and share no block, so 9 x 4 = 36 needs all nine
            // painted, and each must lie under the brush.
            ASSERT_TRUE(Wed_IsVertexInFootprint(m_doc->m_nFootprintCount, m_doc->m_Footprint, entry));
            m_doc->m_Selection.AddTail(entry);
        }
    const State before = Snapshot();
    // The corners are already retyped when the fix-up gives up, so the step has to put them back
    // before it reports failure.
    EXPECT_FALSE(Paint());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(m_doc->CanUndo());
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(CPaintTexturesStepTest, AStrokesLaterTicksUndoWithItsFirst)
{
    const State before = Snapshot();
    Stamp(20, 20);
    ASSERT_TRUE(Paint(true));
    Stamp(30, 20);
    ASSERT_TRUE(Paint(false));
    EXPECT_EQ(Type(30, 20), 'R');
    m_doc->Undo();
    EXPECT_EQ(Snapshot(), before);
    // With nothing left to undo, the second tick must have joined the first tick's step instead of
    // adding its own.
    EXPECT_FALSE(m_doc->CanUndo());
}

TEST_F(CPaintTexturesStepTest, NeedsAFootprintATileSetAndAView)
{
    // Each requirement is missing alone: first the footprint with a tile set present, then the
    // tile set with a footprint present.
    m_doc->m_nFootprintCount = 0;
    EXPECT_FALSE(Paint());
    Stamp(20, 20);
    m_doc->ReleaseTileSet();
    EXPECT_FALSE(Paint());
    EXPECT_EQ(Type(20, 20), 'D');
}
