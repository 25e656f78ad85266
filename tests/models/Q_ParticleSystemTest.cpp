/*
 * Each test builds an effect description in memory, usually changes a few fields, writes it out as
 * a file and loads it through Q_ParticleSystem, then compares the resulting template with what
 * went in. Together they cover version differences, refused and damaged files, name clashes, link
 * resolution, handles, module start and loading from an archive. Loaded templates and the emitter
 * and description stores are static state shared by all loads. For that reason, loops that load
 * repeatedly call UnloadAll first, and store checks compare against a count taken beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "AllocationWatch.h"
#include "Mutations.h"
#include "ZpkWriter.h"
#include "ParticleTestSupport.h"

using effects::EffectFile;
using effects::SampleEffect;

namespace {

// Returns null when the index is past the end or the list is empty. Several callers use the result
// directly, so a list must be known to be long enough first.
template <class T> T* At(Q_List<T*>& list, uint32_t index)
{
    auto* node = list.head;
    // The post-decrement tests the old value: index 0 stops at the head, index 1 steps once and
    // then stops. The node check comes first, so running off the end finishes the loop with null.
    while (node && index--)
        node = node->next;
    return node ? node->item : nullptr;
}

// Emitter and description fields that only some versions store, set to
// values that differ from the defaults.
EffectFile WithVersionedFields(uint32_t version)
{
    EffectFile effect = SampleEffect(version);
    effects::EffectEmitter& spray = effect.startEmitters[0];
    spray.startDelay = 0.25f;
    spray.sequential = 1;
    spray.sequentialStep = 0.5f;
    spray.directionMode = 2;
    // This field, separateEndSize and newRotationOnChain default to 1, so here zero is the value
    // that shows whether the file's copy was read.
    spray.horizontal = 0;
    effects::EffectDesc& spark = effect.descriptions[0];
    spark.zeroVelocityOnTransition = 1;
    spark.separateEndSize = 0;
    spark.faceBackwards = 1;
    spark.attractionStart = 2.0f;
    spark.attractionHoldFraction = 0.5f;
    spark.newRotationOnChain = 0;
    return effect;
}

// Adds nothing to ParticleTest. It exists because TEST_F takes the suite name from the fixture
// class.
class Q_ParticleSystemTest : public ParticleTest {};

} // namespace

TEST_F(Q_ParticleSystemTest, LoadsTheFieldsEveryVersionStoresAndDefaultsTheRest)
{
    // The range has versions on both sides of each threshold tested below: 8, 9, 10, 11, 12 and
    // 15. Version 6 is refused in the next test, which makes 7 the lowest one loaded here.
    for (uint32_t version = 7; version <= 16; ++version) {
        SCOPED_TRACE(version);
        Q_ParticleSystem::UnloadAll();
        Q_ParticleSystem* effect =
            LoadEffect("fx" + std::to_string(version) + ".eff", WithVersionedFields(version));
        // ASSERT rather than EXPECT, because the following lines dereference the pointer. A
        // failure returns from the whole test, so later versions are then not tried.
        ASSERT_NE(effect, nullptr);
        // The template's name is the file name without folder or extension: "fx7.eff" becomes
        // "fx7".
        EXPECT_EQ(NarrowText(effect->name), "fx" + std::to_string(version));
        // A first load does not count as a use; loading the same name again is what raises this to
        // 1.
        EXPECT_EQ(effect->useCount, 0u);
        EXPECT_EQ(effect->particleLimit, 64u);
        EXPECT_EQ(effect->spinRate, 45.0f);
        EXPECT_EQ(effect->gizmoLength, 2.0f);
        EXPECT_EQ(effect->emissionOffset.z, 1.5f);

        ASSERT_EQ(effect->startEmitters.count, 1u);
        ASSERT_EQ(effect->triggeredEmitters.count, 1u);
        ASSERT_EQ(effect->descriptions.count, 2u);
        Q_ParticleEmitter* spray = At(effect->startEmitters, 0);
        Q_ParticleEmitter* burst = At(effect->triggeredEmitters, 0);
        Q_ParticleDesc* spark = At(effect->descriptions, 0);
        Q_ParticleDesc* smoke = At(effect->descriptions, 1);
        EXPECT_EQ(NarrowText(spray->name), "spray");
        EXPECT_EQ(spray->kind, Q_ParticleEmitter::kStartEmitter);
        EXPECT_EQ(burst->kind, Q_ParticleEmitter::kTriggered);
        EXPECT_EQ(spray->shape, Q_ParticleEmitter::kSphere);
        EXPECT_EQ(spray->radius, 0.5f);
        EXPECT_EQ(burst->emissionMode, Q_ParticleEmitter::kBurst);
        EXPECT_EQ(burst->particleLimit, 5u);

        // Links resolved by name inside the file.
        EXPECT_EQ(spray->description, spark);
        EXPECT_EQ(burst->description, smoke);
        EXPECT_EQ(spark->FindChain(0), smoke);
        EXPECT_EQ(smoke->FindSubEmitter(0), burst);

        EXPECT_EQ(spray->events.count, version >= 9 ? 1u : 0u);
        if (version >= 9) {
            const Q_EmitterEvent& event = spray->events.head->item;
            EXPECT_EQ(event.time, 0.5f);
            EXPECT_EQ(event.value, 7u);
            EXPECT_EQ(NarrowText(event.name), "flash");
            EXPECT_EQ(event.fired, 0u);
        }
        // From here on, each condition names the first version that stores the field; below it the
        // template must hold the default. Version 9 therefore expects a delay of 0, and version 10
        // the 0.25 from the file.
        EXPECT_EQ(spray->startDelay, version >= 10 ? 0.25f : 0.0f);
        EXPECT_EQ(spray->sequential, version >= 10 ? 1u : 0u);
        EXPECT_EQ(spray->sequentialStep, version >= 10 ? 0.5f : 0.0f);
        EXPECT_EQ(spray->directionMode, version >= 12 ? 2u : 0u);
        EXPECT_EQ(spray->horizontal, version >= 15 ? 0u : 1u);

        EXPECT_EQ(spark->zeroVelocityOnTransition, version >= 8 ? 1u : 0u);
        EXPECT_EQ(spark->separateEndSize, version >= 10 ? 0u : 1u);
        EXPECT_EQ(spark->faceBackwards, version >= 10 ? 1u : 0u);
        EXPECT_EQ(spark->attractionStart, version >= 10 ? 2.0f : 0.0f);
        EXPECT_EQ(spark->attractionHoldFraction, version >= 10 ? 0.5f : 0.0f);
        EXPECT_EQ(spark->newRotationOnChain, version >= 11 ? 0u : 1u);
        EXPECT_EQ(spark->startColor.packed, 0xFFFF0000u);
        EXPECT_EQ(spark->endColor.packed, 0x000000FFu);
        EXPECT_EQ(spark->life, 1.5f);

        if (version >= 9) {
            ASSERT_NE(effect->userData, nullptr);
            // The size must be confirmed before the last of the four bytes is read through index
            // 3.
            ASSERT_EQ(effect->userDataSize, 4u);
            EXPECT_EQ(effect->userData[3], 4);
        } else {
            EXPECT_EQ(effect->userData, nullptr);
        }
    }
}

TEST_F(Q_ParticleSystemTest, RefusesFilesItCannotReadAndAddsNothing)
{
    // Version 15 loads elsewhere in this suite, so each variant here differs from a good file in
    // one respect only.
    EffectFile wrongFormat = SampleEffect(15);
    wrongFormat.formatWord = 3;
    EffectFile tooOld = SampleEffect(15);
    tooOld.version = 6;
    // The stores are measured before the failing loads, so the final check holds whatever they
    // contained at the start.
    const uint32_t emitters = Q_ParticleSystem::GetEmitterStore().count;
    const uint32_t descs = Q_ParticleSystem::GetDescStore().count;

    EXPECT_EQ(Q_ParticleSystem::Load(WriteEffect("format.eff", wrongFormat), 0), nullptr);
    EXPECT_EQ(Q_ParticleSystem::Load(WriteEffect("old.eff", tooOld), 0), nullptr);
    EXPECT_EQ(Q_ParticleSystem::Load(WriteFixture(dir, "empty.eff", {}), 0), nullptr);
    EXPECT_EQ(Q_ParticleSystem::Load(EnginePath(dir / "missing.eff"), 0), nullptr);
    // A record cut short: the whole file is refused.
    const effects::Bytes whole = effects::WriteEffect(SampleEffect(15));
    // Dropping three bytes leaves most of the file readable. Anything taken in before the end was
    // reached must be gone again, which the counts at the bottom confirm.
    const effects::Bytes cut(whole.begin(), whole.end() - 3);
    EXPECT_EQ(Q_ParticleSystem::Load(WriteFixture(dir, "cut.eff", cut), 0), nullptr);

    EXPECT_EQ(Q_ParticleSystem::GetLoadedCount(), 0u);
    EXPECT_EQ(Q_ParticleSystem::GetEmitterStore().count, emitters);
    EXPECT_EQ(Q_ParticleSystem::GetDescStore().count, descs);
}

TEST_F(Q_ParticleSystemTest, LoadingOneNameTwiceAnswersTheFirstTemplate)
{
    const Q_String first = WriteEffect("a/fire.eff", SampleEffect(15));
    EffectFile other = SampleEffect(15);
    // Marks the second file, so that a limit of 64 afterwards proves its contents were not used.
    other.settings.particleLimit = 3;
    const Q_String second = WriteEffect("b/FIRE.eff", other);

    Q_ParticleSystemHandle handle = Q_ParticleSystem::Load(first, 0);
    ASSERT_NE(handle, nullptr);
    const uint32_t emitters = Q_ParticleSystem::GetEmitterStore().count;
    // Folder and letter case play no part in the match: "a/fire" and "b/FIRE" are the same name.
    // The second load returns the existing handle, adds one to useCount and creates no emitters.
    EXPECT_EQ(Q_ParticleSystem::Load(second, 0), handle);
    EXPECT_EQ(Q_ParticleSystem::FromHandle(handle)->useCount, 1u);
    EXPECT_EQ(Q_ParticleSystem::FromHandle(handle)->particleLimit, 64u);
    EXPECT_EQ(Q_ParticleSystem::GetEmitterStore().count, emitters);
    EXPECT_EQ(Q_ParticleSystem::FindLoaded("Fire"), handle);
    EXPECT_EQ(Q_ParticleSystem::FindLoaded("smoke"), nullptr);
}

TEST_F(Q_ParticleSystemTest, OlderSettingsTurnTheEffectNewerOnesLeaveItUpright)
{
    EffectFile turned = SampleEffect(13);
    turned.settings.baseAngle = 90.0f;
    turned.settings.baseAxis = {0.0f, 0.0f, 1.0f};
    EffectFile upright = SampleEffect(14);
    upright.settings.baseAngle = 90.0f; // not stored in version 14

    Q_ParticleSystem* old = LoadEffect("turned.eff", turned);
    Q_ParticleSystem* now = LoadEffect("upright.eff", upright);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(now, nullptr);
    // A quarter turn about z is the quaternion w = cos 45°, z = sin 45°, both the square root of
    // 0.5, about 0.7071.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(old->orientation.w, half, 1e-6f);
    EXPECT_NEAR(old->orientation.z, half, 1e-6f);
    EXPECT_EQ(old->baseAngle, 90.0f);
    EXPECT_EQ(now->orientation.w, 1.0f);
    EXPECT_EQ(now->orientation.z, 0.0f);
    EXPECT_EQ(now->baseAngle, 0.0f);
    // Version 14 starts with the spin rate: the layout shifted by 16 bytes.
    EXPECT_EQ(now->spinRate, 45.0f);
    // A later setting read from the wrong offset would show here too. The 16 bytes match an angle
    // and a three-part axis of 4 bytes each.
    EXPECT_EQ(now->particleLimit, 64u);
}

TEST_F(Q_ParticleSystemTest, AParticleLimitOfZeroLeavesRoomForOne)
{
    EffectFile effect = SampleEffect(15);
    effect.settings.particleLimit = 0;
    Q_ParticleSystem* loaded = LoadEffect("zero.eff", effect);
    ASSERT_NE(loaded, nullptr);
    // Zero is raised to one on load, so a template always has room for a particle. The
    // damaged-file test relies on the same rule.
    EXPECT_EQ(loaded->particleLimit, 1u);
}

TEST_F(Q_ParticleSystemTest, EmptyUserDataAllocatesNoBlock)
{
    // Version 9 is the first whose user data is loaded, so the null block here comes from the
    // empty data and not from the version.
    EffectFile effect = SampleEffect(9);
    effect.userData.clear();
    Q_ParticleSystem* loaded = LoadEffect("nodata.eff", effect);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->userData, nullptr);
    EXPECT_EQ(loaded->userDataSize, 0u);
}

TEST_F(Q_ParticleSystemTest, WithoutPrefixesEachFileStillLinksItsOwnCopies)
{
    const uint32_t emitters = Q_ParticleSystem::GetEmitterStore().count;
    Q_ParticleSystem* a = LoadEffect("one.eff", SampleEffect(15));
    EffectFile other = SampleEffect(15);
    // Gives the second file's "spark" a life of its own, so a link that went to the first file's
    // copy would be noticed.
    other.descriptions[0].life = 9.0f;
    Q_ParticleSystem* b = LoadEffect("two.eff", other);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each sample brings one start emitter and one triggered emitter, so two files add four,
    // although the names repeat.
    EXPECT_EQ(Q_ParticleSystem::GetEmitterStore().count, emitters + 4);
    Q_ParticleEmitter* sprayA = At(a->startEmitters, 0);
    Q_ParticleEmitter* sprayB = At(b->startEmitters, 0);
    EXPECT_NE(sprayA, sprayB);
    EXPECT_EQ(NarrowText(sprayA->name), NarrowText(sprayB->name));
    EXPECT_EQ(sprayA->description, At(a->descriptions, 0));
    EXPECT_EQ(sprayB->description, At(b->descriptions, 0));
    EXPECT_EQ(sprayB->description->life, 9.0f);
}

TEST_F(Q_ParticleSystemTest, PrefixesMakeNamesUniqueAndKeepTheLinks)
{
    for (uint32_t version : {10u, 15u}) {
        SCOPED_TRACE(version);
        // Both passes use the name "Torch". If the first template stayed loaded, the second load
        // would answer with it and version 15 would not be read.
        Q_ParticleSystem::UnloadAll();
        Q_ParticleSystem* effect = LoadEffect("Torch.eff", SampleEffect(version), 1);
        ASSERT_NE(effect, nullptr);
        Q_ParticleEmitter* spray = At(effect->startEmitters, 0);
        Q_ParticleEmitter* burst = At(effect->triggeredEmitters, 0);
        Q_ParticleDesc* spark = At(effect->descriptions, 0);
        Q_ParticleDesc* smoke = At(effect->descriptions, 1);
        EXPECT_EQ(NarrowText(spray->name), "Torch_spray");
        // The stored link names take the prefix as well as the items themselves. If only one side
        // changed, a lookup by name would find nothing and the links checked below would be null.
        EXPECT_EQ(NarrowText(spray->descriptionName), "Torch_spark");
        EXPECT_EQ(NarrowText(spark->name), "Torch_spark");
        EXPECT_EQ(NarrowText(spark->chainLinks.head->item.name), "Torch_smoke");
        EXPECT_EQ(NarrowText(smoke->subEmitterLinks.head->item.name), "Torch_burst");
        EXPECT_EQ(spray->description, spark);
        EXPECT_EQ(spark->FindChain(0), smoke);
        EXPECT_EQ(smoke->FindSubEmitter(0), burst);
    }
}

TEST_F(Q_ParticleSystemTest, AFileOfTheScratchBufferSizeLoadsOneByteMoreDoesNot)
{
    EffectFile effect = SampleEffect(15);
    const size_t base = effects::WriteEffect(effect).size();
    // The base size already includes the sample's four user bytes, which assign replaces, hence
    // the + 4. With a scratch size of 10000 and a base of 900, 9104 bytes are assigned and the
    // file is 900 - 4 + 9104 = 10000.
    effect.userData.assign(Q_ParticleSystem::kScratchSize - base + 4, 0xAB);
    ASSERT_EQ(effects::WriteEffect(effect).size(), Q_ParticleSystem::kScratchSize);
    EXPECT_NE(LoadEffect("exact.eff", effect), nullptr);
    effect.userData.push_back(0xCD);
    EXPECT_EQ(LoadEffect("over.eff", effect), nullptr);
}

TEST_F(Q_ParticleSystemTest, HandlesFindTemplatesOnlyUntilUnloaded)
{
    Q_ParticleSystemHandle handle = Q_ParticleSystem::Load(WriteEffect("fx.eff", SampleEffect(15)), 0);
    ASSERT_NE(Q_ParticleSystem::FromHandle(handle), nullptr);
    EXPECT_EQ(Q_ParticleSystem::FromHandle(nullptr), nullptr);
    // A real list node that was not put among the loaded templates. A non-null pointer of the
    // right type is not enough to be accepted as a handle.
    Q_ListNode<Q_ParticleSystem> stranger;
    EXPECT_EQ(Q_ParticleSystem::FromHandle(&stranger), nullptr);
    Q_ParticleSystem::UnloadAll();
    // The handle's value is unchanged, but its template is gone, so the lookup must depend on what
    // is loaded now.
    EXPECT_EQ(Q_ParticleSystem::FromHandle(handle), nullptr);
    EXPECT_EQ(Q_ParticleSystem::GetLoadedCount(), 0u);
}

TEST_F(Q_ParticleSystemTest, StringsOfEitherStoredFormRead)
{
    EffectFile effect = SampleEffect(15);
    effect.ansiStrings = true;
    Q_ParticleSystem* loaded = LoadEffect("ansi.eff", effect);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(NarrowText(At(loaded->startEmitters, 0)->name), "spray");
    // Links are found by comparing names, so this also shows that names read from this form still
    // match each other.
    EXPECT_EQ(At(loaded->startEmitters, 0)->description, At(loaded->descriptions, 0));
}

TEST_F(Q_ParticleSystemTest, DamagedCopiesLoadOrFailWithoutAskingForMoreThanTheFileHolds)
{
    for (uint32_t version : {8u, 12u, 15u}) {
        SCOPED_TRACE(version);
        const effects::Bytes good = effects::WriteEffect(SampleEffect(version));
        mutation::MutationPlan plan;
        // A fixed seed per version makes a failing mutant reproducible, while each version gets
        // its own series.
        plan.seed = version;
        plan.randomCases = 200;
        plan.everyOffset = version == 15;
        int loaded = 0, refused = 0;
        for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
            // Every mutant is written under the same name. Without this, Load would return the
            // template of an earlier mutant and leave the new bytes unread.
            Q_ParticleSystem::UnloadAll();
            const Q_String path = WriteFixture(dir, "m.eff", mutant.bytes);
            Q_ParticleSystemHandle handle = nullptr;
            // Only the load is measured; unloading and writing the file stay outside the figures.
            AllocationStats stats = Measure([&] { handle = Q_ParticleSystem::Load(path, 1); });
            // Records cost their in-memory form for a few bytes of file.
            EXPECT_LE(stats.largest, 4 * Q_ParticleSystem::kScratchSize) << mutant.what;
            // The total may grow with the file but not with a count or length claimed inside it. A
            // mutant of 1000 bytes may use at most 400 * 1000 + 65536 = 465536 bytes.
            EXPECT_LE(stats.total, 400 * mutant.bytes.size() + 65536) << mutant.what;
            // Either outcome is accepted for a single mutant. A template that did load must be
            // usable: HasCycle is called only to see that it returns on whatever links the damage
            // left, and its answer is ignored.
            if (handle) {
                ++loaded;
                Q_ParticleSystem* effect = Q_ParticleSystem::FromHandle(handle);
                ASSERT_NE(effect, nullptr);
                EXPECT_GE(effect->particleLimit, 1u);
                (void)effect->HasCycle();
            } else {
                ++refused;
            }
        }
        // Both outcomes must occur for each version; otherwise the mutants would have exercised
        // only one of the two paths.
        EXPECT_GT(loaded, 0);
        EXPECT_GT(refused, 0);
    }
}

TEST_F(Q_ParticleSystemTest, TheModuleMakesItsVertexBufferAndMaterialOnADevice)
{
    HeadlessRasterizer device;
    START_HEADLESS(device, 64, 64);

    // The generator starts over at seed 0 with every start of the module.
    Q_ParticleSystem::InitModule();
    const uint32_t first = Q_ParticleSystem::GetRandom().NextU32();
    Q_ParticleSystem::InitModule();
    EXPECT_EQ(Q_ParticleSystem::GetRandom().NextU32(), first);

    // Fetched after the second start, because that start replaces the buffer and an earlier
    // pointer would be stale.
    Q_VertexBuffer* buffer = Q_ParticleSystem::GetVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_GE(buffer->Lock(0x2000, &data, &size), 0);
    // The lock reports the size in bytes, at 24 bytes for each vertex.
    EXPECT_EQ(size, Q_ParticleSystem::kVertexCount * 24u);
    buffer->Unlock();
    Q_Material* material = Q_HandleToObject(Q_ParticleSystem::GetMaterial());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(NarrowText(material->name), "Particle_System_Material.mat");
    // A second start gave up the first buffer.
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 1u);

    EXPECT_NE(LoadEffect("fx.eff", SampleEffect(15)), nullptr);
}

TEST_F(Q_ParticleSystemTest, LoadsAnEffectAndItsAtlasFromAMountedArchive)
{
    EffectFile effect = SampleEffect(15);
    // Named without a folder. The loaded atlas is expected as "Effects\torch.atl", in the same
    // folder as the effect.
    effect.descriptions[0].atlas = "torch.atl";
    effects::AtlasFile atlas;
    atlas.frameCount = 4;
    atlas.columns = 2;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Effects\\torch.eff", effects::WriteEffect(effect)));
    ASSERT_TRUE(writer.Add("Effects\\torch.atl", effects::WriteAtlas(atlas)));
    // The archive has to be written out in full before it can be mounted.
    ASSERT_TRUE(writer.Write(dir / "Effects.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "Effects.zpk"), 1, 0);
    ASSERT_NE(mount, nullptr);

    // This path exists only inside the mounted archive, so the load must go through the mount and
    // not through a file on disk.
    Q_ParticleSystem* loaded = Q_ParticleSystem::FromHandle(Q_ParticleSystem::Load("Effects\\torch.eff", 0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(NarrowText(loaded->name), "torch");
    Q_ParticleDesc* spark = At(loaded->descriptions, 0);
    ASSERT_NE(spark->atlas, nullptr);
    EXPECT_EQ(spark->atlas->frameCount, 4u);
    EXPECT_EQ(NarrowText(spark->atlas->name), "Effects\\torch.atl");
    // The second description names no atlas, so the one loaded for the first must not be shared
    // with it.
    EXPECT_EQ(At(loaded->descriptions, 1)->atlas, nullptr);
    Q_File::UnmountArchive(mount);
}
