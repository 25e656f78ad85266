#include "CTileTransitions.h"

#include "CTileSet.h"

#include "DocFixture.h"
#include "TileSetWriter.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

uint32_t Key(const char* corners)
{
    return uint32_t(uint8_t(corners[0])) << 24 | uint32_t(uint8_t(corners[1])) << 16 |
           uint32_t(uint8_t(corners[2])) << 8 | uint32_t(uint8_t(corners[3]));
}

// Small terrains of one type with a tile set of dirt, grass and rock ("Trans",
// no textures) whose supported combinations each test chooses by excluding
// the others.
class CTileTransitionsTest : public DocEngineFixture {
  protected:
    void MakeTerrain(uint32_t width, uint32_t height, char fill)
    {
        m_terrain = std::make_unique<Q_Terrain>();
        ASSERT_TRUE(m_terrain->Create(width, height, nullptr));
        for (uint32_t i = 0; i < m_terrain->m_nVertexColumns * m_terrain->m_nVertexRows; ++i)
            m_terrain->m_pTileCodes[i] = uint8_t(fill);
        m_changed.assign(size_t(m_terrain->m_nVertexColumns) * m_terrain->m_nVertexRows, 0);
    }
    void OpenSet(const std::vector<const char*>& excluded)
    {
        tileset::TileSet file;
        file.version = 1;
        for (const auto& [name, code] : {std::pair{"Grass", 'G'}, std::pair{"Dirt", 'D'}, std::pair{"Rock", 'R'}}) {
            tileset::Entry& entry = file.entries.emplace_back();
            entry.name = tileset::Text(name);
            entry.code = uint8_t(code);
        }
        for (const char* combination : excluded)
            file.tiles.push_back(tileset::Text(combination));
        ASSERT_TRUE(tileset::WriteFile(file, Folder() / "Terrain" / "Trans.tts"));
        m_set = std::make_unique<CTileSet>(nullptr);
        ASSERT_TRUE(m_set->Open(Q_String("Trans")));
    }
    void TearDown() override
    {
        m_terrain.reset();
        m_set.reset();
        DocEngineFixture::TearDown();
    }

    int32_t Index(int32_t c, int32_t r) const { return c + r * int32_t(m_terrain->m_nVertexColumns); }
    char& Type(int32_t c, int32_t r) { return reinterpret_cast<char&>(m_terrain->m_pTileCodes[Index(c, r)]); }
    // Paints a type onto texture vertices as the Paint Textures step does and
    // runs the fix-up; `saved` comes back with every changed state.
    bool Paint(char type, const std::vector<std::pair<int32_t, int32_t>>& vertices,
               Q_List<CVertexTextureState>& saved, std::function<int32_t()> draw = [] { return 0; })
    {
        std::vector<CBrushVertex> painted;
        for (const auto& [c, r] : vertices) {
            saved.AddTail({Index(c, r), m_terrain->m_pVertices[Index(c, r)].texture, uint8_t(Type(c, r))});
            Type(c, r) = type;
            m_changed[size_t(Index(c, r))] = 1;
            CBrushVertex entry;
            entry.index = Index(c, r);
            entry.x = c;
            entry.y = r;
            painted.push_back(entry);
        }
        CTileTransitions transitions(*m_terrain, *m_set, m_changed, std::move(draw));
        return transitions.Resolve(painted, saved);
    }
    // Every whole block's key has a tile.
    void ExpectEveryBlockSupported()
    {
        CTileTransitions transitions(*m_terrain, *m_set, m_changed, [] { return 0; });
        for (int32_t r = 0; r + 2 <= int32_t(m_terrain->m_nHeight); r += 2)
            for (int32_t c = 0; c + 2 <= int32_t(m_terrain->m_nWidth); c += 2)
                EXPECT_NE(m_set->FindTile(transitions.BlockKey(c, r)), nullptr) << "block " << c << "," << r;
    }
    // The vertices whose type is not `fill`, as "c,r=T".
    std::set<std::string> Retyped(char fill)
    {
        std::set<std::string> out;
        for (int32_t r = 0; r <= int32_t(m_terrain->m_nHeight); ++r)
            for (int32_t c = 0; c <= int32_t(m_terrain->m_nWidth); ++c)
                if (Type(c, r) != fill)
                    out.insert(std::to_string(c) + "," + std::to_string(r) + "=" + Type(c, r));
        return out;
    }

    std::unique_ptr<Q_Terrain> m_terrain;
    std::unique_ptr<CTileSet> m_set;
    std::vector<uint8_t> m_changed;
};

} // namespace

TEST_F(CTileTransitionsTest, PacksTheFourCornersIntoTheBlockKeyAsTheTerrainDoes)
{
    MakeTerrain(8, 8, 'D');
    OpenSet({});
    Type(2, 6) = 'G'; // (c, r+2)
    Type(4, 6) = 'R'; // (c+2, r+2)
    Type(2, 4) = 'D'; // (c, r)
    Type(4, 4) = 'G'; // (c+2, r)
    CTileTransitions transitions(*m_terrain, *m_set, m_changed, [] { return 0; });
    EXPECT_EQ(transitions.BlockKey(2, 4), Key("GRDG"));
    EXPECT_EQ(transitions.BlockKey(2, 4), m_terrain->GetBlockTileCodes(2, 4));
}

