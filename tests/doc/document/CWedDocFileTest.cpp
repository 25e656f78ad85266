/*
 * Runs the document's file commands (New, Open, Save, Close, random terrain and an open that waits
 * for the engine) against real level files in a temporary folder. Each test makes a level through
 * the document's own dialog object, usually saves it, and opens it again, sometimes after damaging
 * its bytes. Beside the return values, the tests follow state that outlives one level: texture
 * references, the tile set archive, registered names, the effect pool, and the hints and messages
 * sent. Much depends on order, since opening a level takes over or releases what the level before
 * it held.
 */
#include "WedDoc.h"

#include "DocFixture.h"
#include "DocRecorders.h"
#include "FileSizeLimit.h"
#include "ViewDocScene.h"
#include "WedStrings.h"

#include "CObjectSteps.h"
#include "CTileSet.h"
#include "TileSetWriter.h"
#include "Q_LevelVersion.h"
#include "Q_MaterialMgr.h"
#include "Q_Pack.h"
#include "Q_PathGrid.h"
#include "Q_RingOffsetTable.h"
#include "Q_Terrain.h"
#include "Q_TerrainVertex.h"
#include "Q_TerrainVertexRecord.h"
#include "Q_TextureMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The document with a 3D view that has started the engine, after the
// framework's start-up New.
class CWedDocFile : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        // The base may skip the test or fail in its own SetUp, and either way control comes back
        // here. The recorders below need a working document.
        if (IsSkipped() || HasFatalFailure())
            return;
        view = std::make_unique<FakeViewServices>(Doc());
        boxes = std::make_unique<MessageRecorder>(Doc());
        hints = std::make_unique<HintRecorder>(Doc());
        // This first New succeeds without making a map. Tests that need a map call NewLevel(), and
        // those about having none, such as SavingWithoutAMapIsRefused, start straight from here.
        ASSERT_EQ(Doc().OnNewDocument(), 1);
        Doc().SetTitle("Untitled");
    }
    // The recorders were built on the document, so they go in reverse order of their making and
    // before the base takes the document down.
    void TearDown() override
    {
        hints.reset();
        boxes.reset();
        view.reset();
        DocEngineFixture::TearDown();
    }

    // File New with the New Level dialog's OK: size choice 0..3, or custom
    // W x H metres; the first tile set listed, or the one named.
    int32_t NewLevel(int32_t choice, int32_t customWidth = 100, int32_t customHeight = 100,
                     const char* tileSet = nullptr)
    {
        // The dialog object belongs to the document, and OnNewDocument() reads the choice from it.
        // Filling it in here is therefore all that is needed to direct the New that follows.
        CNewLevelDlg& dlg = Doc().m_NewLevelDlg;
        dlg.m_pDoc = &Doc();
        dlg.OnInitDialog();
        if (tileSet) {
            const std::vector<std::string>& items = dlg.GetTileSetItems();
            const auto at = std::find(items.begin(), items.end(), tileSet);
            // A name not in the list is reported here with the name itself; the selection below
            // would otherwise point one past the last item.
            EXPECT_NE(at, items.end()) << tileSet;
            dlg.SelectTileSet(int32_t(at - items.begin()));
        }
        if (choice == CNewLevelDlg::kCustomChoice) {
            // The dialog keeps its custom switch from one New to the next, so it is toggled only
            // when it stands the wrong way. A blind toggle would turn custom sizes off on the
            // second custom level.
            if (!dlg.m_bCustom)
                dlg.ToggleCustom();
            dlg.m_nCustomWidth = customWidth;
            dlg.m_nCustomHeight = customHeight;
        } else {
            if (dlg.m_bCustom)
                dlg.ToggleCustom();
            dlg.SelectSize(choice);
        }
        // OnOK() returns an error or nothing, and nothing is what a valid choice gives. Tests for
        // refused sizes do not come through here; they set the dialog's fields themselves.
        EXPECT_FALSE(dlg.OnOK().has_value());
        const int32_t made = Doc().OnNewDocument();
        // Every level these tests save must pass the map checks.
        if (made)
            DocFixture_MakePlayable(Doc());
        return made;
    }

    // File New of a 64-tile map painted with the tile set of that name.
    int32_t NewLevelOfTileSet(const char* tileSet) { return NewLevel(0, 100, 100, tileSet); }

    // A second tile set: the demo set's files under another name, so its
    // tiles bear the same names as the demo set's.
    void CopyDemoTileSet(const std::string& name)
    {
        // A tile set is one description file and three archives, and all four are needed under the
        // new name. copy_file throws when the target exists, so a test can make each name once.
        const std::filesystem::path terrain = Folder() / "Terrain";
        std::filesystem::copy_file(terrain / "Meadow.tts", terrain / (name + ".tts"));
        for (const char* suffix : {"_LOW", "_MEDIUM", "_HIGH"})
            std::filesystem::copy_file(terrain / (std::string("Meadow") + suffix + ".ZPK"),
                                       terrain / (name + suffix + ".ZPK"));
    }

    // The textures of the tile set's tiles and variants, in the set's order.
    std::vector<Q_TextureHandle> TileTextures()
    {
        // Each tile is followed by its own variants, so two lists taken from the same set can be
        // compared element by element. Without a tile set the list is empty.
        std::vector<Q_TextureHandle> textures;
        if (!Doc().m_pTileSet)
            return textures;
        for (const CTerrainTile* tile : Doc().m_pTileSet->GetTiles()) {
            textures.push_back(tile->m_hTexture);
            for (const CTerrainTile* variant : tile->m_Variants)
                textures.push_back(variant->m_hTexture);
        }
        return textures;
    }

    // The mounted archive of the map's tile set, and the file it was read from.
    const Q_Archive* TileSetArchive()
    {
        // Returned as a pointer so that a test can tell whether the archive stayed mounted or was
        // read again: the same pointer means the same mounted object.
        const Q_Terrain* terrain = Doc().GetTerrain();
        return terrain ? Q_File::GetMountedArchive(terrain->m_hTileSetArchive) : nullptr;
    }
    std::string TileSetArchivePath()
    {
        const Q_Terrain* terrain = Doc().GetTerrain();
        Q_Archive* archive = terrain ? Q_File::GetMountedArchive(terrain->m_hTileSetArchive) : nullptr;
        Q_String path;
        return archive && archive->GetPath(path) ? std::string(path.GetAnsi()) : std::string();
    }

    // One entry for each vertex, row by row, with null for a vertex without a texture. A map of 64
    // x 64 tiles has 65 x 65 vertices, so 4225 entries; without a map there are none.
    std::vector<Q_TextureHandle> VertexTextures()
    {
        std::vector<Q_TextureHandle> textures;
        const Q_Terrain* terrain = Doc().GetTerrain();
        for (uint32_t i = 0; terrain && i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
            textures.push_back(terrain->m_pVertices[i].texture);
        return textures;
    }

    static uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
    {
        uint32_t value = 0;
        // The value may lie at any offset, and copying the bytes avoids reading an unaligned
        // integer. The caller must make sure that four bytes are left.
        std::memcpy(&value, &bytes[at], sizeof value);
        return value;
    }

    // Where the header of the terrain's vertex block lies in a level's bytes
    // (0 when none is found): the first 12 bytes whose unpacked size is
    // that of the map's records and whose stored bytes unpack.
    static size_t VertexBlockAt(const std::vector<uint8_t>& level, const Q_Terrain& terrain)
    {
        // The size the block must unpack to follows from the map's dimensions, so the search works
        // only with a terrain as large as the one in the file.
        const uint32_t unpacked = terrain.m_nVertexColumns * terrain.m_nVertexRows * Q_TerrainVertexRecord::kSize;
        // Each byte offset is tried, since nothing here relies on alignment. Starting at 4 leaves
        // room for the field before the header, which one test reads at the found offset minus 4.
        for (size_t at = 4; at + 12 <= level.size(); ++at) {
            if (U32At(level, at + 4) != unpacked)
                continue;
            Q_PackHeader header{U32At(level, at), unpacked, U32At(level, at + 8)};
            // The four bytes before the size could be any number. The stored size is compared with
            // the bytes that are left, a difference that cannot wrap because the loop guarantees
            // 12 bytes after the offset.
            if (header.storedSize == 0 || header.storedSize > level.size() - at - 12)
                continue;
            std::vector<uint8_t> records(unpacked);
            // A matching size alone could be chance. Only an offset whose bytes really unpack to
            // the full length is taken for the block.
            if (Q_Unpack(&level[at + 12], header.storedSize, records.data(), unpacked, header) == unpacked)
                return at;
        }
        return 0;
    }

    // The level with every vertex record of its terrain given the texture
    // index `indexOfRow` names for its row, the block packed again under the
    // checksum of the records as they were: the block is decoded whole, and
    // only then found damaged.
    static std::vector<uint8_t> WithVertexTextures(const std::vector<uint8_t>& level, const Q_Terrain& terrain,
                                                   const std::function<int32_t(uint32_t)>& indexOfRow)
    {
        const size_t at = VertexBlockAt(level, terrain);
        EXPECT_NE(at, 0u) << "no vertex block";
        if (!at)
            return level;
        // The header is three words: stored size, unpacked size and checksum. The checksum read
        // here is the one put back at the end.
        const Q_PackHeader header{U32At(level, at), U32At(level, at + 4), U32At(level, at + 8)};
        std::vector<uint8_t> records(header.unpackedSize);
        Q_Unpack(&level[at + 12], header.storedSize, records.data(), header.unpackedSize, header);
        const uint32_t columns = terrain.m_nVertexColumns;
        for (uint32_t i = 0; i < columns * terrain.m_nVertexRows; ++i) {
            uint8_t* record = &records[size_t{i} * Q_TerrainVertexRecord::kSize];
            Q_TerrainVertexRecord::Fields fields = Q_TerrainVertexRecord::Decode(record);
            // The vertices lie row by row, so dividing by the number of columns gives the row:
            // with 65 columns, vertex 130 is in row 2.
            fields.texture = indexOfRow(i / columns);
            Q_TerrainVertexRecord::Encode(fields, record);
        }
        std::vector<uint8_t> stored(records.size());
        Q_PackHeader repacked{};
        // The buffer starts as large as the raw records, and is then cut to the length Q_Pack()
        // returns.
        stored.resize(Q_Pack(records.data(), uint32_t(records.size()), stored.data(), uint32_t(stored.size()),
                             repacked));
        // The old checksum goes with the new records, and that mismatch is the damage wanted. With
        // the checksum of the new records the block would count as whole.
        repacked.crc32 = header.crc32;
        std::vector<uint8_t> out(level.begin(), level.begin() + std::ptrdiff_t(at));
        out.resize(at + sizeof repacked);
        std::memcpy(&out[at], &repacked, sizeof repacked);
        out.insert(out.end(), stored.begin(), stored.end());
        // The repacked block may be shorter or longer than the old one, so the rest is copied from
        // where the old block ended and follows directly after the new one.
        out.insert(out.end(), level.begin() + std::ptrdiff_t(at + 12 + header.storedSize), level.end());
        return out;
    }

    static std::vector<uint8_t> Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty vector and no error, so tests that compare
        // contents rely on an earlier check that the save succeeded.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<FakeViewServices> view;
    std::unique_ptr<MessageRecorder> boxes;
    std::unique_ptr<HintRecorder> hints;
};

