// The mini-map is drawn through the rasterizer into a 128 x 128 target, so
// these tests run on an offscreen device whose window holds that target.
#include "Q_MiniMap.h"
#include "Q_MiniMapMemo.h"

#include "D3D7.h"
#include "D3D7_Texture.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Q_TileSetEntry.h"
#include "Q_World.h"
#include "HeadlessRasterizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRed = 1;
constexpr uint32_t kBlue = 2;
constexpr uint32_t kGreen = 3;
// AddEntry is never called for this code, so looking up its colour finds nothing.
constexpr uint8_t kNoEntry = 9;

// Base pixels: 0xRRGGBBAA.
constexpr uint32_t kRedPixel = 0xFF0000FFu;
constexpr uint32_t kBluePixel = 0x0000FFFFu;
constexpr uint32_t kGreyPixel = 0x808080FFu;
// (0.13, 0.39, 0.45) x 255, truncated.
constexpr uint32_t kWaterPixel = 0x216372FFu;

// Each of red, green and blue within one step of the expected value.
::testing::AssertionResult NearRgb(uint32_t expected, uint32_t actual)
{
    // Shifts 8, 16 and 24 pick blue, green and red. Alpha, in the low byte, is not compared, so
    // tests that care about it check it separately.
    for (uint32_t shift = 8; shift <= 24; shift += 8) {
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        if (std::abs(e - a) > 1)
            return ::testing::AssertionFailure()
                   << std::hex << "expected 0x" << expected << ", got 0x" << actual;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Holds a world with a hand-made terrain and the mini-map drawn from it. A test calls Make first,
// then edits codes, flags or colours through the helpers, and then runs either BuildBase, to look
// at one pixel per tile, or Build, to look at the finished 128 x 128 image.
class Q_MiniMapTest : public ::testing::Test {
  public:
    void SetUp() override
    {
        START_HEADLESS(rasterizer, 200, 160);
        world = std::make_unique<Q_World>();
        world->m_mapKey = "Valley";
    }
    void TearDown() override
    {
        // Both go here, the mini-map first, while the rasterizer member that its textures depend
        // on still exists.
        miniMap.reset();
        world.reset();
    }

    // A w x h terrain owned by the world (in place of the one it had), every
    // code without a colour.
    Q_Terrain& Make(uint32_t w, uint32_t h)
    {
        auto* terrain = new Q_Terrain;
        // The memo test calls Make once per case without clearing the world, so the previous
        // terrain has to be deleted here.
        delete world->m_pTerrain;
        world->m_pTerrain = terrain;
        EXPECT_EQ(terrain->Create(w, h, nullptr), 1);
        // Codes are stored per vertex, not per tile, so a map of w x h tiles has (w + 1) x (h + 1)
        // of them.
        for (uint32_t k = 0; k < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++k)
            terrain->m_pTileCodes[k] = kNoEntry;
        AddEntry(kRed, Q_Color(1.0f, 0.0f, 0.0f));
        AddEntry(kBlue, Q_Color(0.0f, 0.0f, 1.0f));
        AddEntry(kGreen, Q_Color(0.0f, 1.0f, 0.0f));
        return *terrain;
    }
    Q_Terrain& T() { return *world->m_pTerrain; }
    void AddEntry(uint8_t code, const Q_Color& colour)
    {
        // The same entry goes into the list and into the table indexed by code, so that both ways
        // of finding it agree.
        auto* entry = new Q_TileSetEntry;
        entry->code = code;
        entry->color = colour;
        T().m_tileSetEntries.AddTail(entry);
        T().m_pTileSetByCode[code] = entry;
    }
    Q_TerrainVertex& At(uint32_t column, uint32_t row)
    {
        return T().m_pVertices[column + row * T().m_nVertexColumns];
    }
    uint8_t& Code(uint32_t column, uint32_t row)
    {
        return T().m_pTileCodes[column + row * T().m_nVertexColumns];
    }
    void FillCodes(uint8_t (*code)(uint32_t column, uint32_t row))
    {
        for (uint32_t r = 0; r < T().m_nVertexRows; ++r)
            for (uint32_t c = 0; c < T().m_nVertexColumns; ++c)
                Code(c, r) = code(c, r);
    }
    // Every vertex of the rows from `row` up belongs to lake 1, under water.
    void Flood(uint32_t fromRow)
    {
        for (uint32_t r = fromRow; r < T().m_nVertexRows; ++r)
            for (uint32_t c = 0; c < T().m_nVertexColumns; ++c) {
                // Sets only the flag and the body number; the heights stay as they are and no
                // water body is added to the terrain's list.
                At(c, r).flags |= Q_TerrainVertexFlags::kLake;
                At(c, r).waterBody = 1;
            }
    }
    // The base image's pixel of tile (column, row), where BuildBase puts it.
    uint32_t BasePixel(uint32_t column, uint32_t row) const
    {
        // Map rows count upwards and image rows downwards. With a height of 4 and an offset of 2,
        // map row 0 lands in image row 4 + 2 - 0 - 1 = 5 and map row 3 in image row 2.
        const uint32_t y = miniMap->m_nHeight + miniMap->m_nOffsetY - row - 1;
        return miniMap->m_base.GetPixels()[miniMap->m_nOffsetX + column + size_t{y} * miniMap->m_nSize];
    }
    // Builds only the base image of the world's terrain.
    int32_t BuildBase()
    {
        miniMap = std::make_unique<Q_MiniMap>();
        // The base step runs here without Build, so the key is copied by hand.
        miniMap->m_mapKey = world->m_mapKey;
        return miniMap->BuildBase(T());
    }
    int32_t Build(uint32_t requested = 128)
    {
        miniMap = std::make_unique<Q_MiniMap>();
        return miniMap->Build(*world, requested, world->m_pTerrain);
    }
    uint32_t Final(uint32_t x, uint32_t y) const { return miniMap->GetPixels()[x + y * 128]; }

    HeadlessRasterizer rasterizer;
    std::unique_ptr<Q_World> world;
    std::unique_ptr<Q_MiniMap> miniMap;
};

TEST_F(Q_MiniMapTest, BaseImageIsThePowerOfTwoSquareWithTheMapCentredInIt)
{
    struct Case {
        uint32_t w, h, size, offsetX, offsetY;
        float t;
    };
    // The size is the smallest power of two that holds the longer side, and each offset is half of
    // what is left, rounded down. For 5 x 9 that gives 16, (16 - 5) / 2 = 5 and (16 - 9) / 2 = 3.
    // The value t is the smaller offset divided by the size, here 3 / 16.
    const Case cases[] = {
        {64, 64, 64, 0, 0, 0.0f}, {256, 128, 256, 0, 64, 0.0f},      {100, 100, 128, 14, 14, 14.0f / 128.0f},
        {2, 2, 2, 0, 0, 0.0f},    {60, 20, 64, 2, 22, 2.0f / 64.0f}, {5, 9, 16, 5, 3, 3.0f / 16.0f},
    };
    for (const Case& c : cases) {
        world->Clear();
        Make(c.w, c.h);
        ASSERT_EQ(Build(), 1) << c.w << " x " << c.h;
        EXPECT_EQ(miniMap->m_nSize, c.size) << c.w << " x " << c.h;
        EXPECT_EQ(miniMap->m_nOffsetX, c.offsetX) << c.w << " x " << c.h;
        EXPECT_EQ(miniMap->m_nOffsetY, c.offsetY) << c.w << " x " << c.h;
        EXPECT_EQ(miniMap->m_nRowStride, c.w + 1);
        // The same t is cut from all four sides, so the source area stays square and the map keeps
        // its proportions. The shorter side of the map therefore keeps part of its empty band.
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[0].x, c.t);
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[0].y, c.t);
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[1].x, 1.0f - c.t);
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[1].y, c.t);
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[2].x, c.t);
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[2].y, 1.0f - c.t);
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[3].x, 1.0f - c.t);
        EXPECT_FLOAT_EQ(miniMap->m_sourceCorners[3].y, 1.0f - c.t);
    }
}