TEST_F(CTileTransitionsTest, SurroundsAPaintedTypeWithTheTypeThatJoinsItToTheField)
{
    // Dirt and rock never share a block: rock on a dirt field needs grass around it.
    MakeTerrain(16, 16, 'D');
    OpenSet({"Binary_DR", "Ternary_DGR"});
    Q_List<CVertexTextureState> saved;
    ASSERT_TRUE(Paint('R', {{8, 8}}, saved));
    EXPECT_EQ(Retyped('D'), (std::set<std::string>{"6,6=G", "8,6=G", "10,6=G", "6,8=G", "8,8=R", "10,8=G",
                                                   "6,10=G", "8,10=G", "10,10=G"}));
    ExpectEveryBlockSupported();

    // Every changed vertex is saved once, with its state before the paint.
    std::map<int32_t, int> times;
    for (const Q_ListNode<CVertexTextureState>* node = saved.head; node; node = node->next) {
        ++times[node->item.nIndex];
        EXPECT_EQ(node->item.nType, 'D');
    }
    for (const auto& [index, n] : times)
        EXPECT_EQ(n, 1) << "vertex " << index;
    for (int32_t c : {6, 8, 10})
        for (int32_t r : {6, 8, 10})
            EXPECT_EQ(times.count(Index(c, r)), 1u) << c << "," << r;
    EXPECT_EQ(saved.head->item.nIndex, Index(8, 8)) << "the painted vertex stays first";
    for (int32_t index = 0; index < int32_t(m_changed.size()); ++index)
        ASSERT_EQ(m_changed[size_t(index)], 0) << "no flag outlives the operation";
}

TEST_F(CTileTransitionsTest, PrefersATypeAlreadyOnTheBlocksRing)
{
    // Without ternary tiles, the block with dirt, grass and painted rock must
    // lose one type; dirt lies on its ring (cost 10) and rock does not (11).
    MakeTerrain(16, 16, 'D');
    OpenSet({"Ternary_DGR"});
    Type(10, 10) = 'G';
    Q_List<CVertexTextureState> saved;
    ASSERT_TRUE(Paint('R', {{8, 8}}, saved));
    EXPECT_EQ(Retyped('D'), (std::set<std::string>{"8,8=R"}));
    ExpectEveryBlockSupported();
}

TEST_F(CTileTransitionsTest, ChangesNoOtherVertexWhereTheBlocksAroundAreSupported)
{
    MakeTerrain(8, 8, 'D');
    OpenSet({"Binary_DR", "Ternary_DGR"});
    Q_List<CVertexTextureState> saved;
    ASSERT_TRUE(Paint('G', {{4, 4}}, saved));
    EXPECT_EQ(Retyped('D'), (std::set<std::string>{"4,4=G"}));
    // The four blocks' textures were chosen again: their lowest corners are saved.
    std::set<int32_t> indices;
    for (const Q_ListNode<CVertexTextureState>* node = saved.head; node; node = node->next)
        indices.insert(node->item.nIndex);
    for (const auto& [c, r] : {std::pair{2, 2}, std::pair{4, 2}, std::pair{2, 4}})
        EXPECT_EQ(indices.count(Index(c, r)), 1u) << c << "," << r;
}

TEST_F(CTileTransitionsTest, LeavesPaintOnTheMapEdgesWithoutFixingUp)
{
    struct Case {
        const char* name;
        int32_t c, r;
    };
    const Case cases[] = {{"first column", 0, 4}, {"last column", 8, 4}, {"first row", 4, 0}, {"last row", 4, 8}};
    for (const Case& c : cases) {
        MakeTerrain(8, 8, 'D');
        OpenSet({"Binary_DR", "Ternary_DGR"});
        Q_List<CVertexTextureState> saved;
        EXPECT_TRUE(Paint('R', {{c.c, c.r}}, saved)) << c.name;
        EXPECT_EQ(Retyped('D').size(), 1u) << c.name;
    }
}

TEST_F(CTileTransitionsTest, NeverTouchesBlocksThatReachPastAnOddSizedGrid)
{
    // On 7 x 7 cells the texture vertex of column 6 has no whole block to its
    // right; its neighbours in the next row must stay as they are.
    MakeTerrain(7, 7, 'D');
    OpenSet({"Binary_DR", "Ternary_DGR"});
    Q_List<CVertexTextureState> saved;
    ASSERT_TRUE(Paint('R', {{6, 4}}, saved));
    for (const std::string& v : Retyped('D')) {
        const int32_t c = std::stoi(v.substr(0, v.find(',')));
        EXPECT_GE(c, 4) << v;
    }
    EXPECT_EQ(Type(4, 4), 'G');
    EXPECT_EQ(Type(4, 2), 'G');
    EXPECT_EQ(Type(4, 6), 'G');
}

