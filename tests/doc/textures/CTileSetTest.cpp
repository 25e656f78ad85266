/*
 * Tests tile sets from file to texture: a set file is written into the Terrain folder, opened by
 * name, and asked for tiles by a key packed from the type codes of a block's four corners. Opening
 * sorts the types and works out the combinations they allow, less those the file excludes; in a
 * large set, mixed tiles are built only when a lookup asks for them. Sets opened without a terrain
 * are checked for names, keys and paths, while those given a terrain also load textures and
 * variants, either from an archive or from loose files. Damaged files must be refused as a whole.
 */
#include "CTileSet.h"

#include "WedDoc.h"

#include "DemoTerrain.h"
#include "DocFixture.h"
#include "EnginePaths.h"
#include "ImageRgba.h"
#include "TgaWriter.h"
#include "TileSetWriter.h"

#include "Q_Archive.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <fstream>
#include <map>
#include <vector>

namespace {

// A tile-set file of version 1 written byte for byte.
std::vector<uint8_t> TileSetFile(const std::vector<std::pair<const char*, char>>& types,
                                 const std::vector<const char*>& excluded)
{
    // The layout is the version, the type count, each type as a string and a code byte, then the
    // excluded count and its strings. The version therefore fills bytes 0 to 3 and the type count
    // bytes 4 to 7, which the damage test relies on when it patches single bytes.
    std::vector<uint8_t> bytes;
    // Lowest byte first, so 1 becomes 01 00 00 00 whatever the byte order of the machine.
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    const auto str = [&](const char* s) {
        bytes.push_back(1); // ANSI form
        // The stored length counts the closing zero, so "Grass" is written as 6 followed by six
        // bytes.
        u32(uint32_t(std::strlen(s) + 1));
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    };
    u32(1);
    u32(uint32_t(types.size()));
    for (const auto& [name, code] : types) {
        str(name);
        bytes.push_back(uint8_t(code));
    }
    u32(uint32_t(excluded.size()));
    for (const char* e : excluded)
        str(e);
    return bytes;
}

class CTileSetFiles : public DocEngineFixture {
  protected:
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before a test opens it. An existing file of that name is replaced.
        std::ofstream(Folder() / "Terrain" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    static std::vector<std::string> Names(const std::vector<Q_String>& list)
    {
        std::vector<std::string> out;
        for (const Q_String& s : list)
            out.emplace_back(s.GetAnsi());
        return out;
    }
};

uint32_t Key(const char* corners)
{
    // The first corner goes into the top byte, so "DDDG" gives 0x44444447. Casting to uint8_t
    // first keeps a code above 127 from spreading its sign into the other bytes.
    return uint32_t(uint8_t(corners[0])) << 24 | uint32_t(uint8_t(corners[1])) << 16 |
           uint32_t(uint8_t(corners[2])) << 8 | uint32_t(uint8_t(corners[3]));
}

} // namespace

TEST_F(CTileSetFiles, SortsTheTypesAndWorksOutTheCombinations)
{
    // Grass stands first in the file, yet the types must come back as dirt, grass, rock.
    Write("Test.tts", TileSetFile({{"Grass", 'G'}, {"Dirt", 'D'}, {"Rock", 'R'}}, {"Binary_DR"}));
    CTileSet set(nullptr);
    ASSERT_TRUE(set.Load(Q_String("Test.tts")));
    EXPECT_STREQ(set.GetName().GetAnsi(), "Test");
    ASSERT_EQ(set.GetTerrainTypes().size(), 3u);
    EXPECT_EQ(set.GetTerrainTypes()[0].nCode, 'D');
    EXPECT_EQ(set.GetTerrainTypes()[2].nCode, 'R');
    // Excluding a pair removes just that combination: "Ternary_DGR" stays although it contains
    // both D and R. The count is 1 primary + 3 pairs - 1 excluded + 1 triple = 4.
    EXPECT_EQ(Names(set.GetCombinations()),
              (std::vector<std::string>{"Primary", "Binary_DG", "Binary_GR", "Ternary_DGR"}));

    std::vector<CTileSetTerrain> types;
    // The types can be read without opening a set. The name is given here without the extension,
    // whereas Load above takes the full file name.
    ASSERT_TRUE(CTileSet::ReadTerrainTypes(Q_String("Test"), types));
    EXPECT_EQ(types.size(), 3u);
}

TEST_F(CTileSetFiles, BuildsFourteenBinaryAndThirtySixTernaryTiles)
{
    Write("Test.tts", TileSetFile({{"Grass", 'G'}, {"Dirt", 'D'}, {"Rock", 'R'}}, {}));
    CTileSet set(nullptr);
    ASSERT_TRUE(set.Open(Q_String("Test")));
    // Every four-corner word over the three codes has its tile: 3 primary,
    // 3 x 14 binary, 36 ternary.
    for (uint32_t w = 0; w < 81; ++w) {
        const char codes[3] = {'D', 'G', 'R'};
        // The digits of w in base 3 choose the corners: w = 5 is 0012, which gives "DDGR".
        const char corners[4] = {codes[w / 27], codes[w / 9 % 3], codes[w / 3 % 3], codes[w % 3]};
        EXPECT_NE(set.FindTile(Key(corners)), nullptr) << std::string(corners, 4);
    }
    // A pair fills four corners in 2^4 - 2 = 14 ways that use both types, and a triple in 81 - 3 -
    // 3 x 14 = 36 ways that use all three.
    EXPECT_EQ(set.GetTiles().size(), 3u + 42u + 36u);
    EXPECT_TRUE(
        std::is_sorted(set.GetTiles().begin(), set.GetTiles().end(),
                       [](const CTerrainTile* a, const CTerrainTile* b) { return a->m_nKey < b->m_nKey; }));
    // A code that no type of the set has makes the whole key unknown, even when the other three
    // corners are valid.
    EXPECT_EQ(set.FindTile(Key("DGRX")), nullptr);
    EXPECT_EQ(set.FindTile(Key("DDDX")), nullptr);
    ASSERT_NE(set.FindTile(Key("DDDG")), nullptr);
    // A path is the combination's folder, the four corner codes and a two-digit number, which is
    // 00 for the tile itself.
    EXPECT_STREQ(set.FindTile(Key("DDDG"))->m_strTexturePath.GetAnsi(), "BINARY_DG\\DDDG00.TGA");
    ASSERT_NE(set.FindTile(Key("GGGD")), nullptr);
    EXPECT_STREQ(set.FindTile(Key("GGGG"))->m_strTexturePath.GetAnsi(), "PRIMARY\\GGGG00.TGA");
    EXPECT_NE(set.FindTile(Key("DGRD")), nullptr);
    EXPECT_EQ(set.FindTile(Key("DDDD"))->m_strTexturePath.GetAnsi()[0], 'P');
}

TEST_F(CTileSetFiles, OpeningASetOfManyTypesBuildsOnlyTheUniformTilesAndTheRestWhenAskedFor)
{
    // 64 types, the most a set may declare: about 1.5 million tiles in all.
    std::vector<std::string> names;
    std::vector<std::pair<const char*, char>> types;
    for (int i = 0; i < int(CTileSet::kMaxTerrainTypes); ++i)
        names.push_back("Type " + std::to_string(i));
    // A second loop is needed because types keeps pointers into the strings: adding another name
    // could move the earlier ones and leave their pointers dangling.
    for (int i = 0; i < int(CTileSet::kMaxTerrainTypes); ++i)
        types.emplace_back(names[size_t(i)].c_str(), char('0' + i)); // '0' to 'o'
    Write("Many.tts", TileSetFile(types, {"Binary_01"}));
    CTileSet set(nullptr);
    ASSERT_TRUE(set.Open(Q_String("Many")));
    // One primary, 64 x 63 / 2 = 2016 pairs less the excluded one, and 64 x 63 x 62 / 6 = 41664
    // triples.
    EXPECT_EQ(set.GetCombinations().size(), 1u + 2016u - 1u + 41664u);
    EXPECT_EQ(set.GetTiles().size(), 64u);
    EXPECT_TRUE(set.HasTiles());

    struct Case {
        const char* corners;
        const char* path; // empty: no tile
    };
    // Keys tell upper and lower case apart but paths are written in capitals: 'o' and 'A' are two
    // types here, and their tile lies in "BINARY_AO". "ABCD" has no tile because a combination
    // joins at most three types, and '~' is not a code of this set.
    const Case cases[] = {
        {"AAAB", "BINARY_AB\\AAAB00.TGA"},
        {"BAAA", "BINARY_AB\\BAAA00.TGA"},
        {"oAoA", "BINARY_AO\\OAOA00.TGA"},
        {"AoBA", "TERNARY_ABO\\AOBA00.TGA"},
        {"cbaa", "TERNARY_ABC\\CBAA00.TGA"},
        {"0001", ""}, // excluded
        {"0012", "TERNARY_012\\001200.TGA"},
        {"ABCD", ""},
        {"AAA~", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        const CTerrainTile* tile = set.FindTile(Key(c.corners));
        if (!*c.path) {
            EXPECT_EQ(tile, nullptr);
            continue;
        }
        ASSERT_NE(tile, nullptr);
        EXPECT_STREQ(tile->m_strTexturePath.GetAnsi(), c.path);
        EXPECT_EQ(set.FindTile(Key(c.corners)), tile); // built once
    }
    // Six of the cases have a path and each added one tile; the failed lookups and the repeated
    // ones added none.
    EXPECT_EQ(set.GetTiles().size(), 64u + 6u);
}

TEST_F(CTileSetFiles, ACodeGivenTwiceMakesTheTilesOfTheFirstCombinationThatHasThem)
{
    // D twice, and "Binary_DG" (made twice) left out: "Binary_DD" makes only
    // DDDD, which "Primary" made first; "Ternary_DDG" makes the keys of G
    // with at least two D.
    Write("Twice.tts", TileSetFile({{"Dirt", 'D'}, {"Grass", 'G'}, {"Dust", 'D'}}, {"Binary_DG"}));
    CTileSet set(nullptr);
    ASSERT_TRUE(set.Open(Q_String("Twice")));
    struct Case {
        const char* corners;
        const char* path; // empty: no tile
    };
    // "Ternary_DDG" needs both D types and G on the four corners, with one of them used twice.
    // That allows three D and one G, or two of each, but "DGGG" has room for only one D, and the
    // pair that would make it is excluded.
    const Case cases[] = {{"DDDD", "PRIMARY\\DDDD00.TGA"},
                          {"DDDG", "TERNARY_DDG\\DDDG00.TGA"},
                          {"GDDG", "TERNARY_DDG\\GDDG00.TGA"},
                          {"DGGG", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        const CTerrainTile* tile = set.FindTile(Key(c.corners));
        if (!*c.path) {
            EXPECT_EQ(tile, nullptr);
            continue;
        }
        ASSERT_NE(tile, nullptr);
        EXPECT_STREQ(tile->m_strTexturePath.GetAnsi(), c.path);
    }
}

TEST_F(CTileSetFiles, RefusesDamagedAndUnknownFiles)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> huge = TileSetFile({{"Grass", 'G'}}, {});
    // The count's bytes 01 00 00 00 become FF 00 00 7F, which reads as 0x7F0000FF types in a file
    // that holds one.
    huge[4] = 0xFF; // a type count far beyond the file
    huge[7] = 0x7F;
    std::vector<uint8_t> version9 = TileSetFile({{"Grass", 'G'}}, {});
    version9[0] = 9;
    std::vector<uint8_t> cut = TileSetFile({{"Grass", 'G'}, {"Dirt", 'D'}}, {});
    // The six bytes lost are the excluded count, the code of "Dirt" and the closing zero of its
    // name, so the file ends inside a string.
    cut.resize(cut.size() - 6);
    const Case cases[] = {{"a count beyond the file", huge}, {"version 9", version9}, {"cut short", cut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Bad.tts", c.bytes);
        CTileSet set(nullptr);
        EXPECT_FALSE(set.Open(Q_String("Bad")));
        std::vector<CTileSetTerrain> types;
        EXPECT_FALSE(CTileSet::ReadTerrainTypes(Q_String("Bad"), types));
    }
    CTileSet set(nullptr);
    // A name that leads out of the Terrain folder has to fail just as a missing file does.
    EXPECT_FALSE(set.Open(Q_String("..\\Varkhold")));
    EXPECT_FALSE(set.Open(Q_String("Missing")));
}

TEST(CTileSet, GivesUniformTilesTheirRowOfTheWeightTable)
{
    EXPECT_EQ(CTileSet::UniformWeight(0, 'S', 0), 0);
    EXPECT_EQ(CTileSet::UniformWeight(0, 'S', 1), 100);
    EXPECT_EQ(CTileSet::UniformWeight(2, 'W', 0), 12);
    EXPECT_EQ(CTileSet::UniformWeight(0, 'G', 14), 0); // past the table
    // A set index of -1, which is what a file without an index gives, answers -1, so it can be
    // told from a real weight of 0.
    EXPECT_EQ(CTileSet::UniformWeight(-1, 'G', 0), -1);

    CTerrainTile tile;
    tile.m_nKey = Key("GGGG");
    tile.m_nWeight = 40;
    // Made-up handles, used only to see which one is picked; they are cleared at the end so that
    // nothing takes them for real textures when the tile is destroyed.
    Q_TextureHandle textures[3] = {reinterpret_cast<Q_TextureHandle>(1), reinterpret_cast<Q_TextureHandle>(2),
                                   reinterpret_cast<Q_TextureHandle>(3)};
    tile.m_hTexture = textures[0];
    for (int i = 1; i <= 2; ++i) {
        auto* variant = new CTerrainTile;
        variant->m_nWeight = 30;
        variant->m_hTexture = textures[i];
        tile.m_Variants.push_back(variant);
    }
    // The weights add up in order to 40, 70 and 100, and a draw equal to a limit still belongs to
    // the lower entry: 40 picks the tile itself, 41 and 70 the first variant, 99 the second.
    EXPECT_EQ(tile.PickTexture(40), textures[0]);
    EXPECT_EQ(tile.PickTexture(41), textures[1]);
    EXPECT_EQ(tile.PickTexture(70), textures[1]);
    EXPECT_EQ(tile.PickTexture(99), textures[2]);
    for (CTerrainTile* variant : tile.m_Variants)
        variant->m_hTexture = nullptr;
    tile.m_hTexture = nullptr;
}

using CTileSetDemo = DocEngineFixture;

TEST_F(CTileSetDemo, TheDemoSetLoadsItsTexturesAndVariantsFromItsArchive)
{
    Q_Terrain terrain;
    ASSERT_TRUE(terrain.Create(8, 8, nullptr));
    // Given a terrain, the set loads textures and leaves its open archive in that terrain. Being
    // declared after the terrain, it is also destroyed before it.
    CTileSet set(&terrain);
    ASSERT_TRUE(set.Open(Q_String("Meadow.tts")));
    ASSERT_NE(terrain.m_hTileSetArchive, nullptr);
    const CTerrainTile* grass = set.FindTile(Key("GGGG"));
    ASSERT_NE(grass, nullptr);
    EXPECT_NE(grass->m_hTexture, nullptr);
    int32_t sum = grass->m_nWeight;
    for (const CTerrainTile* variant : grass->m_Variants) {
        EXPECT_NE(variant->m_hTexture, nullptr);
        sum += variant->m_nWeight;
    }
    // The tile and its variants share a range of 100, so their weights together must not exceed
    // it.
    EXPECT_LE(sum, 100);
    const CTerrainTile* edge = set.FindTile(Key("DDDG"));
    ASSERT_NE(edge, nullptr);
    EXPECT_NE(edge->m_hTexture, nullptr);
}

namespace {

// The demo set once more as loose files: "Terrain\Loose.tts" and the folder
// "Terrain\Loose_MEDIUM" holding the combination folders with the tiles and
// variants of the demo's medium archive, and no archive of its own.
void WriteLooseCopyOfTheDemoSet(const std::filesystem::path& root)
{
    const std::filesystem::path terrain = root / "Terrain";
    std::filesystem::copy_file(terrain / "Meadow.tts", terrain / "Loose.tts");
    Q_Archive archive;
    // A failed ASSERT only returns from this helper, so the caller has to check HasFatalFailure()
    // before it goes on.
    ASSERT_TRUE(archive.Open(EnginePath(terrain / "Meadow_MEDIUM.ZPK"), 0, 0));
    for (const std::string& name : demo::TileTextureNames()) {
        const Q_ArchiveEntry entry = archive.OpenEntry(Q_String(name.c_str()));
        ASSERT_NE(entry, nullptr) << name;
        uint32_t size = 0;
        ASSERT_TRUE(archive.GetEntrySize(entry, size));
        std::vector<char> bytes(size);
        ASSERT_TRUE(archive.ReadEntry(entry, bytes.data(), 1, size));
        archive.CloseEntry(entry);
        std::string relative = name;
        // Names in the archive separate folders with backslashes, which are ordinary characters in
        // a path on some platforms; with slashes, parent_path() finds the combination folder.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::filesystem::path path = terrain / "Loose_MEDIUM" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), long(bytes.size()));
    }
}

// Each tile's key with its variants' file names.
std::map<uint32_t, std::vector<std::string>> VariantsOf(const CTileSet& set)
{
    std::map<uint32_t, std::vector<std::string>> out;
    for (const CTerrainTile* tile : set.GetTiles()) {
        // Indexing the map makes an entry even for a tile without variants, so two sets also
        // differ when one of them lacks a tile.
        std::vector<std::string>& names = out[tile->m_nKey];
        for (const CTerrainTile* variant : tile->m_Variants) {
            Q_String file;
            variant->m_strTexturePath.GetFileName(file, true);
            names.emplace_back(file.GetAnsi());
            EXPECT_NE(variant->m_hTexture, nullptr) << file.GetAnsi();
        }
    }
    return out;
}

} // namespace

TEST_F(CTileSetDemo, ASetKeptAsLooseFilesFindsTheSameVariantsAsItsArchive)
{
    WriteLooseCopyOfTheDemoSet(Folder());
    if (HasFatalFailure())
        return;
    Q_Terrain packed;
    ASSERT_TRUE(packed.Create(8, 8, nullptr));
    CTileSet archived(&packed);
    ASSERT_TRUE(archived.Open(Q_String("Meadow.tts")));

    Q_Terrain loose;
    ASSERT_TRUE(loose.Create(8, 8, nullptr));
    CTileSet files(&loose);
    ASSERT_TRUE(files.Open(Q_String("Loose.tts")));
    // Without an archive, the textures of this set can only have come from the loose files.
    ASSERT_EQ(loose.m_hTileSetArchive, nullptr);

    // Every tile of the set, built as painting would ask for it.
    for (CTileSet* set : {&archived, &files}) {
        const std::vector<CTileSetTerrain>& types = set->GetTerrainTypes();
        // The digits of w in base n run through all n^4 corner words. Words that have no tile just
        // return null and add nothing to the lists compared below.
        const size_t n = types.size();
        for (size_t w = 0; w < n * n * n * n; ++w)
            set->FindTile(uint32_t(types[w / (n * n * n)].nCode) << 24 |
                          uint32_t(types[w / (n * n) % n].nCode) << 16 |
                          uint32_t(types[w / n % n].nCode) << 8 | types[w % n].nCode);
    }
    const auto expected = VariantsOf(archived);
    const auto found = VariantsOf(files);
    // More tiles than types means that mixed tiles were built too, so the comparison covers more
    // than the uniform ones.
    EXPECT_GT(expected.size(), archived.GetTerrainTypes().size());
    EXPECT_EQ(found, expected);
    const CTerrainTile* grass = files.FindTile(Key("GGGG"));
    ASSERT_NE(grass, nullptr);
    EXPECT_FALSE(grass->m_Variants.empty());
    EXPECT_EQ(grass->m_nWeight, archived.FindTile(Key("GGGG"))->m_nWeight);
}

namespace {

// A two-type set written by the project's tile-set writer in the given
// version, "Sand" first so that reading must sort it after "Dirt".
tileset::TileSet TwoTypeSet(uint32_t version)
{
    tileset::TileSet set;
    set.version = version;
    set.terrainClass = 1;
    set.setName = tileset::Text("Dunes");
    set.entries = {{tileset::Text("Sand"), 'S', tileset::Text("SandTwo"), 1, 0xFFC0A060u},
                   {tileset::Text("Dirt"), 'D', tileset::Text("DirtTwo"), 2, 0xFF604020u}};
    // The two types cannot form this combination, so the excluded list has an entry to read but
    // takes nothing away.
    set.tiles = {tileset::Text("Ternary_DSX")};
    return set;
}

} // namespace

TEST_F(CTileSetFiles, ReadsEveryFileVersionAndFindsTheVariantsBesideItsTiles)
{
    struct Case {
        const char* name;
        uint32_t version;
        int32_t setIndex;       // -1 where the file has none
        const char* secondName; // of the set, none where the file has none
    };
    const Case cases[] = {
        {"version 1", 1, -1, nullptr},
        {"version 2", 2, -1, nullptr},
        {"version 3", 3, -1, nullptr},
        {"version 4", 4, 1, "Dunes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each version gets its own file and tile folder, so one case cannot find the tiles of
        // another.
        const std::string stem = "V" + std::to_string(c.version);
        const std::filesystem::path terrainFolder = Folder() / "Terrain";
        ASSERT_TRUE(tileset::WriteFile(TwoTypeSet(c.version), terrainFolder / (stem + ".tts")));
        // Loose tiles: the uniform sand tile with two variants, the dirt tile with none.
        const std::filesystem::path primary = terrainFolder / (stem + "_MEDIUM") / "Primary";
        std::filesystem::create_directories(primary);
        for (const char* file : {"SSSS00.tga", "SSSS01.tga", "SSSS02.tga", "DDDD00.tga"})
            ASSERT_TRUE(
                images::WriteTga(primary / file, images::ImageRgba(4, 4, images::Rgba(200, 180, 120))));

        Q_Terrain terrain;
        ASSERT_TRUE(terrain.Create(8, 8, nullptr));
        CTileSet set(&terrain);
        ASSERT_TRUE(set.Open(Q_String((stem + ".tts").c_str())));
        ASSERT_EQ(set.GetTerrainTypes().size(), 2u);
        EXPECT_EQ(set.GetTerrainTypes()[0].nCode, 'D');
        EXPECT_EQ(set.GetTerrainTypes()[1].nCode, 'S');
        EXPECT_EQ(Names(set.GetCombinations()), (std::vector<std::string>{"Primary", "Binary_DS"}));
        EXPECT_EQ(set.m_nSetIndex, c.setIndex);
        // EXPECT_STREQ tells a null pointer from an empty string, so versions 1 to 3 must give no
        // second name at all.
        EXPECT_STREQ(set.m_strSecondName.GetAnsi(), c.secondName);

        const CTerrainTile* sand = set.FindTile(Key("SSSS"));
        ASSERT_NE(sand, nullptr);
        std::vector<std::string> variants;
        for (const CTerrainTile* variant : sand->m_Variants) {
            Q_String file;
            variant->m_strTexturePath.GetFileName(file, true);
            variants.emplace_back(file.GetAnsi());
            EXPECT_NE(variant->m_hTexture, nullptr) << file.GetAnsi();
        }
        // The order in which the variants are found is not part of this check.
        std::sort(variants.begin(), variants.end());
        EXPECT_EQ(variants, (std::vector<std::string>{"SSSS01.TGA", "SSSS02.TGA"}));
        const CTerrainTile* dirt = set.FindTile(Key("DDDD"));
        ASSERT_NE(dirt, nullptr);
        EXPECT_TRUE(dirt->m_Variants.empty());
        // A uniform tile without variants takes the whole 100, here in all four versions.
        EXPECT_EQ(dirt->m_nWeight, 100);
        // Only version 4 stores a set index, so only there is a row of the table chosen. The three
        // weights of 13 add up to 39, which shows that they are not scaled up to 100 for the
        // variants found.
        if (c.setIndex == 1) {
            // The weight table's row for sand in set 1.
            EXPECT_EQ(sand->m_nWeight, 13);
            EXPECT_EQ(sand->m_Variants[0]->m_nWeight, 13);
            EXPECT_EQ(sand->m_Variants[1]->m_nWeight, 13);
        }
    }
}
