/*
 * Saves worlds that own a terrain to level files and loads them again, comparing bytes, lake
 * summaries, patches and vertex buffer counts. The fixture makes the terrain and hands it to a
 * world; a test then saves that world, often cuts or alters the file's bytes, and loads the result
 * into another world. Load and Save return 1 on success and 0 on failure. Where a world is used
 * again after a load, it is cleared and given new pathing categories first, as the host does.
 */
#include "Q_World.h"

#include "AllocationWatch.h"
#include "Mutations.h"
#include "Q_LevelVersion.h"
#include "TempDir.h"
#include "TerrainContents.h"
#include "TerrainFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A world that owns a created terrain of the headless rasterizer; the world
// goes before the rasterizer does.
class Q_WorldLevelFileTerrain : public TerrainFixture {
  protected:
    void TearDown() override
    {
        // Either pointer may be empty, as in a test that never loads, and reset then does nothing.
        world.reset();
        loaded.reset();
        TerrainFixture::TearDown();
    }

    // An 8 x 8 terrain with lake 3 under vertex (2, 2) and lake 7 under (6, 6),
    // and gather points at those vertices and on dry ground.
    void MakeLevel()
    {
        Make(8, 8);
        // A vertex names its lake by id, which has to match the id of an entry added to
        // m_waterBodies below.
        At(2, 2).waterBody = 3;
        At(6, 6).waterBody = 7;
        terrain->m_waterBodies.AddTail(Q_WaterBody{3, 0.5f});
        terrain->m_waterBodies.AddTail(Q_WaterBody{7, 1.5f});
        // A read terrain's wind direction is normalised; a created one's is not.
        terrain->m_windDirection = Q_Vec3(0.6f, 0.8f, 0.0f);
        world = std::make_unique<Q_World>();
        // The terrain changes owner here. The fixture's own pointer is empty from now on, so tests
        // must reach the terrain through world->m_pTerrain.
        world->m_pTerrain = terrain.release();
        world->m_name = "Lakes";
        // Positions are in world units, two to a tile: (4, 4) is vertex (2, 2) in lake 3, (12, 12)
        // is vertex (6, 6) in lake 7, and (8, 8) is the dry vertex (4, 4). The point (4.5, 4.5)
        // lies a quarter of a tile past vertex (2, 2) and still counts for lake 3.
        const float points[4][2] = {{4.0f, 4.0f}, {4.5f, 4.5f}, {12.0f, 12.0f}, {8.0f, 8.0f}};
        world->m_nWaterGatherPointCount = 4;
        world->m_pWaterGatherPoints = new Q_WorldWaterGatherPoint[4];
        for (int i = 0; i < 4; ++i)
            world->m_pWaterGatherPoints[i].position = Q_Vec3(points[i][0], points[i][1], 0.0f);
    }

