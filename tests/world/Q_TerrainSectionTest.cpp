/*
 * Tests that write a terrain to the section of a level file and read it back, comparing fields,
 * vertices, patches, texture references and bytes. Most tests make or fill a terrain or describe a
 * section in a layout struct, turn it into bytes, pass them through one in-memory record file, and
 * check the reader's result, 1 for success and 0 for failure. Damaged copies of sound sections
 * must fail without losing or leaking textures and without large allocations. A second fixture
 * loads tile set files from a temporary start folder, and two plain tests check tile set names and
 * the terrain class index.
 */
#include "AllocationWatch.h"
#include "Mutations.h"
#include "RecordFile.h"
#include "TempDir.h"
#include "TerrainContents.h"
#include "TerrainFixture.h"
#include "StartFolder.h"
#include "TerrainSectionBuilder.h"
#include "TextureContents.h"
#include "TestFiles.h"

#include "ImageRgba.h"
#include "Q_MaterialMgr.h"
#include "Q_StartPaths.h"
#include "Q_TextureMgr.h"
#include "TgaWriter.h"
#include "ZpkWriter.h"
#include "TileSetWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Reads little-endian fields off the front of a section.
class Fields {
  public:
    // Only a reference to the bytes is kept, so the vector must outlive this reader. Each call
    // moves the position forward, which makes the order of the calls the order of the fields in
    // the section.
    explicit Fields(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint32_t U32()
    {
        const uint32_t v = mutation::GetU32(m_bytes, m_at);
        m_at += 4;
        return v;
    }
    // Takes the same four bytes as U32 and copies their bits into a float, so no number conversion
    // takes place.
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // There is no range check here: n may be at most Left(), or the iterators run past the end.
    // Callers with a size taken from the data compare it with Left() first where it matters.
    std::vector<uint8_t> Take(size_t n)
    {
        std::vector<uint8_t> out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
                                 m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + n));
        m_at += n;
        return out;
    }
    size_t Left() const { return m_bytes.size() - m_at; }

  private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

// A small texture file, its folders made first.
bool WriteTexture(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    return images::WriteTga(path, images::ImageRgba(4, 4, images::Rgba(10, 200, 30)));
}

// The fixture for whole sections. Write and Read turn a terrain into bytes and back, Filled and
// SectionOf give the same content once as a terrain and once as a section, and PackHeaderAt with
// DamagesOfTheVertexBlock spoil the packed vertices at a known place.
class Q_TerrainSectionTest : public TerrainFixture {
  protected:
    // The bytes are returned by value, so they stay as they are when a later Read puts other
    // content into the shared file.
    std::vector<uint8_t> Write(Q_Terrain& t)
    {
        EXPECT_EQ(file.Save([&](Q_File& f) { return t.WriteSection(f); }), 1);
        return file.Bytes();
    }

    // A fresh terrain read from the bytes; the reader's result in `ok`.
    std::unique_ptr<Q_Terrain> Read(const std::vector<uint8_t>& bytes, float version, int& ok)
    {
        file.SetBytes(bytes);
        auto t = std::make_unique<Q_Terrain>();
        ok = file.Load([&](Q_File& f) { return t->ReadSection(f, version); });
        return t;
    }

    // The bytes are built and read with the same version, as the version is not taken from the
    // section but handed to the reader. The check does not stop the test, so the terrain comes
    // back even after a failed read.
    std::unique_ptr<Q_Terrain> ReadOk(const TerrainSectionLayout& section)
    {
        // Neither result of the reader is -1, so a read that never ran cannot pass for one that
        // succeeded or failed.
        int ok = -1;
        auto t = Read(TerrainSectionBytes(section), section.version, ok);
        EXPECT_EQ(ok, 1) << section.version;
        return t;
    }

    // A terrain of w x h tiles filled with hills, a lake, varied colours,
    // shades, light factors and tile codes, its lights as a section stores
    // them, and refreshed patch by patch as the editor's tools refresh.
    static std::unique_ptr<Q_Terrain> Filled(uint32_t w, uint32_t h)
    {
        auto t = std::make_unique<Q_Terrain>();
        EXPECT_EQ(t->Create(w, h, nullptr), 1);
        TerrainContents::Fill(*t);
        // SectionOf does not copy the lights, so its sections carry the layout's default ones.
        // Giving the terrain the same lights here lets colours lit by a refresh agree with those a
        // read makes.
        const TerrainSectionLayout lights;
        for (uint32_t i = 0; i < 3; ++i) {
            t->m_lights[i].direction =
                Q_Vec3(lights.directions[i][0], lights.directions[i][1], lights.directions[i][2]);
            t->m_lights[i].color = Q_Color(lights.colors[i]);
        }
        // Codes run from 0 to 12 and change from vertex to vertex: index 2 gives 14 % 13 = 1,
        // index 3 gives 21 % 13 = 8. A shifted row or column therefore shows up.
        for (uint32_t i = 0; i < t->m_nVertexColumns * t->m_nVertexRows; ++i)
            t->m_pTileCodes[i] = static_cast<uint8_t>(i * 7 % 13);
        Q_List<Q_TerrainPatch*> all;
        for (uint32_t p = 0; p < t->m_nPatchColumns * t->m_nPatchRows; ++p)
            all.AddTail(&t->m_pPatches[p]);
        t->RefreshPatches(all, 1, 1);
        return t;
    }

    // The section of a level of `version` holding the terrain's vertices.
    static TerrainSectionLayout SectionOf(const Q_Terrain& t, float version)
    {
        // Lights, names, wind and tile set keep the layout's defaults, and the vertices get no
        // texture index from the terrain. Tests that want textures fill in the names and the
        // indexes afterwards.
        TerrainSectionLayout section;
        section.version = version;
        section.columns = t.m_nVertexColumns;
        section.rows = t.m_nVertexRows;
        // The bodies are taken from head to tail, which keeps the list's order in the section.
        for (const Q_ListNode<Q_WaterBody>* node = t.m_waterBodies.head; node; node = node->next)
            section.waterBodies.emplace_back(node->item.id, node->item.level);
        for (uint32_t i = 0; i < t.m_nVertexColumns * t.m_nVertexRows; ++i) {
            const Q_TerrainVertex& v = t.m_pVertices[i];
            Q_TerrainVertexRecord::Fields f;
            f.height = v.height;
            f.color = v.color;
            f.shades = v.GetShades();
            f.tileCode = t.m_pTileCodes[i];
            f.waterBody = v.waterBody;
            f.flags = v.flags;
            section.vertices.push_back(f);
        }
        return section;
    }

    // Where the pack header of the vertex block lies in a section's bytes.
    static size_t PackHeaderAt(const std::vector<uint8_t>& bytes, uint32_t unpackedSize)
    {
        // The header is three words: stored size, unpacked size and checksum, with the packed
        // bytes after them. A place counts only if the unpacked size matches and the stored size
        // runs exactly to the end of the bytes. For nine records of 21 bytes the second word must
        // be 189.
        for (size_t at = 0; at + 12 <= bytes.size(); ++at)
            if (mutation::GetU32(bytes, at + 4) == unpackedSize &&
                at + 12 + mutation::GetU32(bytes, at) == bytes.size())
                return at;
        // This failure does not end the test, so the caller goes on with offset 0.
        ADD_FAILURE() << "no pack header";
        return 0;
    }

    // One kind of damage: the text names it in the test's trace, and the function changes a copy
    // of the section in place, which may also make it shorter.
    struct BlockDamage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };

    // Three ways to damage the packed vertex block whose header lies at
    // `header` and holds `stored` packed bytes: its checksum one off (every
    // row is decoded before the checksum tells), cut to half its length, and
    // its middle overwritten.
    static std::vector<BlockDamage> DamagesOfTheVertexBlock(size_t header, uint32_t stored)
    {
        // The functions run after this one has returned, so they capture the header's place and
        // the stored size by value. Flipping the lowest bit of the checksum is enough to make it
        // differ.
        return {
            {"its checksum one off",
             [=](std::vector<uint8_t>& b) { mutation::PutU32(b, header + 8, mutation::GetU32(b, header + 8) ^ 1u); }},
            {"cut to half its length",
             [=](std::vector<uint8_t>& b) {
                 // The stored size in the header shrinks together with the file. Header and file
                 // length still agree, so what is wrong lies in the packed data and not in a size
                 // reaching past the end.
                 mutation::PutU32(b, header, stored / 2);
                 b.resize(header + 12 + stored / 2);
             }},
            {"its middle overwritten",
             [=](std::vector<uint8_t>& b) {
                 // Changes 64 bytes from the middle on, and an exclusive or with a value other
                 // than zero changes each of them. The block needs about 128 stored bytes or more,
                 // or the loop would leave the vector.
                 for (size_t k = 0; k < 64; ++k)
                     b[header + 12 + stored / 2 + k] ^= 0xA5;
             }},
        };
    }

    // Write and Read share this file, so it holds one section at a time.
    RecordFile file;
};

