/*
 * Checks the values behind the tile-painting form: where its swatches sit, what they are called,
 * which types get one, and how a tile set travels from a file to the terrain. The tests with a
 * level write a small set into the level's Terrain folder, name it on the terrain, refresh, and
 * then read swatches or terrain values back from the document. The loaded set lives in the
 * document and is shared by these steps, so a test that wants a fresh load must release the old
 * set first.
 */
#include "PaintTextureViewValues.h"
#include "BrushFormViewValues.h"

#include "CTileSet.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"
#include "TileSetWriter.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A new 64-tile level of the demo set, and tile-set files of chosen types.
class PaintTextureViewValuesTest : public NewLevelFixture {
  protected:
    // Writes one entry per character of codes, in that order, so "DGS" gives the types D, G and S.
    // The file is named after the set, which is how the terrain's set name finds it again.
    void WriteSet(const char* name, const std::string& codes, int32_t setIndex = 1)
    {
        tileset::TileSet file;
        file.version = 4;
        file.terrainClass = setIndex;
        file.setName = tileset::Text(name);
        for (char code : codes) {
            tileset::Entry& entry = file.entries.emplace_back();
            entry.name = tileset::Text((std::string("Type ") + code).c_str());
            entry.code = uint8_t(code);
        }
        ASSERT_TRUE(tileset::WriteFile(file, Folder() / "Terrain" / (std::string(name) + ".tts")));
    }
    // The terrain names the set, and the document has none yet.
    void UseSet(const char* name)
    {
        // A refresh keeps a set that is already loaded, so the old one has to go before the new
        // name can have an effect.
        m_doc->ReleaseTileSet();
        m_doc->GetTerrain()->m_tileSetName = Q_String(name);
    }
};

} // namespace

TEST(PaintTextureViewValues, PlacesTheSwatchesTwoToARowUnderThePalette)
{
    const WedFormRect palette{4, 8, 188, 96};
    // The rectangles are left, top, width, height. The first row starts 12 under the palette (8 +
    // 96 + 12 = 116) and the pitch is 96 both ways, a 92 swatch and a gap of 4. Index 5 is row 2,
    // column 1: left 4 + 96 = 100, top 116 + 2 * 96 = 308.
    EXPECT_EQ(Wed_PaintSwatchRect(palette, 0), (WedFormRect{4, 116, 92, 92}));
    EXPECT_EQ(Wed_PaintSwatchRect(palette, 1), (WedFormRect{100, 116, 92, 92}));
    EXPECT_EQ(Wed_PaintSwatchRect(palette, 5), (WedFormRect{100, 308, 92, 92}));
    int32_t width, height;
    Wed_PaintTextureFormSize(palette, width, height);
    // The right edge of the palette and of the second column is 4 + 188 = 192, plus 3. The third
    // row ends at 308 + 92 = 400, plus 8.
    EXPECT_EQ(width, 195);
    EXPECT_EQ(height, 408);
}

TEST(PaintTextureViewValues, NamesASwatchByItsTexturesFileInLowerCase)
{
    CTerrainTile tile;
    tile.m_strTexturePath = Q_String("BINARY_DG\\DDDG00.TGA");
    EXPECT_EQ(Wed_SwatchName(&tile), "dddg00.tga");
    // A missing tile still gets a name, so a caller can label a swatch without a tile.
    EXPECT_EQ(Wed_SwatchName(nullptr), "DUMMY");
}

TEST_F(PaintTextureViewValuesTest, ShowsASwatchForEachOfTheFirstSixTypes)
{
    struct Case {
        const char* name;
        std::string codes;
        size_t swatches;
    };
    const Case cases[] = {{"four types", "DGRS", 4}, {"eight types", "ABCDEFGH", 6}};
    for (const Case& c : cases) {
        // Both cases write the same file name, so the second case passes only if its set is really
        // read again after the release in UseSet.
        WriteSet("Swatches", c.codes);
        UseSet("Swatches");
        ASSERT_TRUE(Wed_RefreshPaintTileSet(*m_doc, true)) << c.name;
        const std::vector<CPaintSwatch> swatches = Wed_PaintSwatches(*m_doc);
        ASSERT_EQ(swatches.size(), c.swatches) << c.name;
        for (size_t i = 0; i < swatches.size(); ++i) {
            EXPECT_EQ(swatches[i].nType, uint8_t(c.codes[i])) << c.name;
            ASSERT_NE(swatches[i].pTile, nullptr) << c.name;
            // A swatch shows the tile with the same type at all four corners. Multiplying by
            // 0x01010101 copies the code into each byte of the key: 'D' is 0x44, which gives
            // 0x44444444.
            EXPECT_EQ(swatches[i].pTile->m_nKey, uint32_t(uint8_t(c.codes[i])) * 0x01010101u) << c.name;
            EXPECT_EQ(swatches[i].strName, std::string("Type ") + c.codes[i]) << c.name;
        }
    }
}