using CWedDocPendingOpen = CWedDocFile;

} // namespace

TEST_F(CWedDocFile, NewMakesAMapOfTheChosenSize)
{
    // Choice 4 is the custom size, given in metres at 2 metres to a tile: 200 x 100 metres make
    // 100 x 50 tiles, and 512 x 512 make the largest map, 256 x 256.
    struct Case {
        int32_t choice, customWidth, customHeight;
        uint32_t width, height;
    } cases[] = {
        {0, 0, 0, 64, 64},   {1, 0, 0, 128, 128},    {2, 0, 0, 196, 196},
        {3, 0, 0, 256, 256}, {4, 200, 100, 100, 50}, {4, 512, 512, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice) + " " + std::to_string(c.customWidth));
        // The hint check at the end of the pass expects exactly one code, so hints from the level
        // before must go first.
        hints->Clear();
        ASSERT_EQ(NewLevel(c.choice, c.customWidth, c.customHeight), 1);
        Q_Terrain* terrain = Doc().GetTerrain();
        ASSERT_NE(terrain, nullptr);
        EXPECT_EQ(terrain->m_nWidth, c.width);
        EXPECT_EQ(terrain->m_nHeight, c.height);
        EXPECT_EQ(Doc().m_nSizeChoice, c.choice);
        EXPECT_EQ(Doc().m_bMapLoaded, 1);
        EXPECT_EQ(Doc().m_bPassabilityBuilt, 1);
        EXPECT_TRUE(Doc().IsModified());
        // A new map is passable everywhere, at two cells to a tile in each direction: 64 x 64
        // tiles give 128 x 128, or 16384 set bits.
        EXPECT_EQ(Doc().m_PassableBits.setCount, 4 * c.width * c.height);
        // A forest cell covers 2 x 2 tiles, so 64 x 64 tiles have 32 x 32 cells, while rice has
        // one cell for each tile.
        EXPECT_EQ(Doc().m_Forest.GetCellCount(), (c.width / 2) * (c.height / 2));
        EXPECT_EQ(Doc().m_Rice.GetCellCount(), c.width * c.height);
        EXPECT_EQ(terrain->m_bBusy, 0);
        EXPECT_STREQ(terrain->m_tileSetName.GetAnsi(), "Meadow");
        ASSERT_NE(Doc().m_pTileSet, nullptr);
        // The history is down to its opening step, so nothing done on the map before can be undone
        // on this one.
        EXPECT_EQ(RecordHistory(Doc()).steps, std::vector<std::string>{"Start History"});
        EXPECT_EQ(hints->Codes(), std::vector<WedHint>{WedHint::kMapCreatedOrOpened});
    }
    EXPECT_TRUE(boxes->Messages().empty());
}

TEST_F(CWedDocFile, ANewMapHasTheDefaultFogAndPlayersAndFourLights)
{
    // The colour and the fifth player are first moved off their defaults. Otherwise a New that
    // resets nothing would pass as well.
    Doc().m_FogOfWarColor = Q_Color(1.0f, 0.0f, 0.0f, 1.0f);
    Doc().m_Players[4].m_bEnabled = 1;
    ASSERT_EQ(NewLevel(0), 1);
    EXPECT_EQ(Doc().m_FogOfWarColor.packed, Q_Color(0.25f, 0.5f, 0.5f, 0.3f).packed);
    EXPECT_EQ(Doc().m_World.m_fogOfWarColor.packed, Doc().m_FogOfWarColor.packed);
    EXPECT_EQ(Doc().m_Players[4].m_bEnabled, 0);
    EXPECT_EQ(Doc().m_Lights.count, 4u);
    // The terrain holds humidity as a percentage and the clouds take a fraction, hence the
    // division by 100.
    EXPECT_FLOAT_EQ(view->CloudHumidity(), Doc().GetTerrain()->m_fInitialHumidity / 100.0f);
}

TEST_F(CWedDocFile, ASizeTheTerrainCannotTakeIsRefusedAndTheMapStaysAsItWas)
{
    ASSERT_EQ(NewLevel(0), 1);
    Q_Terrain* before = Doc().GetTerrain();
    // A fresh level is marked modified. The mark is cleared so that the check in the loop can show
    // that a refused New does not set it.
    Doc().SetModifiedFlag(false);
    Doc().m_Players[3].m_bEnabled = 1;
    hints->Clear();
    struct Case {
        // Halved to tiles, these are 258 and 300, past the limit of 256, then 1, below the minimum
        // of 2, then 0 and -4.
        int32_t width, height; // custom metres, as a caller may pass them
    } cases[] = {{516, 100}, {100, 600}, {2, 100}, {0, 0}, {-8, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        boxes->Clear();
        CNewLevelDlg& dlg = Doc().m_NewLevelDlg;
        // The fields are set directly and OnOK() is not called, so the refusal must come from
        // OnNewDocument() itself and not from the dialog's own check.
        dlg.m_nSizeChoice = CNewLevelDlg::kCustomChoice;
        dlg.m_nCustomWidth = c.width;
        dlg.m_nCustomHeight = c.height;
        EXPECT_EQ(Doc().OnNewDocument(), 0);
        EXPECT_EQ(boxes->Ids(), std::vector<uint32_t>{IDS_MAP_SIZE_REFUSED});
        EXPECT_EQ(Doc().GetTerrain(), before);
        EXPECT_EQ(Doc().GetTerrain()->m_nWidth, 64u);
        // The document's own size choice is still that of the first level, although the dialog now
        // says custom. A refused New must change no setting before the size is checked.
        EXPECT_EQ(Doc().m_nSizeChoice, 0);
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_EQ(Doc().m_Players[3].m_bEnabled, 1);
    }
    // Checked after all five cases: a refusal tells the views nothing, because nothing has changed
    // for them.
    EXPECT_TRUE(hints->Hints().empty());
    // The last case was -8 x 100 metres. The message gives tiles, and keeps the sign: -4 x 50.
    EXPECT_EQ(boxes->Texts().back(),
              "A map can be 2 to 256 tiles on each side; -4 x 50 tiles cannot be made.");
}

TEST_F(CWedDocFile, ASavedLevelOpensAgainWithItsSettingsAndHeights)
{
    ASSERT_EQ(NewLevel(0), 1);
    Doc().m_World.m_name = "Round Trip";
    Doc().m_World.m_nGameTypes = 2;
    // The file holds the lake depth as a whole number, so 7.9 comes back as 7 further down.
    Doc().m_fMaxLakeDepth = 7.9f;
    Q_Terrain* terrain = Doc().GetTerrain();
    terrain->m_pVertices[0].flags |= Q_TerrainVertexFlags::kLake;  // water on the border
    terrain->m_pVertices[70].flags |= Q_TerrainVertexFlags::kLake; // and inside
    // Saving changes the translucency of water on the map's border to 1 and leaves water inside as
    // it is. The inner value is noted first, since index 70 (row 1, column 5 of 65 columns) is not
    // on the border.
    uint32_t inner = terrain->m_pVertices[70].GetTranslucency();
    terrain->m_pVertices[0].height = 1.5f;
    terrain->m_pVertices[70].height = -2.25f;
    // Index 4224 is the last vertex of the 65 x 65 grid, so first, early and last records are all
    // checked.
    terrain->m_pVertices[4224].height = 12.0f;
    const float heights[3] = {1.5f, -2.25f, 12.0f};
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("first.vmp")), 1);
    EXPECT_FALSE(Doc().IsModified());
    // The change is made to the map in memory too, and not just to the file.
    EXPECT_EQ(terrain->m_pVertices[0].GetTranslucency(), 1u);
    EXPECT_EQ(terrain->m_pVertices[70].GetTranslucency(), inner);

    hints->Clear();
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("first.vmp")), 1);
    EXPECT_EQ(hints->Codes(), std::vector<WedHint>{WedHint::kMapCreatedOrOpened});
    ASSERT_NE(Doc().GetTerrain(), nullptr);
    EXPECT_EQ(Doc().GetTerrain()->m_nWidth, 64u);
    EXPECT_STREQ(Doc().m_World.m_name.GetAnsi(), "Round Trip");
    EXPECT_EQ(Doc().m_World.m_nGameTypes, 2);
    EXPECT_EQ(Doc().m_fMaxLakeDepth, 7.0f);
    // A colour is stored with one byte per channel, so alpha may come back up to 1/255 away from
    // 0.3.
    EXPECT_NEAR(Doc().m_FogOfWarColor.a, 0.3f, 1.0f / 255);
    // A level just opened is as its file has it, and the next File New asks
    // for a new level's size.
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_FALSE(Doc().NeedsSaveQuestion());
    EXPECT_TRUE(Doc().WantsNewLevelDialog());
    EXPECT_EQ(Doc().GetTerrain()->m_pVertices[0].GetTranslucency(), 1u);

    EXPECT_STREQ(Doc().GetTerrain()->m_tileSetName.GetAnsi(), "Meadow");
    // The inner conditional turns the vertex index into its place in the list of heights: 0, 70
    // and 4224 become 0, 1 and 2.
    for (uint32_t i : {0u, 70u, 4224u})
        EXPECT_EQ(Doc().GetTerrain()->m_pVertices[i].height, heights[i == 0 ? 0 : i == 70 ? 1 : 2]) << i;
    EXPECT_STREQ(Doc().GetPathName().GetAnsi(), LevelPath("first.vmp").GetAnsi());
}

