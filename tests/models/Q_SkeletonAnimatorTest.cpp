#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AllocationWatch.h"
#include "ModelTestSupport.h"
#include "Q_SkeletonAnimator.h"
#include "Q_SkeletonManager.h"
#include "SkeletonWriter.h"

namespace {

constexpr float kNear = 1e-4f;
const float kSin45 = 0.70710677f;

models::SkeletonTrack PositionTrack(std::vector<float> times, std::vector<models::Vec3> positions)
{
    models::SkeletonTrack track;
    track.times = std::move(times);
    track.hasPositions = 1;
    track.positions = std::move(positions);
    return track;
}

// Five bones: "root"; "free", parentless right after the root (one key at
// (0, 3, 0)); "arm" under the root, 2 up, turning 90 degrees about z over the
// clip; "loose", parentless after a bone with a parent, 5 along x without
// keys; "hand" under the arm, 1 along x, ending the chain.
// Clip 0 "slide" (1 s): the root moves from (0, 0, 0) to (10, 0, 0).
// Clip 1 "hold" (2 s): the root stays at (0, 0, 7); the other bones rest.
// Clip 2 "turn" (1 s): the root turns from 0 to 90 degrees about z.
models::SkeletonFile FiveBones()
{
    models::SkeletonFile s;
    s.vectorsA = {{0, 0, 0}, {0, 1, 0}, {0, 0, 2}, {5, 0, 0}, {1, 0, 0}};
    s.vectorsB.resize(5);
    s.rotations.resize(5);
    s.bones = {{"root", 0, -1, 1, 0},
               {"free", 0, -1, 1, 0},
               {"arm", 0, 0, 1, 0},
               {"loose", 0, -1, 1, 0},
               {"hand", 0, 2, 0, 0}};

    models::SkeletonClip slide;
    slide.name = "slide";
    slide.length = 1.0f;
    models::SkeletonTrack arm;
    arm.times = {0.0f, 1.0f};
    arm.hasRotations = 1;
    arm.rotations = {{1, 0, 0, 0}, {kSin45, 0, 0, kSin45}};
    slide.tracks = {PositionTrack({0.0f, 1.0f}, {{0, 0, 0}, {10, 0, 0}}),
                    PositionTrack({0.7f}, {{0, 3, 0}}),
                    arm,
                    {},
                    {}};

    models::SkeletonClip hold;
    hold.name = "hold";
    hold.length = 2.0f;
    hold.tracks = {PositionTrack({0.0f, 1.0f}, {{0, 0, 7}, {0, 0, 7}}), {}, {}, {}, {}};
    models::SkeletonClip turn;
    turn.name = "turn";
    turn.length = 1.0f;
    models::SkeletonTrack spin;
    spin.times = {0.0f, 1.0f};
    spin.hasRotations = 1;
    spin.rotations = {{1, 0, 0, 0}, {kSin45, 0, 0, kSin45}};
    turn.tracks = {spin, {}, {}, {}, {}};
    s.clips = {slide, hold, turn};
    return s;
}

Q_Vec3 Origin(const Q_Matrix4& m)
{
    Q_Vec3 v;
    return m.GetTranslation(v);
}

void ExpectNear(const Q_Vec3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, kNear) << what;
    EXPECT_NEAR(v.y, y, kNear) << what;
    EXPECT_NEAR(v.z, z, kNear) << what;
}

class Q_SkeletonAnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        manager.Init();
        reference.fileName = WriteFixture(dir, "five.skl", models::WriteSkeleton(FiveBones()));
        reference.manager = &manager;
        ASSERT_TRUE(animator.Load(reference));
    }

    const Q_Matrix4& M(uint32_t bone) const { return animator.GetBoneMatrices()[bone]; }

    TempDir dir;
    Q_SkeletonManager manager;
    Q_SkeletonRef reference;
    Q_SkeletonAnimator animator;
};

} // namespace