TEST_F(Q_MiniMapTest, FinalImageIsA128SquareOfRgbaWordsNamedAfterTheMap)
{
    Make(64, 64);
    ASSERT_EQ(Build(), 1);
    EXPECT_EQ(miniMap->m_final.GetSize(), 128u);
    EXPECT_NE(miniMap->GetPixels(), nullptr);
    EXPECT_EQ(miniMap->m_final.GetBitsPerPixel(), 24u); // the default 32-bit format without alpha
    EXPECT_TRUE(miniMap->m_final.GetName() == Q_String("MiniMap_Valley"));
    EXPECT_TRUE(miniMap->m_filtered.GetName() == Q_String("FilteredMiniMap_Valley"));
    EXPECT_EQ(miniMap->m_filtered.GetSize(), 128u);
    EXPECT_EQ(miniMap->m_nOutputSize, 128u);
    EXPECT_EQ(miniMap->m_nRequestedSize, 128u);
    // The base image is gone once the filtered one exists.
    EXPECT_EQ(miniMap->m_base.GetPixels(), nullptr);
    EXPECT_EQ(miniMap->m_base.GetHandle(), nullptr);
    Q_Material* material = Q_HandleToObject(miniMap->m_hMaterial);
    ASSERT_NE(material, nullptr);
}