TEST_F(CWedDocFile, TheRingOffsetsAfterANewOrAnOpenAreThoseBuiltForTheMapsVertexGrid)
{
    // Built at their first use, as New and Open built them.
    const auto expectBuiltFor = [&](int32_t vertexColumns, int32_t vertexRows, const char* when) {
        SCOPED_TRACE(when);
        // A table built here from scratch is the reference. The document's table must match it in
        // its entries, ring starts and scratch row, whatever was open before.
        Q_RingOffsetTable built;
        built.Build(vertexColumns, vertexRows);
        const Q_RingOffsetTable& offsets = Doc().RingOffsets();
        ASSERT_TRUE(offsets.IsBuilt());
        EXPECT_EQ(offsets.GetMapWidth(), uint32_t(vertexColumns));
        EXPECT_EQ(offsets.GetMapHeight(), uint32_t(vertexRows));
        ASSERT_EQ(offsets.GetRingCount(), built.GetRingCount());
        EXPECT_EQ(std::memcmp(offsets.GetEntries(), built.GetEntries(),
                              sizeof(Q_RingOffsetEntry) * Q_RingOffsetTable::kPoints),
                  0);
        // The two tables lie at different addresses, so the ring starts are compared as distances
        // from the beginning of their own entries.
        for (uint32_t ring = 0; ring < built.GetRingCount(); ++ring)
            EXPECT_EQ(offsets.GetRingStart(ring) - offsets.GetEntries(),
                      built.GetRingStart(ring) - built.GetEntries());
        EXPECT_EQ(
            std::memcmp(offsets.GetScratch(), built.GetScratch(), sizeof(float) * Q_RingOffsetTable::kPoints),
            0);
    };
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("rings.vmp")), 1);
    expectBuiltFor(65, 65, "a New of 64 tiles");
    // One value of the scratch row is spoiled before each new map. If the table were kept and not
    // rebuilt, the 7 would show up in the comparison.
    Doc().RingOffsets().GetScratch()[3] = 7.0f; // a use of the scratch row
    ASSERT_EQ(NewLevel(1), 1);
    // The second level must differ in size, or a table left over from the first would pass
    // unnoticed.
    ASSERT_NE(Doc().GetTerrain()->m_nWidth, 64u);
    expectBuiltFor(int32_t(Doc().GetTerrain()->m_nWidth) + 1, int32_t(Doc().GetTerrain()->m_nHeight) + 1,
                   "a New of another size");
    Doc().RingOffsets().GetScratch()[3] = 7.0f;
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("rings.vmp")), 1);
    expectBuiltFor(65, 65, "an open");
    Doc().RingOffsets().GetScratch()[3] = 7.0f;
    // This time the size does not change, so a rebuild that happened only on a change of size
    // would leave the spoiled scratch row behind.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("rings.vmp")), 1);
    expectBuiltFor(65, 65, "a second open");
}

TEST_F(CWedDocFile, ALevelOfTheSameTileSetSharesTheTileTexturesOfTheLevelBefore)
{
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("same.vmp")), 1);
    // The state to compare with is taken after an open and not after the New, so that both sides
    // of the comparison have gone through the same loading.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("same.vmp")), 1);
    const std::vector<Q_TextureHandle> tiles = TileTextures(), vertices = VertexTextures();
    ASSERT_FALSE(tiles.empty());
    ASSERT_NE(vertices[0], nullptr);
    const uint32_t textureCount = Q_TextureMgr::GetTextureCount();
    const Q_Archive* archive = TileSetArchive();
    ASSERT_NE(archive, nullptr);

    // Opened again: the very same textures, on the same vertices, and no
    // reference more or less than the first open left; the set's archive as
    // it was read.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("same.vmp")), 1);
    // The same pointer shows that the archive was kept mounted and not read a second time.
    EXPECT_EQ(TileSetArchive(), archive);
    EXPECT_EQ(TileTextures(), tiles);
    EXPECT_EQ(VertexTextures(), vertices);
    // The number of textures shows a leak or an early release that equal handles would hide from
    // the checks above.
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), textureCount);
    for (Q_TextureHandle texture : tiles)
        ASSERT_EQ(Q_TextureMgr::IsValidHandle(texture), 1);

    // Two opens followed by one close must free the textures. If the second open had added a
    // reference of its own, they would still be valid here.
    Doc().OnCloseDocument();
    for (Q_TextureHandle texture : tiles)
        EXPECT_EQ(Q_TextureMgr::IsValidHandle(texture), 0);
}

// The tiles a tile set has built, as text: key, path and weight of each
// tile and variant, whether its texture is loaded, and whether each vertex's
// texture is one of them.
std::string DescribeTiles(const CTileSet& set, const Q_Terrain& terrain)
{
    std::string text;
    std::vector<Q_TextureHandle> textures;
    // Writes one line for a tile or variant and also collects its texture. The search for strays
    // below needs the complete collection, so every tile has to be described first.
    const auto describe = [&](const CTerrainTile& tile, const char* indent) {
        char line[64];
        // Handles are not written out, because they differ from one build to the next; whether the
        // handle is valid is written instead. That makes two texts from separate opens comparable.
        std::snprintf(line, sizeof line, "%s%08x %d %d ", indent, tile.m_nKey, tile.m_nWeight,
                      Q_TextureMgr::IsValidHandle(tile.m_hTexture));
        text += line;
        text += tile.m_strTexturePath.GetAnsi();
        text += "\n";
        textures.push_back(tile.m_hTexture);
    };
    for (const CTerrainTile* tile : set.GetTiles()) {
        describe(*tile, "");
        for (const CTerrainTile* variant : tile->m_Variants)
            describe(*variant, "  ");
    }
    uint32_t strays = 0;
    for (uint32_t i = 0; i < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++i)
        if (terrain.m_pVertices[i].texture &&
            std::find(textures.begin(), textures.end(), terrain.m_pVertices[i].texture) == textures.end())
            ++strays;
    text += "vertices with a texture of no tile: " + std::to_string(strays) + "\n";
    return text;
}

TEST_F(CWedDocFile, AnOpenAfterALevelOfTheSameTileSetBuildsTheTilesAnOpenAfterAnotherSetBuilds)
{
    // Level A of the meadow, all of its first type; level B of the meadow
    // too, with a square of its second type; level H of the heath.
    CopyDemoTileSet("Heath");
    ASSERT_EQ(NewLevelOfTileSet("Heath"), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("h.vmp")), 1);
    ASSERT_EQ(NewLevelOfTileSet("Meadow"), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("a.vmp")), 1);
    // The square below is painted with the second type, so the set must have at least two.
    ASSERT_GE(Doc().m_pTileSet->GetTerrainTypes().size(), 2u);
    const uint8_t second = Doc().m_pTileSet->GetTerrainTypes()[1].nCode;
    Q_Terrain& terrain = *Doc().GetTerrain();
    // Rows and columns 10 to 20, both included, make 11 x 11 vertices of the second type. Level B
    // therefore needs tiles that level A does not have.
    for (uint32_t row = 10; row <= 20; ++row)
        for (uint32_t column = 10; column <= 20; ++column)
            terrain.m_pTileCodes[column + row * terrain.m_nVertexColumns] = second;
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("b.vmp")), 1);

    // B opened after H: its tiles built afresh.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("h.vmp")), 1);
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("b.vmp")), 1);
    const std::string fresh = DescribeTiles(*Doc().m_pTileSet, *Doc().GetTerrain());
    // Variants are the lines indented by two spaces. Without one, the later edit of variant
    // weights would change nothing and prove nothing.
    EXPECT_NE(fresh.find("  "), std::string::npos) << "no variants:\n" << fresh;

    // B opened after A, whose tiles had a variant's weight edited: the same
    // tiles, weights and textures, none of A's own left over; then A, H and
    // B again, each as it opens after another set.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("a.vmp")), 1);
    // Taken before the weights are edited, so it is A's text as loaded from its files.
    const std::string a = DescribeTiles(*Doc().m_pTileSet, *Doc().GetTerrain());
    // The edit is made in memory only. If the next open of the same set kept the old tile objects,
    // the weight 77 would show up in its text.
    for (const CTerrainTile* tile : Doc().m_pTileSet->GetTiles())
        for (CTerrainTile* variant : tile->m_Variants)
            variant->m_nWeight = 77;
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("b.vmp")), 1);
    EXPECT_EQ(DescribeTiles(*Doc().m_pTileSet, *Doc().GetTerrain()), fresh);
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("a.vmp")), 1);
    EXPECT_EQ(DescribeTiles(*Doc().m_pTileSet, *Doc().GetTerrain()), a);
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("h.vmp")), 1);
    EXPECT_STREQ(Doc().m_pTileSet->GetName().GetAnsi(), "Heath");
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("b.vmp")), 1);
    EXPECT_EQ(DescribeTiles(*Doc().m_pTileSet, *Doc().GetTerrain()), fresh);

    // The meadow's file written anew between two opens, its first type of
    // another colour: the open after A reads it as the open after H does.
    tileset::TileSet changed;
    // The set is rebuilt from what is loaded, with the same types, codes and order, so that the
    // one difference in the new file is the colour changed below.
    changed.terrainClass = Doc().m_pTileSet->m_nSetIndex;
    changed.setName = tileset::Text(Doc().m_pTileSet->m_strSecondName.GetAnsi());
    for (const CTileSetTerrain& type : Doc().m_pTileSet->GetTerrainTypes())
        changed.entries.push_back({tileset::Text(type.strName.GetAnsi()), type.nCode,
                                   tileset::Text(type.strSecondName.GetAnsi()), uint32_t(type.nIndex),
                                   type.color.packed});
    // Flipping bits guarantees another colour, whatever the first type had.
    changed.entries[0].color ^= 0x00FF00FFu;
    // A is opened first, so the meadow is the set in use when its file is replaced. The open of B
    // that follows must notice the new file and not go on with the types already loaded.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("a.vmp")), 1);
    ASSERT_TRUE(tileset::WriteFile(changed, Folder() / "Terrain" / "Meadow.tts"));
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("b.vmp")), 1);
    const std::string afterA = DescribeTiles(*Doc().m_pTileSet, *Doc().GetTerrain());
    const std::vector<CTileSetTerrain> typesAfterA = Doc().m_pTileSet->GetTerrainTypes();
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("h.vmp")), 1);
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("b.vmp")), 1);
    EXPECT_EQ(afterA, DescribeTiles(*Doc().m_pTileSet, *Doc().GetTerrain()));
    ASSERT_EQ(typesAfterA.size(), changed.entries.size());
    for (size_t i = 0; i < typesAfterA.size(); ++i) {
        EXPECT_EQ(typesAfterA[i].color.packed, Doc().m_pTileSet->GetTerrainTypes()[i].color.packed);
        EXPECT_EQ(typesAfterA[i].nCode, Doc().m_pTileSet->GetTerrainTypes()[i].nCode);
    }
    // The comparison in the loop would also hold if both opens had used the old file. This one
    // checks against the colour actually written.
    EXPECT_EQ(Doc().m_pTileSet->GetTerrainTypes()[0].color.packed, changed.entries[0].color);
}