// Walks the section in its stored order with one reader. A field that is missing or has another
// size moves everything after it, so one fault usually shows as several failed checks.
TEST_F(Q_TerrainSectionTest, PlainTerrainIsWrittenFieldByField)
{
    // 2 x 2 tiles have 3 x 3 vertices. The vertex at column c and row r has index c + r * 3, so
    // (1, 1) is record 4 and (2, 2) is record 8.
    Q_Terrain& t = Make(2, 2);
    At(1, 1).color = 0xFF123456u;
    At(2, 2).height = 3.0f;
    const std::vector<uint8_t> bytes = Write(t);

    Fields f(bytes);
    const uint32_t blobSize = f.U32();
    EXPECT_EQ(blobSize, 8u); // no texture at all: the empty list
    const std::vector<uint8_t> blob = f.Take(blobSize);
    EXPECT_EQ(mutation::GetU32(blob, 0), 0u);
    EXPECT_EQ(f.U32(), 0u); // no tile set: no name, no detail level
    // The three directions come first and the three colours after them; they are not stored light
    // by light.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.F32(), t.m_lights[i].direction.x);
        EXPECT_EQ(f.F32(), t.m_lights[i].direction.y);
        EXPECT_EQ(f.F32(), t.m_lights[i].direction.z);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.U32(), t.m_lights[i].color.packed);
    EXPECT_EQ(f.U32(), 0u); // no water bodies: the flag alone
    EXPECT_EQ(f.F32(), 1.0f);
    EXPECT_EQ(f.F32(), 100.0f);
    EXPECT_EQ(f.F32(), 10.0f);
    EXPECT_EQ(f.F32(), 0.0f);
    EXPECT_EQ(f.F32(), 100.0f);
    EXPECT_EQ(f.F32(), 1.0f); // wind direction as held, not normalised
    EXPECT_EQ(f.F32(), 1.0f);
    EXPECT_EQ(f.F32(), 0.0f);
    // Shadow brightness and light offset as a new terrain has them.
    EXPECT_EQ(f.F32(), 0.5f);
    EXPECT_EQ(f.F32(), 0.9f);
    // Columns and rows are counted in vertices, one more than the tiles on each side.
    EXPECT_EQ(f.U32(), 3u);
    EXPECT_EQ(f.U32(), 3u);
    EXPECT_EQ(f.U32(), t.m_hWaterTexture ? 0u : 0xFFFFFFFFu);
    // Braces make the three reads run from left to right. With a call's parentheses their order
    // would be open, and the sizes and the checksum could change places.
    Q_PackHeader header{f.U32(), f.U32(), f.U32()};
    EXPECT_EQ(header.unpackedSize, 9u * 21u);
    // The packed block is the last thing in the section. This stops the test before Take could
    // read past the end with a wrong stored size.
    ASSERT_EQ(f.Left(), header.storedSize);
    const std::vector<uint8_t> stored = f.Take(header.storedSize);
    uint8_t records[9 * 21] = {};
    ASSERT_EQ(Q_Unpack(stored.data(), header.storedSize, records, sizeof records, header), 189u);
    // Record 4 starts at byte 4 * 21 = 84.
    const auto centre = Q_TerrainVertexRecord::Decode(records + 4 * 21);
    // The 21-byte record keeps the low 24 bits of the colour, so the 0xFF on top comes back as 0.
    EXPECT_EQ(centre.color, 0x00123456u);
    // An index of -1 stands for a vertex without a texture.
    EXPECT_EQ(centre.texture, -1);
    EXPECT_EQ(centre.flags, At(1, 1).flags);
    EXPECT_EQ(Q_TerrainVertexRecord::Decode(records + 8 * 21).height, 3.0f);
}