TEST_F(Q_MiniMapTest, EvenCornersTakeTheirCodesColourAndTheOthersTheMeanOfTheCornersAround)
{
    Make(4, 4);
    // Corners of the 2 x 2 blocks: (0,0) red, (2,0) blue, (0,2) green, (2,2)
    // no colour, (4, *) and (*, 4) red.
    FillCodes([](uint32_t c, uint32_t r) -> uint8_t {
        if (c == 2 && r == 0)
            return kBlue;
        if (c == 0 && r == 2)
            return kGreen;
        if (c == 2 && r == 2)
            return kNoEntry;
        // Code 7 has no entry either. If an odd corner were read by mistake, it would darken a
        // mean or leave grey, and the pixels below would not match.
        if ((c & 1) || (r & 1))
            return 7; // only even corners count
        return kRed;
    });
    ASSERT_EQ(BuildBase(), 1);
    struct Case {
        uint32_t column, row, pixel;
    };
    // Means are truncated: half of 255 gives 0x7F, a quarter 0x3F and three quarters 0xBF. Tile
    // (3, 3) has corner (2, 2) without a colour and three red ones, hence 0xBF. A code without an
    // entry adds black to a mean, but leaves the grey when it is a tile's own corner.
    const Case cases[] = {
        {0, 0, kRedPixel},   {2, 0, kBluePixel},
        {0, 2, 0x00FF00FFu}, {2, 2, kGreyPixel}, // no entry: grey stays
        {1, 0, 0x7F007FFFu},                     // left red, right blue
        {3, 0, 0x7F007FFFu},                     // left blue, right red
        {0, 1, 0x7F7F00FFu},                     // below red, above green
        {2, 1, 0x00007FFFu},                     // below blue, above no entry (black)
        {1, 1, 0x3F3F3FFFu},                     // red, blue, green, none
        {3, 3, 0xBF0000FFu},                     // none, red, red, red
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(NearRgb(c.pixel, BasePixel(c.column, c.row))) << c.column << ", " << c.row;
        EXPECT_EQ(BasePixel(c.column, c.row) & 0xFF, 0xFFu) << c.column << ", " << c.row;
    }
}

TEST_F(Q_MiniMapTest, MapRowZeroIsTheImagesLowestMapRowAndTheBandsAroundAreTransparentBlack)
{
    Make(8, 4); // size 8, y offset 2
    FillCodes([](uint32_t, uint32_t r) -> uint8_t { return r == 0 ? kRed : kBlue; });
    ASSERT_EQ(BuildBase(), 1);
    const uint32_t* pixels = miniMap->m_base.GetPixels();
    for (uint32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(pixels[x + 0 * 8], 0u);
        EXPECT_EQ(pixels[x + 1 * 8], 0u);
        EXPECT_EQ(pixels[x + 6 * 8], 0u);
        EXPECT_EQ(pixels[x + 7 * 8], 0u);
        // Map row 3 lies between corner rows 2 and 4, both blue, so its mean is exact. Map row 1
        // would mix red and blue and is not checked.
        EXPECT_EQ(pixels[x + 2 * 8], kBluePixel) << x; // map row 3
    }
    // Map row 0 sits in image row 5; its odd columns mean red with red.
    EXPECT_EQ(pixels[0 + 5 * 8], kRedPixel);
    EXPECT_EQ(pixels[2 + 5 * 8], kRedPixel);
    EXPECT_EQ(pixels[1 + 5 * 8], kRedPixel);
    EXPECT_EQ(BasePixel(0, 0), kRedPixel);
}