TEST_F(CWedDocFile, ANewLevelOfTheSameTileSetSharesTheTileTexturesOfTheLevelBefore)
{
    ASSERT_EQ(NewLevel(0), 1);
    const std::vector<Q_TextureHandle> tiles = TileTextures(), vertices = VertexTextures();
    ASSERT_FALSE(tiles.empty());
    ASSERT_NE(vertices[0], nullptr);
    const uint32_t textureCount = Q_TextureMgr::GetTextureCount();

    // A New again: the very same tile textures, its ground (laid with new
    // variants) drawn from them, and no reference more or less.
    ASSERT_EQ(NewLevel(0), 1);
    // The tiles' textures must be the very same, but the vertices' may not be: a New picks
    // variants afresh. So the ground is checked for membership in the tiles' list and not for
    // equality.
    EXPECT_EQ(TileTextures(), tiles);
    ASSERT_NE(VertexTextures()[0], nullptr);
    for (Q_TextureHandle texture : VertexTextures()) {
        if (texture) {
            ASSERT_EQ(std::count(tiles.begin(), tiles.end(), texture), 1);
        }
    }
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), textureCount);

    // Another tile set's new level takes none of them.
    CopyDemoTileSet("Heath");
    // The Heath set has the same files under another name. A New that matched textures by tile
    // name would wrongly keep the meadow's.
    ASSERT_EQ(NewLevelOfTileSet("Heath"), 1);
    for (Q_TextureHandle texture : tiles)
        EXPECT_EQ(Q_TextureMgr::IsValidHandle(texture), 0);
    for (Q_TextureHandle texture : TileTextures())
        EXPECT_EQ(std::count(tiles.begin(), tiles.end(), texture), 0);
    Doc().OnCloseDocument();
}

TEST_F(CWedDocFile, ALevelOfAnotherTileSetGetsThatSetsOwnTextures)
{
    // Both sets have tiles of the same names, which makes this the hard case: only the set's own
    // name and archive tell them apart.
    CopyDemoTileSet("Heath");
    ASSERT_EQ(NewLevelOfTileSet("Meadow"), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("meadow.vmp")), 1);
    ASSERT_EQ(NewLevelOfTileSet("Heath"), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("heath.vmp")), 1);

    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("meadow.vmp")), 1);
    const std::vector<Q_TextureHandle> meadow = TileTextures();
    ASSERT_FALSE(meadow.empty());

    // The other set names its tiles alike, yet none of the meadow's textures
    // may stand in for them: they are gone, and the heath's are its own.
    const std::string meadowArchive = TileSetArchivePath();
    // The archive's file name is the set's name followed by a suffix for one of three qualities,
    // so the test looks for the part up to the underscore and does not depend on the quality in
    // use.
    EXPECT_NE(meadowArchive.find("Meadow_"), std::string::npos) << meadowArchive;
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("heath.vmp")), 1);
    ASSERT_NE(Doc().m_pTileSet, nullptr);
    EXPECT_STREQ(Doc().m_pTileSet->GetName().GetAnsi(), "Heath");
    // Its own archive, read from its own file.
    EXPECT_NE(TileSetArchivePath().find("Heath_"), std::string::npos) << TileSetArchivePath();
    const std::vector<Q_TextureHandle> heath = TileTextures();
    // The files are copies, so the two sets have equally many tiles and variants, though no
    // texture in common.
    ASSERT_EQ(heath.size(), meadow.size());
    // Each of the meadow's textures must have lost its last reference, so that none is left loaded
    // for a set no longer in use.
    for (Q_TextureHandle texture : meadow)
        EXPECT_EQ(Q_TextureMgr::IsValidHandle(texture), 0);
    for (Q_TextureHandle texture : heath) {
        EXPECT_EQ(Q_TextureMgr::IsValidHandle(texture), 1);
        EXPECT_EQ(std::count(meadow.begin(), meadow.end(), texture), 0);
    }
    // Each vertex must draw with exactly one of the heath's textures. A vertex without a texture
    // would fail here too, as null is not in the list.
    for (Q_TextureHandle texture : VertexTextures())
        ASSERT_EQ(std::count(heath.begin(), heath.end(), texture), 1);

    // And back: the meadow's tiles come new, none of the heath's, from the
    // meadow's archive.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("meadow.vmp")), 1);
    EXPECT_EQ(TileSetArchivePath(), meadowArchive);
    for (Q_TextureHandle texture : TileTextures())
        EXPECT_EQ(std::count(heath.begin(), heath.end(), texture), 0);
    for (Q_TextureHandle texture : heath)
        EXPECT_EQ(Q_TextureMgr::IsValidHandle(texture), 0);
}

TEST_F(CWedDocFile, AFailedSaveKeepsTheOldFileAndTheModifiedMark)
{
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("level.vmp")), 1);
    std::vector<uint8_t> before = Bytes(Folder() / "Levels/level.vmp");
    Doc().m_World.m_name = "Changed";
    Doc().SetModifiedFlag(true);
    {
        // Inside this block a file cannot grow past 4096 bytes, less than a level needs, so
        // writing fails partway. The limit ends with the block, before the old file is read back.
        FileSizeLimit full(4096);
        EXPECT_EQ(Doc().OnSaveDocument(LevelPath("level.vmp")), 0);
    }
    EXPECT_TRUE(Doc().IsModified());
    // Byte for byte the level saved before: the failure came after writing had begun, yet the file
    // at the path is untouched.
    EXPECT_EQ(Bytes(Folder() / "Levels/level.vmp"), before);
    EXPECT_EQ(boxes->Ids(), std::vector<uint32_t>{IDS_SAVE_FAILED});
}

TEST_F(CWedDocFile, LakeSettingsOutsideTheLakeToolsRangesAreBroughtIntoThemOnSaveAndOnOpen)
{
    ASSERT_EQ(NewLevel(0), 1);
    // Three ways to be out of range at once: a depth far too large, a start that is no number, and
    // an end below zero. They are saved as 32, 0 and 1, so the end stays above the start.
    Doc().m_fMaxLakeDepth = 3.18e9f;
    Doc().m_fColorRangeStart = std::numeric_limits<float>::quiet_NaN();
    Doc().m_fColorRangeEnd = -5.0f;
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("lake.vmp")), 1);
    const Q_World& world = Doc().m_World;
    EXPECT_EQ(world.m_nMaxLakeDepth, 32u);
    EXPECT_EQ(world.m_nColorRangeStart, 0u);
    EXPECT_EQ(world.m_nColorRangeEnd, 1u);

    // The same words in the file, made huge: the lake tool's ranges again.
    std::vector<uint8_t> bytes = Bytes(Folder() / "Levels/lake.vmp");
    // The values just saved, in file order: two colours, range start, range end, depth. Searching
    // for all five words together finds the place without knowing the layout of the file.
    const uint32_t words[5] = {world.m_lakeColorStart.packed, world.m_lakeColorEnd.packed, 0, 1, 32};
    const auto* pattern = reinterpret_cast<const uint8_t*>(words);
    const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof words);
    ASSERT_NE(at, bytes.end());
    const uint32_t huge[3] = {4000000000u, 3900000000u, 3180000000u};
    // Skips the two colours, 8 bytes, and overwrites the three numbers after them. Opening brings
    // them back as start 31, end 32 and depth 32, so the start is kept one below the largest end.
    std::memcpy(&*at + 8, huge, sizeof huge);
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before the open below.
    std::ofstream(Folder() / "Levels/lake.vmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("lake.vmp")), 1);
    EXPECT_EQ(Doc().m_fMaxLakeDepth, 32.0f);
    EXPECT_EQ(Doc().m_fColorRangeStart, 31.0f);
    EXPECT_EQ(Doc().m_fColorRangeEnd, 32.0f);
}