TEST_F(CTileTransitionsTest, KeepsLockedCornersAndSucceedsWhenNoChoiceFits)
{
    // A locked dirt corner beside painted rock: no tile joins them, so the
    // fix-up gives the blocks up, changes nothing more and still succeeds.
    MakeTerrain(8, 8, 'G');
    OpenSet({"Binary_DR", "Ternary_DGR"});
    Type(6, 4) = 'D';
    m_changed[size_t(Index(6, 4))] = 1;
    Q_List<CVertexTextureState> saved;
    EXPECT_TRUE(Paint('R', {{4, 4}}, saved));
    EXPECT_EQ(Retyped('G'), (std::set<std::string>{"4,4=R", "6,4=D"}));
}

TEST_F(CTileTransitionsTest, GivesUpWhenTooManyBlocksMustBeChosenAtOnce)
{
    MakeTerrain(64, 64, 'D');
    OpenSet({"Binary_DR", "Ternary_DGR"});
    // Ten lone rock corners: forty blocks without a tile at once.
    std::vector<std::pair<int32_t, int32_t>> vertices;
    for (int32_t k = 0; k < 10; ++k)
        vertices.push_back({8 + 8 * (k % 5), 8 + 16 * (k / 5)});
    Q_List<CVertexTextureState> saved;
    EXPECT_FALSE(Paint('R', vertices, saved));
    EXPECT_EQ(Retyped('D').size(), 10u) << "no corner was retyped";
}

TEST_F(CTileTransitionsTest, ChoosesAVariantByTheDrawnNumber)
{
    // The demo set's grass has 13 variants: weights 10 10 9 9 9 1 3 3 1 9 9 9 9 9.
    struct Case {
        int32_t draw;
        int variant; // 0 the tile itself
    };
    const Case cases[] = {{0, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {48, 5}, {49, 6}, {91, 12}, {92, 13}, {100, 13}};
    for (const Case& c : cases) {
        MakeTerrain(8, 8, 'G');
        CTileSet meadow(m_terrain.get());
        ASSERT_TRUE(meadow.Open(Q_String("Meadow")));
        const CTerrainTile* grass = meadow.FindTile(Key("GGGG"));
        ASSERT_NE(grass, nullptr);
        ASSERT_EQ(grass->m_Variants.size(), 13u);
        const Q_TextureHandle expected = c.variant ? grass->m_Variants[size_t(c.variant - 1)]->m_hTexture
                                                   : grass->m_hTexture;
        ASSERT_NE(expected, nullptr);

        std::vector<CBrushVertex> painted(1);
        painted[0].x = painted[0].y = 4;
        painted[0].index = Index(4, 4);
        m_changed[size_t(Index(4, 4))] = 1;
        Q_List<CVertexTextureState> saved;
        int draws = 0;
        CTileTransitions transitions(*m_terrain, meadow, m_changed, [&] {
            ++draws;
            return c.draw;
        });
        ASSERT_TRUE(transitions.Resolve(painted, saved));
        for (const auto& [bc, br] : {std::pair{2, 2}, std::pair{4, 2}, std::pair{2, 4}, std::pair{4, 4}})
            EXPECT_EQ(m_terrain->GetVertexTexture(uint32_t(bc), uint32_t(br)), expected)
                << "draw " << c.draw << ", block " << bc << "," << br;
        EXPECT_EQ(m_terrain->GetVertexTexture(0, 0), nullptr) << "blocks away from the paint keep theirs";
        m_terrain.reset();
    }
}

TEST_F(CTileTransitionsTest, LeavesABlockWithoutTextureWhenTheWeightsFallShort)
{
    MakeTerrain(8, 8, 'G');
    CTileSet meadow(m_terrain.get());
    ASSERT_TRUE(meadow.Open(Q_String("Meadow")));
    auto* grass = const_cast<CTerrainTile*>(meadow.FindTile(Key("GGGG")));
    ASSERT_NE(grass, nullptr);
    grass->m_nWeight = 40;
    for (CTerrainTile* variant : grass->m_Variants)
        variant->m_nWeight = 2; // 40 + 13 x 2 = 66
    m_terrain->SetVertexTexture(4, 4, grass->m_hTexture);
    std::vector<CBrushVertex> painted(1);
    painted[0].x = painted[0].y = 4;
    painted[0].index = Index(4, 4);
    m_changed[size_t(Index(4, 4))] = 1;
    Q_List<CVertexTextureState> saved;
    CTileTransitions transitions(*m_terrain, meadow, m_changed, [] { return 95; });
    ASSERT_TRUE(transitions.Resolve(painted, saved));
    EXPECT_EQ(m_terrain->GetVertexTexture(4, 4), nullptr);
    m_terrain.reset();
}
