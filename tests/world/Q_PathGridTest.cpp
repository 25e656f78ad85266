/*
 * Checks a grid that keeps one bit per tile, tile (x, y) at bit x + y * width, set while the tile
 * is passable. The query tests fill a grid by hand and then block tiles in it. The file tests
 * share one path between saving and loading, so a test can patch or cut the bytes in between. The
 * build tests derive the bits from a small terrain, a slope limit, a water depth limit and an
 * optional mask. Where a test raises a vertex, it refreshes the planes before it builds from the
 * terrain again.
 */
#include "Q_PathGrid.h"

#include "AllocationWatch.h"
#include "EnginePaths.h"
#include "Mutations.h"
#include "PathingFixtures.h"
#include "Q_File.h"
#include "TempDir.h"
#include "TerrainFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A grid of the size with every bit set.
void FillGrid(Q_PathGrid& grid, uint32_t width, uint32_t height)
{
    // Sets the size members and the bits directly, with no terrain involved. The bit count has to
    // equal width * height, because a tile's bit is found from the width.
    grid.Reset();
    grid.m_nWidth = width;
    grid.m_nHeight = height;
    grid.m_Cells.Init(width * height);
    for (uint32_t i = 0; i < width * height; ++i)
        grid.m_Cells.SetBit(i);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, so callers notice it by the size.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Opening for output truncates, so a shorter byte list leaves no tail of the earlier file
    // behind.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes in place, lowest byte first: 100 becomes 64 00 00 00 in hex. The vector is
// not grown, so offset + 4 must not exceed its size.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Save and Load work on the same file, so a test loads whatever was last written to path, by Save
// or by WriteBytes. Each test gets a fixture object of its own.
class Q_PathGridFile : public ::testing::Test {
  protected:
    std::filesystem::path Save(const Q_PathGrid& grid)
    {
        Q_File file;
        EXPECT_EQ(file.OpenWrite(EnginePath(path), 0), 1);
        EXPECT_EQ(grid.Write(file), 1);
        EXPECT_EQ(file.Close(), 1);
        return path;
    }

    // Returns -1 when the file cannot be opened, which keeps that case apart from the 0 of a read
    // that fails.
    int Load(Q_PathGrid& grid)
    {
        Q_File file;
        if (!file.OpenRead(EnginePath(path)))
            return -1;
        return grid.Read(file);
    }

    // Must stay declared before path: members are initialised in declaration order, and path is
    // built from temp.
    TempDir temp;
    std::filesystem::path path = temp / "grid.bin";
};

} // namespace

TEST(Q_PathGrid, StartsEmpty)
{
    Q_PathGrid grid;
    EXPECT_EQ(grid.GetWidth(), 0u);
    EXPECT_EQ(grid.GetHeight(), 0u);
    EXPECT_EQ(grid.GetCells().bitCount, 0u);
    EXPECT_EQ(grid.IsPassable(0, 0), 0u);
}

TEST(Q_PathGrid, PassableAnswersTheBitsMaskAndBlockClearsIt)
{
    Q_PathGrid grid;
    FillGrid(grid, 40, 3);
    EXPECT_EQ(grid.IsPassable(0, 0), 1u);
    // Bit 45 lies in the second 32-bit word at position 45 - 32 = 13, so the answer is the mask
    // 0x2000 and not 1. Callers may test it only against zero.
    EXPECT_EQ(grid.IsPassable(5, 1), 1u << ((5 + 40) % 32)); // bit 45 of word 1
    EXPECT_EQ(grid.IsPassable(31, 0), 0x80000000u);
    grid.Block(5, 1);
    EXPECT_EQ(grid.IsPassable(5, 1), 0u);
    // 40 * 3 = 120 bits were set and one was cleared; the set count follows without a recount by
    // the caller.
    EXPECT_EQ(grid.GetCells().setCount, 119u);
    EXPECT_NE(grid.IsPassable(4, 1), 0u);
    // Outside the grid nothing is passable and nothing else is touched.
    EXPECT_EQ(grid.IsPassable(40, 0), 0u);
    EXPECT_EQ(grid.IsPassable(0, 3), 0u);
    // Without a check of x against the width this would clear bit 40, which belongs to tile (0,
    // 1).
    grid.Block(40, 0);
    EXPECT_NE(grid.IsPassable(0, 1), 0u);
    EXPECT_EQ(grid.GetCells().setCount, 119u);
}

