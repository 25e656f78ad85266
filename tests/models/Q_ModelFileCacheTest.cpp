/*
 * Exercises the cache that turns model files into shared definitions, from Init, which sets up the
 * scratch buffer, to Shutdown, which drops entries and buffer together. Fixture models are written
 * to a temporary folder, or packed into an archive that is mounted first, and are then requested
 * by path. Repeated requests for one file name share a definition and raise its use count, while a
 * failed request returns null and leaves no entry.
 */
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "ModelWriter.h"
#include "Q_File.h"
#include "Q_ModelFileCache.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

TEST(Q_ModelFileCache, SharesDefinitionsByFileNameUntilShutdown)
{
    TempDir dir;
    const Q_String path = WriteFixture(dir, "hero.mdl", models::WriteModel(models::SampleModel()));
    Q_ModelFileCache cache;
    cache.Init();
    EXPECT_EQ(cache.GetScratchCapacity(), Q_ModelFileCache::kScratchSize);
    Q_ModelDefinition* definition = cache.Get(path);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->GetVersion(), 302);
    EXPECT_EQ(definition->GetAnimationCount(), 2u);
    // The lookup ignores folder and letter case, so this path finds the entry made for hero.mdl
    // and raises its use count from 1 to 2.
    EXPECT_EQ(cache.Get(Q_String("C:\\somewhere\\Hero.MDL")), definition);
    EXPECT_EQ(cache.GetUseCount(definition), 2);
    // Models never give a definition back; purging keeps those in use.
    cache.SetPurge(1);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.Get(EnginePath(dir / "missing.mdl")), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    cache.Shutdown();
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    EXPECT_EQ(cache.GetScratchCapacity(), 0u);
}

TEST(Q_ModelFileCache, PassesItsLoadEmbeddedFlagToEveryLoad)
{
    TempDir dir;
    Q_ModelFileCache cache;
    cache.Init();
    EXPECT_EQ(cache.GetLoadEmbedded(), 0);
    Q_ModelDefinition* plain =
        cache.Get(WriteFixture(dir, "plain.mdl", models::WriteModel(models::SampleModel())));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetEmbeddedNames(), nullptr);
    cache.SetLoadEmbedded(1);
    // A second file name is needed: the flag acts at load time, and asking for plain.mdl again
    // would return the cached definition without embedded names.
    Q_ModelDefinition* full =
        cache.Get(WriteFixture(dir, "full.mdl", models::WriteModel(models::SampleModel())));
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->GetEmbeddedNames(), nullptr);
    EXPECT_EQ(full->GetEmbeddedNames()->GetCount(), 2u);
}

TEST(Q_ModelFileCache, ReadsThroughTheMountedArchiveItIsGiven)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\hero.mdl", models::WriteModel(models::SampleModel())));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(Q_String(EnginePathText(dir / "Models.zpk").c_str()), 1, 0);
    ASSERT_NE(mount, nullptr);
    Q_ModelFileCache cache;
    cache.Init();
    Q_ModelDefinition* definition = cache.GetFrom(Q_String("Models\\hero.mdl"), mount);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->GetMeshCount(), 2u);
    EXPECT_EQ(cache.GetFrom(Q_String("Models\\other.mdl"), mount), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    cache.Shutdown();
    Q_File::UnmountArchive(mount);
}