TEST_F(CWedDocFile, AFailedSaveNamesTheFileAsTheUserWritesItAndTheCause)
{
    struct Case {
        const char* name;
        bool readOnly;
        const char* cause;
    };
    const Case cases[] = {
        {"a read-only level", true, "you do not have permission to write it."},
        {"a full disk", false, "there is not enough space on the disk."},
    };
    ASSERT_EQ(NewLevel(0), 1);
    const std::filesystem::path file = Folder() / "Levels/level.vmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a freshly saved level, and the file the case before left behind is
        // removed first.
        std::filesystem::remove(file);
        ASSERT_EQ(Doc().OnSaveDocument(LevelPath("level.vmp")), 1);
        const std::vector<uint8_t> before = Bytes(file);
        if (c.readOnly)
            std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read);
        // Noted so that the test can see that a failed save does not loosen the permissions of a
        // read-only file.
        const std::filesystem::perms mode = std::filesystem::status(file).permissions();
        Doc().SetModifiedFlag(true);
        boxes->Clear();
        {
            // The limit is set up only for the full disk. As an optional inside the block, it
            // still ends before the file is read back, in both cases.
            std::optional<FileSizeLimit> full;
            if (!c.readOnly)
                full.emplace(4096);
            EXPECT_EQ(Doc().OnSaveDocument(LevelPath("level.vmp")), 0);
        }
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(Bytes(file), before);
        EXPECT_EQ(std::filesystem::status(file).permissions(), mode);
        ASSERT_EQ(boxes->Texts().size(), 1u);
        EXPECT_EQ(boxes->Texts()[0], "The level could not be written to " + file.lexically_normal().string() +
                                         ": " + c.cause + " The file on disk was not changed.");
        // The right to write is given back, so that the file can be saved again or removed after
        // the case.
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
    }
}

TEST_F(CWedDocFile, SavingWithoutAMapIsRefused)
{
    // SetUp leaves a document without a map, and saving then must return 0 without creating even
    // an empty file.
    EXPECT_EQ(Doc().OnSaveDocument(LevelPath("none.vmp")), 0);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Levels/none.vmp"));
}

TEST_F(CWedDocFile, AFileTheWorldRejectsLeavesNoMapAndTheNextNewMakesNone)
{
    ASSERT_EQ(NewLevel(0), 1);
    std::ofstream(Folder() / "Levels/broken.vmp", std::ios::binary) << "not a level";
    hints->Clear();
    EXPECT_EQ(Doc().OnOpenDocument(LevelPath("broken.vmp")), 0);
    // The views get a redraw and not the hint of an opened map, as the old map is gone and no new
    // one came.
    EXPECT_EQ(hints->Codes(), std::vector<WedHint>{WedHint::kRedraw});
    EXPECT_FALSE(Doc().HasMap());
    // After a failed open the framework calls New to have a valid document. That New must not ask
    // the user for a size, so the question is held back until it has run, and wanted again
    // afterwards.
    EXPECT_FALSE(Doc().WantsNewLevelDialog());
    EXPECT_EQ(Doc().OnNewDocument(), 1); // the framework's recovery
    EXPECT_FALSE(Doc().HasMap());
    EXPECT_TRUE(Doc().WantsNewLevelDialog());
}

// One kind of bad file: how to make it from a good level, the failure the document must record,
// and the sentence that explains it to the user.
struct OpenFailureCase {
    const char* name;
    // Makes the file (in the Levels folder) from a good level's bytes.
    std::vector<uint8_t> (*make)(const std::vector<uint8_t>& good);
    // The document keeps this value after a failed open, and OpenFailureMessage() turns it into
    // text.
    CWedDoc::OpenFailure failure;
    const char* reason;
};

TEST_F(CWedDocFile, AFailedOpenSaysWhichFileAndWhy)
{
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("good.vmp")), 1);
    const std::vector<uint8_t> good = Bytes(Folder() / "Levels/good.vmp");
    // The first case keeps 600 bytes, so the level has to be clearly longer for that to be a cut.
    ASSERT_GT(good.size(), 1000u);
    const OpenFailureCase cases[] = {
        {"cut short",
         [](const std::vector<uint8_t>& g) { return std::vector<uint8_t>(g.begin(), g.begin() + 600); },
         CWedDoc::OpenFailure::kDamaged, "The level is damaged or cut short."},
        {"of no version read",
         [](const std::vector<uint8_t>&) {
             return std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'l', 'e', 'v'};
         },
         CWedDoc::OpenFailure::kNotALevel, "The file is not a level of a version this editor reads."},
        {"empty", [](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; },
         CWedDoc::OpenFailure::kNotALevel, "The file is not a level of a version this editor reads."},
    };
    for (const OpenFailureCase& c : cases) {
        const std::filesystem::path file = Folder() / "Levels/bad.vmp";
        const std::vector<uint8_t> bytes = c.make(good);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Each case goes through the same file name, and the stream above truncates it, so nothing
        // of a longer case before remains.
        EXPECT_EQ(Doc().OnOpenDocument(LevelPath("bad.vmp")), 0) << c.name;
        EXPECT_EQ(Doc().GetOpenFailure(), c.failure) << c.name;
        const std::string text = CWedDoc::OpenFailureMessage(file.string(), Doc().GetOpenFailure());
        EXPECT_EQ(text, "Failed to open document.\n\n" + file.string() + "\n\n" + c.reason) << c.name;
    }
    EXPECT_EQ(Doc().OnOpenDocument(LevelPath("absent.vmp")), 0);
    EXPECT_EQ(Doc().GetOpenFailure(), CWedDoc::OpenFailure::kMissing);
    EXPECT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1);
    // A successful open clears the failure left by the one before, so the value describes the last
    // open.
    EXPECT_EQ(Doc().GetOpenFailure(), CWedDoc::OpenFailure::kNone);
}

TEST_F(CWedDocFile, AnOpenThatStopsAnywhereLeavesNothingOfTheLevelBefore)
{
    // The level before goes with the open's read of the new one (its
    // terrain as the new grid is made): wherever the read stops, every
    // texture of the level before is given back, as a close gives them.
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("good.vmp")), 1);
    const std::vector<uint8_t> good = Bytes(Folder() / "Levels/good.vmp");
    ASSERT_GT(good.size(), 1000u);
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1);
    // Two counts frame the test: the textures with the level open, and those left after a close,
    // which belong to no level. A failed open must end at the second count.
    const uint32_t opened = Q_TextureMgr::GetTextureCount();
    const std::vector<Q_TextureHandle> vertices = VertexTextures();
    Doc().OnCloseDocument();
    const uint32_t closed = Q_TextureMgr::GetTextureCount();
    ASSERT_LT(closed, opened);

    // Cut short at every sixteenth of the file (before the terrain, in its
    // vertex block, which stops the read before the new grid is made, or
    // after it), and with bytes turned over at its middle and in its last
    // quarter, and at the start, the middle and the end of the vertex block
    // (which then unpacks to rows of any texture index, the water
    // texture's among them, as far as it gets).
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1);
    const size_t block = VertexBlockAt(good, *Doc().GetTerrain());
    ASSERT_NE(block, 0u);
    // The block is its 12-byte header followed by the stored bytes, whose number is the header's
    // first word.
    const size_t blockEnd = block + 12 + U32At(good, block);
    Doc().OnCloseDocument();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    // Fifteen cuts, from one sixteenth of the file to fifteen. The whole file is left out, as it
    // would open.
    for (size_t sixteenth = 1; sixteenth < 16; ++sixteenth)
        damaged.emplace_back("cut at " + std::to_string(sixteenth) + "/16",
                             std::vector<uint8_t>(good.begin(), good.begin() + good.size() * sixteenth / 16));
    const std::pair<std::string, size_t> turnedAt[] = {
        {"turned over at 2/4", good.size() * 2 / 4},
        {"turned over at 3/4", good.size() * 3 / 4},
        {"turned over at the vertex block's start", block + 12},
        {"turned over in the vertex block's middle", (block + 12 + blockEnd) / 2},
        {"turned over at the vertex block's end", blockEnd - 64},
    };
    for (const auto& [name, at] : turnedAt) {
        std::vector<uint8_t> turned = good;
        // Turns over 64 bytes. The last position in the list is 64 before the block's end, so that
        // the damage there stays inside the block.
        for (size_t i = 0; i < 64; ++i)
            turned[at + i] ^= 0x5A;
        damaged.emplace_back(name, turned);
    }
    const std::filesystem::path file = Folder() / "Levels/bad.vmp";
    for (const auto& [name, bytes] : damaged) {
        // Reopened before each damaged file, so that there is always a level to lose, and the
        // count is checked to show that the case before left nothing behind.
        ASSERT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1) << name;
        ASSERT_EQ(Q_TextureMgr::GetTextureCount(), opened) << name;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_EQ(Doc().OnOpenDocument(LevelPath("bad.vmp")), 0) << name;
        EXPECT_FALSE(Doc().HasMap()) << name;
        // Neither more than after a close, which would be a leak, nor fewer, which would mean that
        // a texture not owned by the level was released.
        EXPECT_EQ(Q_TextureMgr::GetTextureCount(), closed) << name;
    }
    // And the level opens as before.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), opened);
    EXPECT_EQ(VertexTextures().size(), vertices.size());
}

