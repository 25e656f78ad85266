/*
 * Writes a colour table to a temporary database file, loads it through CDataTables into
 * Q_TeamColors and compares the colours and tinted mask textures that come back. GetColor is
 * static yet answers from what Load filled in and Clear emptied, so tests share that state and the
 * fixture clears it after each one. The tests that make textures start the headless rasterizer
 * first, write a small TGA mask and then ask GetTeamTexture for it by path and team number.
 */
#include "Q_TeamColors.h"

#include "CDataTables.h"
#include "D3D7.h"
#include "GameDbWriter.h"
#include "Q_Rasterizer.h"
#include "Q_Texture.h"
#include "Q_TextureMgr.h"
#include "TempDir.h"
#include "EnginePaths.h"
#include "HeadlessRasterizer.h"
#include "TextureContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A "Data_TeamColors" table with one row per colour given.
gamedb::Database TeamColorDatabase(const std::vector<std::vector<double>>& colours, bool withB = true)
{
    gamedb::Table table;
    table.name = "Data_TeamColors";
    table.columns = {
        {"TeamColor", gamedb::kTypeString}, {"R", gamedb::kTypeFloat}, {"G", gamedb::kTypeFloat}};
    // Without B only the column's declaration is left out; the rows below still carry the blue
    // cell.
    if (withB)
        table.columns.push_back({"B", gamedb::kTypeFloat});
    int n = 0;
    // Each colour needs at least three values, since c[0] to c[2] are read unchecked. Rows are
    // named Team0, Team1 and so on in the order given.
    for (const std::vector<double>& c : colours)
        table.rows.push_back({gamedb::Cell("Team" + std::to_string(n++)), c[0], c[1], c[2]});
    gamedb::Database db;
    db.tables.push_back(table);
    return db;
}

// An uncompressed 32-bit TGA, top row first, of 0xRRGGBBAA pixels.
void WriteTga(const std::filesystem::path& path, uint32_t width, uint32_t height,
              const std::vector<uint32_t>& rgba)
{
    // The 18 header bytes start as zero, which in a TGA means no id text and no colour map. Sizes
    // are stored low byte first, so a width of 2 becomes 2, 0.
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<uint8_t>(width);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    // The file wants blue first, so 0x12345678 is written as the bytes 56 34 12 78.
    for (uint32_t p : rgba) {
        bytes.push_back(static_cast<uint8_t>(p >> 8));  // blue
        bytes.push_back(static_cast<uint8_t>(p >> 16)); // green
        bytes.push_back(static_cast<uint8_t>(p >> 24)); // red
        bytes.push_back(static_cast<uint8_t>(p));       // alpha
    }
    // Binary mode keeps a 0x0A colour byte from being expanded to a line ending on Windows. The
    // stream closes on return, so the mask is complete before a caller loads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Q_TeamColorsTest : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // The colours go first, while the texture manager behind their textures is still up. This
        // also takes GetColor back to its answer for no table, which the next test may rely on.
        colors.Clear();
        HeadlessRasterizer::Reset();
        rasterizer.DropWindow();
        Q_TextureMgr::Shutdown();
    }

    // An ASSERT here leaves only this helper, not the calling test, which then runs on without the
    // new colours.
    void LoadColours(const gamedb::Database& db)
    {
        const std::filesystem::path path = temp / "Varkhold.dat";
        ASSERT_TRUE(gamedb::WriteFile(db, path));
        ASSERT_EQ(tables.Load(EnginePath(path)), 1);
        // Load takes no argument, so the database has to be set before it. The object gets the
        // address of tables, which is declared earlier in the fixture and therefore outlives it.
        colors.SetDatabase(&tables);
        colors.Load();
    }

    TempDir temp;
    CDataTables tables;
    Q_TeamColors colors;
    HeadlessRasterizer rasterizer;
};

// The position in the list is the team number. The values are exact in float, so nothing is lost
// on the way through the file.
const std::vector<std::vector<double>> kEightTeams = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0.5, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {0.5, 0.5, 0.5},
};

} // namespace