// The second writing has to equal the first byte for byte, so fields without a check of their own,
// such as the wind and humidity values, are covered too. A value the reader dropped would come
// back as its default and change the bytes.
TEST_F(Q_TerrainSectionTest, WriteReadWriteGivesTheSameBytes)
{
    TempDir dir;
    StartFolder start(dir.Path());
    // The capital in Rock.tga is there for the sorting check below: by plain character codes it
    // would come before the lower-case names.
    for (const char* name : {"grass.tga", "Rock.tga", "sand.tga"})
        ASSERT_TRUE(WriteTexture(dir / name));
    // The file has to be there before Make, since the terrain is expected to hold its water
    // texture as soon as it is made.
    ASSERT_TRUE(WriteTexture(dir / "Textures" / "models" / "texture" / "waterpattern.tga"));
    tileset::TileSet set;
    set.setName = tileset::Text("Meadow");
    // The entry has tile code 3, so after the read it must be found in slot 3 of the table by
    // code.
    set.entries.push_back({tileset::Text("GRASS"), 3, tileset::Text("grass2"), 1, 0xFF00FF00u});
    ASSERT_TRUE(tileset::WriteFile(set, dir / "Terrain" / "Meadow.tts"));

    Q_Terrain& t = Make(4, 2);
    Q_TextureMgr::SetTextureFolder(Q_String(EnginePathText(dir.Path()).c_str()));
    const Q_TextureHandle grass = Q_TextureMgr::LoadTexture(Q_String("grass.tga"), 0x440);
    const Q_TextureHandle rock = Q_TextureMgr::LoadTexture(Q_String("Rock.tga"), 0x440);
    Q_TextureMgr::SetTextureFolder(Q_String());
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(t.m_hWaterTexture, nullptr);
    // 4 x 2 tiles give 5 x 3 = 15 vertices. The values fit their stored fields: the colours reach
    // 0x00010203 * 14 and leave the top byte 0, the shades end at 0xEEEE, and the tile codes run
    // from 250 to 255, the top of a byte.
    for (uint32_t i = 0; i < 15; ++i) {
        Q_TerrainVertex& v = t.m_pVertices[i];
        v.height = 0.25f * static_cast<float>(i) - 1.0f;
        v.color = 0x00010203u * i;
        v.SetShades(static_cast<uint16_t>(0x1111u * i));
        v.waterBody = static_cast<int32_t>(i % 3);
        v.flags = Q_TerrainVertexFlags::kDefault | (i & 3u) | (i & 4u ? Q_TerrainVertexFlags::kPinned : 0u);
        t.m_pTileCodes[i] = static_cast<uint8_t>(250 + i % 6);
    }
    // The handles go to indexes 0, 2 and 0 + 2 * 5 = 10. Two vertices share grass, which must
    // still be listed only once.
    At(0, 0).texture = rock;
    At(2, 0).texture = grass;
    At(0, 2).texture = grass;
    t.m_tileSetName = Q_String("Meadow");
    t.m_nDetailLevel = 3;
    t.m_lights[1].direction = Q_Vec3(0.0f, 0.0f, -1.0f);
    t.m_lights[2].color = Q_Color(0xFF336699u);
    t.m_waterBodies.AddTail(Q_WaterBody{1, 0.5f});
    t.m_waterBodies.AddTail(Q_WaterBody{2, -0.25f});
    // These settings differ from those of a new terrain, so one that is not stored or not read
    // cannot go unnoticed. The wind direction already has length one, because the reader
    // normalises it and the second writing must give the same bytes.
    t.m_fWindSpeed = 42.0f;
    t.m_fMaxWindSpeed = 60.0f;
    t.m_fInitialHumidity = 11.0f;
    t.m_fMinHumidity = 2.0f;
    t.m_fMaxHumidity = 70.0f;
    t.m_windDirection = Q_Vec3(0.0f, 1.0f, 0.0f);
    t.m_fShadowBrightness = 0.3f;
    t.m_fLightOffset = 0.8f;
    // As the editor holds it: refreshed, the shore's water corners pinned.
    t.RefreshAllPatches(1, 1);
    const std::vector<uint8_t> first = Write(t);

    // The names sorted without regard to case, the water texture's among them.
    Fields f(first);
    // Skips the size of the name list, which is read again from the front two lines below.
    f.U32();
    Q_StringArray names;
    const std::vector<uint8_t> blob = f.Take(mutation::GetU32(first, 0));
    ASSERT_EQ(names.Unpack(blob.data(), static_cast<uint32_t>(blob.size())), 1);
    ASSERT_EQ(names.GetCount(), 3u);
    // Without regard to case the order is g, m, R; by character codes Rock.tga would be first.
    EXPECT_EQ(NarrowText(*names[0]), "grass.tga");
    // The name is stored relative to the Textures folder and with backslashes.
    EXPECT_EQ(NarrowText(*names[1]), "models\\texture\\waterpattern.tga");
    EXPECT_EQ(NarrowText(*names[2]), "Rock.tga");

    int ok = -1;
    std::unique_ptr<Q_Terrain> back = Read(first, 0.68f, ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(back->m_nWidth, 4u);
    EXPECT_EQ(back->m_nHeight, 2u);
    EXPECT_EQ(NarrowText(back->m_tileSetName), "Meadow");
    EXPECT_EQ(back->m_nDetailLevel, 3);
    // The class stays -1 when no tile set is opened, so 1 shows that Meadow was found and loaded
    // during the read.
    EXPECT_EQ(back->m_nTerrainClass, 1);
    ASSERT_NE(back->m_pTileSetByCode[3], nullptr);
    EXPECT_EQ(back->m_pTileSetByCode[3]->color.packed, 0xFF00FF00u);
    EXPECT_EQ(TextureName(back->m_pVertices[0].texture), "Rock.tga");
    EXPECT_EQ(TextureName(back->m_pVertices[2].texture), "grass.tga");
    // One name in the list gives one handle, whichever vertices use it.
    EXPECT_EQ(back->m_pVertices[2].texture, back->m_pVertices[10].texture);
    EXPECT_EQ(back->m_pVertices[1].texture, nullptr);
    EXPECT_EQ(TextureName(back->m_hWaterTexture), "models\\texture\\waterpattern.tga");
    EXPECT_EQ(back->m_lights[2].color.packed, 0xFF336699u);
    EXPECT_EQ(back->m_lights[1].direction.z, -1.0f);
    for (uint32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(back->m_pVertices[i].height, t.m_pVertices[i].height) << i;
        EXPECT_EQ(back->m_pVertices[i].flags, t.m_pVertices[i].flags) << i;
        EXPECT_EQ(back->m_pTileCodes[i], t.m_pTileCodes[i]) << i;
    }
    // The file's plane heights are in place: the ground follows the heights.
    EXPECT_FLOAT_EQ(back->GetGroundHeight(2.0f, 0.0f), t.m_pVertices[1].height);

    const std::vector<uint8_t> second = Write(*back);
    EXPECT_EQ(second, first);
}

// A terrain read from a level is refreshed once: its drawn vertices, lit
// colours and lake surfaces are already what rebuilding the water and
// refreshing every patch again would make of them.
TEST_F(Q_TerrainSectionTest, AReadTerrainNeedsNoFurtherRefresh)
{
    using namespace Q_TerrainVertexFlags;
    Q_Terrain& t = Make(40, 36); // 2 x 2 patches, the last ones narrower
    for (uint32_t r = 0; r < t.m_nVertexRows; ++r)
        for (uint32_t c = 0; c < t.m_nVertexColumns; ++c) {
            // The heights go in steps of 0.25 from 0 to 2.5, so all the ground lies below the
            // lake's level of 3.0.
            At(c, r).height = 0.25f * static_cast<float>((c * 7 + r * 3) % 11);
            // The largest parts are 40 * 5 = 200 and 36 * 7 = 252. Both fit in a byte and do not
            // spill into the next colour part.
            At(c, r).color = 0xFF000000u | (c * 5) << 16 | (r * 7) << 8;
        }
    // A lake across the patches' seam, with its shore ring.
    for (uint32_t r = 28; r <= 38; ++r)
        for (uint32_t c = 26; c <= 38; ++c) {
            // The outermost columns and rows of the lake form the shore, the vertices inside it
            // are lake.
            const bool rim = c == 26 || c == 38 || r == 28 || r == 36;
            if (r > 36)
                continue;
            At(c, r).flags |= rim ? kShore : kLake;
            At(c, r).waterBody = 4;
        }
    t.m_waterBodies.AddTail(Q_WaterBody{4, 3.0f});
    int ok = -1;
    std::unique_ptr<Q_Terrain> read = Read(Write(t), 0.68f, ok);
    ASSERT_EQ(ok, 1);

    // Strings the drawn vertices, water surfaces, bounds and vertex flags together as raw bytes,
    // so two states are equal only if they agree to the last bit. The structures are copied whole,
    // with no rounding allowed for.
    auto state = [](const Q_Terrain& terrain) {
        std::vector<uint8_t> bytes;
        auto add = [&](const void* data, size_t size) {
            const auto* p = static_cast<const uint8_t*>(data);
            bytes.insert(bytes.end(), p, p + size);
        };
        for (uint32_t i = 0; i < terrain.m_nPatchColumns * terrain.m_nPatchRows; ++i) {
            const Q_TerrainPatch& patch = terrain.m_pPatches[i];
            add(patch.m_pPatchVertices,
                sizeof(Q_GroundVertex) * (patch.m_nWidth + 1) * (patch.m_nHeight + 1));
            // The count goes in before the vertices, so patches with different amounts of water
            // cannot produce the same run of bytes by chance.
            add(&patch.m_nWaterVertexCount, sizeof(patch.m_nWaterVertexCount));
            if (patch.m_pWaterVertices)
                add(patch.m_pWaterVertices, sizeof(Q_WaterVertex) * patch.m_nWaterVertexCount);
            add(&patch.m_centre, sizeof(patch.m_centre));
            add(&patch.m_fRadius, sizeof(patch.m_fRadius));
        }
        for (uint32_t i = 0; i < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++i)
            add(&terrain.m_pVertices[i].flags, sizeof(uint32_t));
        return bytes;
    };
    // This copy has to be taken before the two calls below, which work on the same terrain.
    const std::vector<uint8_t> asRead = state(*read);
    uint32_t waterVertices = 0;
    for (uint32_t i = 0; i < 4; ++i)
        waterVertices += read->m_pPatches[i].m_nWaterVertexCount;
    // Without any water surface the comparison below would say nothing about the lake.
    EXPECT_GT(waterVertices, 0u);
    read->RebuildWaterSurfaces();
    read->RefreshAllPatches(1, 1);
    // Compared inside EXPECT_TRUE, so a failure does not print both long byte vectors.
    EXPECT_TRUE(state(*read) == asRead);
}

// A terrain read where one of the same size was before holds exactly what one
// read where nothing of its size was before holds.
TEST_F(Q_TerrainSectionTest, ATerrainReadOverAnotherOfItsSizeHoldsWhatAFreshOneHolds)
{
    using namespace Q_TerrainVertexFlags;
    // Makes and writes a terrain whose heights, colours, shades and tile codes depend on the seed.
    // Seed 0 leaves out the lake; another seed puts one on columns 21 to 29 and rows 11 to 19, its
    // rim as shore. Two levels of one size thus differ in nearly everything a leftover could come
    // from.
    const auto level = [&](uint32_t w, uint32_t h, uint32_t seed) {
        Q_Terrain& t = Make(w, h);
        for (uint32_t r = 0; r < t.m_nVertexRows; ++r)
            for (uint32_t c = 0; c < t.m_nVertexColumns; ++c) {
                Q_TerrainVertex& v = At(c, r);
                v.height = 0.25f * static_cast<float>((c * (7 + seed) + r * 3) % 11);
                v.color = 0xFF000000u | (c * 5 + seed) << 16 | (r * 7) << 8;
                v.SetShades(static_cast<uint16_t>(c * 31 + r * seed));
                t.m_pTileCodes[c + r * t.m_nVertexColumns] = static_cast<uint8_t>((c + r + seed) % 5);
                if (seed && c > 20 && c < 30 && r > 10 && r < 20) {
                    v.flags |= (c == 21 || c == 29 || r == 11 || r == 19) ? kShore : kLake;
                    v.waterBody = 2;
                }
            }
        if (seed)
            t.m_waterBodies.AddTail(Q_WaterBody{2, 1.5f});
        t.RefreshAllPatches(1, 1);
        return Write(t);
    };
    // All three sections are written before the first read, so making them cannot come between the
    // reads whose order matters here.
    const std::vector<uint8_t> small = level(4, 2, 0);
    const std::vector<uint8_t> other = level(40, 36, 0);
    const std::vector<uint8_t> wanted = level(40, 36, 5);

    int ok = -1;
    // A terrain of another size is read and cleared just before, so the fresh one does not follow
    // one of its own size.
    Read(small, 0.68f, ok).reset();
    ASSERT_EQ(ok, 1);
    std::unique_ptr<Q_Terrain> fresh = Read(wanted, 0.68f, ok);
    ASSERT_EQ(ok, 1);
    {
        // Whatever the terrain before left in its patches' vertex copies (a
        // draw writes their coordinates) is gone from the next one's.
        std::unique_ptr<Q_Terrain> before = Read(other, 0.68f, ok);
        ASSERT_EQ(ok, 1);
        for (uint32_t p = 0; p < before->m_nPatchColumns * before->m_nPatchRows; ++p) {
            const Q_TerrainPatch& patch = before->m_pPatches[p];
            // Marks every byte of the patches' vertex copies. A byte the next read does not set
            // itself would still hold 0x5A and fail the comparison below.
            std::memset(patch.m_pPatchVertices, 0x5A,
                        sizeof(Q_GroundVertex) * (patch.m_nWidth + 1) * (patch.m_nHeight + 1));
        }
    }
    std::unique_ptr<Q_Terrain> over = Read(wanted, 0.68f, ok);
    ASSERT_EQ(ok, 1);
    for (uint32_t p = 0; p < fresh->m_nPatchColumns * fresh->m_nPatchRows; ++p) {
        const Q_TerrainPatch& a = fresh->m_pPatches[p];
        const Q_TerrainPatch& b = over->m_pPatches[p];
        // A patch holds one vertex more than its tiles in each direction. The sizes of the fresh
        // patch serve for both, as both maps are 40 x 36.
        const size_t bytes = sizeof(Q_GroundVertex) * (a.m_nWidth + 1) * (a.m_nHeight + 1);
        EXPECT_EQ(std::memcmp(a.m_pPatchVertices, b.m_pPatchVertices, bytes), 0) << p;
    }
    // And new terrains: one made where nothing of its size was before, one
    // made where a read one of its size was.
    Q_Terrain made;
    ASSERT_EQ(made.Create(40, 36, nullptr), 1);
    // Read and cleared right before the second new terrain, which is therefore made after a read
    // one of its own size.
    Read(other, 0.68f, ok).reset();
    ASSERT_EQ(ok, 1);
    Q_Terrain madeOver;
    ASSERT_EQ(madeOver.Create(40, 36, nullptr), 1);

    // A new terrain's water translucency is drawn from a running random
    // sequence, so new terrains are compared without it.
    const auto fields = [](const Q_TerrainVertex& v, uint32_t flagMask = ~0u) {
        return std::make_tuple(v.plane1.a, v.plane1.b, v.plane1.c, v.plane1.d, v.plane2.a, v.plane2.b, v.plane2.c,
                               v.plane2.d, v.normal[0], v.normal[1], v.normal[2], v.height, v.texture, v.color,
                               v.GetShades(), v.flags & flagMask, v.waterBody, v.reserved);
    };
    const uint32_t notDrawn = ~kTranslucencyMask;
    const uint32_t count = fresh->m_nVertexColumns * fresh->m_nVertexRows;
    // Stops before the loop if the sizes differ, as the loop uses one count for both terrains.
    ASSERT_EQ(over->m_nVertexColumns * over->m_nVertexRows, count);
    for (uint32_t i = 0; i < count; ++i) {
        const Q_TerrainVertex& a = fresh->m_pVertices[i];
        const Q_TerrainVertex& b = over->m_pVertices[i];
        ASSERT_TRUE(fields(a) == fields(b)) << i;
        ASSERT_TRUE(fields(made.m_pVertices[i], notDrawn) == fields(madeOver.m_pVertices[i], notDrawn)) << i;
        ASSERT_EQ(made.m_pTileCodes[i], madeOver.m_pTileCodes[i]) << i;
        ASSERT_EQ(made.m_pVertexWords[i], madeOver.m_pVertexWords[i]) << i;
        ASSERT_EQ(fresh->m_pTileCodes[i], over->m_pTileCodes[i]) << i;
        ASSERT_EQ(fresh->m_pVertexWords[i], over->m_pVertexWords[i]) << i;
        // The two terrains have blocks at different addresses, so only whether a vertex has one is
        // compared.
        ASSERT_EQ(fresh->m_ppVertexBlocks[i] != nullptr, over->m_ppVertexBlocks[i] != nullptr) << i;
    }
    EXPECT_EQ(Write(*over), Write(*fresh));
}

// The vertices are decoded and the patches refreshed while the block is
// still being unpacked; what comes out is what filling a terrain with the
// same vertices and refreshing it patch by patch gives, on maps whose rows
// split unevenly among the threads, whose last band of rows is one row, and
// on the smallest and the largest map, in both vertex record sizes.
TEST_F(Q_TerrainSectionTest, AReadTerrainHoldsWhatFillingAndRefreshingOneGives)
{
    // One map size in tiles with the version it is stored as, which decides the size of the vertex
    // records.
    struct Case {
        uint32_t w, h;
        float version;
    };
    // Version 0.66 stores 25-byte records and 0.68 stores 21-byte ones. The sizes run from 2 x 2,
    // which is 9 vertices, to 256 x 256, which is 66049, with narrow maps such as 3 x 255 between
    // them.
    const Case cases[] = {{2, 2, 0.68f},    {2, 2, 0.66f},    {33, 65, 0.68f},  {160, 150, 0.68f},
                          {95, 16, 0.68f},  {64, 32, 0.68f},  {40, 48, 0.66f},  {100, 70, 0.66f},
                          {256, 256, 0.68f}, {256, 256, 0.66f}, {3, 255, 0.68f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " as " + std::to_string(c.version));
        // The same filled terrain is both the expected result and the source of the section, so
        // any difference must come from storing and reading.
        const std::unique_ptr<Q_Terrain> plain = Filled(c.w, c.h);
        const std::unique_ptr<Q_Terrain> read = ReadOk(SectionOf(*plain, c.version));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->m_nVertexColumns, plain->m_nVertexColumns);
        ASSERT_EQ(read->m_nVertexRows, plain->m_nVertexRows);
        TerrainContents::ExpectSameVertices(*plain, *read);
        TerrainContents::ExpectSamePatches(*plain, *read);
        // Tile codes are one byte each, so the vertex count is also the number of bytes to
        // compare.
        const uint32_t count = plain->m_nVertexColumns * plain->m_nVertexRows;
        EXPECT_EQ(std::memcmp(plain->m_pTileCodes, read->m_pTileCodes, count), 0);
        // A finished read must not leave the terrain marked as busy.
        EXPECT_EQ(read->m_bBusy, 0);
        EXPECT_EQ(read->m_visibleBlocks.count, plain->m_visibleBlocks.count);
    }
}