TEST_F(Q_SkeletonAnimatorTest, LoadSelectsTheFirstClipAtItsStartWithAFullPose)
{
    EXPECT_EQ(animator.GetBoneCount(), 5u);
    EXPECT_EQ(animator.GetPrimaryClip(), 0);
    EXPECT_EQ(animator.GetSecondaryClip(), 0);
    EXPECT_EQ(animator.GetPrimaryClock().GetSpeed(), 1.0f);
    EXPECT_FALSE(animator.GetPrimaryClock().IsPlaying());
    EXPECT_EQ(manager.GetUseCount(animator.GetSkeleton()), 1);
    ExpectNear(Origin(M(0)), 0, 0, 0, "root");
    ExpectNear(Origin(M(1)), 0, 3, 0, "free");
    ExpectNear(Origin(M(2)), 0, 0, 2, "arm");
    ExpectNear(Origin(M(3)), 5, 0, 0, "loose");
    ExpectNear(Origin(M(4)), 1, 0, 2, "hand");
}

TEST_F(Q_SkeletonAnimatorTest, PosesEveryBoneDownTheHierarchyAtTheClockPosition)
{
    animator.PlayBoth(1000, 1);
    animator.UpdatePrimary(1250);
    ASSERT_NEAR(animator.GetPrimaryPosition(), 0.25f, 1e-6f);
    // The root slides a quarter of the way.
    ExpectNear(Origin(M(0)), 2.5f, 0, 0, "root");
    ExpectNear(animator.GetPrimaryRootPosition(), 2.5f, 0, 0, "root position");
    // A one-key track gives its key anywhere; parentless bones right after
    // the root are carried by it.
    ExpectNear(Origin(M(1)), 2.5f, 3, 0, "free");
    ExpectNear(Origin(M(2)), 2.5f, 0, 2, "arm");
    // A parentless bone after a parented one stays in model space, at its
    // bone vector with no turn.
    ExpectNear(Origin(M(3)), 5, 0, 0, "loose");
    EXPECT_EQ(M(3).m[0], 1.0f);
    EXPECT_EQ(M(3).m[5], 1.0f);
    // The arm has turned 22.5 degrees about z and carries the hand with it.
    Q_Quaternion arm;
    arm.Slerp(Q_Quaternion(), Q_Quaternion(kSin45, 0, 0, kSin45), 0.25f);
    Q_Vec3 reach(1, 0, 0);
    arm.RotateVector(reach);
    ASSERT_NEAR(std::fabs(reach.y), 0.38268343f, kNear);
    ExpectNear(Origin(M(4)), 2.5f + reach.x, reach.y, 2, "hand");
    // Both channels hold the primary state after a primary update.
    EXPECT_EQ(animator.GetSecondaryPosition(), animator.GetPrimaryPosition());
    ExpectNear(animator.GetSecondaryRootPosition(), 2.5f, 0, 0, "secondary root");
}

TEST_F(Q_SkeletonAnimatorTest, RootMotionIsTheRootsMoveSinceTheLastUpdateAcrossTheLoop)
{
    animator.PlayBoth(0, 1);
    animator.UpdatePrimary(200);
    animator.UpdatePrimary(300);
    EXPECT_FALSE(animator.PrimaryWrapped());
    ExpectNear(animator.GetPrimaryMotionPosition(), 1, 0, 0, "forward");
    EXPECT_NEAR(animator.GetPrimaryMotionRotation().w, 1.0f, kNear);

    // 0.9 to 0.1 over the end of the loop: (10 - 9) + (1 - 0).
    animator.UpdatePrimary(900);
    animator.UpdatePrimary(1100);
    EXPECT_NEAR(animator.GetPrimaryPosition(), 0.1f, kNear);
    EXPECT_TRUE(animator.PrimaryWrapped());
    ExpectNear(animator.GetPrimaryMotionPosition(), 2, 0, 0, "wrapped");
    EXPECT_EQ(animator.GetPrimaryClock().GetWrapCount(), 1);
    ExpectNear(Origin(animator.GetPrimaryLoopCorrection()), 10, 0, 0, "loop correction");
    ExpectNear(animator.GetSecondaryMotionPosition(), 2, 0, 0, "copied to the secondary");
}

