/*
 * Checks Q_Skin's loading of .skn data: whole or streamed, from disk or from a mounted archive,
 * well formed or damaged. The tests build a SkinFile, turn it into bytes, write those to a
 * temporary file or an archive and load them back. Two helpers then compare the result with the
 * known four-position skin or with an empty one. A failed load must leave the skin empty, whatever
 * it held before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AllocationWatch.h"
#include "Mutations.h"
#include "Q_File.h"
#include "Q_Skin.h"
#include "SkinWriter.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

using models::SkinFile;

namespace {

// Puts the bytes in the test's directory and returns the path in the form Load takes. Tests reuse
// a name such as bad.skn, so a file lasts only until the next write under that name.
Q_String WriteSkinFile(const TempDir& dir, const char* name, const std::vector<uint8_t>& bytes)
{
    WriteBytes(dir / name, bytes);
    return Q_String(EnginePathText(dir / name).c_str());
}

// The counts are asserted first, so a short array ends this helper before anything is indexed.
// That leaves only the helper, not the calling test. Position 2 owns influences 2 and 3, while
// position 3 has an empty run.
void ExpectFourPositionSkin(const Q_Skin& skin)
{
    ASSERT_EQ(skin.GetPositionCount(), 4u);
    ASSERT_EQ(skin.GetInfluenceCount(), 4u);
    ASSERT_EQ(skin.GetBoneCount(), 2u);
    EXPECT_EQ(skin.GetPositions()[2].firstInfluence, 2u);
    EXPECT_EQ(skin.GetPositions()[2].influenceCount, 2u);
    EXPECT_EQ(skin.GetPositions()[3].influenceCount, 0u);
    EXPECT_EQ(skin.GetInfluences()[1].bone, 1u);
    EXPECT_EQ(skin.GetInfluences()[3].weight, 0.5f);
    EXPECT_EQ(skin.GetBonePoints()[1].z, 2.0f);
}

// Empty means null arrays as well as zero counts, so a pointer left over from an earlier load is
// caught.
void ExpectEmpty(const Q_Skin& skin)
{
    EXPECT_EQ(skin.GetPositionCount(), 0u);
    EXPECT_EQ(skin.GetInfluenceCount(), 0u);
    EXPECT_EQ(skin.GetBoneCount(), 0u);
    EXPECT_EQ(skin.GetPositions(), nullptr);
    EXPECT_EQ(skin.GetInfluences(), nullptr);
    EXPECT_EQ(skin.GetBonePoints(), nullptr);
}

} // namespace

TEST(Q_Skin, LoadsRunsInfluencesAndBonePointsAsWritten)
{
    TempDir dir;
    const Q_String path = WriteSkinFile(dir, "a.skn", models::WriteSkin(models::FourPositionSkin()));
    Q_Skin skin;
    // Whole file into a scratch buffer, into a buffer of the file's own, and
    // as a stream when the scratch buffer is too small.
    std::vector<uint8_t> scratch(16384);
    ASSERT_TRUE(skin.Load(path, scratch.data(), static_cast<uint32_t>(scratch.size())));
    ExpectFourPositionSkin(skin);
    // The same object is loaded again without being reset, so a load must replace the earlier
    // contents.
    ASSERT_TRUE(skin.Load(path, nullptr, 0));
    ExpectFourPositionSkin(skin);
    // The buffer still has 16384 bytes; only the capacity passed as 20 makes it too small for the
    // file.
    ASSERT_TRUE(skin.Load(path, scratch.data(), 20));
    ExpectFourPositionSkin(skin);
}

TEST(Q_Skin, LoadsAnEmptySkin)
{
    TempDir dir;
    Q_Skin skin;
    ASSERT_TRUE(skin.Load(WriteSkinFile(dir, "e.skn", models::WriteSkin(SkinFile{})), nullptr, 0));
    ExpectEmpty(skin);
}

TEST(Q_Skin, LoadFromWithoutAMountReadsTheDisk)
{
    TempDir dir;
    Q_Skin skin;
    ASSERT_TRUE(skin.LoadFrom(WriteSkinFile(dir, "a.skn", models::WriteSkin(models::FourPositionSkin())),
                              nullptr, nullptr, 0));
    ExpectFourPositionSkin(skin);
}

TEST(Q_Skin, LoadsFromTheMountedArchiveItIsGivenWholeOrAsAStream)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\hero.skn", models::WriteSkin(models::FourPositionSkin())));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(Q_String(EnginePathText(dir / "Models.zpk").c_str()), 1, 0);
    ASSERT_NE(mount, nullptr);
    const Q_String path("Models\\hero.skn");
    std::vector<uint8_t> scratch(4096);
    Q_Skin skin;
    EXPECT_TRUE(skin.LoadFrom(path, mount, scratch.data(), static_cast<uint32_t>(scratch.size())));
    ExpectFourPositionSkin(skin);
    EXPECT_TRUE(skin.LoadFrom(path, mount, scratch.data(), 16));
    ExpectFourPositionSkin(skin);
    // The skin was full before this call, so the check that follows shows that a missing archive
    // entry clears it.
    EXPECT_FALSE(skin.LoadFrom(Q_String("Models\\other.skn"), mount, nullptr, 0));
    ExpectEmpty(skin);
    Q_File::UnmountArchive(mount);
}

TEST(Q_Skin, RefusesWrongVersionsMissingFilesAndFilesThatBreakTheirOwnIndices)
{
    TempDir dir;
    const struct {
        const char* what;
        SkinFile skin;
    } cases[] = {
        {"version 0",
         [] {
             SkinFile s = models::FourPositionSkin();
             s.version = 0;
             return s;
         }()},
        {"version 2",
         [] {
             SkinFile s = models::FourPositionSkin();
             s.version = 2;
             return s;
         }()},
        {"run past the influences",
         [] {
             SkinFile s = models::FourPositionSkin();
             // A run of two from influence 3 would need influences 3 and 4, but the four stored
             // ones end at 3.
             s.positions[2] = {3, 2};
             return s;
         }()},
        {"run start wrapping",
         [] {
             SkinFile s = models::FourPositionSkin();
             // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would pass a plain comparison with the
             // four influences.
             s.positions[0] = {0xFFFFFFFFu, 2};
             return s;
         }()},
        {"influence of a bone without a point",
         [] {
             SkinFile s = models::FourPositionSkin();
             // Two bones allow the indices 0 and 1, so 2 is the first one out of range.
             s.influences[1].bone = 2;
             return s;
         }()},
        {"more positions than stored",
         [] {
             SkinFile s = models::FourPositionSkin();
             s.positionCount = 5;
             return s;
         }()},
        {"more bones than stored",
         [] {
             SkinFile s = models::FourPositionSkin();
             s.boneCount = 3;
             return s;
         }()},
        {"huge influence count",
         [] {
             SkinFile s = models::FourPositionSkin();
             // Multiplied by an element size that is a multiple of four bytes, this count gives 0
             // in 32 bits, so a size check done in that width would let it through.
             s.influenceCount = 0x40000000u;
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Q_Skin skin;
        // A good skin goes in first, so the empty result after the bad one proves that old data
        // was dropped and not just never filled in.
        ASSERT_TRUE(skin.Load(WriteSkinFile(dir, "good.skn", models::WriteSkin(models::FourPositionSkin())),
                              nullptr, 0));
        EXPECT_FALSE(skin.Load(WriteSkinFile(dir, "bad.skn", models::WriteSkin(c.skin)), nullptr, 0));
        ExpectEmpty(skin);
    }

    Q_Skin skin;
    EXPECT_FALSE(skin.Load(Q_String((EnginePathText(dir.Path()) + "\\missing.skn").c_str()), nullptr, 0));
    ExpectEmpty(skin);
}

TEST(Q_Skin, AnEmptyRunMayPointAnywhere)
{
    TempDir dir;
    SkinFile file = models::FourPositionSkin();
    // The same start is refused above with a count of 2. With a count of 0 the run reads no
    // influence, so its start does not matter.
    file.positions[3] = {0xFFFFFFFFu, 0};
    Q_Skin skin;
    EXPECT_TRUE(skin.Load(WriteSkinFile(dir, "a.skn", models::WriteSkin(file)), nullptr, 0));
}

TEST(Q_Skin, DamagedCopiesFailOrLoadWithoutOutsizedAllocations)
{
    TempDir dir;
    const std::vector<uint8_t> good = models::WriteSkin(models::FourPositionSkin());
    mutation::MutationPlan plan;
    plan.seed = 61;
    plan.fields = {4, 8, 12, 16, 20, 48, 56};
    std::vector<uint8_t> scratch(16384);
    int index = 0;
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        const Q_String path = WriteSkinFile(dir, "m.skn", mutant.bytes);
        Q_Skin skin;
        bool loaded = false;
        // Every other copy as a stream, through a scratch buffer too small for it.
        const uint32_t capacity = (index++ % 2) ? 8 : static_cast<uint32_t>(scratch.size());
        const AllocationStats stats = Measure([&] { loaded = skin.Load(path, scratch.data(), capacity); });
        // The limit grows with the file: a damaged copy of 100 bytes may cause at most 4296 bytes
        // of allocations. A huge count in the header therefore cannot turn into a huge array.
        EXPECT_LE(stats.total, 2 * mutant.bytes.size() + 4096) << mutant.what;
        if (loaded) {
            // Whatever loaded keeps its runs and bones inside its arrays.
            for (uint32_t i = 0; i < skin.GetPositionCount(); ++i) {
                const Q_SkinPosition& run = skin.GetPositions()[i];
                if (run.influenceCount) {
                    // The sum is taken in 64 bits, since a start near the 32-bit limit could
                    // otherwise wrap and look valid. Empty runs are skipped because their start is
                    // free.
                    EXPECT_LE(uint64_t(run.firstInfluence) + run.influenceCount, skin.GetInfluenceCount());
                }
            }
            for (uint32_t i = 0; i < skin.GetInfluenceCount(); ++i)
                EXPECT_LT(skin.GetInfluences()[i].bone, skin.GetBoneCount());
        } else {
            // Either outcome is accepted for a damaged copy, but a refused one must leave nothing
            // half loaded.
            ExpectEmpty(skin);
        }
    }
}