// What a read hands on beside the terrain, so that no one walks the map for
// it again: every vertex's planes as the read made them, and the vertices
// with water (a lake id or a lake or shore bit, either alone too), each once
// and in index order, as a walk over the read terrain finds them.
TEST_F(Q_TerrainSectionTest, AReadHandsOnThePlanesItMadeAndTheVerticesWithWater)
{
    struct Case {
        uint32_t w, h;
        float version;
    };
    const Case cases[] = {{2, 2, 0.68f},   {33, 65, 0.68f}, {95, 16, 0.68f},  {64, 32, 0.68f},
                          {40, 48, 0.66f}, {3, 255, 0.68f}, {256, 256, 0.68f}};
    // The vector starts with seven old planes. The read must replace them, not add to them, which
    // the size check below would show.
    std::vector<Q_Plane> planes(7, Q_Plane{1.0f, 2.0f, 3.0f, 4.0f}); // what a record held before
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " as " + std::to_string(c.version));
        const std::unique_ptr<Q_Terrain> plain = Filled(c.w, c.h);
        TerrainSectionLayout section = SectionOf(*plain, c.version);
        // Water of no lake, and a lake id without water, at the far corner.
        const size_t count = section.vertices.size();
        // The last vertex gets a lake id only, the one before it a shore bit, and the one a row
        // earlier a lake bit. Each of the three conditions is thereby tried near the end of the
        // map, where a range that stops early would miss it.
        section.vertices[count - 1].waterBody = 7;
        section.vertices[count - 2].flags |= Q_TerrainVertexFlags::kShore;
        section.vertices[count - 1 - section.columns].flags |= Q_TerrainVertexFlags::kLake;
        file.SetBytes(TerrainSectionBytes(section));
        auto read = std::make_unique<Q_Terrain>();
        // ReadOk passes no place for the planes, so the read is called directly here.
        ASSERT_EQ(file.Load([&](Q_File& f) { return read->ReadSection(f, c.version, nullptr, &planes); }), 1);

        // Each vertex has two planes, the first at 2 * i and the second at 2 * i + 1. A 2 x 2 map
        // has 9 vertices and gives 18 planes.
        ASSERT_EQ(planes.size(), 2 * count);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(std::memcmp(&planes[2 * i], &read->m_pVertices[i].plane1, sizeof(Q_Plane)), 0) << i;
            ASSERT_EQ(std::memcmp(&planes[2 * i + 1], &read->m_pVertices[i].plane2, sizeof(Q_Plane)), 0) << i;
        }
        // The plain walk over the finished terrain that the handed-over list must equal, in
        // ascending index order and with each vertex once.
        std::vector<uint32_t> walked;
        for (uint32_t i = 0; i < count; ++i) {
            const Q_TerrainVertex& v = read->m_pVertices[i];
            if (v.waterBody != 0 || (v.flags & (Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore)))
                walked.push_back(i);
        }
        // More than the three vertices changed above, so the filled lake has to be in the list as
        // well.
        ASSERT_GT(walked.size(), 3u);
        // The old entry must be gone after the call, or the comparison with the walked list fails.
        std::vector<uint32_t> water{12345};
        ASSERT_TRUE(read->TakeWaterVerticesOfRead(water));
        EXPECT_EQ(water, walked);
        EXPECT_FALSE(read->TakeWaterVerticesOfRead(water)) << "handed over once";
    }

    // A read that fails (its vertices decoded, the checksum one off) hands
    // on no water vertices.
    const std::unique_ptr<Q_Terrain> plain = Filled(40, 48);
    std::vector<uint8_t> bytes = TerrainSectionBytes(SectionOf(*plain, 0.68f));
    // 40 x 48 tiles have 41 x 49 = 2009 vertices, 42189 bytes in records of 21.
    const size_t header = PackHeaderAt(bytes, 41u * 49u * 21u);
    mutation::PutU32(bytes, header + 8, mutation::GetU32(bytes, header + 8) ^ 1u);
    int ok = -1;
    auto damaged = Read(bytes, 0.68f, ok);
    EXPECT_EQ(ok, 0);
    std::vector<uint32_t> water;
    EXPECT_FALSE(damaged->TakeWaterVerticesOfRead(water));
    EXPECT_TRUE(water.empty());
}