// A turn about z by the degrees, as a quaternion.
void ExpectTurn(const Q_Quaternion& q, float degrees, const char* what)
{
    const float half = degrees * 0.017453292f / 2.0f;
    EXPECT_NEAR(q.w, std::cos(half), kNear) << what;
    EXPECT_NEAR(q.x, 0.0f, kNear) << what;
    EXPECT_NEAR(q.y, 0.0f, kNear) << what;
    EXPECT_NEAR(q.z, std::sin(half), kNear) << what;
}

TEST_F(Q_SkeletonAnimatorTest, RootTurnsAreTheTurnSinceTheLastUpdateAndCountTheLoopOnce)
{
    animator.SetPrimaryClip(2, 0, 1, -1, -1, 0, 0);
    animator.PlayBoth(0, 1);
    animator.UpdatePrimary(200);
    animator.UpdatePrimary(300);
    ExpectTurn(animator.GetPrimaryMotionRotation(), 9.0f, "forward");
    ExpectNear(animator.GetPrimaryMotionPosition(), 0, 0, 0, "no move");
    // 81 to 9 degrees over the end of the loop: 9 to the end and 9 from the
    // start, not the clip's whole turn again on top.
    animator.UpdatePrimary(900);
    animator.UpdatePrimary(1100);
    ASSERT_TRUE(animator.PrimaryWrapped());
    ExpectTurn(animator.GetPrimaryMotionRotation(), 18.0f, "wrapped");
}

TEST_F(Q_SkeletonAnimatorTest, SettingTheCurrentPrimaryClipChangesNothing)
{
    animator.PlayBoth(0, 1);
    animator.UpdatePrimary(400);
    animator.SetPrimaryClip(0, 600, 1, -1, -1, 0, 0);
    EXPECT_TRUE(animator.GetPrimaryClock().IsPlaying());
    EXPECT_NEAR(animator.GetPrimaryPosition(), 0.4f, kNear);
    ExpectNear(Origin(M(0)), 4, 0, 0, "root");
}

TEST_F(Q_SkeletonAnimatorTest, ANewPrimaryClipKeepsThePhaseOnBothClocksWhenAskedAndWaitsForPlay)
{
    animator.PlayBoth(0, 1);
    animator.UpdatePrimary(400);
    animator.SetPrimaryClip(1, 400, 1, -1, -1, 1, 0);
    EXPECT_EQ(animator.GetPrimaryClip(), 1);
    EXPECT_EQ(animator.GetSecondaryClip(), 1);
    EXPECT_NEAR(animator.GetPrimaryPosition(), 0.4f, kNear);
    EXPECT_NEAR(animator.GetSecondaryPosition(), 0.4f, kNear);
    EXPECT_FALSE(animator.GetPrimaryClock().IsPlaying());
    EXPECT_EQ(animator.GetPrimaryClock().GetLength(), 2.0f);
    ExpectNear(Origin(M(0)), 0, 0, 7, "root of hold");
    ExpectNear(Origin(M(2)), 0, 0, 9, "arm at rest under it");
    // The clip's root sits 7 up where the old one was at 4 along x.
    ExpectNear(animator.GetPrimaryMotionPosition(), -4, 0, 7, "switch");

    // Without keep phase the clip starts at 0; playing moves it on.
    animator.SetPrimaryClip(0, 500, 1, -1, -1, 0, 0);
    EXPECT_EQ(animator.GetPrimaryPosition(), 0.0f);
    animator.PlayBoth(500, 1);
    animator.UpdatePrimary(800);
    EXPECT_NEAR(animator.GetPrimaryPosition(), 0.3f, kNear);

    // A clip the skeleton does not have is refused.
    animator.SetPrimaryClip(3, 800, 1, -1, -1, 0, 0);
    animator.SetPrimaryClip(-1, 800, 1, -1, -1, 0, 0);
    EXPECT_EQ(animator.GetPrimaryClip(), 0);
}