    // Returns an empty vector when the file cannot be opened, so tests check the result of Save
    // before they compare bytes.
    std::vector<uint8_t> Bytes(const char* name) const
    {
        std::ifstream in(temp / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Turns the native path into one with a drive and backslashes, so /tmp/a/lakes.vmp becomes
    // C:\tmp\a\lakes.vmp. Bytes opens the same file by its native path.
    Q_String Path(const char* name) const
    {
        std::string text = "C:" + (temp / name).string();
        for (char& c : text)
            if (c == '/')
                c = '\\';
        return Q_String(text.c_str());
    }

    TempDir temp;
    std::unique_ptr<Q_World> world;
    std::unique_ptr<Q_World> loaded;
};

} // namespace

TEST_F(Q_WorldLevelFileTerrain, ALevelWithTerrainComesBackByteForByteWithItsWaterBodySummary)
{
    MakeLevel();
    ASSERT_EQ(world->Save(Path("lakes.vmp")), 1);

    loaded = std::make_unique<Q_World>();
    ASSERT_EQ(loaded->Load(Path("lakes.vmp")), 1);
    ASSERT_NE(loaded->m_pTerrain, nullptr);
    EXPECT_EQ(loaded->m_pTerrain->m_nWidth, 8u);
    // Two gather points stand in lake 3, one in lake 7, one on dry ground.
    ASSERT_EQ(loaded->m_nWaterBodySummaryCount, 2u);
    EXPECT_EQ(loaded->m_pWaterBodySummary[0].id, 3u);
    EXPECT_EQ(loaded->m_pWaterBodySummary[0].gatherPoints, 2u);
    EXPECT_EQ(loaded->m_pWaterBodySummary[1].id, 7u);
    EXPECT_EQ(loaded->m_pWaterBodySummary[1].gatherPoints, 1u);

    ASSERT_EQ(loaded->Save(Path("again.vmp")), 1);
    const std::vector<uint8_t> first = Bytes("lakes.vmp");
    const std::vector<uint8_t> second = Bytes("again.vmp");
    // The sizes must agree first: this form of std::mismatch reads the second range for as long as
    // the first one lasts.
    ASSERT_EQ(second.size(), first.size());
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_TRUE(differ.first == first.end()) << "first difference at byte " << (differ.first - first.begin());
}

TEST_F(Q_WorldLevelFileTerrain, GatherPointsAreCountedOnlyWhenTheirArrayIsStored)
{
    MakeLevel();
    world->m_nWaterGatherPointCount = 0; // the array is there, but empty
    ASSERT_EQ(world->Save(Path("lakes.vmp")), 1);
    loaded = std::make_unique<Q_World>();
    ASSERT_EQ(loaded->Load(Path("lakes.vmp")), 1);
    // Both lakes still have an entry; only their gather point counts fall to 0.
    ASSERT_EQ(loaded->m_nWaterBodySummaryCount, 2u);
    EXPECT_EQ(loaded->m_pWaterBodySummary[0].gatherPoints, 0u);
    EXPECT_EQ(loaded->m_pWaterGatherPoints, nullptr);
}

TEST_F(Q_WorldLevelFileTerrain, ATerrainWithoutLakesStoresNoSummary)
{
    Make(4, 4);
    world = std::make_unique<Q_World>();
    world->m_pTerrain = terrain.release();
    ASSERT_EQ(world->Save(Path("dry.vmp")), 1);
    loaded = std::make_unique<Q_World>();
    ASSERT_EQ(loaded->Load(Path("dry.vmp")), 1);
    EXPECT_EQ(loaded->m_nWaterBodySummaryCount, 0u);
    EXPECT_EQ(loaded->m_pWaterBodySummary, nullptr);
    ASSERT_NE(loaded->m_pTerrain, nullptr);
    EXPECT_EQ(loaded->m_pTerrain->m_nHeight, 4u);
}

TEST_F(Q_WorldLevelFileTerrain, DamagedLevelsWithATerrainFailWithoutCrashingOrAllocatingHugely)
{
    MakeLevel();
    ASSERT_EQ(world->Save(Path("good.vmp")), 1);
    const std::vector<uint8_t> good = Bytes("good.vmp");

    // Every field of the terrain section before its packed block, and the
    // counts after it.
    mutation::MutationPlan plan;
    plan.cutStep = 61;
    plan.everyOffset = false;
    plan.randomCases = 150;
    // Offset of the first byte after the terrain flag: version 4, the name, an empty description
    // of 5 (a flag byte and a 4-byte count), settings 24, game types 2, mini-map 32768 and the
    // flag itself 4. It holds only while the level has no description. The loop below starts 4
    // bytes earlier to include the flag.
    const size_t section = 4 + world->m_name.GetSerializedSize() + 5 + 24 + 2 + 32768 + 4;
    for (size_t at = section - 4; at < section + 160; at += 4)
        plan.fields.push_back(at);
    // The last 200 bytes give 50 more fields. The subtraction cannot wrap, since the mini-map
    // alone makes the file far longer.
    for (size_t at = good.size() - 200; at + 4 <= good.size(); at += 4)
        plan.fields.push_back(at);

    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        {
            // The inner block closes the stream, so the whole mutant is on disk before Load opens
            // it; trunc drops what a longer mutant left before.
            std::ofstream out(temp / "damaged.vmp", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(mutant.bytes.data()),
                      static_cast<std::streamsize>(mutant.bytes.size()));
        }
        Q_World damaged;
        // Starts at a value that is neither success nor failure, so the check below shows that
        // Load gave one of its two results.
        int result = -1;
        const AllocationStats stats = Measure([&] { result = damaged.Load(Path("damaged.vmp")); });
        EXPECT_TRUE(result == 0 || result == 1) << mutant.what;
        // No single allocation may reach four times the sound file plus 1 MiB, so a damaged count
        // cannot set the size of a buffer by itself.
        EXPECT_LT(stats.largest, 4 * good.size() + (1u << 20)) << mutant.what;
        // Searching backwards from position 0 finds the text only at the start. A cut file has to
        // fail, whereas a changed field may still give a level that loads.
        if (mutant.what.rfind("cut to ", 0) == 0) {
            EXPECT_EQ(result, 0) << mutant.what;
        }
    }
}