TEST_F(Q_TeamColorsTest, ReadsTheEightColoursInTableOrder)
{
    LoadColours(TeamColorDatabase(kEightTeams));
    for (int32_t team = 0; team < 8; ++team) {
        const Q_Color colour = Q_TeamColors::GetColor(team);
        EXPECT_FLOAT_EQ(colour.r, static_cast<float>(kEightTeams[team][0])) << team;
        EXPECT_FLOAT_EQ(colour.g, static_cast<float>(kEightTeams[team][1])) << team;
        EXPECT_FLOAT_EQ(colour.b, static_cast<float>(kEightTeams[team][2])) << team;
        EXPECT_FLOAT_EQ(colour.a, 1.0f);
    }
}

TEST_F(Q_TeamColorsTest, NoTeamAndNoTableGiveOpaqueBlack)
{
    // Team 3 is a valid number, but no table has been loaded yet.
    EXPECT_EQ(Q_TeamColors::GetColor(3).packed, 0xFF000000u);
    LoadColours(TeamColorDatabase(kEightTeams));
    EXPECT_EQ(Q_TeamColors::GetColor(-1).packed, 0xFF000000u);
    // Teams past the table are refused rather than read beyond it.
    EXPECT_EQ(Q_TeamColors::GetColor(8).packed, 0xFF000000u);
    // Another negative number gets the same answer as -1, so -1 is not a special case.
    EXPECT_EQ(Q_TeamColors::GetColor(-7).packed, 0xFF000000u);
    colors.Clear();
    EXPECT_EQ(Q_TeamColors::GetColor(0).packed, 0xFF000000u);
}

TEST_F(Q_TeamColorsTest, AShortTableLeavesTheRemainingTeamsTransparentBlack)
{
    LoadColours(TeamColorDatabase({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {2.5, -1, 0.25}}));
    // Packed colours are 0xAARRGGBB: (1, 0, 0) with full alpha gives 0xFFFF0000.
    EXPECT_EQ(Q_TeamColors::GetColor(0).packed, 0xFFFF0000u);
    // Values are clamped to 0..1.
    EXPECT_FLOAT_EQ(Q_TeamColors::GetColor(4).r, 1.0f);
    EXPECT_FLOAT_EQ(Q_TeamColors::GetColor(4).g, 0.0f);
    EXPECT_FLOAT_EQ(Q_TeamColors::GetColor(4).b, 0.25f);
    // Teams 5 to 7 are in range but have no row, so even their alpha is 0, unlike the opaque black
    // of a refused team.
    for (int32_t team = 5; team < 8; ++team)
        EXPECT_EQ(Q_TeamColors::GetColor(team).packed, 0u) << team;
}

TEST_F(Q_TeamColorsTest, AMissingColumnOrTableLeavesEveryColourTransparentBlack)
{
    // R and G are present, yet no colour is taken from a table that lacks B.
    LoadColours(TeamColorDatabase(kEightTeams, false));
    for (int32_t team = 0; team < 8; ++team)
        EXPECT_EQ(Q_TeamColors::GetColor(team).packed, 0u);

    gamedb::Database other;
    other.tables.push_back({"Data_Units", {{"Name", gamedb::kTypeString}}, {{gamedb::Cell("Spear")}}});
    // Clear takes GetColor back to opaque black, so the 0 checked below can only come from the
    // second Load, which finds no Data_TeamColors table.
    colors.Clear();
    LoadColours(other);
    EXPECT_EQ(Q_TeamColors::GetColor(0).packed, 0u);
}

TEST_F(Q_TeamColorsTest, NoTextureForAnEmptyNameOrNoTeam)
{
    LoadColours(TeamColorDatabase(kEightTeams));
    EXPECT_EQ(colors.GetTeamTexture(Q_String(), 2), nullptr);
    EXPECT_EQ(colors.GetTeamTexture(Q_String("mask.tga"), -1), nullptr);
    // Refused requests leave no cache entry behind.
    EXPECT_EQ(colors.GetTextures().count, 0u);
}

TEST_F(Q_TeamColorsTest, TheFillCallbackIgnoresAnEntryNoCacheHolds)
{
    ASSERT_EQ(Q_TextureMgr::Init(16), 1);
    const std::filesystem::path mask = temp / "mask.tga";
    WriteTga(mask, 1, 1, {0x000000FFu});
    // The name, the team and the mask file all fit together; the only thing wrong with this entry
    // is that the cache does not hold it.
    Q_TeamTexture stray;
    stray.strName = EnginePath(mask) + Q_String("_003");
    stray.nTeam = 3;
    Q_Image image;
    image.Clear();
    EXPECT_EQ(Q_TeamColors::FillTeamTexture(&image, &stray), 0);
    EXPECT_EQ(image.pPixels, nullptr);
}