TEST_F(Q_SkeletonAnimatorTest, TheSecondaryChannelPosesOnItsOwnAndLeavesThePrimaryAlone)
{
    animator.PlayBoth(0, 1);
    animator.UpdatePrimary(500);
    animator.SetSecondaryClip(1, 500, 1, -1, -1, 0, 0);
    animator.PlaySecondary(500, 1);
    animator.UpdateSecondary(1500);
    EXPECT_EQ(animator.GetPrimaryClip(), 0);
    EXPECT_EQ(animator.GetSecondaryClip(), 1);
    EXPECT_NEAR(animator.GetSecondaryPosition(), 0.5f, kNear);
    EXPECT_NEAR(animator.GetPrimaryPosition(), 0.5f, kNear);
    ExpectNear(animator.GetPrimaryRootPosition(), 5, 0, 0, "primary root");
    ExpectNear(animator.GetSecondaryRootPosition(), 0, 0, 7, "secondary root");
    ExpectNear(Origin(M(0)), 0, 0, 7, "pose of the secondary clip");
    ExpectNear(Origin(M(4)), 1, 0, 9, "hand");
}

TEST_F(Q_SkeletonAnimatorTest, UpdateBothPosesOnlyTheRootGroup)
{
    animator.PlayBoth(0, 1);
    animator.UpdatePrimary(250);
    animator.UpdateBoth(500);
    ExpectNear(Origin(M(0)), 5, 0, 0, "root");
    ExpectNear(Origin(M(1)), 5, 3, 0, "free");
    // The rest keep the pose of the last full update.
    ExpectNear(Origin(M(2)), 2.5f, 0, 2, "arm");
    ExpectNear(animator.GetPrimaryMotionPosition(), 2.5f, 0, 0, "root motion");
    EXPECT_NEAR(animator.GetSecondaryPosition(), 0.5f, kNear);
}

TEST_F(Q_SkeletonAnimatorTest, UpdatesAndClipSwitchesAllocateNothing)
{
    animator.PlayBoth(0, 1);
    const AllocationStats stats = Measure([this] {
        for (uint32_t tick = 0; tick < 3000; tick += 70) {
            animator.UpdatePrimary(tick);
            animator.UpdateBoth(tick + 10);
            animator.UpdateSecondary(tick + 20);
        }
        animator.SetPrimaryClip(1, 3000, 1, -1, -1, 1, 0);
        animator.SetSecondaryClip(2, 3000, 1, -1, -1, 0, 0);
        animator.SetPosition(0.5f, 1);
    });
    EXPECT_EQ(stats.count, 0u);
}

TEST_F(Q_SkeletonAnimatorTest, SetPositionStopsBothClocksAndPosesTheRootOnlyWhenAsked)
{
    animator.PlayBoth(0, 1);
    animator.SetPosition(0.6f, 0);
    EXPECT_FALSE(animator.GetPrimaryClock().IsPlaying());
    EXPECT_FALSE(animator.GetSecondaryClock().IsPlaying());
    EXPECT_NEAR(animator.GetSecondaryPosition(), 0.6f, kNear);
    ExpectNear(animator.GetPrimaryRootPosition(), 0, 0, 0, "not evaluated");
    animator.SetPosition(0.6f, 1);
    ExpectNear(animator.GetPrimaryRootPosition(), 6, 0, 0, "evaluated");
    ExpectNear(animator.GetSecondaryRootPosition(), 6, 0, 0, "copied");
    ExpectNear(Origin(M(0)), 6, 0, 0, "root matrix");
    ExpectNear(Origin(M(2)), 0, 0, 2, "arm untouched");
}

