/*
 * Checks that one Q_SkinCache serves skins from loose files through Get and from a mounted archive
 * through GetFrom, and that both ways share one set of entries keyed by file name.
 */
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "Q_File.h"
#include "Q_SkinCache.h"
#include "SkinWriter.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

TEST(Q_SkinCache, LoadsSkinsFromDiskAndFromTheMountedArchiveItIsGiven)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\packed.skn", models::WriteSkin(models::FourPositionSkin())));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(Q_String(EnginePathText(dir / "Models.zpk").c_str()), 1, 0);
    ASSERT_NE(mount, nullptr);
    Q_SkinCache cache;
    cache.Init();
    EXPECT_EQ(cache.GetScratchCapacity(), Q_SkinCache::kScratchSize);
    Q_Skin* loose = cache.Get(WriteFixture(dir, "loose.skn", models::WriteSkin(models::FourPositionSkin())));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetPositionCount(), 4u);
    Q_Skin* packed = cache.GetFrom(Q_String("Models\\packed.skn"), mount);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->GetBoneCount(), 2u);
    // The archive alone is asked: the loose file is not in it.
    EXPECT_EQ(cache.GetFrom(Q_String("Models\\other.skn"), mount), nullptr);
    // Once cached, a file name is shared whatever the source.
    EXPECT_EQ(cache.GetFrom(Q_String("Models\\loose.skn"), mount), loose);
    // Only loose.skn and packed.skn count: the failed lookup added no entry, and the repeated one
    // reused the loose skin.
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    cache.Shutdown();
    Q_File::UnmountArchive(mount);
}