// A block that fails part way (cut short, damaged in its middle, or sound
// up to a checksum that does not match) fails the read after rows of it were
// decoded and refreshed; the terrain gives back every texture it took, and
// the next read of a sound copy holds what a first read holds.
TEST_F(Q_TerrainSectionTest, ABlockThatFailsPartWayFailsTheReadAndTheNextReadIsWhole)
{
    TempDir dir;
    StartFolder start(dir.Path());
    ASSERT_TRUE(WriteTexture(dir / "ground.tga"));
    // The two versions use different record sizes, so rows end at different places in the unpacked
    // data.
    for (const float version : {0.68f, 0.66f}) {
        SCOPED_TRACE(version);
        const std::unique_ptr<Q_Terrain> plain = Filled(100, 70);
        TerrainSectionLayout section = SectionOf(*plain, version);
        section.names = {"ground.tga"};
        // Every fifth vertex names ground.tga, so rows decoded before the failure have already
        // taken references to it.
        for (size_t i = 0; i < section.vertices.size(); i += 5)
            section.vertices[i].texture = 0;
        const std::vector<uint8_t> good = TerrainSectionBytes(section);
        // 101 x 71 = 7171 vertices give 150591 bytes in version 0.68 and 179275 in version 0.66.
        const uint32_t unpacked = 101u * 71u * (version > 0.66f ? 21u : 25u);
        const size_t header = PackHeaderAt(good, unpacked);
        const uint32_t stored = mutation::GetU32(good, header);
        // The damage is meant to strike packed data, so the test goes on only if the block really
        // became smaller.
        ASSERT_LT(stored, unpacked) << "the block is packed";

        // Counted with the filled terrain in place and no section read yet in this round. Each
        // failed read must bring the count back to exactly this number.
        const uint32_t texturesBefore = Q_TextureMgr::GetTextureCount();
        int ok = -1;
        for (const BlockDamage& d : DamagesOfTheVertexBlock(header, stored)) {
            SCOPED_TRACE(d.what);
            // Each damage starts from a sound copy, so they do not add up.
            std::vector<uint8_t> bytes = good;
            d.damage(bytes);
            // The terrain is destroyed at once, so the count below covers what the failed read and
            // the clearing give back together.
            Read(bytes, version, ok).reset();
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(Q_TextureMgr::GetTextureCount(), texturesBefore);
        }
        const std::unique_ptr<Q_Terrain> again = Read(good, version, ok);
        ASSERT_EQ(ok, 1);
        // Indexes 0, 5, 10 and so on carry the texture, and the others must have none, also after
        // the failed reads before.
        for (size_t i = 0; i < section.vertices.size(); ++i)
            ASSERT_EQ(TextureName(again->m_pVertices[i].texture), i % 5 == 0 ? "ground.tga" : "") << i;
        TerrainContents::ExpectSameVertices(*plain, *again, false);
        TerrainContents::ExpectSamePatches(*plain, *again);
    }
}

// A read takes the vertices of the terrain of its size cleared before it,
// whose handles are still in them: a read that stops part way gives back
// its own textures only, and never one of those (here one that the cleared
// terrain's holder kept alive and another owner took again since).
TEST_F(Q_TerrainSectionTest, AReadThatStopsPartWayGivesBackNoTextureOfTheTerrainClearedBeforeIt)
{
    TempDir dir;
    StartFolder start(dir.Path());
    ASSERT_TRUE(WriteTexture(dir / "ground.tga"));
    ASSERT_TRUE(WriteTexture(dir / "other.tga"));
    const std::unique_ptr<Q_Terrain> plain = Filled(100, 70);
    TerrainSectionLayout section = SectionOf(*plain, 0.68f);
    section.names = {"ground.tga"};
    // Every vertex takes the texture, so whichever vertices the stopped read did not reach would
    // still carry the old handle.
    for (auto& vertex : section.vertices)
        vertex.texture = 0;
    // Same size but another texture name, so the failed read's own reference can be told from the
    // one left in the cleared vertices.
    TerrainSectionLayout damagedSection = section;
    damagedSection.names = {"other.tga"};
    std::vector<uint8_t> damaged = TerrainSectionBytes(damagedSection);
    const size_t header = PackHeaderAt(damaged, 101u * 71u * 21u);
    const uint32_t stored = mutation::GetU32(damaged, header);
    // Half of the packed bytes with a stored size to match: the first rows can be decoded before
    // the data runs out.
    mutation::PutU32(damaged, header, stored / 2);
    damaged.resize(header + 12 + stored / 2);

    int ok = -1;
    std::unique_ptr<Q_Terrain> first = Read(TerrainSectionBytes(section), 0.68f, ok);
    ASSERT_EQ(ok, 1);
    const Q_TextureHandle ground = first->m_pVertices[0].texture;
    ASSERT_EQ(TextureName(ground), "ground.tga");
    // The hold keeps the handle alive while the terrain, its only owner so far, is cleared.
    ASSERT_EQ(Q_TextureMgr::HoldTexture(ground), 1);
    first.reset();
    // Another owner takes the held texture again.
    ASSERT_EQ(Q_TextureMgr::LoadTexture(Q_String("ground.tga"), 0x440), ground);

    Read(damaged, 0.68f, ok).reset();
    EXPECT_EQ(ok, 0);
    // Once the hold is dropped, the reference taken by the second owner keeps the texture alive.
    // One release too many by the failed read would make the handle invalid in the next check.
    EXPECT_EQ(Q_TextureMgr::DropHeldTexture(ground), 0);
    EXPECT_EQ(Q_TextureMgr::IsValidHandle(ground), 1) << "the other owner's reference was given back";
    // Gives back the reference taken above, so no texture is left over for the tests that follow.
    Q_TextureMgr::ReleaseTexture(ground);
}

// A damaged block may decode to rows that name any texture of the list, the
// water texture's among them, or one past its end.  However far it got, the
// failed read gives back the references it took and no other: the water
// texture and the ground of a terrain still open keep theirs, that terrain's
// water still draws with its texture, and the next read of a sound copy
// shares them.
TEST_F(Q_TerrainSectionTest, AFailedReadWhoseRowsNameTheWaterTextureLeavesEveryTextureAsItWas)
{
    TempDir dir;
    StartFolder start(dir.Path());
    ASSERT_TRUE(WriteTexture(dir / "ground.tga"));
    ASSERT_TRUE(WriteTexture(dir / "Textures" / "lake.tga"));
    const std::unique_ptr<Q_Terrain> plain = Filled(100, 70);
    TerrainSectionLayout section = SectionOf(*plain, 0.68f);
    section.names = {"ground.tga", "lake.tga"};
    // The water texture is the second name, lake.tga. No vertex of the sound section uses it.
    section.waterIndex = 1;
    for (size_t i = 0; i < section.vertices.size(); i += 5)
        section.vertices[i].texture = 0;
    const std::vector<uint8_t> good = TerrainSectionBytes(section);
    // Row by row the water texture, the ground, and an index past the list.
    TerrainSectionLayout watery = section;
    // A row has 101 vertices, so i / 101 is the row. Row 0 names index 1, row 1 index 0 and row 2
    // index 7, beyond the two names; vertex 205 lies in row 2 and gets 7. After that the pattern
    // repeats.
    for (size_t i = 0; i < watery.vertices.size(); ++i)
        watery.vertices[i].texture = std::array<int32_t, 3>{1, 0, 7}[i / 101 % 3];
    const std::vector<uint8_t> wateryBytes = TerrainSectionBytes(watery);
    const size_t header = PackHeaderAt(wateryBytes, 101u * 71u * 21u);
    const uint32_t stored = mutation::GetU32(wateryBytes, header);

    int ok = -1;
    // Stays open to the end, so the failed reads meet textures that already have an owner.
    const std::unique_ptr<Q_Terrain> open = Read(good, 0.68f, ok);
    ASSERT_EQ(ok, 1);
    const Q_TextureHandle water = open->m_hWaterTexture;
    const Q_TextureHandle ground = open->m_pVertices[0].texture;
    ASSERT_EQ(TextureName(water), "lake.tga");
    ASSERT_EQ(TextureName(ground), "ground.tga");
    // Gives 0 owners when the handle no longer leads to a texture, so a lost texture shows as a
    // wrong count and not as a null access.
    const auto owners = [](Q_TextureHandle texture) {
        const Q_Texture* t = Q_TextureMgr::GetTexture(texture);
        return t ? t->GetOwners() : 0u;
    };
    const uint32_t waterOwners = owners(water);
    const uint32_t groundOwners = owners(ground);
    const uint32_t texturesBefore = Q_TextureMgr::GetTextureCount();
    // Looked up once before the failed reads: the material of the open terrain must keep its
    // texture through all of them.
    Q_Material* const waterMaterial = Q_HandleToObject(open->m_hWaterMaterial);
    ASSERT_NE(waterMaterial, nullptr);
    ASSERT_EQ(waterMaterial->stages[0].texture, water);

    for (const BlockDamage& d : DamagesOfTheVertexBlock(header, stored)) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = wateryBytes;
        d.damage(bytes);
        Read(bytes, 0.68f, ok).reset();
        EXPECT_EQ(ok, 0);
        // These two stop the test, since the checks after them make sense only while both handles
        // are valid.
        ASSERT_EQ(Q_TextureMgr::IsValidHandle(water), 1) << "the water texture was given up";
        ASSERT_EQ(Q_TextureMgr::IsValidHandle(ground), 1) << "the open terrain's ground was given up";
        EXPECT_EQ(owners(water), waterOwners);
        EXPECT_EQ(owners(ground), groundOwners);
        EXPECT_EQ(Q_TextureMgr::GetTextureCount(), texturesBefore);
        EXPECT_EQ(waterMaterial->stages[0].texture, water);
    }

    const std::unique_ptr<Q_Terrain> again = Read(good, 0.68f, ok);
    ASSERT_EQ(ok, 1);
    // The sound copy gets the handles the open terrain holds, so the number of textures does not
    // grow.
    EXPECT_EQ(again->m_hWaterTexture, water);
    EXPECT_EQ(Q_HandleToObject(again->m_hWaterMaterial)->stages[0].texture, water);
    EXPECT_EQ(again->m_pVertices[0].texture, ground);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), texturesBefore);
}