// A vertex block damaged so that rows name the water texture (or no name of
// the list at all) fails the open with the reason; the water texture keeps
// the references it had, and the next open, or a new level, draws its water
// with it.
TEST_F(CWedDocFile, AVertexBlockWhoseRowsNameTheWaterTextureFailsAndTheWaterStays)
{
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("good.vmp")), 1);
    const std::vector<uint8_t> good = Bytes(Folder() / "Levels/good.vmp");
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1);
    const Q_Terrain* terrain = Doc().GetTerrain();
    ASSERT_NE(terrain, nullptr);
    // The water texture outlives a level: its handle is compared after closes, failed opens and a
    // New, and must be the same throughout.
    const Q_TextureHandle water = terrain->m_hWaterTexture;
    ASSERT_NE(Q_TextureMgr::GetTexture(water), nullptr);
    const Q_MaterialHandle waterMaterial = terrain->m_hWaterMaterial;
    ASSERT_EQ(Q_HandleToObject(waterMaterial)->stages[0].texture, water);
    // The water texture's index: the field before the vertex block's header.
    const size_t block = VertexBlockAt(good, *terrain);
    ASSERT_NE(block, 0u);
    const int32_t waterIndex = int32_t(U32At(good, block - 4));
    ASSERT_GE(waterIndex, 0);
    // Counts the references to a texture, or gives 0 when the handle no longer names one, so that
    // a lost texture fails a comparison and does not crash the test.
    const auto owners = [](Q_TextureHandle texture) {
        const Q_Texture* t = Q_TextureMgr::GetTexture(texture);
        return t ? t->GetOwners() : 0u;
    };
    const uint32_t opened = Q_TextureMgr::GetTextureCount();
    Doc().OnCloseDocument();
    const uint32_t closed = Q_TextureMgr::GetTextureCount();

    // Four kinds of damage to the rows' texture indices. -1 is the index for no texture, so the
    // last kind starts at -2; the third starts 1000 past the water's index to be outside the list.
    const struct {
        const char* what;
        std::function<int32_t(uint32_t)> indexOfRow;
    } cases[] = {
        {"every row the water texture", [&](uint32_t) { return waterIndex; }},
        {"every other row the water texture", [&](uint32_t row) { return row % 2 ? -1 : waterIndex; }},
        {"rows past the list", [&](uint32_t row) { return waterIndex + 1000 + int32_t(row); }},
        {"rows below -1", [&](uint32_t row) { return -2 - int32_t(row); }},
    };
    const std::filesystem::path file = Folder() / "Levels/bad.vmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1);
        ASSERT_EQ(Doc().GetTerrain()->m_hWaterTexture, water);
        // Counted while the good level is open, so that a reference released by mistake during the
        // failed open would show as a smaller number.
        const uint32_t waterOwners = owners(water);
        // Has to be made while the good level is open, because it takes the grid's size from the
        // terrain.
        const std::vector<uint8_t> bytes = WithVertexTextures(good, *Doc().GetTerrain(), c.indexOfRow);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_EQ(Doc().OnOpenDocument(LevelPath("bad.vmp")), 0);
        EXPECT_EQ(Doc().GetOpenFailure(), CWedDoc::OpenFailure::kDamaged);
        EXPECT_EQ(CWedDoc::OpenFailureMessage(file.string(), Doc().GetOpenFailure()),
                  "Failed to open document.\n\n" + file.string() + "\n\nThe level is damaged or cut short.");
        EXPECT_FALSE(Doc().HasMap());
        // A row naming the water texture takes no reference of its own. If cleaning up released
        // one for every such row, the texture would be freed while still in use.
        ASSERT_EQ(Q_TextureMgr::IsValidHandle(water), 1) << "the water texture was given up";
        EXPECT_EQ(owners(water), waterOwners);
        EXPECT_EQ(Q_TextureMgr::GetTextureCount(), closed);
    }

    // The next open draws its water with the same texture, and so does a
    // new level.
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("good.vmp")), 1);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), opened);
    EXPECT_EQ(Doc().GetTerrain()->m_hWaterTexture, water);
    // The material must still point to the same texture as well; a valid handle on the terrain
    // alone would not show that the water is drawn with it.
    EXPECT_EQ(Q_HandleToObject(Doc().GetTerrain()->m_hWaterMaterial)->stages[0].texture, water);
    ASSERT_EQ(NewLevel(0), 1);
    EXPECT_EQ(Doc().GetTerrain()->m_hWaterTexture, water);
    EXPECT_EQ(Q_HandleToObject(Doc().GetTerrain()->m_hWaterMaterial)->stages[0].texture, water);
}

// The placed objects are made while the ground is read: an open whose vertex
// block is found damaged once the records after it were read, and their
// objects made, keeps none of them, nor their names, their effects' places in
// the pool or their players, and tells nothing of them.
TEST_F(CWedDocFile, AGroundFoundDamagedAfterItsObjectsWereMadeKeepsNoneOfThem)
{
    ASSERT_EQ(NewLevel(0), 1);
    CWedDoc& doc = Doc();
    // The object types come from the catalogues, and FindObjectType() below needs them loaded.
    doc.LoadCatalogues();
    doc.m_Players[2].m_bEnabled = 1;
    doc.m_Players[2].m_nTeamColor = 5;
    const char* const types[] = {"UNIT_PEASANT", "BUILDING_HOUSE", "EFFECT_CAMPFIRE", "STATIC_ROCK"};
    // Eight objects, two of each of the four types: the index modulo 4 picks the type, and x runs
    // from 20 to 62 in steps of 6.
    for (int i = 0; i < 8; ++i) {
        const int32_t type = doc.FindObjectType(Q_String(types[i % 4]));
        ASSERT_GE(type, 0) << types[i % 4];
        doc.m_ObjectTypes[uint32_t(type)].m_bPlacementReady = 1;
        const float x = 20.0f + 6.0f * float(i);
        CMapObject* object =
            Wed_PlaceObject(doc, Q_Vec3(x, 30.0f, doc.GetTerrain()->GetGroundHeight(x, 30.0f)), type);
        ASSERT_NE(object, nullptr) << types[i % 4];
        object->SetPlayer(2);
        // Placing an object has already registered a name for it. That entry is removed before the
        // rename, or the registry would keep a name that no object has.
        doc.UnregisterName(object->m_strName);
        object->m_strName = Q_String("Placed_%d", i);
        doc.RegisterName(object->m_strName);
    }
    ASSERT_EQ(doc.WriteLevel(LevelPath("objects.vmp")), 1);
    const std::vector<uint8_t> good = Bytes(Folder() / "Levels/objects.vmp");
    ASSERT_EQ(doc.OnOpenDocument(LevelPath("objects.vmp")), 1);
    ASSERT_EQ(doc.m_Objects.count, 8u);
    // The effect pool is counted with the level open and again after a close. The second number is
    // what a failed open must return to, and the check that the first is larger shows that the
    // campfires do occupy places.
    const uint32_t heldEffects = doc.m_EffectCatalog.GetEffectPool().GetActiveCount();
    doc.OnCloseDocument();
    const uint32_t noEffects = doc.m_EffectCatalog.GetEffectPool().GetActiveCount();
    ASSERT_GT(heldEffects, noEffects);
    ASSERT_EQ(doc.OnOpenDocument(LevelPath("objects.vmp")), 1);
    // Every record decoded, and then the block's checksum fails.
    const std::vector<uint8_t> bytes =
        WithVertexTextures(good, *doc.GetTerrain(), [](uint32_t row) { return -2 - int32_t(row); });
    const std::filesystem::path file = Folder() / "Levels/bad.vmp";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    boxes->Clear();

    // The records after the ground are read, and the objects made, before the damage to the ground
    // comes to light. So this failure must undo finished work and not merely stop reading.
    EXPECT_EQ(doc.OnOpenDocument(LevelPath("bad.vmp")), 0);
    EXPECT_EQ(doc.GetOpenFailure(), CWedDoc::OpenFailure::kDamaged);
    EXPECT_FALSE(doc.HasMap());
    EXPECT_EQ(doc.m_Objects.count, 0u);
    // The names matter beyond this level: an entry left behind would refuse the same name to an
    // object of the next one.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(doc.IsNameRegistered(Q_String("Placed_%d", i))) << i;
    EXPECT_EQ(doc.m_EffectCatalog.GetEffectPool().GetActiveCount(), noEffects);
    // The level had switched this player on and set colour 5. Both are back to 0, as after a
    // close.
    EXPECT_EQ(doc.m_Players[2].m_bEnabled, 0);
    EXPECT_EQ(doc.m_Players[2].m_nTeamColor, 0);
    EXPECT_TRUE(boxes->Texts().empty());

    // And the level opens as before.
    ASSERT_EQ(doc.OnOpenDocument(LevelPath("objects.vmp")), 1);
    EXPECT_EQ(doc.m_Objects.count, 8u);
    EXPECT_TRUE(doc.IsNameRegistered(Q_String("Placed_7")));
    // The players come from the file, so the colour lost in the failed open returns with the good
    // one.
    EXPECT_EQ(doc.m_Players[2].m_nTeamColor, 5);
    EXPECT_EQ(doc.m_EffectCatalog.GetEffectPool().GetActiveCount(), heldEffects);
    EXPECT_TRUE(boxes->Texts().empty());
}

