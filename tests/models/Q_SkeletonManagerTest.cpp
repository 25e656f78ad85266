/*
 * Checks how Q_SkeletonManager loads, shares and gives back skeletons, and how its work arrays
 * follow the bone counts. The tests write skeleton bytes into a temporary directory or a zpk
 * archive, then ask the manager for them by path. Init comes before the first Get or GetFrom, and
 * Shutdown takes entries and arrays back to nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "Q_File.h"
#include "Q_SkeletonManager.h"
#include "SkeletonWriter.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

namespace {

// A chain of bones without clips, each under the one before.
models::SkeletonFile Chain(uint32_t bones)
{
    models::SkeletonFile s;
    for (uint32_t b = 0; b < bones; ++b) {
        s.vectorsA.push_back({0, 0, float(b)});
        s.vectorsB.push_back({});
        s.rotations.push_back({});
        // The parent is the bone's own index less one, so bone 0 gets -1 and bone 4 gets 3.
        // Casting before the subtraction keeps bone 0 from wrapping as an unsigned value.
        s.bones.push_back({"bone" + std::to_string(b), 0, int32_t(b) - 1, 1, 0});
    }
    return s;
}

} // namespace

TEST(Q_SkeletonManager, SharesSkeletonsByFileNameAndGivesThemBack)
{
    TempDir dir;
    const Q_String path = WriteFixture(dir, "hero.skl", models::WriteSkeleton(models::ThreeBoneSkeleton()));
    Q_SkeletonManager manager;
    manager.Init();
    EXPECT_EQ(manager.GetScratchCapacity(), Q_SkeletonManager::kScratchSize);
    Q_SkeletonData* skeleton = manager.Get(path);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetBoneCount(), 3u);
    EXPECT_EQ(skeleton->GetClipCount(), 2u);
    // Directory and letter case both differ from the first path, yet the same pointer must come
    // back and count as a second use.
    EXPECT_EQ(manager.Get(Q_String("C:\\elsewhere\\HERO.SKL")), skeleton);
    EXPECT_EQ(manager.GetUseCount(skeleton), 2);
    manager.Release(skeleton);
    manager.Release(skeleton);
    // A use count of 0 does not drop the entry: the skeleton stays cached.
    EXPECT_EQ(manager.GetUseCount(skeleton), 0);
    EXPECT_EQ(manager.GetEntryCount(), 1u);
    EXPECT_EQ(manager.Get(EnginePath(dir / "missing.skl")), nullptr);
    EXPECT_EQ(manager.GetEntryCount(), 1u);
}

TEST(Q_SkeletonManager, GrowsItsWorkArraysUpwardToExactlyTheLargestBoneCount)
{
    TempDir dir;
    Q_SkeletonManager manager;
    manager.Init();
    EXPECT_EQ(manager.GetWorkCapacity(), 0u);
    EXPECT_EQ(manager.GetVectorWork(), nullptr);

    ASSERT_NE(manager.Get(WriteFixture(dir, "five.skl", models::WriteSkeleton(Chain(5)))), nullptr);
    ASSERT_EQ(manager.GetWorkCapacity(), 5u);
    ASSERT_NE(manager.GetVectorWork(), nullptr);
    ASSERT_NE(manager.GetQuaternionWork(), nullptr);
    // New work arrays hold zero vectors and identity quaternions, hence w is 1.
    for (uint32_t b = 0; b < 5; ++b) {
        EXPECT_EQ(manager.GetVectorWork()[b].x, 0.0f);
        EXPECT_EQ(manager.GetVectorWork()[b].z, 0.0f);
        EXPECT_EQ(manager.GetQuaternionWork()[b].w, 1.0f);
        EXPECT_EQ(manager.GetQuaternionWork()[b].z, 0.0f);
    }

    // A smaller skeleton keeps the arrays; a larger one replaces them.
    ASSERT_NE(manager.Get(WriteFixture(dir, "three.skl", models::WriteSkeleton(Chain(3)))), nullptr);
    EXPECT_EQ(manager.GetWorkCapacity(), 5u);
    ASSERT_NE(manager.Get(WriteFixture(dir, "seven.skl", models::WriteSkeleton(Chain(7)))), nullptr);
    EXPECT_EQ(manager.GetWorkCapacity(), 7u);
    // A skeleton that fails to load grows nothing.
    models::SkeletonFile broken = Chain(40);
    // If the arrays grew before the load was known to succeed, the capacity would read 40 below
    // instead of 7.
    broken.version = 100;
    EXPECT_EQ(manager.Get(WriteFixture(dir, "broken.skl", models::WriteSkeleton(broken))), nullptr);
    EXPECT_EQ(manager.GetWorkCapacity(), 7u);

    manager.Shutdown();
    EXPECT_EQ(manager.GetWorkCapacity(), 0u);
    EXPECT_EQ(manager.GetVectorWork(), nullptr);
    EXPECT_EQ(manager.GetQuaternionWork(), nullptr);
    EXPECT_EQ(manager.GetEntryCount(), 0u);
    EXPECT_EQ(manager.GetScratchCapacity(), 0u);
}

TEST(Q_SkeletonManager, ReadsThroughTheMountedArchiveItIsGiven)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\hero.skl", models::WriteSkeleton(models::ThreeBoneSkeleton())));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(Q_String(EnginePathText(dir / "Models.zpk").c_str()), 1, 0);
    ASSERT_NE(mount, nullptr);
    Q_SkeletonManager manager;
    manager.Init();
    Q_SkeletonData* skeleton = manager.GetFrom(Q_String("Models\\hero.skl"), mount);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetBoneCount(), 3u);
    EXPECT_EQ(manager.GetWorkCapacity(), 3u);
    EXPECT_EQ(manager.GetFrom(Q_String("Models\\other.skl"), mount), nullptr);
    // Shutdown goes before the unmount, so no entry read from the archive is left when the mount
    // goes away.
    manager.Shutdown();
    Q_File::UnmountArchive(mount);
}
