/*
 * Writes small skeleton files to a temporary folder or an archive, loads them through
 * Q_SkeletonData and compares the result with what was written. The scratch buffer passed to a
 * load selects the way of reading: whole when the file fits, as a stream when it does not, with
 * the same result expected. Loading also derives each clip's root motion from its root track. A
 * failed load must leave the object empty even if it held a skeleton before, so the refusal tests
 * first load a good file into the same object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoadMutants.h"
#include "ModelTestSupport.h"
#include "Q_SkeletonData.h"
#include "SkeletonWriter.h"
#include "ZpkWriter.h"

using models::SkeletonFile;

namespace {

// In a 4 by 4 matrix stored as 16 floats the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
void ExpectIdentity(const Q_Matrix4& m, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << what << " element " << i;
}

} // namespace

TEST(Q_SkeletonData, LoadsBonesClipsAndTracksAsWritten)
{
    TempDir dir;
    Q_SkeletonData skeleton;
    ASSERT_TRUE(skeleton.Load(WriteFixture(dir, "s.skl", models::WriteSkeleton(models::ThreeBoneSkeleton())),
                              nullptr, 0));
    EXPECT_EQ(skeleton.GetVersion(), 101u);
    EXPECT_EQ(skeleton.GetBoneCount(), 3u);
    EXPECT_EQ(skeleton.GetValueCount(), 2u);
    EXPECT_EQ(skeleton.GetClipCount(), 2u);
    EXPECT_EQ(skeleton.GetRootBone(), 0u);
    EXPECT_EQ(skeleton.GetValues()[1], 11u);
    EXPECT_EQ(skeleton.GetBoneVectorsA()[2].x, 0.5f);
    EXPECT_EQ(skeleton.GetBoneVectorsB()[1].y, 2.0f);
    EXPECT_EQ(skeleton.GetBoneRotations()[2].x, 1.0f);
    EXPECT_EQ(skeleton.GetBoneRotations()[1].w, 0.5f);

    const Q_Bone* hand = skeleton.GetBone(2);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(NarrowText(hand->name), "hand");
    EXPECT_EQ(hand->flags, 2u);
    EXPECT_EQ(hand->parent, 1);
    EXPECT_EQ(hand->word1, 0u);
    EXPECT_EQ(hand->word2, 30u);
    EXPECT_EQ(skeleton.GetBone(0)->parent, -1);
    // With three bones, index 3 is one past the end; the accessor answers null instead of reading
    // there.
    EXPECT_EQ(skeleton.GetBone(3), nullptr);

    const Q_Clip* walk = skeleton.GetClip(0);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(NarrowText(walk->name), "walk");
    EXPECT_FLOAT_EQ(walk->length, 1.5f);
    // The clip index comes first and the bone index second; each has its own bound, which the two
    // null checks further down test separately.
    const Q_BoneTrack* root = skeleton.GetTrack(0, 0);
    ASSERT_EQ(root->keyCount, 3u);
    EXPECT_FLOAT_EQ(root->keyTimes[1], 0.5f);
    EXPECT_EQ(root->positions[2].y, 2.0f);
    EXPECT_FLOAT_EQ(root->rotations[1].z, 0.38268343f);
    // Rotations only: times and rotations are read, no positions.
    const Q_BoneTrack* spine = skeleton.GetTrack(0, 1);
    ASSERT_EQ(spine->keyCount, 2u);
    // A track without positions has a null array although its key count is 2, so a reader must
    // test the pointer and not only the count.
    EXPECT_EQ(spine->positions, nullptr);
    ASSERT_NE(spine->rotations, nullptr);
    EXPECT_FLOAT_EQ(spine->rotations[1].x, 0.70710677f);
    EXPECT_FLOAT_EQ(spine->keyTimes[1], 1.0f);
    // No keys: nothing at all.
    const Q_BoneTrack* still = skeleton.GetTrack(0, 2);
    EXPECT_EQ(still->keyCount, 0u);
    EXPECT_EQ(still->keyTimes, nullptr);
    EXPECT_EQ(still->positions, nullptr);
    EXPECT_EQ(still->rotations, nullptr);
    EXPECT_EQ(skeleton.GetTrack(2, 0), nullptr);
    EXPECT_EQ(skeleton.GetTrack(0, 3), nullptr);
    EXPECT_EQ(NarrowText(skeleton.GetClip(1)->name), "stand");
}

TEST(Q_SkeletonData, DerivesTheRootMotionFromTheFirstAndLastRootKeys)
{
    TempDir dir;
    Q_SkeletonData skeleton;
    ASSERT_TRUE(skeleton.Load(WriteFixture(dir, "s.skl", models::WriteSkeleton(models::ThreeBoneSkeleton())),
                              nullptr, 0));
    const Q_Clip* walk = skeleton.GetClip(0);
    EXPECT_EQ(walk->rootMoves, 1u);
    EXPECT_EQ(walk->rootDisplacement.x, 0.0f);
    // Last root position minus the first: the last key has y = 2 and the first lies at 0.
    EXPECT_EQ(walk->rootDisplacement.y, 2.0f);
    EXPECT_EQ(walk->rootDisplacement.z, 0.0f);
    EXPECT_EQ(walk->rootTurns, 1u);
    // Last times the conjugate of the identity first: the last rotation.
    EXPECT_FLOAT_EQ(walk->rootRotationDelta.w, 0.70710677f);
    // Equal w and z of cos 45 = sin 45 stand for a turn of 90 degrees about z.
    EXPECT_FLOAT_EQ(walk->rootRotationDelta.z, 0.70710677f);
    // A quarter turn about z and the displacement in the last row.
    EXPECT_NEAR(walk->rootMotion.m[0], 0.0f, 1e-6f);
    // Vectors are rows here: the first row is where x goes, so a quarter turn sends x to +y and,
    // in m[4], y to -x. The translation fills m[12] to m[14], which puts the y displacement in
    // m[13].
    EXPECT_NEAR(walk->rootMotion.m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(walk->rootMotion.m[4], -1.0f, 1e-6f);
    EXPECT_EQ(walk->rootMotion.m[13], 2.0f);
    // Multiply changes the matrix it is called on, so the product is built in a copy and the clip
    // stays as loaded.
    Q_Matrix4 product = walk->rootMotion;
    product.Multiply(walk->inverseRootMotion);
    ExpectIdentity(product, "motion x inverse");

    // Equal first and last keys: neither moves nor turns, whatever lies between.
    const Q_Clip* stand = skeleton.GetClip(1);
    EXPECT_EQ(stand->rootMoves, 0u);
    EXPECT_EQ(stand->rootTurns, 0u);
    EXPECT_EQ(stand->rootDisplacement.LengthSquared(), 0.0f);
    // A clip that does not turn holds the identity rotation, not zeros, so it can be applied
    // without a special case.
    EXPECT_EQ(stand->rootRotationDelta.w, 1.0f);
    EXPECT_EQ(stand->rootRotationDelta.x, 0.0f);
    ExpectIdentity(stand->rootMotion, "stand motion");
    ExpectIdentity(stand->inverseRootMotion, "stand inverse");
}

TEST(Q_SkeletonData, AClipOfASkeletonWithoutBonesHasNoRootMotion)
{
    SkeletonFile file;
    models::SkeletonClip clip;
    clip.name = "empty";
    // One clip and no bones means there is no root track to take first and last keys from; the
    // motion must still be a valid identity.
    file.clips = {clip};
    TempDir dir;
    Q_SkeletonData skeleton;
    ASSERT_TRUE(skeleton.Load(WriteFixture(dir, "s.skl", models::WriteSkeleton(file)), nullptr, 0));
    EXPECT_EQ(skeleton.GetBoneCount(), 0u);
    ASSERT_EQ(skeleton.GetClipCount(), 1u);
    const Q_Clip* c = skeleton.GetClip(0);
    EXPECT_EQ(c->rootMoves, 0u);
    EXPECT_EQ(c->rootTurns, 0u);
    ExpectIdentity(c->rootMotion, "motion");
}

TEST(Q_SkeletonData, ReadsAsAStreamWhenTheScratchBufferIsTooSmall)
{
    TempDir dir;
    const Q_String path = WriteFixture(dir, "s.skl", models::WriteSkeleton(models::ThreeBoneSkeleton()));
    // 32 bytes cannot hold the file, so the load has to fall back to reading piece by piece.
    std::vector<uint8_t> scratch(32);
    Q_SkeletonData skeleton;
    ASSERT_TRUE(skeleton.Load(path, scratch.data(), uint32_t(scratch.size())));
    // A key of the last clip, which is reached only if the stream was read on through the earlier
    // clip.
    EXPECT_EQ(skeleton.GetTrack(1, 0)->positions[1].y, 2.5f);
}

TEST(Q_SkeletonData, RefusesFilesThatBreakTheFormatAndIsLeftEmpty)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each damages one
        // thing in a fresh copy, so a refusal has a single cause.
        void (*damage)(SkeletonFile&);
    };
    // The rules tested: the version must match, the fifth word must be 0, a parent must be -1 or
    // an existing bone, and the counts must not promise more data than the file holds.
    const Case cases[] = {
        {"version 100", [](SkeletonFile& s) { s.version = 100; }},
        {"a fifth word of 1", [](SkeletonFile& s) { s.rootBone = 1; }},
        {"a parent past the bones", [](SkeletonFile& s) { s.bones[2].parent = 3; }},
        {"a parent below -1", [](SkeletonFile& s) { s.bones[1].parent = -2; }},
        {"a missing clip", [](SkeletonFile& s) { s.clipCount = 3; }},
        {"a missing value", [](SkeletonFile& s) { s.valueCount = 3; }},
        {"a track short of positions", [](SkeletonFile& s) { s.clips[1].tracks[0].positions.pop_back(); }},
    };
    TempDir dir;
    const Q_String good = WriteFixture(dir, "good.skl", models::WriteSkeleton(models::ThreeBoneSkeleton()));
    for (const Case& c : cases) {
        SkeletonFile file = models::ThreeBoneSkeleton();
        c.damage(file);
        Q_SkeletonData skeleton;
        // Fills the object first, so the checks for 0 and null below show that the failed load
        // cleared the old data and did not merely leave a new object untouched.
        ASSERT_TRUE(skeleton.Load(good, nullptr, 0));
        EXPECT_FALSE(skeleton.Load(WriteFixture(dir, "bad.skl", models::WriteSkeleton(file)), nullptr, 0))
            << c.what;
        EXPECT_EQ(skeleton.GetVersion(), 0u) << c.what;
        EXPECT_EQ(skeleton.GetBoneCount(), 0u) << c.what;
        EXPECT_EQ(skeleton.GetClipCount(), 0u) << c.what;
        EXPECT_EQ(skeleton.GetBones(), nullptr) << c.what;
        EXPECT_EQ(skeleton.GetClips(), nullptr) << c.what;
    }
    Q_SkeletonData skeleton;
    EXPECT_FALSE(skeleton.Load(EnginePath(dir / "missing.skl"), nullptr, 0));
}

TEST(Q_SkeletonData, DamagedCopiesFailOrLoadWithinTheirArraysAndNeverAllocateHugely)
{
    const models::Bytes good = models::WriteSkeleton(models::ThreeBoneSkeleton());
    mutation::MutationPlan plan;
    // A fixed seed gives the same damage in each run, so a failing case can be repeated.
    plan.seed = 43;
    plan.randomCases = 300;
    plan.fields = {4, 8, 12, 16};
    const auto check = [](const Q_SkeletonData& skeleton, const std::string& what) {
        for (uint32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
            const int32_t parent = skeleton.GetBone(b)->parent;
            // The count is cast to signed because in an unsigned comparison a parent of -1 would
            // turn into the largest value and fail.
            ASSERT_TRUE(parent >= -1 && parent < int32_t(skeleton.GetBoneCount())) << what;
        }
    };
    // A clip costs its in-memory record for a few bytes of file.
    MutantLoads counts;
    // A fatal assertion inside the callback only leaves the callback; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(counts = LoadMutants<Q_SkeletonData>(good, plan, "m.skl", 32, check));
    // Lower bounds for both outcomes keep the test from passing when nearly all copies are refused
    // and the parent check hardly runs, or when damage goes unnoticed.
    EXPECT_GT(counts.loaded, 50);
    EXPECT_GT(counts.refused, 500);
}

TEST(Q_SkeletonData, LoadsFromTheMountedArchiveItIsGivenWholeOrAsAStream)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\hero.skl", models::WriteSkeleton(models::ThreeBoneSkeleton())));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "Models.zpk"), 1, 0);
    // The loads below need a valid handle, so the test stops here if mounting fails.
    ASSERT_NE(mount, nullptr);
    const Q_String path("Models\\hero.skl");
    std::vector<uint8_t> scratch(4096);
    Q_SkeletonData skeleton;
    EXPECT_TRUE(skeleton.LoadFrom(path, mount, scratch.data(), uint32_t(scratch.size())));
    EXPECT_EQ(skeleton.GetClipCount(), 2u);
    // The same buffer, but declared as 32 bytes, which forces the stream. It also loads over the
    // skeleton already held.
    EXPECT_TRUE(skeleton.LoadFrom(path, mount, scratch.data(), 32));
    EXPECT_EQ(skeleton.GetBoneCount(), 3u);
    // A name the archive does not contain must fail even though the mount itself is valid.
    EXPECT_FALSE(skeleton.LoadFrom(Q_String("Models\\other.skl"), mount, nullptr, 0));
    // Comes after the last load, since each LoadFrom reads through this handle.
    Q_File::UnmountArchive(mount);
}