TEST_F(Q_WorldLevelFileTerrain, ALevelLoadedAfterAFailedLoadHoldsWhatAFreshLoadHolds)
{
    MakeLevel();
    ASSERT_EQ(world->Save(Path("good.vmp")), 1);
    const std::vector<uint8_t> good = Bytes("good.vmp");
    const size_t section = 4 + world->m_name.GetSerializedSize() + 5 + 24 + 2 + 32768 + 4;

    Q_World fresh;
    ASSERT_EQ(fresh.Load(Path("good.vmp")), 1);
    ASSERT_NE(fresh.m_pTerrain, nullptr);

    const struct {
        const char* name;
        // Number of leading bytes kept. The cuts lie 120 bytes into the terrain section, halfway
        // from its start to the end of the file, and 12 bytes before that end, so Load fails with
        // ever more of the level already read.
        size_t cutTo;
    } cases[] = {
        {"cut within the terrain section", section + 120},
        {"cut within the vertex block", (section + good.size()) / 2},
        {"cut after the terrain", good.size() - 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(temp / "cut.vmp", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(c.cutTo));
        }
        // The host loads the good level, fails on the cut one and loads the
        // good one again, clearing the world before each.
        Q_World host;
        ASSERT_EQ(host.Load(Path("good.vmp")), 1);
        // The failed load sits between two good ones, so whatever it left in the world would show
        // in the comparison with the fresh world below.
        for (const char* name : {"cut.vmp", "good.vmp"}) {
            host.Clear();
            host.AllocatePathingCategories();
            // The std::string makes this a comparison of text; two plain char pointers would be
            // compared by address.
            EXPECT_EQ(host.Load(Path(name)), name == std::string("good.vmp") ? 1 : 0);
        }
        ASSERT_NE(host.m_pTerrain, nullptr);

        const Q_Terrain& a = *fresh.m_pTerrain;
        const Q_Terrain& b = *host.m_pTerrain;
        // Equal patch counts keep the index p inside both arrays.
        ASSERT_EQ(a.m_nPatchColumns * a.m_nPatchRows, b.m_nPatchColumns * b.m_nPatchRows);
        for (uint32_t p = 0; p < a.m_nPatchColumns * a.m_nPatchRows; ++p) {
            const Q_TerrainPatch& pa = a.m_pPatches[p];
            const Q_TerrainPatch& pb = b.m_pPatches[p];
            ASSERT_EQ(pa.m_nBlockCount, pb.m_nBlockCount);
            for (uint32_t n = 0; n < Q_PatchTree::kNodeCount; ++n) {
                // Water pieces are separate objects in each world, so only their presence is
                // compared, not their addresses. The centres are compared bit by bit.
                EXPECT_EQ(pa.m_pNodes[n].flags, pb.m_pNodes[n].flags) << n;
                EXPECT_EQ(pa.m_pNodes[n].waterPiece != nullptr, pb.m_pNodes[n].waterPiece != nullptr) << n;
                EXPECT_EQ(std::memcmp(&pa.m_pNodeCentres[n], &pb.m_pNodeCentres[n], sizeof(Q_Vec3)), 0) << n;
                EXPECT_EQ(pa.m_pNodeRadii[n], pb.m_pNodeRadii[n]) << n;
            }
            for (uint32_t k = 0; k < pa.m_nBlockCount; ++k)
                EXPECT_EQ(pa.m_pBlocks[k].texture, pb.m_pBlocks[k].texture) << k;
            // A patch has one more vertex than tiles along each side, hence the two additions.
            const size_t bytes = sizeof(Q_GroundVertex) * (pa.m_nWidth + 1) * (pa.m_nHeight + 1);
            EXPECT_EQ(std::memcmp(pa.m_pPatchVertices, pb.m_pPatchVertices, bytes), 0);
        }
        ASSERT_EQ(host.Save(Path("again.vmp")), 1);
        ASSERT_EQ(fresh.Save(Path("fresh.vmp")), 1);
        EXPECT_TRUE(Bytes("again.vmp") == Bytes("fresh.vmp"));
    }
}