TEST_F(Q_MiniMapTest, WaterTilesAreBlueGreenWhateverTheirCodeAndPinTheirShore)
{
    Make(8, 8);
    FillCodes([](uint32_t, uint32_t) -> uint8_t { return kRed; });
    // Vertex rows 5 to 8 are lake and row 4 is shore. Tile row 4 spans vertex rows 4 and 5 and so
    // counts as water, while tile row 3 touches the shore but no lake vertex and stays dry.
    Flood(5);
    for (uint32_t c = 0; c <= 8; ++c)
        At(c, 4).flags |= Q_TerrainVertexFlags::kShore;
    ASSERT_EQ(BuildBase(), 1);
    for (uint32_t c = 0; c < 8; ++c) {
        EXPECT_EQ(BasePixel(c, 3), kRedPixel) << c;   // dry
        EXPECT_EQ(BasePixel(c, 4), kWaterPixel) << c; // shore to lake
        EXPECT_EQ(BasePixel(c, 6), kWaterPixel) << c; // lake
    }
    // Building the image also writes to the terrain: the shore vertex of a water tile ends up
    // pinned, the vertex of a dry tile does not.
    EXPECT_NE(At(3, 4).flags & Q_TerrainVertexFlags::kPinned, 0u);
    EXPECT_EQ(At(3, 3).flags & Q_TerrainVertexFlags::kPinned, 0u);
}

TEST_F(Q_MiniMapTest, TheTerrainLightingDarkensEveryPixelWaterIncluded)
{
    Make(4, 4);
    FillCodes([](uint32_t, uint32_t) -> uint8_t { return kRed; });
    Flood(3);
    // Half the light everywhere: lit colour 0xFF808080.
    for (uint32_t k = 0; k < 25; ++k)
        T().m_pVertices[k].color = 0x808080;
    At(0, 0).color = 0xFFFFFF; // this one fully lit
    ASSERT_EQ(BuildBase(), 1);
    EXPECT_EQ(BasePixel(0, 0), kRedPixel);
    // A pixel takes the light of its own tile's vertex alone, so tile (1, 0) stays dark beside the
    // fully lit (0, 0). 255 x 128 / 255 is 128, or 0x80; NearRgb allows for one step of rounding.
    EXPECT_TRUE(NearRgb(0x800000FFu, BasePixel(1, 0)));
    EXPECT_TRUE(NearRgb(0x800000FFu, BasePixel(2, 1)));
    EXPECT_TRUE(NearRgb(0x103139FFu, BasePixel(1, 3))); // 0.13, 0.39, 0.45 halved
}