TEST_F(CWedDocFile, TheTitleShowsTheVersionOfTheLevelFileReadLast)
{
    EXPECT_EQ(Doc().GetTitle(), "Untitled");
    // The version is a global value and not part of the document, so the test sets it to a known
    // number before looking at the title.
    Q_SetLevelVersion(kLevelVersionSaved);
    ASSERT_EQ(NewLevel(0), 1);
    EXPECT_EQ(Doc().GetTitle(), "Untitled (Version: 0.68000)");
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("titled.vmp")), 1);
    // The global is moved away from the file's version after the save. The title follows it to
    // 0.65, and opening the file brings back 0.68, which shows that the number comes from the file
    // read.
    Q_SetLevelVersion(0.65f);
    Doc().SetTitle("titled.vmp");
    EXPECT_EQ(Doc().GetTitle(), "titled.vmp (Version: 0.65000)");
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("titled.vmp")), 1);
    EXPECT_EQ(Doc().GetTitle(), "titled.vmp (Version: 0.68000)");
    Doc().OnCloseDocument();
    // Without a map there is no level whose version could be shown, so the title is the bare name.
    EXPECT_EQ(Doc().GetTitle(), "titled.vmp");
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(CWedDocPendingOpen, OpeningBeforeTheEngineRunsRemembersThePathAndOpensItLater)
{
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("later.vmp")), 1);
    Doc().OnCloseDocument();
    view->SetEngineStarted(false);
    hints->Clear();
    // Returns 1 although nothing was read: the path is only remembered. Callers cannot take this
    // result as proof that the level is open, which is why there is no map and no hint yet.
    EXPECT_EQ(Doc().OnOpenDocument(LevelPath("later.vmp")), 1);
    EXPECT_FALSE(Doc().HasMap());
    EXPECT_STREQ(Doc().m_strPendingPath.GetAnsi(), LevelPath("later.vmp").GetAnsi());
    EXPECT_TRUE(hints->Hints().empty());
    // Trying too early returns 0 and leaves the remembered path in place for the next attempt.
    EXPECT_EQ(Doc().OpenPendingDocument(), 0); // still not started

    view->SetEngineStarted(true);
    EXPECT_EQ(Doc().OpenPendingDocument(), 1);
    EXPECT_TRUE(Doc().HasMap());
    // The path is forgotten once it was used, so that the file is not opened a second time.
    EXPECT_TRUE(Doc().m_strPendingPath.IsEmpty());
    EXPECT_EQ(hints->Codes(), std::vector<WedHint>{WedHint::kMapCreatedOrOpened});
}

TEST_F(CWedDocFile, EqualHumiditiesGiveNoWind)
{
    ASSERT_EQ(NewLevel(0), 1);
    Q_Terrain* terrain = Doc().GetTerrain();
    // With the minimum equal to the maximum there is no span between them, and the initial value
    // lies outside it. The wind must come out as exactly 0; a result that is not a number would
    // fail the comparison too.
    terrain->SetMinHumidity(40);
    terrain->SetMaxHumidity(40);
    terrain->SetInitialHumidity(60);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("still.vmp")), 1);
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("still.vmp")), 1);
    EXPECT_EQ(Doc().GetTerrain()->m_fWindSpeed, 0.0f);
}

TEST_F(CWedDocFile, NewAndSaveShowTheWaitCursorAndTakeItAwayAgain)
{
    WaitCursorCounter cursor(Doc());
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("wait.vmp")), 1);
    EXPECT_EQ(cursor.Shown(), 2);
    // Two commands, two cursors, and a depth of 0 at the end, so each one shown was also taken
    // away.
    EXPECT_EQ(cursor.Depth(), 0);
}

TEST_F(CWedDocFile, InBatchModeAnOpenedMapsTileSetIsNotOpenedNorTheDeviceResized)
{
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("batch.vmp")), 1);
    Doc().m_bBatchMode = 1;
    // The calls of the setup above are dropped, so that the two counts of ResizeDevice cover only
    // the opens that follow.
    view->Clear();
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("batch.vmp")), 1);
    ASSERT_NE(Doc().m_pTileSet, nullptr);
    // The tile set object exists, so code that uses the pointer still works, but its empty name
    // shows that no file was opened for it.
    EXPECT_TRUE(Doc().m_pTileSet->GetName().IsEmpty());
    EXPECT_EQ(std::count(view->Calls().begin(), view->Calls().end(), "ResizeDevice"), 0);
    Doc().m_bBatchMode = 0;
    ASSERT_EQ(Doc().OnOpenDocument(LevelPath("batch.vmp")), 1);
    EXPECT_STREQ(Doc().m_pTileSet->GetName().GetAnsi(), "Meadow");
    // The calls are not cleared between the two opens, so the single call belongs to the one
    // outside batch mode.
    EXPECT_EQ(std::count(view->Calls().begin(), view->Calls().end(), "ResizeDevice"), 1);
}

TEST_F(CWedDocFile, TheShadowMaterialsLoadOnceTheEngineRuns)
{
    // No level is made first: the materials need the running engine and not a map.
    EXPECT_TRUE(Doc().LoadShadowMaterials());
    EXPECT_NE(Doc().m_hShadowMaterial, nullptr);
    EXPECT_NE(Doc().m_hHorseShadowMaterial, nullptr);
    EXPECT_NE(Doc().m_hShadowTexture, nullptr);
    EXPECT_NE(Doc().m_hHorseShadowTexture, nullptr);
}

TEST_F(CWedDocFile, ClosingEmptiesTheMapAndTheLists)
{
    ASSERT_EQ(NewLevel(0), 1);
    // One entry is put into each of several lists, so that the close has something to empty in
    // every one it is checked for.
    Doc().m_Waypoints.AddTail(Wed_NewMarker(CMarkerKind::kWaypoint));
    Doc().m_StartPoints.AddTail(Wed_NewMarker(CMarkerKind::kStartPoint));
    Doc().m_Lights.AddTail(new CEditorLight);
    Doc().m_Objects.AddTail(new CMapObject);
    Doc().m_UniqueNames.Add("Gate");
    Doc().OnCloseDocument();
    EXPECT_FALSE(Doc().HasMap());
    EXPECT_EQ(Doc().m_bMapLoaded, 0);
    EXPECT_EQ(Doc().m_pTileSet, nullptr);
    EXPECT_EQ(Doc().m_Waypoints.count + Doc().m_StartPoints.count + Doc().m_Lights.count +
                  Doc().m_Objects.count,
              0u);
    EXPECT_EQ(Doc().m_UniqueNames.GetCount(), 0u);
    EXPECT_EQ(Doc().m_pVertexValues, nullptr);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(std::count(view->Calls().begin(), view->Calls().end(), "ClearWorkLists"), 2); // New and close
}

TEST_F(CWedDocFile, RandomTerrainReplacesTheTerrainOnlyWithASizeItCanTake)
{
    ASSERT_EQ(NewLevel(0), 1);
    Q_Terrain* before = Doc().GetTerrain();
    CRandomTerrainValues values;
    // Sizes 0, 1 and 2 give maps of 16, 32 and 64 tiles in these tests. 5 is refused, and the old
    // terrain object stays in place.
    values.m_nSize = 5;
    values.m_nHeightRange = 20;
    EXPECT_EQ(Doc().CreateRandomTerrain(values), 0);
    EXPECT_EQ(Doc().GetTerrain(), before);
    EXPECT_EQ(boxes->Ids(), std::vector<uint32_t>{IDS_MAP_SIZE_REFUSED});
    values.m_nSize = 1;
    hints->Clear();
    EXPECT_EQ(Doc().CreateRandomTerrain(values), 1);
    EXPECT_EQ(Doc().GetTerrain()->m_nWidth, 32u);
    // The accepted values are remembered by position: 0 is the size, 2 the height range and, as
    // the next test shows, 3 the seed.
    EXPECT_EQ(Doc().m_nRandomTerrain[0], 1);
    EXPECT_EQ(Doc().m_nRandomTerrain[2], 20);
    EXPECT_EQ(hints->Codes(), std::vector<WedHint>{WedHint::kMapCreatedOrOpened});
}

// A step that does nothing, standing for an edit of the old map.
class EditStep : public CHistoryStep {
  public:
    // Fills in the document and the name, which belong to the base class and which a step needs
    // before it is handed to the history.
    explicit EditStep(CWedDoc* doc)
    {
        m_pDoc = doc;
        m_strName = "Edit";
    }
    int32_t RedoOwn() override { return 1; }
    int32_t UndoOwn() override { return 1; }
};

TEST_F(CWedDocFile, RandomTerrainStartsAFreshMapAsNewDoes)
{
    ASSERT_EQ(NewLevel(0), 1); // 64 tiles, with start points, spawn points and a rice plant
    CWedDoc& doc = Doc();
    Doc().AddHistoryStep(new EditStep(&doc));
    ASSERT_TRUE(doc.CanUndo());
    CBrushVertex selected{};
    // An index valid in the old map. The selection, the tree, the undo step and the path are all
    // things that would refer to the wrong place or file if they outlived that map.
    selected.index = 100;
    doc.m_Selection.AddTail(selected);
    doc.m_Forest.AddTree(&doc, 4, 4, 100, 0);
    doc.m_World.m_name = "Old";
    doc.SetPathName(LevelPath("old.vmp"));

    CRandomTerrainValues values;
    values.m_nSize = 1; // 32 tiles
    values.m_nDetail = 60;
    values.m_nHeightRange = 30;
    values.m_nSeed = 1234;
    hints->Clear();
    ASSERT_EQ(doc.CreateRandomTerrain(values), 1);
    Q_Terrain* terrain = doc.GetTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->m_nWidth, 32u);
    EXPECT_EQ(terrain->m_nHeight, 32u);
    // Nothing of the old map is left to point into the new one.
    EXPECT_FALSE(doc.CanUndo());
    // The one step left is the history's start, so there is nothing to undo.
    EXPECT_EQ(doc.m_History.count, 1u);
    EXPECT_EQ(doc.m_Selection.count, 0u);
    EXPECT_EQ(doc.m_Objects.count, 0u);
    EXPECT_EQ(doc.m_Rice.GetPlantCount(), 0u);
    EXPECT_EQ(doc.m_Forest.GetCellCount(), CForest::CellCountOf(32, 32));
    EXPECT_EQ(doc.m_Rice.GetCellCount(), 32u * 32u);
    // Two cells to a tile in each direction, so 32 tiles give 64 x 64 bits for both sets.
    EXPECT_EQ(doc.m_PassableBits.bitCount, 64u * 64u);
    EXPECT_EQ(doc.m_MaskBits.bitCount, 64u * 64u);
    EXPECT_EQ(doc.m_Lakes.GetCount(), 0u);
    // A random map has not been saved yet, so it must not carry on under the old level's file
    // name.
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    // The ground keeps its tile set and has hills of the height range.
    ASSERT_NE(doc.m_pTileSet, nullptr);
    EXPECT_STREQ(terrain->m_tileSetName.GetAnsi(), "Meadow");
    // The starting values lie far outside any height expected, so the first vertex replaces both.
    float low = 1e9f, high = -1e9f;
    for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i) {
        low = std::min(low, terrain->m_pVertices[i].height);
        high = std::max(high, terrain->m_pVertices[i].height);
        EXPECT_NE(terrain->m_pVertices[i].texture, nullptr) << i;
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 30.0f);
    // The limits above would also hold for flat ground. A span of more than 5 shows that there are
    // hills, and the fixed seed keeps the ground from changing between runs.
    EXPECT_GT(high - low, 5.0f);
    EXPECT_EQ(doc.m_nRandomTerrain[3], 1234);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(hints->Codes(), std::vector<WedHint>{WedHint::kMapCreatedOrOpened});
    // An Undo now has nothing to touch.
    doc.Undo();
    EXPECT_EQ(doc.GetTerrain(), terrain);
}