TEST_F(Q_TerrainSectionTest, LargestFlatMapPacksSmallAndComesBack)
{
    Q_Terrain& t = Make(256, 256);
    // 257 x 257 = 66049 vertices, the most a map can have. With equal flags everywhere the records
    // differ little, which lets them pack as small as checked below.
    for (uint32_t i = 0; i < 257 * 257; ++i)
        t.m_pVertices[i].flags = Q_TerrainVertexFlags::kDefault; // no random water translucency
    // The reader normalises the wind direction (which may move the last bit
    // of a direction normalised before): one that stays as it is.
    t.m_windDirection = Q_Vec3(1.0f, 0.0f, 0.0f);
    t.RefreshAllPatches(1, 1);
    const std::vector<uint8_t> first = Write(t);
    EXPECT_LT(first.size(), 10000u); // 257 x 257 x 21 = 1387029 bytes before packing
    int ok = -1;
    std::unique_ptr<Q_Terrain> back = Read(first, 0.68f, ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(back->m_nWidth, 256u);
    EXPECT_EQ(Write(*back), first);
}

TEST_F(Q_TerrainSectionTest, NamesNoVertexUsesGiveBackTheirTextures)
{
    TempDir dir;
    StartFolder start(dir.Path());
    for (const char* name : {"first.tga", "last.tga", "unused.tga"})
        ASSERT_TRUE(WriteTexture(dir / name));
    // The largest map's vertices are read, and given up, a range at a time:
    // a name used only at the map's far end counts as used all the same.
    const struct {
        const char* name;
        uint32_t side; // vertices a side
    } cases[] = {{"smallest map", 3}, {"largest map", 257}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerrainSectionLayout section;
        section.names = {"first.tga", "last.tga", "unused.tga"};
        section.columns = section.rows = c.side;
        // One factor is widened to size_t before the multiplication. The vertices between the
        // first and the last keep the layout's default.
        section.vertices.resize(size_t{c.side} * c.side);
        // Index 0 is used only by the first vertex and index 1 only by the last. Index 2,
        // unused.tga, is used by none.
        section.vertices.front().texture = 0;
        section.vertices.back().texture = 1;
        const uint32_t before = Q_TextureMgr::GetTextureCount();
        auto t = ReadOk(section);
        ASSERT_TRUE(t);
        EXPECT_EQ(TextureName(t->m_pVertices[0].texture), "first.tga");
        EXPECT_EQ(TextureName(t->m_pVertices[section.vertices.size() - 1].texture), "last.tga");
        const uint32_t held = Q_TextureMgr::GetTextureCount();
        // At most first.tga, last.tga and the water texture may be new. With unused.tga still held
        // it could be four. The water texture may be there from the round before, so fewer are
        // allowed.
        EXPECT_LE(held, before + 3);
        t.reset();
        // Only the water texture, which the terrain never gives up, stays.
        EXPECT_EQ(Q_TextureMgr::GetTextureCount(), held - 2);
    }
}

// A section is read only into a terrain that has not been created yet. The refusal leaves the map
// as it was: still 4 wide, not the 2 of the section.
TEST_F(Q_TerrainSectionTest, CreatedTerrainReadsNoSection)
{
    const std::vector<uint8_t> bytes = TerrainSectionBytes(TerrainSectionLayout{});
    file.SetBytes(bytes);
    Q_Terrain& t = Make(4, 4);
    EXPECT_EQ(file.Load([&](Q_File& f) { return t.ReadSection(f, 0.68f); }), 0);
    EXPECT_EQ(t.m_nWidth, 4u);
}

// A missing texture file does not fail the read. Vertex 0 names a file that is not there and
// vertex 1 an index outside the list of one name; both end up without a texture.
TEST_F(Q_TerrainSectionTest, TextureThatFailsToLoadLeavesItsVerticesBare)
{
    TerrainSectionLayout section;
    section.names = {"missing.tga"};
    section.vertices.resize(9);
    section.vertices[0].texture = 0;
    section.vertices[1].texture = 5; // outside the list
    auto t = ReadOk(section);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(t->m_pVertices[i].texture, nullptr) << i;
}

TEST_F(Q_TerrainSectionTest, LightsBeforeVersion056AreOneDirection)
{
    TerrainSectionLayout section;
    section.version = 0.55f;
    auto old = ReadOk(section);
    // Never created, so it shows the values a terrain starts with, which the older section must
    // leave alone.
    Q_Terrain defaults;
    // The direction of a 0.55 section is expected in lights 0 and 2, while light 1 and all three
    // colours keep their start values.
    EXPECT_EQ(old->m_lights[0].direction.z, -1.0f);
    EXPECT_EQ(old->m_lights[2].direction.z, -1.0f);
    EXPECT_EQ(old->m_lights[1].direction.y, defaults.m_lights[1].direction.y);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(old->m_lights[i].color.packed, defaults.m_lights[i].color.packed) << i;

    // From 0.56 on each light has its own direction and colour in the section.
    section.version = 0.56f;
    auto current = ReadOk(section);
    EXPECT_EQ(current->m_lights[1].direction.y, 1.0f);
    EXPECT_EQ(current->m_lights[2].direction.x, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(current->m_lights[i].color.packed, section.colors[i]) << i;
}

TEST_F(Q_TerrainSectionTest, CloudSettingsFollowTheVersion)
{
    TerrainSectionLayout section;
    section.version = 0.65f;
    auto t = ReadOk(section);
    // In 0.65 only the wind speed comes from the section; the other four are start values. 0.66 is
    // the first version here whose stored values arrive for all of them.
    EXPECT_EQ(t->m_fWindSpeed, 20.0f);
    EXPECT_EQ(t->m_fMaxWindSpeed, 100.0f);
    EXPECT_EQ(t->m_fInitialHumidity, 10.0f);
    EXPECT_EQ(t->m_fMinHumidity, 0.0f);
    EXPECT_EQ(t->m_fMaxHumidity, 100.0f);

    section.version = 0.66f;
    t = ReadOk(section);
    EXPECT_EQ(t->m_fMaxWindSpeed, 90.0f);
    EXPECT_EQ(t->m_fInitialHumidity, 30.0f);
    EXPECT_EQ(t->m_fMinHumidity, 5.0f);
    EXPECT_EQ(t->m_fMaxHumidity, 80.0f);

    // A maximum humidity of 0 discards the whole group, the stored wind speed too: it becomes 10
    // and not the 20 of the section.
    section.maxHumidity = 0.0f; // never set: the tool's start values
    t = ReadOk(section);
    EXPECT_EQ(t->m_fWindSpeed, 10.0f);
    EXPECT_EQ(t->m_fMaxWindSpeed, 100.0f);
    EXPECT_EQ(t->m_fInitialHumidity, 10.0f);
    EXPECT_EQ(t->m_fMinHumidity, 0.0f);
    EXPECT_EQ(t->m_fMaxHumidity, 100.0f);
}

TEST_F(Q_TerrainSectionTest, WindSpeedIsClampedAndOlderFilesStoreItWhole)
{
    // The speed is kept from 0 to 100: 250 becomes 100, -3 becomes 0, and a value that is no
    // number becomes 0. Version 0.45 takes the whole-number word, so 37 gives 37. Version 0.46
    // takes the float, so 55.5 counts and the word 99 is ignored.
    const struct {
        float version;
        float stored;
        uint32_t word;
        float speed;
    } cases[] = {
        {0.68f, 250.0f, 0, 100.0f}, {0.68f, -3.0f, 0, 0.0f},    {0.68f, NAN, 0, 0.0f},
        {0.45f, 0.0f, 37, 37.0f},   {0.45f, 0.0f, 250, 100.0f}, {0.46f, 55.5f, 99, 55.5f},
    };
    for (const auto& c : cases) {
        TerrainSectionLayout section;
        section.version = c.version;
        section.windSpeed = c.stored;
        section.windWord = c.word;
        auto t = ReadOk(section);
        EXPECT_EQ(t->m_fWindSpeed, c.speed) << c.version << " " << c.stored << " " << c.word;
    }
}

TEST_F(Q_TerrainSectionTest, WindDirectionIsNormalisedAndDefaultsBeforeVersion033)
{
    TerrainSectionLayout section;
    auto t = ReadOk(section);
    EXPECT_EQ(t->m_windDirection.x, 0.0f);
    EXPECT_EQ(t->m_windDirection.y, 1.0f);

    // Without a stored direction the start value (1, 1, 0) is used, but normalised like a stored
    // one: 1 / sqrt(2) is the square root of 0.5.
    section.version = 0.32f;
    t = ReadOk(section);
    EXPECT_FLOAT_EQ(t->m_windDirection.x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(t->m_windDirection.y, std::sqrt(0.5f));
    EXPECT_EQ(t->m_windDirection.z, 0.0f);
    // No lighting parameters before 0.40 either.
    EXPECT_EQ(t->m_fShadowBrightness, 0.5f);
    EXPECT_EQ(t->m_fLightOffset, 0.9f);

    section.version = 0.68f;
    // This leaves a direction of length zero, which has to stay zero. Dividing by its length would
    // give values that are no numbers.
    section.windDirection[1] = 0.0f;
    t = ReadOk(section);
    EXPECT_EQ(t->m_windDirection.x, 0.0f);
    EXPECT_EQ(t->m_windDirection.y, 0.0f);
    EXPECT_EQ(t->m_fShadowBrightness, 0.25f);
    EXPECT_EQ(t->m_fLightOffset, 0.75f);
}

TEST_F(Q_TerrainSectionTest, WaterTextureFromTheListOnlyAfterVersion047)
{
    TempDir dir;
    StartFolder start(dir.Path());
    for (const char* name : {"Textures\\models\\texture\\waterpattern.tga", "Textures\\lake.tga"}) {
        std::string path = name;
        // The names are written with backslashes as the engine uses them, but the file system call
        // needs forward slashes to make the folders on every platform.
        for (char& c : path)
            if (c == '\\')
                c = '/';
        ASSERT_TRUE(WriteTexture(dir / path));
    }
    // Index 2 names lake.tga in the list of three. It counts from 0.48 on; up to 0.47 the standard
    // water texture is used whatever the index. The last two rows have indexes outside the list,
    // which fall back to the standard texture too.
    const struct {
        float version;
        int32_t index;
        const char* water;
    } cases[] = {
        {0.68f, 2, "lake.tga"},
        {0.48f, 2, "lake.tga"},
        {0.47f, 2, "models\\texture\\waterpattern.tga"},
        {0.45f, 2, "models\\texture\\waterpattern.tga"},
        {0.34f, 2, "models\\texture\\waterpattern.tga"},
        {0.68f, -1, "models\\texture\\waterpattern.tga"},
        {0.68f, 7, "models\\texture\\waterpattern.tga"},
    };
    for (const auto& c : cases) {
        TerrainSectionLayout section;
        section.version = c.version;
        section.names = {"a.tga", "b.tga", "lake.tga"};
        section.waterIndex = c.index;
        auto t = ReadOk(section);
        ASSERT_NE(t->m_hWaterTexture, nullptr) << c.version << " " << c.index;
        EXPECT_EQ(TextureName(t->m_hWaterTexture), c.water) << c.version << " " << c.index;
    }
}

TEST_F(Q_TerrainSectionTest, OlderSectionsCarryWholeVertexRecordsAndDroppedWords)
{
    TerrainSectionLayout section;
    section.version = 0.36f; // the word after the lights and the one after the water index
    // A negative id has to survive, and the bodies have to keep their order.
    section.waterBodies = {{4, 1.5f}, {-9, 2.0f}};
    section.vertices.resize(9);
    section.vertices[4].color = 0xFF123456u;
    section.vertices[4].flags = 0x30000FFCu;
    section.vertices[4].height = 2.5f;
    section.vertices[4].waterBody = 4;
    section.vertices[4].shades = 0x0102;
    section.vertices[4].tileCode = 77;
    auto t = ReadOk(section);
    const Q_TerrainVertex& v = t->m_pVertices[4];
    // The older record holds all 32 bits of the colour, unlike the 21-byte one checked further
    // down.
    EXPECT_EQ(v.color, 0xFF123456u);
    EXPECT_EQ(v.flags, 0x30000FFCu);
    EXPECT_EQ(v.height, 2.5f);
    EXPECT_EQ(v.waterBody, 4);
    EXPECT_EQ(v.GetShades(), 0x0102);
    EXPECT_EQ(t->m_pTileCodes[4], 77);
    Q_List<Q_WaterBody> bodies;
    t->GetWaterBodies(bodies);
    ASSERT_NE(bodies.head, nullptr);
    EXPECT_EQ(bodies.head->item.id, 4);
    ASSERT_NE(bodies.head->next, nullptr);
    EXPECT_EQ(bodies.head->next->item.id, -9);
    EXPECT_EQ(bodies.head->next->item.level, 2.0f);

    // 0.67 is the first version of the 21-byte records.
    section.version = 0.67f;
    t = ReadOk(section);
    // The same vertex stored as a 21-byte record loses the top byte of its colour, and none of the
    // flag bits set above come back.
    EXPECT_EQ(t->m_pVertices[4].color, 0x00123456u);
    EXPECT_EQ(t->m_pVertices[4].flags, 0u);
}

TEST_F(Q_TerrainSectionTest, SectionsThatCannotBeReadFail)
{
    // A section shape that must be refused. Columns and rows are vertices, so 2 columns are one
    // tile and 258 rows are 257 tiles, just outside the allowed 2 to 256. The last row reads
    // 21-byte records as a version that expects 25.
    struct Case {
        const char* what;
        uint32_t columns, rows;
        float readAs;
    } cases[] = {
        {"one tile wide", 2, 3, 0.68f},
        {"257 tiles high", 3, 258, 0.68f},
        {"no columns", 0, 3, 0.68f},
        {"records of the other size", 3, 3, 0.66f},
    };
    for (const Case& c : cases) {
        TerrainSectionLayout section;
        section.columns = c.columns;
        section.rows = c.rows;
        int ok = -1;
        Read(TerrainSectionBytes(section), c.readAs, ok);
        EXPECT_EQ(ok, 0) << c.what;
    }

    // The pack header of a section without names, tile set or water lies at 120.
    const std::vector<uint8_t> good = TerrainSectionBytes(TerrainSectionLayout{});
    int ok = -1;
    Read(good, 0.68f, ok);
    ASSERT_EQ(ok, 1);
    // Makes sure that the header really lies at 120 before its words are overwritten, since damage
    // elsewhere could fail the read for another reason.
    ASSERT_EQ(mutation::GetU32(good, 124), 9u * 21u);
    // Each row replaces one word of a sound section: the stored size at 120, the unpacked size at
    // 124, the checksum at 128, or the length of the name list at the very front.
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } damaged[] = {
        {"a CRC that does not match", 128, mutation::GetU32(good, 128) ^ 1u},
        {"an unpacked size one too large", 124, 9u * 21u + 1u},
        {"a stored size beyond the file", 120, 0x7FFFFFFFu},
        {"a stored size of 0", 120, 0},
        {"a name list longer than the file", 0, 0xFFFFFFF0u},
    };
    for (const auto& d : damaged) {
        std::vector<uint8_t> bytes = good;
        mutation::PutU32(bytes, d.at, d.value);
        Read(bytes, 0.68f, ok);
        EXPECT_EQ(ok, 0) << d.what;
    }
}

// Runs many damaged copies of a small section through the reader. Each one must either fail with 0
// or read as the 2 x 2 map, and must not make the reader ask for memory by a forged size.
TEST_F(Q_TerrainSectionTest, DamagedCopiesFailWithoutHugeAllocations)
{
    // The current layout with every optional part, and older ones.
    const struct {
        float version;
        int randomCases;
    } layouts[] = {{0.68f, 200}, {0.66f, 60}, {0.55f, 60}, {0.36f, 60}, {0.32f, 60}};
    for (const auto& layout : layouts) {
        TerrainSectionLayout section;
        section.version = layout.version;
        section.names = {"a.tga", "b.tga"};
        section.waterBodies = {{1, 0.5f}};
        section.tileSetName = "None";
        section.waterIndex = 1;
        section.vertices.resize(9);
        for (uint32_t i = 0; i < 9; ++i) {
            section.vertices[i].height = static_cast<float>(i);
            // The indexes go through -1, 0 and 1, so some vertices have no texture and the others
            // use both names.
            section.vertices[i].texture = static_cast<int32_t>(i % 3) - 1;
        }
        const std::vector<uint8_t> good = TerrainSectionBytes(section);
        mutation::MutationPlan plan;
        plan.randomCases = layout.randomCases;
        int succeeded = 0;
        for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
            file.SetBytes(mutant.bytes);
            auto t = std::make_unique<Q_Terrain>();
            int ok = -1;
            // The terrain object is made outside the measured call, so only requests made by the
            // read itself count.
            const AllocationStats stats = Measure(
                [&] { ok = file.Load([&](Q_File& f) { return t->ReadSection(f, layout.version); }); });
            // A 2 x 2 terrain's own arrays are the largest requests.
            EXPECT_LE(stats.largest, 16u * mutant.bytes.size() + 8192u) << layout.version << mutant.what;
            // Some damage only changes a value, such as a height of the wind or a light, and still
            // reads. Even then the map's size must be the original one.
            if (ok == 1) {
                ++succeeded;
                EXPECT_EQ(t->m_nWidth, 2u) << layout.version << mutant.what;
                EXPECT_EQ(t->m_nHeight, 2u) << layout.version << mutant.what;
            } else {
                EXPECT_EQ(ok, 0) << layout.version << mutant.what;
            }
        }
        // If no copy could be read, the mutants would test nothing but early refusals.
        EXPECT_GT(succeeded, 0) << layout.version;
    }
}

// The fixture for tile set files. Its temporary folder is the start folder during each test, so a
// set named X is looked for in the Terrain folder below it, and Load reaches the loader without a
// level section.
class Q_TerrainTileSetFileTest : public TerrainFixture {
  protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        start = std::make_unique<StartFolder>(dir.Path());
    }
    // The base class is torn down first, while the start folder is still in force; only then is
    // the folder put back.
    void TearDown() override
    {
        TerrainFixture::TearDown();
        start.reset();
    }
    // Calls the loader directly on a small new terrain. A missing file is no failure here; callers
    // look at the entries and the class.
    Q_Terrain& Load(const char* name)
    {
        Q_Terrain& t = Make(2, 2);
        t.m_tileSetName = Q_String(name);
        t.LoadTileSet();
        return t;
    }
    static uint32_t EntryCount(const Q_Terrain& t)
    {
        uint32_t n = 0;
        for (auto* node = t.m_tileSetEntries.head; node; node = node->next)
            ++n;
        return n;
    }

    // Declared before the start folder and therefore destroyed after it, so the directory outlives
    // the object that points to it.
    TempDir dir;
    std::unique_ptr<StartFolder> start;
};