TEST(Q_PathGrid, AreaTestsTheSameTilesWhateverTheCornerOrder)
{
    Q_PathGrid grid;
    FillGrid(grid, 10, 10);
    // Both corners belong to the area, which is why blocking (5, 7) below turns this answer to 0.
    EXPECT_EQ(grid.IsAreaPassable(2, 3, 5, 7), 1);
    EXPECT_EQ(grid.IsAreaPassable(5, 7, 2, 3), 1);
    grid.Block(5, 7);
    grid.Block(0, 0);
    struct Case {
        uint32_t x0, y0, x1, y1;
        int expected;
    };
    // After the two blocks, an area fails exactly when it holds (5, 7) or (0, 0). Stopping one
    // column short (x1 = 4) or one row short (y1 = 6) passes again.
    const Case cases[] = {
        {2, 3, 5, 7, 0}, {5, 7, 2, 3, 0}, {5, 3, 2, 7, 0}, {2, 7, 5, 3, 0}, {2, 3, 4, 7, 1},
        {2, 3, 5, 6, 1}, {5, 7, 5, 7, 0}, {4, 7, 4, 7, 1}, {0, 0, 0, 0, 0}, {9, 9, 9, 9, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.IsAreaPassable(c.x0, c.y0, c.x1, c.y1), c.expected)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    // One tile is IsPassable as 1 or 0.
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            EXPECT_EQ(grid.IsAreaPassable(x, y, x, y), grid.IsPassable(x, y) ? 1 : 0);
    // A rectangle reaching past the grid is not passable, and ends.
    EXPECT_EQ(grid.IsAreaPassable(8, 8, 0xFFFFFFFFu, 9), 0);
}

TEST_F(Q_PathGridFile, A64By64GridIs532BytesAndReadsBack)
{
    Q_PathGrid grid;
    FillGrid(grid, 64, 64);
    grid.Block(0, 0);
    grid.Block(63, 63);
    Save(grid);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Four 32-bit header numbers take 16 bytes; 4096 bits take 128 words plus one spare, 129 * 4 =
    // 516 bytes.
    ASSERT_EQ(bytes.size(), 532u);
    uint32_t header[4];
    std::memcpy(header, bytes.data(), sizeof header);
    EXPECT_EQ(header[0], 64u);
    EXPECT_EQ(header[1], 64u);
    // The set count comes before the bit count: 4096 bits less the two blocked corners.
    EXPECT_EQ(header[2], 4094u);
    EXPECT_EQ(header[3], 4096u);
    // The spare word past the bits is zero.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), std::vector<uint8_t>(4, 0));

    Q_PathGrid loaded;
    ASSERT_EQ(Load(loaded), 1);
    EXPECT_EQ(loaded.GetWidth(), 64u);
    EXPECT_EQ(loaded.GetHeight(), 64u);
    EXPECT_EQ(loaded.GetCells().setCount, 4094u);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            ASSERT_EQ(loaded.IsPassable(x, y) != 0, grid.IsPassable(x, y) != 0) << x << "," << y;
}

TEST_F(Q_PathGridFile, AnEmptyGridWritesAnEmptyBitSet)
{
    Q_PathGrid grid;
    Save(grid);
    // The 16 header bytes and the spare word, which is written even for zero bits.
    EXPECT_EQ(ReadBytes(path).size(), 20u);
    Q_PathGrid loaded;
    // The target starts out filled, so the load has to replace the old size and bits rather than
    // leave them.
    FillGrid(loaded, 4, 4);
    ASSERT_EQ(Load(loaded), 1);
    EXPECT_EQ(loaded.GetWidth(), 0u);
    EXPECT_EQ(loaded.GetCells().bitCount, 0u);
}

TEST_F(Q_PathGridFile, KeepsSizesThatDisagreeWithTheBitCount)
{
    Q_PathGrid grid;
    FillGrid(grid, 8, 8);
    Save(grid);
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Offsets 0 and 4 are the width and height; the bit count at offset 12 stays 64.
    PutU32(bytes, 0, 100); // width 100 over 64 bits
    PutU32(bytes, 4, 200);
    WriteBytes(path, bytes);

    Q_PathGrid loaded;
    ASSERT_EQ(Load(loaded), 1);
    EXPECT_EQ(loaded.GetWidth(), 100u);
    EXPECT_EQ(loaded.GetHeight(), 200u);
    EXPECT_EQ(loaded.GetCells().bitCount, 64u);
    // Tiles whose bits the file does not hold are not passable.
    EXPECT_NE(loaded.IsPassable(63, 0), 0u);
    // Column 64 is inside the width of 100, but its bit is the first one past the 64 held. A check
    // against the width alone would let it through.
    EXPECT_EQ(loaded.IsPassable(64, 0), 0u);
    EXPECT_EQ(loaded.IsPassable(0, 199), 0u);
    EXPECT_EQ(loaded.IsAreaPassable(0, 0, 99, 199), 0);
    // Bit 99 + 199 * 100 = 19999 does not exist here; the call has nothing to clear and only has
    // to return.
    loaded.Block(99, 199);
}

TEST_F(Q_PathGridFile, ADamagedRecordFailsToLoad)
{
    Q_PathGrid grid;
    FillGrid(grid, 16, 16);
    Save(grid);
    const std::vector<uint8_t> good = ReadBytes(path);

    // Cut short anywhere: in the sizes, in the bit-set header, in the words.
    for (size_t size : {size_t{0}, size_t{3}, size_t{8}, size_t{14}, size_t{16}, good.size() - 1}) {
        WriteBytes(path,
                   std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        Q_PathGrid loaded;
        // The expected value is 0 and not -1: even the file of no bytes opens, and it is the read
        // that fails.
        EXPECT_EQ(Load(loaded), 0) << size;
        EXPECT_EQ(loaded.IsPassable(0, 0), 0u);
    }
    // A bit count far beyond the file fails before anything is allocated.
    std::vector<uint8_t> huge = good;
    // Offset 12 holds the bit count, which decides how many words a reader would ask for.
    PutU32(huge, 12, 0xFFFFFFFFu);
    WriteBytes(path, huge);
    Q_PathGrid loaded;
    EXPECT_EQ(Load(loaded), 0);
    EXPECT_EQ(loaded.GetCells().words, nullptr);
}

TEST(Q_PathGridBuild, FlatDryGroundIsPassableUntilTheBorderIsBlocked)
{
    BareTerrain ground(6, 4, 3.0f);
    Q_PathGrid grid;
    grid.Create(ground.terrain, 0.0f, 0.0f, nullptr);
    EXPECT_EQ(grid.GetWidth(), 6u);
    EXPECT_EQ(grid.GetHeight(), 4u);
    EXPECT_EQ(grid.GetCells().bitCount, 24u);
    EXPECT_EQ(grid.GetCells().setCount, 24u);
    // The two loops make 2 * 6 + 2 * 4 = 20 calls for 16 border tiles. The corners are blocked
    // twice but may lower the set count only once, leaving 24 - 16 = 8.
    for (uint32_t x = 0; x < 6; ++x) {
        grid.Block(x, 0);
        grid.Block(x, 3);
    }
    for (uint32_t y = 0; y < 4; ++y) {
        grid.Block(0, y);
        grid.Block(5, y);
    }
    EXPECT_EQ(grid.GetCells().setCount, 8u);
    EXPECT_EQ(grid.IsAreaPassable(1, 1, 4, 2), 1);
}

TEST(Q_PathGridBuild, OneSteepTriangleBlocksTheTile)
{
    BareTerrain ground(5, 5);
    // The two slopes belong to the tile's two triangles. Tiles 1 and 2 swap the steep one, so a
    // build that looks at a single triangle fails one of them.
    ground.SetTileSlopes(1, 1, 0.0f, 40.0f);
    ground.SetTileSlopes(2, 1, 40.0f, 0.0f);
    ground.SetTileSlopes(3, 1, 20.0f, 25.0f);
    Q_PathGrid grid;
    grid.Create(ground.terrain, 30.0f, 0.0f, nullptr);
    EXPECT_EQ(grid.IsPassable(1, 1), 0u);
    EXPECT_EQ(grid.IsPassable(2, 1), 0u);
    EXPECT_NE(grid.IsPassable(3, 1), 0u);
    EXPECT_NE(grid.IsPassable(0, 1), 0u);
    // Building again on the same grid must also set bits: 40 degrees is within the limit of 45, so
    // the tile blocked before becomes passable.
    grid.Build(ground.terrain, 45.0f, 0.0f, nullptr);
    EXPECT_NE(grid.IsPassable(1, 1), 0u);
    grid.Build(ground.terrain, 22.0f, 0.0f, nullptr);
    EXPECT_EQ(grid.IsPassable(3, 1), 0u);
}

TEST(Q_PathGridBuild, WaterAsDeepAsTheLimitStillPasses)
{
    BareTerrain ground(5, 5, 1.0f);
    ground.Flood(2, 2, 7, 2.5f); // 1.5 deep at the tile's centre
    ground.Flood(3, 3, 8, 0.5f); // a lake below the ground: no water
    Q_PathGrid grid;
    // The depth is 2.5 - 1.0 = 1.5, equal to the limit. These values are exact in binary floating
    // point, so the equality does not hang on rounding.
    grid.Create(ground.terrain, 90.0f, 1.5f, nullptr);
    EXPECT_NE(grid.IsPassable(2, 2), 0u);
    EXPECT_EQ(grid.GetCells().setCount, 25u);
    grid.Create(ground.terrain, 90.0f, 1.25f, nullptr);
    EXPECT_EQ(grid.IsPassable(2, 2), 0u);
    EXPECT_NE(grid.IsPassable(3, 3), 0u);
    // With a limit of zero the 1.5 deep tile is blocked, while the lake below the ground has no
    // positive depth: 25 - 1 = 24.
    grid.Create(ground.terrain, 90.0f, 0.0f, nullptr);
    EXPECT_EQ(grid.GetCells().setCount, 24u);
}

TEST(Q_PathGridBuild, TheMaskBlocksOnlyTheClearTilesItHolds)
{
    BareTerrain ground(4, 4);
    Q_BitSet mask;
    mask.Init(16);
    mask.SetAll();
    // Mask bits are numbered like the grid's: bit 1 + 2 * 4 = 9 is tile (1, 2).
    mask.ClearBit(1 + 2 * 4);
    Q_PathGrid grid;
    grid.Create(ground.terrain, 90.0f, 0.0f, &mask);
    EXPECT_EQ(grid.IsPassable(1, 2), 0u);
    EXPECT_EQ(grid.GetCells().setCount, 15u);

    // A mask shorter than the terrain (an old level's, or one made before
    // the terrain was known) leaves the tiles past its end passable.
    Q_BitSet shortMask;
    shortMask.Init(10);
    shortMask.SetAll();
    shortMask.ClearBit(9);
    grid.Create(ground.terrain, 90.0f, 0.0f, &shortMask);
    EXPECT_EQ(grid.GetCells().setCount, 15u);
    EXPECT_EQ(grid.IsPassable(1, 2), 0u); // bit 9, clear in the mask
    EXPECT_NE(grid.IsPassable(2, 2), 0u); // bit 10, past the mask

    // A mask of zero bits acts like no mask, since every tile lies past its end.
    const Q_BitSet empty;
    grid.Create(ground.terrain, 90.0f, 0.0f, &empty);
    EXPECT_EQ(grid.GetCells().setCount, 16u);
}

namespace {
class Q_PathGridOnTerrain : public TerrainFixture {};
} // namespace

TEST_F(Q_PathGridOnTerrain, ARaisedVertexBlocksTheFourTilesAroundIt)
{
    Q_Terrain& ground = Make(6, 5);
    At(2, 3).height = 10.0f;
    RefreshPlanes();
    Q_PathGrid grid;
    grid.Create(ground, 45.0f, 0.0f, nullptr);
    ASSERT_EQ(grid.GetWidth(), 6u);
    ASSERT_EQ(grid.GetHeight(), 5u);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            // Vertex (2, 3) is a corner of the tiles one column and one row before it as well as
            // its own, so columns 1 to 2 and rows 2 to 3 turn steep.
            const bool touches = (x == 1 || x == 2) && (y == 2 || y == 3);
            EXPECT_EQ(grid.IsPassable(x, y) == 0, touches) << x << "," << y;
        }
}

// After heights changed inside an area, rebuilding that area gives the grid a
// whole rebuild would, and tiles outside it are never looked at.
TEST_F(Q_PathGridOnTerrain, AnAreaRebuildAfterAnEditMatchesAWholeRebuild)
{
    struct Case {
        const char* name;
        uint32_t column, row;    // the raised vertex
        uint32_t x0, y0, x1, y1; // the area rebuilt
    };
    // A terrain of 10 by 8 tiles has vertices up to (10, 8). Each area takes in every tile its
    // vertex touches: vertex (5, 4) touches columns 4 to 5 and rows 3 to 4.
    const Case cases[] = {
        {"inside", 5, 4, 4, 3, 6, 5},
        {"at the first corner", 0, 0, 0, 0, 1, 1},
        {"at the last corner", 10, 8, 9, 7, 10, 8},
        {"area reaching past the grid", 9, 7, 8, 6, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Q_Terrain& ground = Make(10, 8);
        Q_PathGrid grid;
        grid.Create(ground, 45.0f, 0.0f, nullptr);
        // A tile outside the area that the area rebuild must leave alone.
        grid.Block(0, 7);
        At(c.column, c.row).height = 10.0f;
        RefreshPlanes();
        ASSERT_EQ(grid.BuildArea(ground, 45.0f, 0.0f, nullptr, c.x0, c.y0, c.x1, c.y1), 1);
        Q_PathGrid whole;
        whole.Create(ground, 45.0f, 0.0f, nullptr);
        // The whole build finds flat ground at (0, 7) and passes it, so the block is repeated
        // here. Had the area rebuild touched that tile, the two grids would differ.
        whole.Block(0, 7);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 10; ++x)
                EXPECT_EQ(grid.IsPassable(x, y) != 0, whole.IsPassable(x, y) != 0) << x << "," << y;
        EXPECT_EQ(grid.GetCells().setCount, whole.GetCells().setCount);
    }
}

TEST_F(Q_PathGridOnTerrain, AnAreaRebuildOfAGridOfAnotherSizeChangesNothing)
{
    Q_Terrain& ground = Make(6, 5);
    Q_PathGrid grid;
    FillGrid(grid, 4, 4);
    // The raised vertex makes a mistaken rebuild visible: it would clear bits, and the count would
    // drop below 16.
    At(2, 2).height = 10.0f;
    RefreshPlanes();
    EXPECT_EQ(grid.BuildArea(ground, 45.0f, 0.0f, nullptr, 0, 0, 6, 5), 0);
    EXPECT_EQ(grid.GetCells().setCount, 16u);
}

TEST_F(Q_PathGridFile, EveryDamagedCopyReadsOrFailsWithoutLargeRequests)
{
    Q_PathGrid grid;
    FillGrid(grid, 20, 12);
    grid.Block(3, 4);
    Save(grid);
    const std::vector<uint8_t> good = ReadBytes(path);

    mutation::MutationPlan plan;
    plan.seed = 141;
    // The offsets of the four header numbers: width, height, set count and bit count.
    plan.fields = {0, 4, 8, 12};
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        WriteBytes(path, mutant.bytes);
        Q_PathGrid loaded;
        int ok = -1;
        // Only the load is measured; writing the damaged copy to disk stays outside.
        const AllocationStats stats = Measure([&] { ok = Load(loaded); });
        // Beyond the words, only the file layer's own small requests.
        EXPECT_LE(stats.largest, mutant.bytes.size() + 256) << mutant.what;
        if (ok != 1) {
            EXPECT_EQ(loaded.GetCells().words, nullptr) << mutant.what;
            continue;
        }
        // Whatever the sizes say, queries stay within the bits that were read.
        const uint32_t w = loaded.GetWidth(), h = loaded.GetHeight();
        // For a width of 0, w - 1 wraps to 0xFFFFFFFF, which is simply another column outside the
        // grid.
        const uint32_t xs[] = {0, w / 2, w - 1, w, 0xFFFFFFFFu};
        const uint32_t ys[] = {0, h / 2, h - 1, h, 0xFFFFFFFFu};
        for (uint32_t x : xs)
            for (uint32_t y : ys) {
                // The answers are ignored, as damaged sizes have no right answer; the calls are
                // made for their memory accesses.
                loaded.IsPassable(x, y);
                loaded.Block(x, y);
            }
        // The cap of 64 keeps the walk short when a damaged size runs into the billions.
        loaded.IsAreaPassable(0, 0, w < 64 ? w : 64, h < 64 ? h : 64);
    }
}