TEST_F(CWedDocFile, RandomTerrainWarnsThatTheMapGoesAndCancelKeepsIt)
{
    CRandomTerrainValues values;
    values.m_nSize = 0;
    values.m_nHeightRange = 10;
    // Without a map there is nothing to lose: no warning.
    ASSERT_EQ(Doc().ConfirmRandomTerrain(values), 1);
    EXPECT_TRUE(boxes->Ids().empty());
    ASSERT_NE(Doc().GetTerrain(), nullptr);
    EXPECT_EQ(Doc().GetTerrain()->m_nWidth, 16u);

    Q_Terrain* before = Doc().GetTerrain();
    // Decides beforehand how the next question is answered, since no one is there to press a
    // button.
    boxes->Answer(WedAnswer::kCancel);
    values.m_nSize = 2;
    EXPECT_EQ(Doc().ConfirmRandomTerrain(values), 0);
    EXPECT_EQ(boxes->Ids(), std::vector<uint32_t>{IDS_WARN_DELETE_TERRAIN});
    EXPECT_EQ(boxes->Messages()[0].buttons, WedButtons::kOKCancel);
    EXPECT_EQ(Doc().GetTerrain(), before);
    // The remembered size is still 0, from the first map. A cancelled command must not store the
    // size 2 it was given.
    EXPECT_EQ(Doc().m_nRandomTerrain[0], 0);

    boxes->Clear();
    boxes->Answer(WedAnswer::kOK);
    EXPECT_EQ(Doc().ConfirmRandomTerrain(values), 1);
    EXPECT_EQ(Doc().GetTerrain()->m_nWidth, 64u);
    EXPECT_EQ(Doc().m_nRandomTerrain[0], 2);
}

TEST_F(CWedDocFile, TheUnsavedQuestionIsAskedOnlyForAChangedMap)
{
    Doc().SetModifiedFlag(true); // without a map
    // Asking also clears a modified mark that has no map behind it, as the next line checks:
    // without a map there is nothing to save.
    EXPECT_FALSE(Doc().NeedsSaveQuestion());
    EXPECT_FALSE(Doc().IsModified());
    ASSERT_EQ(NewLevel(0), 1);
    EXPECT_TRUE(Doc().NeedsSaveQuestion());
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("asked.vmp")), 1);
    EXPECT_FALSE(Doc().NeedsSaveQuestion());
}

TEST_F(CWedDocFile, AnOpenedLevelShowsItsOwnPassabilityAtOnce)
{
    ASSERT_EQ(NewLevel(0), 1);
    // A steep hill in the middle blocks some tiles.
    Q_Terrain* terrain = Doc().GetTerrain();
    for (uint32_t row = 20; row <= 30; ++row)
        for (uint32_t column = 20; column <= 30; ++column)
            terrain->m_pVertices[column + row * terrain->m_nVertexColumns].height =
                float((column + row) % 2) * 25.0f;
    const Q_String path = LevelPath("hill.vmp");
    ASSERT_EQ(Doc().OnSaveDocument(path), 1);

    // The category is chosen before the open, so the opened level has to fill its passability for
    // category 3 at once, with no later command to trigger it.
    Doc().m_nPassabilityCategory = 3;
    ASSERT_EQ(Doc().OnOpenDocument(path), 1);
    // What the 3D view's display draws from its first frame.
    CWedDocSceneHost shown(&Doc());
    const uint32_t width = Doc().GetTerrain()->m_nWidth, tiles = width * Doc().GetTerrain()->m_nHeight;
    std::vector<int32_t> classes(tiles);
    for (uint32_t i = 0; i < tiles; ++i)
        classes[i] = shown.GetPassabilityClass(i % width, i / width);
    const Q_PathGrid* grid = Doc().m_World.GetPathGrid(3);
    ASSERT_NE(grid, nullptr);
    // After an open there is one bit for each tile, and not four as on a new map, so the bits can
    // be compared with the path grid index by index.
    ASSERT_EQ(Doc().m_PassableBits.bitCount, tiles);
    // Counts the blocked tiles. The border ring of a 64 x 64 map alone is 4 x 63 = 252 tiles, so a
    // number above that means that the hill blocks some as well.
    uint32_t blocked = 0;
    for (uint32_t i = 0; i < tiles; ++i) {
        // A set bit in the path grid means passable and class 1 means blocked, so the two must be
        // opposite on each tile.
        EXPECT_EQ(classes[i] != 1, grid->GetCells().TestBit(i) != 0) << i;
        EXPECT_EQ(Doc().m_PassableBits.TestBit(i) != 0, grid->GetCells().TestBit(i) != 0) << i;
        blocked += classes[i] == 1;
    }
    // The hill and the map's border ring.
    EXPECT_GT(blocked, 4 * 63u);
}

TEST_F(CWedDocFile, OpeningALevelWithDamagedLakeIdsSaysHowManyVerticesWereDried)
{
    ASSERT_EQ(NewLevel(0), 1);
    Q_Terrain* terrain = Doc().GetTerrain();
    // Three vertices hold water of a lake the level does not list.
    for (uint32_t i : {300u, 301u, 302u}) {
        terrain->m_pVertices[i].flags |= Q_TerrainVertexFlags::kLake;
        // The flag and the number together make a vertex hold water of lake 77. The new level
        // lists no such lake.
        terrain->m_pVertices[i].waterBody = 77;
    }
    const Q_String path = LevelPath("damaged.vmp");
    ASSERT_EQ(Doc().WriteLevel(path), 1);
    boxes->Clear();
    ASSERT_EQ(Doc().OnOpenDocument(path), 1);
    ASSERT_EQ(boxes->Texts().size(), 1u);
    // Just the number is looked for, so the rest of the message may change its wording.
    EXPECT_NE(boxes->Texts().front().find("3 vertices"), std::string::npos) << boxes->Texts().front();
    for (uint32_t i : {300u, 301u, 302u}) {
        // Dried means that the lake number is back to 0, so no vertex refers to a lake the level
        // does not have.
        EXPECT_EQ(Doc().GetTerrain()->m_pVertices[i].waterBody, 0) << i;
    }

    // A level whose lakes are whole opens without a word.
    ASSERT_EQ(Doc().WriteLevel(path), 1);
    // The warning from the first open is dropped. The level written since then has its vertices
    // already put right, so opening it must bring no new one.
    boxes->Clear();
    ASSERT_EQ(Doc().OnOpenDocument(path), 1);
    EXPECT_TRUE(boxes->Texts().empty());
}

namespace {

// The title sink as the frame's document template is one: what it was told.
struct PendingOpenRecorder : IWedTitleSink {
    void OnTitleChanged(const std::string&) override {}
    // Keeps each report in order with its path and result, so a test can check both the content
    // and that there was exactly one.
    void OnPendingOpenFinished(const std::string& path, bool opened) override
    {
        finished.emplace_back(path, opened);
    }
    std::vector<std::pair<std::string, bool>> finished;
};

} // namespace

TEST_F(CWedDocPendingOpen, AnOpenThatWaitedForTheEngineTellsWhetherTheFileOpened)
{
    ASSERT_EQ(NewLevel(0), 1);
    ASSERT_EQ(Doc().OnSaveDocument(LevelPath("good.vmp")), 1);
    {
        // The stream lives in a block of its own, so that it is closed and the text is in the file
        // before anything opens it.
        std::ofstream(Folder() / "Levels" / "damaged.vmp", std::ios::binary) << "not a level";
    }
    PendingOpenRecorder sink;
    Doc().SetTitleSink(&sink);
    const struct {
        const char* file;
        int32_t opened;
    } cases[] = {{"damaged.vmp", 0}, {"good.vmp", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        sink.finished.clear();
        // Each case needs a document without a map, or HasMap() at the end could still be answered
        // by the case before.
        Doc().OnCloseDocument();
        view->SetEngineStarted(false);
        // 1 comes back even for the damaged file, because it has not been looked at yet. Whoever
        // asked for the open learns the real result from the sink, which is why it must be told
        // nothing before the engine runs.
        ASSERT_EQ(Doc().OnOpenDocument(LevelPath(c.file)), 1);
        EXPECT_TRUE(sink.finished.empty());
        view->SetEngineStarted(true);
        EXPECT_EQ(Doc().OpenPendingDocument(), c.opened);
        // The sink gets the path as it was passed to the open, and the result that
        // OpenPendingDocument() returned, for a failure as well as for a success.
        const std::vector<std::pair<std::string, bool>> told{{LevelPath(c.file).GetAnsi(), c.opened != 0}};
        EXPECT_EQ(sink.finished, told);
        EXPECT_EQ(Doc().HasMap(), c.opened != 0);
    }
    // The sink is a local of this test, while the document lives on until TearDown. Left in place,
    // the pointer would dangle when the document next reported something.
    Doc().SetTitleSink(nullptr);
}