TEST_F(Q_TerrainTileSetFileTest, EntriesLandInTheirCodesSlots)
{
    tileset::TileSet set;
    set.terrainClass = 2;
    set.setName = tileset::Text("Desert");
    // The second value is the tile code, which is also the slot: SAND goes to slot 200 and ROCK to
    // slot 0. The number after the second text is the kind.
    set.entries = {{tileset::Text("SAND"), 200, tileset::Text("sand2"), 5, 0xFFC0B080u},
                   {tileset::Text("ROCK"), 0, tileset::Text(""), 7, 0x80808080u}};
    set.tiles = {tileset::Text("sand_01.tga")};
    ASSERT_TRUE(tileset::WriteFile(set, dir / "Terrain" / "Desert.tts"));

    Q_Terrain& t = Load("Desert");
    EXPECT_EQ(t.m_nTerrainClass, 2);
    ASSERT_EQ(EntryCount(t), 2u);
    ASSERT_NE(t.m_pTileSetByCode[200], nullptr);
    EXPECT_EQ(t.m_pTileSetByCode[200]->kind, 5u);
    EXPECT_EQ(t.m_pTileSetByCode[200]->color.packed, 0xFFC0B080u);
    EXPECT_EQ(t.m_pTileSetByCode[0]->kind, 7u);
    // The vertex of a new terrain leads to slot 0, whose entry ROCK has kind 7.
    EXPECT_EQ(t.GetTileKindAtVertex(0, 0), 7u);

    // Loading again starts from an empty list; an extension given is kept.
    set.entries.resize(1);
    ASSERT_TRUE(tileset::WriteFile(set, dir / "Terrain" / "Desert.set"));
    t.m_tileSetName = Q_String("Desert.set");
    t.LoadTileSet();
    EXPECT_EQ(EntryCount(t), 1u);
    EXPECT_EQ(t.m_pTileSetByCode[0], nullptr);
}