TEST_F(PaintTextureViewValuesTest, LoadsTheTerrainsSetOnlyTheFirstTimeAndHandsItsValuesOn)
{
    WriteSet("Forest", "DGS", 2);
    UseSet("Forest");
    EXPECT_FALSE(Wed_RefreshPaintTileSet(*m_doc, false)) << "later refreshes load nothing";
    m_doc->ReleaseTileSet();
    ASSERT_TRUE(Wed_RefreshPaintTileSet(*m_doc, true));
    Q_Terrain& terrain = *m_doc->GetTerrain();
    // A value the set cannot supply, so the 2 found below must have come from the file written
    // above.
    terrain.m_nTerrainClass = -1;
    Wed_SendTileSetToTerrain(*m_doc);
    EXPECT_STREQ(terrain.m_tileSetName.GetAnsi(), "Forest");
    EXPECT_EQ(terrain.m_nTerrainClass, 2);
    EXPECT_EQ(terrain.m_nDetailLevel, 2);

    // A set already loaded stays as it is.
    const CTileSet* loaded = m_doc->m_pTileSet;
    // The pointer is compared as well as the result, since a reload of the same file would also
    // return true.
    EXPECT_TRUE(Wed_RefreshPaintTileSet(*m_doc, true));
    EXPECT_EQ(m_doc->m_pTileSet, loaded);
}

TEST_F(PaintTextureViewValuesTest, ReportsASetThatFailsAndLeavesTheTerrainsValuesAlone)
{
    struct Case {
        const char* name;
        const char* set;
    };
    // The second name is refused like a missing file, and the message repeats it in full, folder
    // part included.
    const Case cases[] = {{"a missing file", "Missing"}, {"a name with a folder", "..\\Terrain\\Meadow"}};
    for (const Case& c : cases) {
        UseSet(c.set);
        Q_Terrain& terrain = *m_doc->GetTerrain();
        // With no set loaded, sending must write nothing. The 7 would be overwritten if a default
        // were sent instead.
        terrain.m_nTerrainClass = 7;
        m_boxes->Clear();
        EXPECT_FALSE(Wed_RefreshPaintTileSet(*m_doc, true)) << c.name;
        ASSERT_EQ(m_boxes->Messages().size(), 1u) << c.name;
        EXPECT_EQ(m_boxes->Messages()[0].text, std::string("Failed to load TileSet ") + c.set) << c.name;
        Wed_SendTileSetToTerrain(*m_doc);
        EXPECT_EQ(terrain.m_nTerrainClass, 7) << c.name;
        EXPECT_STREQ(terrain.m_tileSetName.GetAnsi(), c.set) << c.name;
        EXPECT_TRUE(Wed_PaintSwatches(*m_doc).empty()) << c.name;
    }
}

TEST_F(PaintTextureViewValuesTest, AChosenTilePaintsTheTypeOfItsLowerLeftCorner)
{
    ASSERT_NE(m_doc->m_pTileSet, nullptr);
    // Each byte of the key is the type code of one corner, 0x44 for D and 0x47 for G. The last two
    // bytes are both G, so the G expected below shows that the type is taken from the lower half
    // and not from the D corners above.
    const CTerrainTile* tile = m_doc->m_pTileSet->FindTile(0x44444747u); // D D G G
    ASSERT_NE(tile, nullptr);
    Wed_ChooseTile(*m_doc, tile);
    EXPECT_EQ(m_doc->m_pSelectedTile, tile);
    EXPECT_EQ(m_doc->m_nSelectedTerrainType, 'G');
}
