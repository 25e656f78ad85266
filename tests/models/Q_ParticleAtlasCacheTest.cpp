/*
 * Checks how the particle atlas cache reads atlas files and shares the result. A test writes an
 * AtlasFile to disk through the fixture, loads it by path to get a handle, and turns the handle
 * into the atlas with Get. A path loaded twice yields one entry with a use count, and the entry
 * goes when the count falls to zero. Files that are absent, cut short or without cells must give a
 * null handle and add no entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AllocationWatch.h"
#include "Mutations.h"
#include "ParticleTestSupport.h"
#include "Q_TextureMgr.h"
#include "TgaWriter.h"

using effects::AtlasFile;

namespace {

class Q_ParticleAtlasCacheTest : public ParticleTest {
  protected:
    Q_ParticleAtlasCache cache;
};

// Every number set here differs from zero, so a field that is skipped while reading shows up as a
// mismatch.
AtlasFile Sample(uint32_t version)
{
    AtlasFile atlas;
    atlas.version = version;
    atlas.frameCount = 8;
    atlas.columns = 4;
    atlas.insetU = 0.01f;
    atlas.insetV = 0.02f;
    atlas.playMode = 2;
    atlas.frameTime = 0.1f;
    atlas.uOffset = 0.5f;
    atlas.cellWidth = 0.25f;
    atlas.cellHeight = 0.5f;
    atlas.startMode = 1;
    atlas.rotation = 2;
    return atlas;
}

} // namespace

TEST_F(Q_ParticleAtlasCacheTest, ReadsTheFieldsEveryVersionStores)
{
    for (uint32_t version : {1u, 2u, 3u}) {
        SCOPED_TRACE(version);
        const Q_String path = WriteAtlas("a" + std::to_string(version) + ".atl", Sample(version));
        Q_ParticleAtlas* atlas = cache.Get(cache.Load(path));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->name, path);
        EXPECT_EQ(atlas->useCount, 1u);
        EXPECT_EQ(atlas->frameCount, 8u);
        EXPECT_EQ(atlas->columns, 4u);
        EXPECT_EQ(atlas->insetV, 0.02f);
        EXPECT_EQ(atlas->playMode, 2u);
        EXPECT_EQ(atlas->frameTime, 0.1f);
        EXPECT_EQ(atlas->uOffset, 0.5f);
        EXPECT_EQ(atlas->cellHeight, 0.5f);
        EXPECT_EQ(atlas->startMode, 1u);
        // Rotation is stored from version 3 on, so the 2 in the sample must come back as 0 for
        // versions 1 and 2.
        EXPECT_EQ(atlas->rotation, version >= 3 ? 2u : 0u);
        EXPECT_EQ(atlas->texture, nullptr);
    }
}

TEST_F(Q_ParticleAtlasCacheTest, OnePathIsLoadedOnceAndSharedUntilItsLastRelease)
{
    const Q_String path = WriteAtlas("shared.atl", Sample(3));
    Q_ParticleAtlasHandle first = cache.Load(path);
    ASSERT_NE(first, nullptr);
    // The second load takes another use of the same entry, so two releases are needed before Get
    // gives null for the handle.
    EXPECT_EQ(cache.Load(path), first);
    EXPECT_EQ(cache.Get(first)->useCount, 2u);
    EXPECT_EQ(cache.GetCount(), 1u);
    cache.Release(first);
    EXPECT_EQ(cache.Get(first)->useCount, 1u);
    cache.Release(first);
    EXPECT_EQ(cache.Get(first), nullptr);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.Get(nullptr), nullptr);
}

TEST_F(Q_ParticleAtlasCacheTest, MissingShortAndCelllessAtlasesAreNotLoaded)
{
    EXPECT_EQ(cache.Load(EnginePath(dir / "missing.atl")), nullptr);
    effects::Bytes cut = effects::WriteAtlas(Sample(3));
    // One byte less than a full version 3 file is enough to make the load fail.
    cut.pop_back();
    EXPECT_EQ(cache.Load(WriteFixture(dir, "cut.atl", cut)), nullptr);
    AtlasFile noColumns = Sample(3);
    noColumns.columns = 0;
    EXPECT_EQ(cache.Load(WriteAtlas("nocolumns.atl", noColumns)), nullptr);
    AtlasFile noFrames = Sample(3);
    noFrames.frameCount = 0;
    EXPECT_EQ(cache.Load(WriteAtlas("noframes.atl", noFrames)), nullptr);
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(Q_ParticleAtlasCacheTest, TheTextureIsNamedRelativeToTheAtlasFile)
{
    HeadlessRasterizer device;
    START_HEADLESS(device, 64, 64);
    std::filesystem::create_directories(dir / "fx");
    ASSERT_TRUE(images::WriteTga(dir / "fx" / "spark.tga", images::ImageRgba(4, 4, 0xFF0000FFu)));
    AtlasFile withTexture = Sample(3);
    withTexture.texture = "spark.tga";
    AtlasFile withMissing = Sample(2);
    withMissing.texture = "gone.tga";
    Q_ParticleAtlas* atlas = cache.Get(cache.Load(WriteAtlas("fx/spark.atl", withTexture)));
    Q_ParticleAtlas* missing = cache.Get(cache.Load(WriteAtlas("fx/gone.atl", withMissing)));
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(missing, nullptr);
    Q_Texture* texture = Q_TextureMgr::GetTexture(atlas->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 4u);
    EXPECT_EQ(missing->texture, nullptr);
    // The cache is a fixture member and outlives the local device, so it is emptied here while the
    // device still exists.
    cache.Clear();
}

TEST_F(Q_ParticleAtlasCacheTest, DamagedCopiesLoadOrFailWithinTheFilesSize)
{
    // A damaged texture name is looked for through the texture manager.
    HeadlessRasterizer device;
    START_HEADLESS(device, 64, 64);
    AtlasFile atlas = Sample(3);
    atlas.texture = "spark.tga";
    const effects::Bytes good = effects::WriteAtlas(atlas);
    mutation::MutationPlan plan;
    plan.fields = {4, 8, 52};
    int index = 0;
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        // The names alternate between m0.atl and m1.atl, so the mutants overwrite two files
        // instead of filling the directory.
        const Q_String path = WriteFixture(dir, "m" + std::to_string(index++ % 2) + ".atl", mutant.bytes);
        // A new cache for each mutant is needed because the names repeat: a shared one could
        // answer from an earlier entry without reading the new bytes.
        Q_ParticleAtlasCache fresh;
        Q_ParticleAtlasHandle handle = nullptr;
        AllocationStats stats = Measure([&] { handle = fresh.Load(path); });
        // The texture manager's own records aside, nothing grows with a count.
        EXPECT_LE(stats.largest, 65536u) << mutant.what;
        // A mutant may still load, but then it must have at least one column and one frame.
        if (handle) {
            EXPECT_GE(fresh.Get(handle)->columns, 1u);
            EXPECT_GE(fresh.Get(handle)->frameCount, 1u);
        }
    }
}