TEST_F(Q_TerrainTileSetFileTest, FileMayComeFromAMountedArchive)
{
    tileset::TileSet set;
    set.terrainClass = 3;
    set.entries = {{tileset::Text("SNOW"), 9, {}, 4, 0xFFFFFFFFu}};
    zpk::ZpkWriter writer;
    // The set lies in the archive under its bare file name, and there is no such file in the
    // Terrain folder, so it can only come from the archive.
    ASSERT_TRUE(writer.Add("Winter.tts", tileset::Build(set)));
    std::filesystem::create_directories(dir / "Data");
    ASSERT_TRUE(writer.Write(dir / "Data" / "Sets.ZPK"));
    const Q_MountHandle mount =
        Q_File::MountArchive(Q_String(EnginePathText(dir / "Data" / "Sets.ZPK").c_str()), 0, 0);
    ASSERT_NE(mount, nullptr);
    Q_Terrain& t = Load("Winter");
    // The archive is closed before the checks, so the entries must not depend on it any more.
    Q_File::UnmountArchive(mount);
    EXPECT_EQ(t.m_nTerrainClass, 3);
    ASSERT_NE(t.m_pTileSetByCode[9], nullptr);
    EXPECT_EQ(t.m_pTileSetByCode[9]->kind, 4u);
}

TEST_F(Q_TerrainTileSetFileTest, MissingOrShortFilesKeepWhatWasCompletelyRead)
{
    Q_Terrain& t = Load("Nowhere");
    EXPECT_EQ(EntryCount(t), 0u);

    tileset::TileSet set;
    set.entries = {{tileset::Text("A"), 1, {}, 1, 0xFF000001u}, {tileset::Text("B"), 2, {}, 2, 0xFF000002u}};
    // The count must not be used to reserve memory; the limit of 4096 bytes below would catch
    // that.
    set.entryCount = 0xFFFFFFFFu; // far more than the file holds
    std::vector<uint8_t> bytes = tileset::Build(set);
    // Without its last 10 bytes the file ends before entry B is complete. A is kept, and B must
    // get neither a list entry nor a slot.
    WriteBytes(dir / "Terrain" / "Short.tts", std::vector<uint8_t>(bytes.begin(), bytes.end() - 10));
    t.m_tileSetName = Q_String("Short");
    const AllocationStats stats = Measure([&] { t.LoadTileSet(); });
    EXPECT_LT(stats.largest, 4096u);
    EXPECT_EQ(EntryCount(t), 1u);
    EXPECT_NE(t.m_pTileSetByCode[1], nullptr);
    EXPECT_EQ(t.m_pTileSetByCode[2], nullptr);

    // The working directory is put back.
    char16_t before[260] = {};
    ASSERT_EQ(Q_File::GetWorkingDirectory(before, 260), 1);
    t.LoadTileSet();
    char16_t after[260] = {};
    ASSERT_EQ(Q_File::GetWorkingDirectory(after, 260), 1);
    EXPECT_EQ(std::u16string(before), std::u16string(after));
}

TEST_F(Q_TerrainTileSetFileTest, NamesThatCouldReachOutsideTheTerrainFolderOpenNothing)
{
    tileset::TileSet set;
    set.terrainClass = 2;
    set.entries = {{tileset::Text("SAND"), 7, {}, 5, 0xFFC0B080u}};
    // This file and the one in Sub really exist and would load if their names were accepted. An
    // empty result therefore means a refusal and not a missing file.
    ASSERT_TRUE(tileset::WriteFile(set, dir / "outside.tts"));
    ASSERT_TRUE(tileset::WriteFile(set, dir / "Terrain" / "Sub" / "inner.tts"));
    const std::string absolute = EnginePathText(dir / "outside.tts");
    for (const std::string& name : {std::string("..\\outside"), std::string("../outside.tts"),
                                    std::string("Sub\\..\\..\\outside"), absolute, std::string("\\outside"),
                                    std::string("Sub\\inner"), std::string("Sub/inner"), std::string("")}) {
        SCOPED_TRACE(name);
        Q_Terrain& t = Load(name.c_str());
        EXPECT_EQ(EntryCount(t), 0u);
        EXPECT_EQ(t.m_pTileSetByCode[7], nullptr);
        // The sets on disk have class 2, so -1 shows that none of them was read.
        EXPECT_EQ(t.m_nTerrainClass, -1);
    }
    ASSERT_TRUE(tileset::WriteFile(set, dir / "Terrain" / "inner.tts"));
    EXPECT_EQ(EntryCount(Load("inner")), 1u); // the plain name still opens

    // From a level file: the terrain reads on, without a tile set.
    TerrainSectionLayout section;
    section.tileSetName = "..\\outside";
    section.detailLevel = 3;
    RecordFile file;
    file.SetBytes(TerrainSectionBytes(section));
    auto t = std::make_unique<Q_Terrain>();
    ASSERT_EQ(file.Load([&](Q_File& f) { return t->ReadSection(f, section.version); }), 1);
    // The refused name is dropped from the terrain too, while the detail level stored with it is
    // kept and the rest of the section is read as usual.
    EXPECT_TRUE(t->m_tileSetName.IsEmpty());
    EXPECT_EQ(EntryCount(*t), 0u);
    EXPECT_EQ(t->m_nTerrainClass, -1);
    EXPECT_EQ(t->m_hTileSetArchive, nullptr);
    EXPECT_EQ(t->m_nDetailLevel, 3);
    EXPECT_EQ(t->m_nWidth, 2u);
}

TEST(Q_TerrainTileSet, OnlyPlainFileNamesAreTileSetNames)
{
    // Spaces and a single dot are allowed. An empty name, two dots in a row anywhere, either kind
    // of slash and a colon are refused, so a..b and C:x fail although they contain no folder.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"Meadow", true}, {"Meadow.tts", true}, {"Old Fields 2", true}, {"", false},
                 {"..", false},    {"..\\x", false},     {"a..b", false},        {"Sub\\x", false},
                 {"Sub/x", false}, {"C:\\x.tts", false}, {"C:x", false},         {"/tmp/x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Q_Terrain::IsPlainTileSetName(Q_String(c.name)), c.plain) << c.name;
}

TEST(Q_TerrainTileSet, TheTerrainClassIndexesOnlyTheTableItFits)
{
    // A class is an index only from 0 up to one below the count: with 4 entries 3 gives 3, but 4
    // gives -1. An empty table has no index at all, and the smallest and largest integers must not
    // wrap into the range.
    const struct {
        int32_t terrainClass;
        uint32_t count;
        int32_t index;
    } cases[] = {{-1, 4, -1}, {0, 4, 0},          {3, 4, 3},         {4, 4, -1},
                 {1, 0, -1},  {INT32_MIN, 4, -1}, {INT32_MAX, 4, -1}};
    Q_Terrain t;
    for (const auto& c : cases) {
        t.m_nTerrainClass = c.terrainClass;
        EXPECT_EQ(t.GetTerrainClassIndex(c.count), c.index) << c.terrainClass << " of " << c.count;
    }
}

} // namespace