TEST_F(Q_MiniMapTest, FilteredImageShowsTheMapWithItsTopRowsAtTheTop)
{
    Make(64, 64);
    // Left half red, right half blue, the top quarter under water.
    FillCodes([](uint32_t c, uint32_t) -> uint8_t { return c < 32 ? kRed : kBlue; });
    // Image row 10 shows map row 63 - 10 / 2 = 58, above the flood line at 48, and image row 100
    // shows map row 13, on dry ground. A picture drawn upside down would swap the two.
    Flood(48);
    ASSERT_EQ(Build(), 1);
    // Each tile covers 2 x 2 target pixels; well inside every area the colour is exact.
    EXPECT_EQ(Final(20, 100) & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_EQ(Final(100, 100) & 0xFFFFFF00u, 0x0000FF00u);
    EXPECT_EQ(Final(20, 10) & 0xFFFFFF00u, kWaterPixel & 0xFFFFFF00u);
    EXPECT_EQ(Final(100, 10) & 0xFFFFFF00u, kWaterPixel & 0xFFFFFF00u);
    EXPECT_EQ(Final(0, 127) & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_EQ(Final(127, 127) & 0xFFFFFF00u, 0x0000FF00u);
    // The final image is the filtered one.
    for (uint32_t k = 0; k < 128 * 128; k += 97)
        EXPECT_EQ(miniMap->GetPixels()[k], miniMap->m_filtered.GetPixels()[k]) << k;
}

TEST_F(Q_MiniMapTest, WideMapKeepsTheTransparentBandsAboveAndBelowIt)
{
    // The map fills image rows 32 to 95. Rows 40 and 88 are sampled inside it, rows 10 and 120 in
    // the bands.
    Make(128, 64); // base 128, y offset 32: t = 0
    FillCodes([](uint32_t, uint32_t) -> uint8_t { return kGreen; });
    ASSERT_EQ(Build(), 1);
    EXPECT_EQ(miniMap->m_nOffsetY, 32u);
    EXPECT_EQ(Final(64, 10) & 0xFFFFFF00u, 0u);
    EXPECT_EQ(Final(64, 64) & 0xFFFFFF00u, 0x00FF0000u);
    EXPECT_EQ(Final(64, 120) & 0xFFFFFF00u, 0u);
    EXPECT_EQ(Final(5, 40) & 0xFFFFFF00u, 0x00FF0000u);
    EXPECT_EQ(Final(5, 88) & 0xFFFFFF00u, 0x00FF0000u);
}

TEST_F(Q_MiniMapTest, SmallerRequestedSizeDrawsIntoTheMiddleAndLeavesTheRestBlack)
{
    Make(32, 32);
    FillCodes([](uint32_t, uint32_t) -> uint8_t { return kRed; });
    ASSERT_EQ(Build(64), 1);
    // (128 - 64) / 2 = 32, so the picture covers pixels 32 to 95 both ways. The points below lie
    // directly on either side of those edges, 31 and 96 black, 32 and 95 red, to catch a shift by
    // one pixel.
    EXPECT_EQ(miniMap->m_nMarginX, 32u);
    EXPECT_EQ(miniMap->m_nMarginY, 32u);
    const uint32_t black[][2] = {{0, 0}, {31, 64}, {64, 31}, {96, 64}, {64, 96}, {127, 127}};
    for (const auto& p : black)
        EXPECT_EQ(Final(p[0], p[1]) & 0xFFFFFF00u, 0u) << p[0] << ", " << p[1];
    const uint32_t red[][2] = {{32, 32}, {64, 64}, {95, 95}, {33, 94}};
    for (const auto& p : red)
        EXPECT_EQ(Final(p[0], p[1]) & 0xFFFFFF00u, 0xFF000000u) << p[0] << ", " << p[1];
}

TEST_F(Q_MiniMapTest, RequestedSizeOfAtLeast128HasNoMargins)
{
    Make(16, 16);
    // For 200 the formula (128 - 200) / 2 would fall below zero, so the margin has to stop at 0.
    for (uint32_t requested : {128u, 200u}) {
        ASSERT_EQ(Build(requested), 1);
        EXPECT_EQ(miniMap->m_nMarginX, 0u);
        EXPECT_EQ(miniMap->m_nMarginY, 0u);
    }
    ASSERT_EQ(Build(127), 1);
    EXPECT_EQ(miniMap->m_nMarginX, 0u); // (128 - 127) / 2
    ASSERT_EQ(Build(100), 1);
    EXPECT_EQ(miniMap->m_nMarginX, 14u);
}

TEST_F(Q_MiniMapTest, BuildKeepsTheCallersViewport)
{
    Make(16, 16);
    // Position, size and depth range all differ from those of a 128 x 128 target, so a viewport
    // left over from the drawing would show in the checks below.
    Q_Viewport view;
    view.x = 10;
    view.y = 20;
    view.width = 50;
    view.height = 40;
    view.minZ = 0.25f;
    view.maxZ = 0.75f;
    Rast_SetViewport(view);
    ASSERT_EQ(Build(), 1);
    Q_Viewport after;
    Rast_GetViewport(&after);
    EXPECT_EQ(after.x, 10u);
    EXPECT_EQ(after.y, 20u);
    EXPECT_EQ(after.width, 50u);
    EXPECT_EQ(after.height, 40u);
    EXPECT_FLOAT_EQ(after.minZ, 0.25f);
    EXPECT_FLOAT_EQ(after.maxZ, 0.75f);
}

TEST_F(Q_MiniMapTest, WorldWithoutTerrainOrTerrainWithoutCodesGivesNothing)
{
    Make(16, 16);
    Q_Terrain* terrain = world->m_pTerrain;
    // The world's own pointer and the terrain argument are tested one at a time: first the world
    // has none while the argument is valid, then the reverse.
    world->m_pTerrain = nullptr;
    miniMap = std::make_unique<Q_MiniMap>();
    EXPECT_EQ(miniMap->Build(*world, 128, terrain), 0);
    EXPECT_EQ(miniMap->GetPixels(), nullptr);
    // Put back so that the world owns the terrain again and only the null argument can make the
    // next call fail.
    world->m_pTerrain = terrain;
    EXPECT_EQ(miniMap->Build(*world, 128, nullptr), 0);
    EXPECT_EQ(miniMap->GetPixels(), nullptr);
    // Nor does a terrain without ground codes.
    uint8_t* codes = terrain->m_pTileCodes;
    terrain->m_pTileCodes = nullptr;
    EXPECT_EQ(miniMap->Build(*world, 128, terrain), 0);
    // The array must be back in place before the terrain is destroyed, or it would no longer be
    // reachable from its owner.
    terrain->m_pTileCodes = codes;
    EXPECT_EQ(miniMap->GetPixels(), nullptr);
}

TEST_F(Q_MiniMapTest, ResetAndDestructionGiveBackEveryTexture)
{
    Make(16, 16);
    // Counted after Make, so that the difference below comes from the mini-map alone. The base
    // image adds nothing, since it is released during the build.
    const uint32_t before = D3D7_GetTextureRecordCount();
    ASSERT_EQ(Build(), 1);
    EXPECT_EQ(D3D7_GetTextureRecordCount(), before + 2); // final and filtered
    miniMap->Reset();
    EXPECT_EQ(D3D7_GetTextureRecordCount(), before);
    EXPECT_EQ(miniMap->GetPixels(), nullptr);
    EXPECT_EQ(miniMap->m_nSize, 0u);
    EXPECT_EQ(miniMap->m_nWidth, 0u);
    EXPECT_EQ(miniMap->m_nOffsetY, 0u);
    EXPECT_EQ(miniMap->m_hMaterial, nullptr);
    // Builds once more so that the destructor, without a Reset before it, is tested as well.
    ASSERT_EQ(Build(), 1);
    miniMap.reset();
    EXPECT_EQ(D3D7_GetTextureRecordCount(), before);
}

TEST_F(Q_MiniMapTest, StoredBlockHoldsTheImageAs565Pixels)
{
    Make(64, 64);
    FillCodes([](uint32_t c, uint32_t) -> uint8_t { return c < 32 ? kRed : kBlue; });
    Flood(48);
    ASSERT_EQ(Build(), 1);
    ASSERT_EQ(miniMap->StoreInWorld(*world), 1);
    EXPECT_EQ(world->m_miniMap[20 + 100 * 128], 0xF800u);
    EXPECT_EQ(world->m_miniMap[100 + 100 * 128], 0x001Fu);
    // 0x21 >> 3 is 4, 0x63 >> 2 is 24 and 0x72 >> 3 is 14; 4 << 11 | 24 << 5 | 14 gives 0x230E.
    EXPECT_EQ(world->m_miniMap[20 + 10 * 128], 0x230Eu); // 0x21, 0x63, 0x72
    for (uint32_t k = 0; k < 128 * 128; k += 61)
        EXPECT_EQ(world->m_miniMap[k], Q_RGBAToRGB565(miniMap->GetPixels()[k])) << k;
}

TEST_F(Q_MiniMapTest, WhiteAndRedConvertToTheirFullFiveSixFiveValues)
{
    Make(4, 4);
    ASSERT_EQ(Build(), 1);
    // Writes straight into the mini-map's own pixels, so the conversion can be checked on chosen
    // words instead of drawn ones. Their alpha byte is 0 and must not affect the result.
    uint32_t* pixels = const_cast<uint32_t*>(miniMap->GetPixels());
    pixels[0] = 0xFFFFFF00u;
    pixels[1] = 0xFF000000u;
    pixels[2] = 0x07030700u; // below every kept bit
    ASSERT_EQ(miniMap->StoreInWorld(*world), 1);
    EXPECT_EQ(world->m_miniMap[0], 0xFFFFu);
    EXPECT_EQ(world->m_miniMap[1], 0xF800u);
    EXPECT_EQ(world->m_miniMap[2], 0x0000u);
}

TEST_F(Q_MiniMapTest, NoImageLeavesTheWorldsBlockAsItWas)
{
    // A marker in the block shows whether StoreInWorld wrote anything before it gave up.
    world->m_miniMap[5] = 0x1234;
    Q_MiniMap empty;
    EXPECT_EQ(empty.StoreInWorld(*world), 0);
    EXPECT_EQ(world->m_miniMap[5], 0x1234u);
}

// The block a fresh drawing of the world's terrain stores.
std::vector<uint16_t> FreshBlock(Q_World& world)
{
    Q_MiniMap fresh;
    // These are EXPECT checks because the ASSERT macros return without a value and cannot be used
    // in a function that returns a vector.
    EXPECT_EQ(fresh.Build(world, 128, world.m_pTerrain), 1);
    // The picture is stored in a separate world, so the block under test is not overwritten by the
    // one it is compared with.
    Q_World scratch;
    EXPECT_EQ(fresh.StoreInWorld(scratch), 1);
    return std::vector<uint16_t>(scratch.m_miniMap, scratch.m_miniMap + 128 * 128);
}

std::vector<uint16_t> Block(const Q_World& world)
{
    return std::vector<uint16_t>(world.m_miniMap, world.m_miniMap + 128 * 128);
}

TEST_F(Q_MiniMapTest, AMemoStoresTheFreshPictureAndDrawsAgainOnlyWhenWhatItShowsChanged)
{
    struct Case {
        const char* name;
        void (*edit)(Q_MiniMapTest&);
        bool redrawn;
    };
    // Each edit runs between two stores, and redrawn says whether the second one has to draw.
    // Heights do not appear in the picture, while shade changes the lit colour. A new map key
    // forces a drawing although the pixels stay the same.
    const Case cases[] = {
        {"nothing", [](Q_MiniMapTest&) {}, false},
        {"heights alone", [](Q_MiniMapTest& t) { t.At(10, 10).height += 4.0f; }, false},
        {"a ground type", [](Q_MiniMapTest& t) { t.Code(20, 40) = kBlue; }, true},
        {"water", [](Q_MiniMapTest& t) { t.Flood(60); }, true},
        {"a shaded vertex", [](Q_MiniMapTest& t) { t.At(30, 30).shade[0] = 10; }, true},
        {"another map key", [](Q_MiniMapTest& t) { t.world->m_mapKey = "Ridge"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new terrain and a new memo for each case keep earlier edits out and start the draw
        // count at zero.
        Make(64, 64);
        FillCodes([](uint32_t c, uint32_t) -> uint8_t { return c < 32 ? kRed : kGreen; });
        Q_MiniMapMemo memo;
        ASSERT_TRUE(memo.StoreInWorld(*world, T()));
        EXPECT_EQ(memo.GetDrawCount(), 1u);
        EXPECT_EQ(Block(*world), FreshBlock(*world));
        const std::vector<uint16_t> before = Block(*world);
        c.edit(*this);
        // Wipes the block, so the second store has to write the picture even when it draws
        // nothing. Without this, the result of the first store would satisfy the comparison.
        std::fill(world->m_miniMap, world->m_miniMap + 128 * 128, uint16_t(0x1234));
        ASSERT_TRUE(memo.StoreInWorld(*world, T()));
        EXPECT_EQ(memo.GetDrawCount(), c.redrawn ? 2u : 1u);
        EXPECT_EQ(Block(*world), FreshBlock(*world));
        // A different key alone leaves the pixels equal, so that case is left out of this check.
        if (c.redrawn && std::string(c.name) != "another map key") {
            EXPECT_NE(Block(*world), before);
        }
        // The world outlives the case, so the key one of the edits replaced is set back for the
        // next.
        world->m_mapKey = "Valley";
    }
}

// Every base pixel is the tile's colour (its corner's code, or the mean of
// the codes around it) or water, times the vertex's lit colour, as Q_Color
// modulates and truncates, on ground of mixed codes, shades and water.
TEST_F(Q_MiniMapTest, EveryBasePixelIsTheTileColourTimesTheLitColourAsColoursMultiply)
{
    Make(40, 24);
    // Every light has three different channel values, so mixing up channels or lights would change
    // the result.
    T().m_lights[0].color = Q_Color(0.9f, 0.7f, 0.4f);
    T().m_lights[1].color = Q_Color(0.2f, 0.3f, 0.6f);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        // A fixed seed makes the ground the same in every run. The upper 16 bits are used because
        // the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const uint8_t choices[4] = {kRed, kBlue, kGreen, kNoEntry};
    for (uint32_t r = 0; r < T().m_nVertexRows; ++r)
        for (uint32_t c = 0; c < T().m_nVertexColumns; ++c) {
            Code(c, r) = choices[next() % 4];
            At(c, r).shade[0] = static_cast<uint8_t>(next());
            At(c, r).shade[1] = static_cast<uint8_t>(next());
            // Opaque, with one draw filling bits 8 to 23 and another the low byte.
            At(c, r).color = 0xFF000000u | next() << 8 | (next() & 0xFF);
        }
    Flood(18);
    ASSERT_EQ(BuildBase(), 1);
    // Used only for means, where a code without an entry counts as opaque black.
    const auto colourOf = [this](uint8_t code) {
        Q_Color colour;
        return T().GetTileSetColor(code, colour) ? colour : Q_Color(0xFF000000u);
    };
    for (uint32_t i = 0; i < 24; ++i)
        for (uint32_t j = 0; j < 40; ++j) {
            Q_TerrainVertex& v = At(j, i);
            // Starts as the colour for tiles without one; GetTileSetColor leaves it in place when
            // the code has no entry.
            Q_Color colour(Q_MiniMap::kNoColor);
            if (T().TestWaterTriangles(&v)) {
                colour = Q_Color(Q_MiniMap::kWaterRed, Q_MiniMap::kWaterGreen, Q_MiniMap::kWaterBlue, 1.0f);
            } else if (i % 2 == 0 && j % 2 == 0) {
                T().GetTileSetColor(Code(j, i), colour);
            } else {
                std::vector<uint8_t> around;
                // An odd index is at least 1, and the tiles stop at 39 and 23 while the vertices
                // run to 40 and 24, so both neighbours exist. Tile (3, 2) averages corners 2 and 4
                // of row 2, and tile (3, 3) the four even corners around it.
                if (i % 2 == 0)
                    around = {Code(j - 1, i), Code(j + 1, i)};
                else if (j % 2 == 0)
                    around = {Code(j, i - 1), Code(j, i + 1)};
                else
                    around = {Code(j - 1, i - 1), Code(j + 1, i - 1), Code(j - 1, i + 1), Code(j + 1, i + 1)};
                float r = 0.0f, g = 0.0f, b = 0.0f;
                for (uint8_t code : around) {
                    const Q_Color entry = colourOf(code);
                    r += entry.r;
                    g += entry.g;
                    b += entry.b;
                }
                const float n = static_cast<float>(around.size());
                colour.Set(r / n, g / n, b / n, 1.0f);
            }
            // The light is applied after the mean, still in floating point, and the colour becomes
            // bytes only in GetRGBA. Truncating earlier could lose a step and break the exact
            // comparison.
            colour *= Q_Color(T().ComputeLitColor(v));
            ASSERT_EQ(BasePixel(j, i), colour.GetRGBA()) << j << ", " << i;
        }
}