TEST_F(Q_TeamColorsTest, TintsOnlyBlackPixelsWithTheTeamColour)
{
    START_HEADLESS(rasterizer, 64, 64);
    LoadColours(TeamColorDatabase(kEightTeams));
    const std::filesystem::path mask = temp / "mask.tga";
    // Opaque black, nearly black with blue 1, black with alpha 0x80, and an ordinary colour. The
    // second shows that the match is exact, the third that alpha plays no part in it.
    WriteTga(mask, 2, 2, {0x000000FFu, 0x00000100u, 0x00000080u, 0x12345678u});

    // Team 3 is (1, 0.5, 0): black becomes 0xFF7F00, the low byte stays.
    Q_TextureHandle handle = colors.GetTeamTexture(EnginePath(mask), 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(TextureName(handle), std::string(EnginePath(mask).GetAnsi()) + "_003");
    // What reached the surface, as 0xAARRGGBB words.
    const std::vector<uint32_t> argb = TextureArgb(handle);
    ASSERT_EQ(argb.size(), 4u);
    // Green 0.5 x 255 = 127.5 is cut down to 127, which is 0x7F.
    EXPECT_EQ(argb[0], 0xFFFF7F00u);
    EXPECT_EQ(argb[1], 0x00000001u);
    EXPECT_EQ(argb[2], 0x80FF7F00u);
    EXPECT_EQ(argb[3], 0x78123456u);
}

TEST_F(Q_TeamColorsTest, MakesEachMaskAndTeamOnce)
{
    START_HEADLESS(rasterizer, 64, 64);
    LoadColours(TeamColorDatabase(kEightTeams));
    const std::filesystem::path mask = temp / "mask.tga";
    WriteTga(mask, 1, 1, {0x000000FFu});
    const Q_String name = EnginePath(mask);

    Q_TextureHandle first = colors.GetTeamTexture(name, 2);
    ASSERT_NE(first, nullptr);
    // Counted after the first request, so a second texture made for the same pair would show.
    const uint32_t textures = Q_TextureMgr::GetTextureCount();
    EXPECT_EQ(colors.GetTeamTexture(name, 2), first);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), textures);
    EXPECT_EQ(colors.GetTextures().count, 1u);

    Q_TextureHandle other = colors.GetTeamTexture(name, 7);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(TextureName(other), std::string(name.GetAnsi()) + "_007");
    EXPECT_EQ(colors.GetTextures().count, 2u);
    EXPECT_EQ(TextureName(colors.GetTeamTexture(name, 0)), std::string(name.GetAnsi()) + "_000");
}

TEST_F(Q_TeamColorsTest, AMissingMaskIsCachedAndNotTriedAgain)
{
    START_HEADLESS(rasterizer, 64, 64);
    LoadColours(TeamColorDatabase(kEightTeams));
    const Q_String name = EnginePath(temp / "absent.tga");
    // The failure itself takes up an entry: the handle is null but the count becomes 1.
    EXPECT_EQ(colors.GetTeamTexture(name, 1), nullptr);
    EXPECT_EQ(colors.GetTextures().count, 1u);
    // Written now, the mask is still not loaded for that team.
    WriteTga(temp / "absent.tga", 1, 1, {0x000000FFu});
    EXPECT_EQ(colors.GetTeamTexture(name, 1), nullptr);
    EXPECT_EQ(colors.GetTextures().count, 1u);
    // Team 4 has an entry of its own, so the file is looked for again and now found.
    EXPECT_NE(colors.GetTeamTexture(name, 4), nullptr);
}

TEST_F(Q_TeamColorsTest, TurnsTheDdsSwitchOffOnlyWhileMaking)
{
    START_HEADLESS(rasterizer, 64, 64);
    LoadColours(TeamColorDatabase(kEightTeams));
    WriteTga(temp / "mask.tga", 1, 1, {0x000000FFu});
    Q_TextureMgr::SetUseDDS(1);
    EXPECT_NE(colors.GetTeamTexture(EnginePath(temp / "mask.tga"), 5), nullptr);
    // SetUseDDS returns the setting it replaces, so 1 means the switch was back on after the
    // texture was made. The same call leaves it off for later tests.
    EXPECT_EQ(Q_TextureMgr::SetUseDDS(0), 1);
}