TEST_F(Q_SkeletonAnimatorTest, ReleaseGivesTheSkeletonBackAndAFailedLoadLeavesNothing)
{
    const Q_SkeletonData* skeleton = animator.GetSkeleton();
    animator.Release();
    EXPECT_EQ(manager.GetUseCount(skeleton), 0);
    EXPECT_EQ(animator.GetSkeleton(), nullptr);
    EXPECT_EQ(animator.GetBoneMatrices(), nullptr);
    EXPECT_EQ(animator.GetPrimaryClip(), -1);
    // Updates and draws without a skeleton do nothing.
    animator.UpdatePrimary(100);
    animator.DrawBones(1.0f);

    ASSERT_TRUE(animator.Load(reference));
    EXPECT_EQ(manager.GetUseCount(skeleton), 1);
    Q_SkeletonRef missing{EnginePath(dir / "missing.skl"), &manager};
    EXPECT_FALSE(animator.Load(missing));
    EXPECT_EQ(manager.GetUseCount(skeleton), 0);
    EXPECT_EQ(animator.GetSkeleton(), nullptr);
    EXPECT_FALSE(animator.Load(Q_SkeletonRef{reference.fileName, nullptr}));
}

TEST(Q_SkeletonAnimator, ASkeletonWithoutClipsRestsAtItsBoneVectors)
{
    TempDir dir;
    models::SkeletonFile file = FiveBones();
    file.clips.clear();
    Q_SkeletonManager manager;
    manager.Init();
    Q_SkeletonAnimator animator;
    ASSERT_TRUE(
        animator.Load(Q_SkeletonRef{WriteFixture(dir, "bare.skl", models::WriteSkeleton(file)), &manager}));
    EXPECT_EQ(animator.GetPrimaryClip(), -1);
    animator.UpdatePrimary(100);
    ExpectNear(Origin(animator.GetBoneMatrices()[1]), 0, 1, 0, "free");
    ExpectNear(Origin(animator.GetBoneMatrices()[4]), 1, 0, 2, "hand");
}

TEST(Q_SkeletonAnimator, AClipShorterThanAFrameAddsOneLoopForEveryWrapHoweverManyThereAre)
{
    TempDir dir;
    Q_SkeletonManager manager;
    manager.Init();
    Q_SkeletonRef reference{Q_String(), &manager};
    models::SkeletonFile file = FiveBones();

    // 1024 wraps of the slide (10 along x each) in one second.
    file.clips[0].length = 1.0f / 1024.0f;
    reference.fileName = WriteFixture(dir, "short.skl", models::WriteSkeleton(file));
    {
        Q_SkeletonAnimator animator;
        ASSERT_TRUE(animator.Load(reference));
        animator.PlayBoth(0, 1);
        animator.UpdatePrimary(1000);
        EXPECT_EQ(animator.GetPrimaryClock().GetWrapCount(), 1024);
        ExpectNear(Origin(animator.GetPrimaryLoopCorrection()), 10240, 0, 0, "1024 loops");
    }

    // A damaged file's clip so short that one second of it saturates the
    // wrap counter: the update still ends, with the loops it counted.
    file.clips[0].length = 1e-30f;
    reference.fileName = WriteFixture(dir, "absurd.skl", models::WriteSkeleton(file));
    Q_SkeletonAnimator animator;
    ASSERT_TRUE(animator.Load(reference));
    animator.PlayBoth(0, 1);
    animator.UpdatePrimary(1000);
    ASSERT_EQ(animator.GetPrimaryClock().GetWrapCount(), INT32_MAX);
    EXPECT_NEAR(Origin(animator.GetPrimaryLoopCorrection()).x / (10.0 * INT32_MAX), 1.0, 1e-5);
}