// The vertex block is decoded and refreshed while it is unpacked: one that
// turns out damaged in its middle, after many rows were handed on, fails the
// load and leaves no terrain, and the same world then loads the sound level
// whole.
TEST_F(Q_WorldLevelFileTerrain, ALevelWhoseVertexBlockFailsPartWayLeavesNoTerrainAndLoadsAgain)
{
    Make(100, 70);
    TerrainContents::Fill(*terrain);
    terrain->m_windDirection = Q_Vec3(0.6f, 0.8f, 0.0f);
    terrain->RefreshAllPatches(1, 1);
    world = std::make_unique<Q_World>();
    world->m_pTerrain = terrain.release();
    world->m_name = "Hills";
    ASSERT_EQ(world->Save(Path("good.vmp")), 1);
    const std::vector<uint8_t> good = Bytes("good.vmp");

    // The block's header: its unpacked size, after a stored size that ends
    // inside the file.
    const uint32_t unpacked = 101u * 71u * 21u;
    // Steps a byte at a time, as the header may start at any offset. It is twelve bytes long, with
    // the stored size at 0 and the unpacked size at 4. The second condition passes over a chance
    // match whose stored size would run beyond the file.
    size_t header = 0;
    while (header + 12 <= good.size() &&
           !(mutation::GetU32(good, header + 4) == unpacked &&
             header + 12 + mutation::GetU32(good, header) <= good.size()))
        ++header;
    // A search without a match stops with header + 12 one past the file size, which fails here
    // before the header is used.
    ASSERT_LE(header + 12, good.size());
    const uint32_t stored = mutation::GetU32(good, header);
    // A stored size below the unpacked one shows that the block really is packed, so the damage
    // lands in packed data.
    ASSERT_LT(stored, unpacked);
    std::vector<uint8_t> damaged = good;
    // Changes 64 bytes from the middle of the packed data on; XOR with a non-zero value alters
    // each of them. The header stays as it was, so the fault shows only while the block is being
    // unpacked.
    for (size_t k = 0; k < 64; ++k)
        damaged[header + 12 + stored / 2 + k] ^= 0x5A;
    {
        std::ofstream out(temp / "damaged.vmp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }

    loaded = std::make_unique<Q_World>();
    EXPECT_EQ(loaded->Load(Path("damaged.vmp")), 0);
    EXPECT_EQ(loaded->m_pTerrain, nullptr);
    // As the host does before a load.
    loaded->Clear();
    // Clear leaves a world without categories, so they have to be made again before the next load.
    loaded->AllocatePathingCategories();
    ASSERT_EQ(loaded->Load(Path("good.vmp")), 1);
    ASSERT_NE(loaded->m_pTerrain, nullptr);
    ASSERT_EQ(loaded->Save(Path("again.vmp")), 1);
    const std::vector<uint8_t> again = Bytes("again.vmp");
    ASSERT_EQ(again.size(), good.size());
    const auto differ = std::mismatch(good.begin(), good.end(), again.begin());
    EXPECT_TRUE(differ.first == good.end()) << "first difference at byte " << (differ.first - good.begin());
    // And the terrain is what a world that never failed reads.
    Q_World fresh;
    ASSERT_EQ(fresh.Load(Path("good.vmp")), 1);
    TerrainContents::ExpectSameVertices(*fresh.m_pTerrain, *loaded->m_pTerrain);
    TerrainContents::ExpectSamePatches(*fresh.m_pTerrain, *loaded->m_pTerrain);
}

// A read terrain makes its vertex buffers with its grid: a loaded one has
// both, and neither a failed load nor a clear leaves one behind.
TEST_F(Q_WorldLevelFileTerrain, ALoadedTerrainHasBothVertexBuffersAndGivesThemBack)
{
    Make(8, 8);
    world = std::make_unique<Q_World>();
    world->m_pTerrain = terrain.release();
    ASSERT_EQ(world->Save(Path("good.vmp")), 1);
    std::vector<uint8_t> cut = Bytes("good.vmp");
    cut.resize(cut.size() / 2); // ends inside the vertex block
    {
        std::ofstream out(temp / "cut.vmp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    }
    // The saved world goes first, so that none of its buffers are in the starting count.
    world.reset();
    const uint32_t before = Q_VertexBuffer::GetCount();

    loaded = std::make_unique<Q_World>();
    ASSERT_EQ(loaded->Load(Path("good.vmp")), 1);
    ASSERT_NE(loaded->m_pTerrain, nullptr);
    EXPECT_NE(Q_HandleToObject(loaded->m_pTerrain->m_hGroundVB), nullptr);
    EXPECT_NE(Q_HandleToObject(loaded->m_pTerrain->m_hWaterVB), nullptr);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), before + 2);

    loaded->Clear();
    EXPECT_EQ(Q_VertexBuffer::GetCount(), before);
    loaded->AllocatePathingCategories();
    // The world is still alive when the count is taken, so it is the failed load that has to give
    // the buffers back, not the destructor.
    EXPECT_EQ(loaded->Load(Path("cut.vmp")), 0);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), before);
}
