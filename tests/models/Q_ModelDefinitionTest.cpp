/*
 * Writes model definition files from models::ModelFile structs, loads them with Q_ModelDefinition
 * and checks the tables it exposes. Tests edit SampleModel, or EmptyModel where a minimal file is
 * enough, and pass it to LoadModel; those about paths, buffers, archives and raw bytes write the
 * file themselves. The sections follow one another, so reading a late one correctly also shows
 * that the earlier ones were consumed at their right length. After a failed load ExpectEmpty
 * checks that nothing is left behind, even from an earlier good load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "EffectWriter.h"
#include "ModelTestSupport.h"
#include "ModelWriter.h"
#include "Mutations.h"
#include "Q_ModelDefinition.h"
#include "WorkingDirectory.h"
#include "ZpkWriter.h"

using models::ModelFile;

namespace {

bool LoadModel(Q_ModelDefinition& definition, const ModelFile& model, bool embedded = false)
{
    // The folder object goes out of scope when this returns, so callers can rely only on what the
    // definition has read into itself. No scratch buffer is passed.
    TempDir dir;
    return definition.Load(WriteFixture(dir, "m.mdl", models::WriteModel(model)), nullptr, 0, embedded);
}

// The state a failed load has to leave. Counts and pointers are checked separately, because a
// count of 0 beside a stale pointer, or the reverse, would mean a load that was only half undone.
void ExpectEmpty(const Q_ModelDefinition& d)
{
    EXPECT_EQ(d.GetAnimationCount(), 0u);
    EXPECT_EQ(d.GetNameCount(), 0u);
    EXPECT_EQ(d.GetMeshCount(), 0u);
    EXPECT_EQ(d.GetChildCount(), 0u);
    EXPECT_EQ(d.GetEffectCount(), 0u);
    EXPECT_EQ(d.GetEventCount(), 0u);
    EXPECT_EQ(d.GetVariantCount(), 0u);
    EXPECT_EQ(d.GetTextureResourceCount(), 0u);
    EXPECT_EQ(d.GetSlotCount(), 0u);
    EXPECT_EQ(d.GetAnimations(), nullptr);
    EXPECT_EQ(d.GetNames(), nullptr);
    EXPECT_EQ(d.GetEvents(), nullptr);
    EXPECT_EQ(d.GetEventData(), nullptr);
    EXPECT_EQ(d.GetEmbeddedNames(), nullptr);
    EXPECT_EQ(d.GetBoneBoxes().GetGroupCount(), 0u);
}

// The smallest file of a version: empty header, no embedded data, all counts 0
// and an empty bone-box table.
ModelFile EmptyModel(uint32_t version)
{
    ModelFile m;
    m.version = version;
    return m;
}

} // namespace

TEST(Q_ModelDefinition, LoadsEveryFieldOfAVersion302FileAsWritten)
{
    TempDir dir;
    const Q_String path = WriteFixture(dir, "hero.mdl", models::WriteModel(models::SampleModel()));
    Q_ModelDefinition d;
    ASSERT_TRUE(d.Load(path, nullptr, 0, true));
    EXPECT_EQ(d.GetVersion(), 302);
    EXPECT_EQ(NarrowText(d.GetFilePath()), NarrowText(path));
    EXPECT_EQ(d.GetGroupId(), 7u);
    EXPECT_EQ(NarrowText(d.GetHeaderName()), "hero");
    ASSERT_NE(d.GetEmbeddedNames(), nullptr);
    ASSERT_EQ(d.GetEmbeddedNames()->GetCount(), 2u);
    EXPECT_EQ(NarrowText(*d.GetEmbeddedNames()->GetAt(1)), "beta");
    ASSERT_EQ(d.GetEmbeddedValueCount(), 1u);
    EXPECT_EQ(d.GetEmbeddedValues()[0], 42u);
    EXPECT_EQ(d.GetSlotCount(), 2u);
    EXPECT_EQ(d.GetReservedWord(), 0u);

    ASSERT_EQ(d.GetNameCount(), 2u);
    EXPECT_EQ(NarrowText(*d.GetSkeletonName()), "hero.skl");
    ASSERT_EQ(d.GetMeshCount(), 2u);
    EXPECT_EQ(NarrowText(d.GetMesh(0)->skinFile), "hero_body.skn");
    EXPECT_EQ(NarrowText(d.GetMesh(1)->meshFile), "hero_cape.msh");
    EXPECT_TRUE(d.GetMesh(1)->skinFile.IsEmpty());

    ASSERT_EQ(d.GetAnimationCount(), 2u);
    const Q_ModelAnimation* idle = d.GetAnimation(0);
    EXPECT_TRUE(idle->Loops());
    EXPECT_TRUE(idle->ChoosesRandomVariant());
    EXPECT_EQ(idle->totalWeight, 4u);
    ASSERT_EQ(idle->variantCount, 2u);
    const Q_AnimVariant* calm = d.GetVariant(0, 0);
    ASSERT_NE(calm, nullptr);
    EXPECT_EQ(calm->weight, 3u);
    ASSERT_EQ(calm->eventIndexCount, 1u);
    EXPECT_EQ(calm->eventIndices[0], 0u);
    EXPECT_TRUE(calm->childSet.TestBit(0));
    EXPECT_FALSE(calm->childSet.TestBit(1));
    EXPECT_TRUE(calm->childSet.TestBit(2));
    EXPECT_EQ(calm->childSet.setCount, 2u);
    EXPECT_TRUE(calm->effectSet.TestBit(0));
    EXPECT_EQ(calm->thirdSet.words, nullptr);
    const Q_AnimVariant* fidget = d.GetVariant(0, 1);
    EXPECT_EQ(fidget->clipIndex, 1u);
    EXPECT_EQ(fidget->meshAnimIndex, 1u);
    ASSERT_EQ(fidget->secondIndexCount, 2u);
    EXPECT_EQ(fidget->secondIndices[1], 6u);
    // Bit 33 does not fit in one 32-bit word, so this also covers a set that goes on past its
    // first 32 bits.
    EXPECT_TRUE(fidget->thirdSet.TestBit(33));
    EXPECT_EQ(fidget->childSet.bitCount, 0u);
    const Q_ModelAnimation* die = d.GetAnimation(1);
    EXPECT_FALSE(die->Loops());
    EXPECT_EQ(die->reserved1, 9u);
    EXPECT_EQ(d.GetVariant(1, 0)->clipIndex, 2u);
    EXPECT_TRUE(d.GetVariant(1, 0)->fourthSet.TestBit(1));

    ASSERT_EQ(d.GetChildCount(), 4u);
    const Q_ChildModelRef* c103 = d.GetChild(3);
    EXPECT_EQ(c103->version, 103u);
    EXPECT_EQ(NarrowText(c103->modelName), "child103.mdl");
    EXPECT_EQ(c103->GetParentAttachKind(), 31);
    EXPECT_EQ(c103->GetParentBone(), 32);
    EXPECT_EQ(c103->GetChildAttachKind(), 34);
    EXPECT_EQ(c103->GetChildBone(), 35);
    EXPECT_EQ(c103->GetStartAnimation(), 36);
    EXPECT_EQ(c103->words[8], 38);

    ASSERT_EQ(d.GetEffectCount(), 1u);
    const Q_EffectRef* fire = d.GetEffect(0);
    EXPECT_EQ(NarrowText(fire->effectFile), "torch_fire.eff");
    EXPECT_EQ(fire->attachKind, 1u);
    EXPECT_EQ(fire->boneIndex, 2u);
    EXPECT_EQ(fire->reserved2, 5u);
    EXPECT_TRUE(fire->variantSet.TestBit(1));
    EXPECT_FALSE(fire->variantSet.TestBit(2));
    EXPECT_EQ(fire->secondSet.words, nullptr);
    ASSERT_EQ(fire->valueCount, 3u);
    EXPECT_EQ(fire->values[2], 10u);

    const Q_BoneBoxTable& boxes = d.GetBoneBoxes();
    EXPECT_TRUE(boxes.IsValid());
    ASSERT_EQ(boxes.GetGroupCount(), 2u);
    EXPECT_EQ(boxes.GetBoxCount(0), 2u);
    EXPECT_EQ(boxes.GetBoxCount(1), 0u);
    Q_BoneBox box;
    ASSERT_TRUE(boxes.GetBox(0, 0, box));
    EXPECT_TRUE(box.FollowsBone());
    EXPECT_EQ(box.GetBone(), 1);
    EXPECT_EQ(box.GetUseRotation(), 1u);
    EXPECT_EQ(box.box.halfExtents.z, 2.0f);
    EXPECT_EQ(box.box.centre.z, 1.5f);
    EXPECT_EQ(box.box.rotation.z, 1.0f);
    ASSERT_TRUE(boxes.GetBox(0, 1, box));
    EXPECT_FALSE(box.FollowsBone());

    ASSERT_EQ(d.GetVariantCount(), 3u);
    EXPECT_EQ(d.GetVariantMesh(0), 0);
    EXPECT_EQ(d.GetVariantMesh(1), 1);
    EXPECT_EQ(d.GetVariantMesh(2), -1);

    ASSERT_EQ(d.GetNamedRecordCount(), 1u);
    EXPECT_EQ(NarrowText(d.GetNamedRecords()[0].name), "socket");
    EXPECT_EQ(d.GetNamedRecords()[0].words[1], 3u);
    EXPECT_EQ(d.GetNamedRecords()[0].word5, 4u);

    ASSERT_EQ(d.GetEventCount(), 2u);
    EXPECT_EQ(d.GetEvent(0)->version, 100u);
    EXPECT_EQ(d.GetEvent(0)->fullPose, 1u); // version 100 events pose the whole skeleton
    EXPECT_FLOAT_EQ(d.GetEvent(1)->position, 0.75f);
    EXPECT_EQ(d.GetEvent(1)->fullPose, 1u);
    EXPECT_EQ(d.GetEventDataSize(), 12u);
    uint32_t size = 0;
    const uint8_t* payload = d.GetEventPayload(0, &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(payload[0], 2u);
    EXPECT_EQ(payload[4], 77u);
    payload = d.GetEventPayload(1, &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload[0], 3u);

    ASSERT_EQ(d.GetTextureResourceCount(), 1u);
    const Q_TextureResource* skins = d.GetTextureResource(0);
    EXPECT_EQ(NarrowText(*skins->GetName(0)), "hero_red.tga");
    // A slot without a name gives null and does not move the names behind it: the blue skin stays
    // at index 2.
    EXPECT_EQ(skins->GetName(1), nullptr);
    EXPECT_EQ(NarrowText(*skins->GetName(2)), "hero_blue.tga");
    EXPECT_EQ(skins->GetName(3), nullptr);
}

TEST(Q_ModelDefinition, ReadsEachChildRecordVersionInItsOwnLayout)
{
    Q_ModelDefinition d;
    ASSERT_TRUE(LoadModel(d, models::SampleModel()));
    for (uint32_t i = 0; i < 4; ++i) {
        const Q_ChildModelRef* c = d.GetChild(i);
        SCOPED_TRACE(c->version);
        EXPECT_EQ(c->version, 100 + i);
        EXPECT_EQ(c->words[0], int32_t(i * 10));
        // The set bit moves with the version: 100 % 3 = 1, 101 % 3 = 2, 102 % 3 = 0 and 103 % 3 =
        // 1, so neighbouring records hold different sets.
        EXPECT_TRUE(c->variantSet.TestBit((100 + i) % 3));
        // Slot data from 101, the independent flag from 102, the random source in 103.
        EXPECT_EQ(c->slotCount, i >= 1 ? 2u : 0u);
        EXPECT_EQ(c->slotSet.TestBit(7), i >= 1 ? 1 : 0);
        // A version 100 record has no slot values to index. The others hold 101 + i at position 1,
        // which is 102 for version 101 and 104 for version 103.
        if (i >= 1) {
            EXPECT_EQ(c->slotValues[1], 101 + i);
        }
        EXPECT_EQ(c->independent, i >= 2 ? 1u : 0u);
        EXPECT_EQ(c->randomSource, i >= 3 ? 1u : 0u);
    }
}

TEST(Q_ModelDefinition, AcceptsOnlyVersions300To302WithTheirCountTables)
{
    // The accepted range is tried in full with its direct neighbours 299 and 303, then with 0 and
    // the largest 32-bit value.
    for (uint32_t version : {299u, 300u, 301u, 302u, 303u, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(version);
        ModelFile m = models::SampleModel();
        m.version = version;
        Q_ModelDefinition d;
        const bool known = version >= 300 && version <= 302;
        EXPECT_EQ(LoadModel(d, m), known);
        if (!known) {
            ExpectEmpty(d);
            continue;
        }
        EXPECT_EQ(d.GetVersion(), int32_t(version));
        // 300 has no slot word; the rest of the file reads the same.
        EXPECT_EQ(d.GetSlotCount(), version == 300 ? 0u : 2u);
        // The texture resources lie behind the event data. Reading the right name here means that
        // the missing slot word of version 300 did not shift the sections before them.
        EXPECT_EQ(d.GetTextureResourceCount(), 1u);
        EXPECT_EQ(NarrowText(*d.GetTextureResource(0)->GetName(2)), "hero_blue.tga");
    }
}

TEST(Q_ModelDefinition, OlderVersionsHaveNoEffectSectionWhateverTheirEffectCount)
{
    for (uint32_t version : {300u, 301u}) {
        SCOPED_TRACE(version);
        ModelFile m = models::SampleModel();
        m.version = version;
        m.effectCount = 3; // the word is there, the section is not
        Q_ModelDefinition d;
        ASSERT_TRUE(LoadModel(d, m));
        EXPECT_EQ(d.GetEffectCount(), 0u);
        EXPECT_EQ(d.GetEffect(0), nullptr);
        EXPECT_EQ(d.GetEffectHandle(0), nullptr);
        EXPECT_EQ(d.GetChildCount(), 4u);
    }
}

TEST(Q_ModelDefinition, KeepsTheEmbeddedBlockOnlyWhenAskedAndThenNeedsItToUnpack)
{
    Q_ModelDefinition d;
    ASSERT_TRUE(LoadModel(d, models::SampleModel(), false));
    EXPECT_EQ(d.GetEmbeddedNames(), nullptr);
    EXPECT_EQ(d.GetEmbeddedValues(), nullptr);
    EXPECT_EQ(d.GetEmbeddedValueCount(), 0u);
    EXPECT_EQ(d.GetAnimationCount(), 2u);

    // Seven bytes or fewer are no packed array: skipped they do no harm.
    for (std::size_t size : {0u, 7u}) {
        SCOPED_TRACE(size);
        ModelFile m = models::SampleModel();
        m.embedded.assign(size, 0);
        EXPECT_TRUE(LoadModel(d, m, false));
        // The same definition loaded well one line before, so the refusal also has to clear that
        // result. The block must be a real packed array once it is to be kept.
        EXPECT_FALSE(LoadModel(d, m, true));
        ExpectEmpty(d);
    }
    // A size past the end of the file fails either way.
    ModelFile m = EmptyModel(302);
    models::Bytes bytes = models::WriteModel(m);
    // The size word of the embedded block starts at byte 25: 4 for the version, 4 for the group
    // id, then 1 + 4 + 12 for the name. The small file holds far fewer than 1000 bytes after it.
    mutation::PutU32(bytes, 4 + 4 + 1 + 4 + 12, 1000); // behind the header name "model"
    TempDir dir;
    EXPECT_FALSE(d.Load(WriteFixture(dir, "m.mdl", bytes), nullptr, 0, false));
    // Skipping the block relies on its size too, so the size has to be checked on both paths.
    EXPECT_FALSE(d.Load(WriteFixture(dir, "m.mdl", bytes), nullptr, 0, true));
}

TEST(Q_ModelDefinition, ReadsTheEventDataOnlyWhenThereAreEvents)
{
    struct Case {
        const char* what;
        uint32_t events;
        uint32_t dataSize;
        bool loads;
    } cases[] = {
        {"no events, no data", 0, 0, true},
        {"one event, no data", 1, 0, false},
        {"one event, its data", 1, 4, true},
        {"no events, a data size but no data", 0, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile m = EmptyModel(302);
        if (c.events)
            m.events.push_back(models::AnimEvent{});
        // Bytes are stored only when there is an event, while the size word below is set as the
        // case gives it. In the last case the word says 16 and no bytes follow, so a loader that
        // skipped 16 bytes would run into the texture resource.
        m.eventData.assign(c.events ? c.dataSize : 0, 0xAB);
        m.eventDataSize = c.dataSize;
        m.textureResources.push_back(models::TextureResource{});
        Q_ModelDefinition d;
        EXPECT_EQ(LoadModel(d, m), c.loads);
        if (c.loads) {
            EXPECT_EQ(d.GetTextureResourceCount(), 1u); // the section after the data
        }
    }
}

TEST(Q_ModelDefinition, RefusesAWrongRecordVersionAndIsLeftEmpty)
{
    using Edit = void (*)(ModelFile&);
    // Child records load in versions 100 to 103, so 99 and 104 are the nearest refused ones. The
    // cases reach from the first animation to the texture resources, so the load breaks off at
    // different depths and has to undo more or less of what it had built.
    struct Case {
        const char* what;
        Edit edit;
    } cases[] = {
        {"animation 101", [](ModelFile& m) { m.animations[0].version = 101; }},
        {"variant 99", [](ModelFile& m) { m.animations[1].variants[0].version = 99; }},
        {"child 99", [](ModelFile& m) { m.children[0].version = 99; }},
        {"child 104", [](ModelFile& m) { m.children[2].version = 104; }},
        {"effect 101", [](ModelFile& m) { m.effects[0].version = 101; }},
        {"bone-box table 101", [](ModelFile& m) { m.boneBoxes.version = 101; }},
        {"bone box 0", [](ModelFile& m) { m.boneBoxes.groups[0][1].version = 0; }},
        {"named record 101", [](ModelFile& m) { m.namedRecords[0].version = 101; }},
        {"event 99", [](ModelFile& m) { m.events[0].version = 99; }},
        {"event 102", [](ModelFile& m) { m.events[1].version = 102; }},
        {"texture resource 1", [](ModelFile& m) { m.textureResources[0].version = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile m = models::SampleModel();
        c.edit(m);
        Q_ModelDefinition d;
        // Loaded with the embedded block, so that names and values are already held when the later
        // record is refused.
        EXPECT_FALSE(LoadModel(d, m, true));
        ExpectEmpty(d);
        EXPECT_TRUE(d.GetFilePath().IsEmpty());
    }
}

TEST(Q_ModelDefinition, ReadsEmptyBoneBoxGroupsAndTables)
{
    ModelFile m = models::SampleModel();
    models::BoneBoxRecord last;
    last.bone = 4;
    // Empty groups stand at the start and between filled ones. The groups hold 0, 1, 0 and 2
    // boxes, so box 1 of group 3 is the third box overall: counted from 0, its running index is 0
    // + 1 + 0 + 1 = 2.
    m.boneBoxes.groups = {{}, {models::BoneBoxRecord{}}, {}, {models::BoneBoxRecord{}, last}};
    Q_ModelDefinition d;
    ASSERT_TRUE(LoadModel(d, m));
    const Q_BoneBoxTable& boxes = d.GetBoneBoxes();
    ASSERT_EQ(boxes.GetGroupCount(), 4u);
    EXPECT_EQ(boxes.GetBoxCount(0), 0u);
    EXPECT_EQ(boxes.GetBoxCount(3), 2u);
    Q_BoneBox box;
    ASSERT_TRUE(boxes.GetBox(3, 1, box));
    EXPECT_EQ(box.GetBone(), 4);
    EXPECT_EQ(d.GetVariantCount(), 3u); // the sections after the table read on

    m.boneBoxes.groups.clear();
    ASSERT_TRUE(LoadModel(d, m));
    // A table without groups is not valid, yet the load succeeds: callers have to expect a
    // definition without bone boxes.
    EXPECT_FALSE(d.GetBoneBoxes().IsValid());
    EXPECT_EQ(d.GetBoneBoxes().GetGroupCount(), 0u);
    EXPECT_EQ(d.GetVariantCount(), 3u);
}

TEST(Q_ModelDefinition, AChildWithoutAVariantSetExistsInNoVariant)
{
    ModelFile m = models::SampleModel();
    // Removes the set itself instead of clearing its bits. TestBit then has to answer 0 for each
    // variant, so a missing set means nowhere and not everywhere.
    m.children[0].variantSet.reset();
    Q_ModelDefinition d;
    ASSERT_TRUE(LoadModel(d, m));
    for (uint32_t v = 0; v < d.GetVariantCount(); ++v)
        EXPECT_FALSE(d.GetChild(0)->variantSet.TestBit(v));
}

TEST(Q_ModelDefinition, LookupsOutsideTheFileGiveNothing)
{
    ModelFile m = models::SampleModel();
    m.animations.push_back(models::ModelAnimation{}); // an animation without variants
    // The model has 2 meshes, so 5 is past the end and -7 is negative; GetVariantMesh turns both
    // into -1, while the raw table keeps them.
    m.variantMeshes = {0, 5, -7};
    m.events[1].payloadOffset = 10; // 4 bytes from 10 run past the 12 bytes of data
    m.events.push_back(models::AnimEvent{});
    // The offset plus the size 8 wraps round to 4 in 32 bits, which is below the 12 bytes of data.
    // A range check on the plain sum would let this payload through.
    m.events[2].payloadOffset = 0xFFFFFFFCu;
    m.events[2].payloadSize = 8;
    Q_ModelDefinition d;
    ASSERT_TRUE(LoadModel(d, m));
    EXPECT_EQ(d.GetVariant(2, 0), nullptr);
    EXPECT_EQ(d.GetVariant(0, 2), nullptr);
    EXPECT_EQ(d.GetVariant(3, 0), nullptr);
    EXPECT_EQ(d.GetVariantMesh(1), -1);
    EXPECT_EQ(d.GetVariantMesh(2), -1);
    EXPECT_EQ(d.GetVariantMesh(3), -1);
    EXPECT_EQ(d.GetVariantMeshes()[1], 5); // stored as read
    // The size output may be null when the caller wants only the pointer.
    EXPECT_NE(d.GetEventPayload(0, nullptr), nullptr);
    EXPECT_EQ(d.GetEventPayload(1, nullptr), nullptr);
    EXPECT_EQ(d.GetEventPayload(2, nullptr), nullptr);
    EXPECT_EQ(d.GetEventPayload(3, nullptr), nullptr);
    EXPECT_EQ(d.GetChild(4), nullptr);
    EXPECT_EQ(d.GetMesh(2), nullptr);
    EXPECT_EQ(d.GetName(2), nullptr);

    Q_ModelDefinition none;
    ASSERT_TRUE(LoadModel(none, EmptyModel(300)));
    EXPECT_EQ(none.GetVariant(0, 0), nullptr);
    EXPECT_EQ(none.GetSkeletonName(), nullptr);
}

TEST(Q_ModelDefinition, ReadsWholeThroughTheScratchBufferOrAsAStream)
{
    TempDir dir;
    const Q_String path = WriteFixture(dir, "m.mdl", models::WriteModel(models::SampleModel()));
    std::vector<uint8_t> scratch(8192);
    // Too small for the file, so the load falls back to reading it as a stream; the embedded names
    // still have to come out right.
    uint8_t small[16];
    Q_ModelDefinition d;
    EXPECT_TRUE(d.Load(path, scratch.data(), uint32_t(scratch.size()), true));
    EXPECT_EQ(d.GetChildCount(), 4u);
    EXPECT_TRUE(d.Load(path, small, sizeof(small), true));
    EXPECT_EQ(NarrowText(*d.GetEmbeddedNames()->GetAt(0)), "alpha");
    EXPECT_FALSE(d.Load(EnginePath(dir / "missing.mdl"), scratch.data(), uint32_t(scratch.size()), false));
    ExpectEmpty(d);
}

TEST(Q_ModelDefinition, LoadsFromTheMountedArchiveItIsGiven)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\hero.mdl", models::WriteModel(models::SampleModel())));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "Models.zpk"), 1, 0);
    ASSERT_NE(mount, nullptr);
    const Q_String path("Models\\hero.mdl");
    std::vector<uint8_t> scratch(8192);
    Q_ModelDefinition d;
    EXPECT_TRUE(d.LoadFrom(path, mount, scratch.data(), uint32_t(scratch.size()), false));
    EXPECT_EQ(d.GetAnimationCount(), 2u);
    // The same buffer, but only 32 bytes of it are offered, which forces the stream path inside
    // the archive; the load after it offers no buffer at all.
    EXPECT_TRUE(d.LoadFrom(path, mount, scratch.data(), 32, false));
    EXPECT_EQ(d.GetEventCount(), 2u);
    EXPECT_TRUE(d.LoadFrom(path, mount, nullptr, 0, false));
    EXPECT_FALSE(d.LoadFrom(Q_String("Models\\other.mdl"), mount, nullptr, 0, false));
    Q_File::UnmountArchive(mount);
}

TEST(Q_ModelDefinition, LoadsItsEffectsFromTheEffectFolderAndPutsTheWorkingDirectoryBack)
{
    // Effect templates are kept in static state that definitions share, so the test starts and
    // ends with none loaded.
    Q_ParticleSystem::UnloadAll();
    TempDir dir;
    models::WriteFile(dir / "EFFECT" / "torch_fire.eff", effects::WriteEffect(effects::SampleEffect(14)));
    models::ModelFile m = models::SampleModel();
    models::EffectRef missing;
    missing.effectFile = "no_such.eff";
    m.effects.push_back(missing);
    const Q_String path = WriteFixture(dir, "m.mdl", models::WriteModel(m));
    // Makes the temporary folder current, so that EFFECT is found below it. The directory is noted
    // before the load and again after it, and the two texts have to agree.
    WorkingDirectory here(dir.Path());
    Q_String before;
    before.SetToCurrentDirectory(false);

    Q_ModelDefinition d;
    ASSERT_TRUE(d.Load(path, nullptr, 0, false));
    Q_String after;
    after.SetToCurrentDirectory(false);
    EXPECT_EQ(NarrowText(after), NarrowText(before));
    const Q_ParticleSystem* fire = Q_ParticleSystem::FromHandle(d.GetEffectHandle(0));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(NarrowText(fire->name), "torch_fire");
    // An effect that does not load leaves its handle null; the model loads.
    EXPECT_EQ(d.GetEffectHandle(1), nullptr);
    EXPECT_EQ(d.GetEffectHandle(2), nullptr);

    // A second model naming the same effect shares its template.
    Q_ModelDefinition again;
    ASSERT_TRUE(again.Load(path, nullptr, 0, false));
    EXPECT_EQ(again.GetEffectHandle(0), d.GetEffectHandle(0));
    Q_ParticleSystem::UnloadAll();
}

TEST(Q_ModelDefinition, DamagedCopiesFailOrLoadAndNeverAllocateHugely)
{
    TempDir dir;
    const models::Bytes good = models::WriteModel(models::SampleModel());
    mutation::MutationPlan plan;
    plan.seed = 302;
    plan.randomCases = 400;
    // Group id, embedded size, embedded value count and the 13 count words:
    // version, group id, the header name "hero" (1 + 4 + 10 bytes), then the
    // embedded block of the packed names and one value.
    const std::size_t embedded = 4 + 4 + 15;
    // The size word at byte 23 takes 4 bytes, so the packed names start at byte 27 and the value
    // count follows them.
    const std::size_t values = embedded + 4 + models::PackStrings({"alpha", "beta"}).size();
    // Past the value count and the single value, 4 bytes each, come the 13 count words, the last
    // one at counts + 48.
    const std::size_t counts = values + 4 + 4;
    plan.fields = {4, embedded, values};
    for (std::size_t w = 0; w < 13; ++w)
        plan.fields.push_back(counts + 4 * w);
    int loaded = 0, refused = 0, index = 0;
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        const Q_String path = WriteFixture(dir, "m.mdl", mutant.bytes);
        Q_ModelDefinition d;
        bool result = false;
        // Measures the allocations of this load alone. The limit grows with the file: a mutant of
        // 1000 bytes may allocate 64 * 1000 + 8192 = 72192 bytes, so a damaged count has to be
        // checked against the data that is left before memory is taken for it.
        AllocationStats stats = Measure([&] { result = d.Load(path, nullptr, 0, true); });
        // Records cost a few times their least size in the file.
        EXPECT_LE(stats.total, 64 * mutant.bytes.size() + 8192) << mutant.what;
        // Every fifth copy again without its embedded block: that skip reads sizes too.
        if (index % 5 == 0) {
            Q_ModelDefinition skipped;
            AllocationStats skipStats = Measure([&] { skipped.Load(path, nullptr, 0, false); });
            EXPECT_LE(skipStats.total, 64 * mutant.bytes.size() + 8192) << mutant.what;
        }
        // The index goes up here, after the test above: that one takes mutants 0, 5, 10 and this
        // one mutants 6, 13, 20, counted from 0. The step has to stay ahead of the continue below,
        // or refused mutants would not be counted.
        if (++index % 7 == 0) {
            Q_ModelDefinition whole;
            // Larger than the file, so it is read whole; the outcome has to match that of the
            // stream.
            std::vector<uint8_t> scratch(mutant.bytes.size() + 16);
            EXPECT_EQ(whole.Load(path, scratch.data(), uint32_t(scratch.size()), true), result)
                << mutant.what;
        }
        if (!result) {
            ++refused;
            ExpectEmpty(d);
            continue;
        }
        ++loaded;
        for (uint32_t e = 0; e < d.GetEventCount(); ++e) {
            uint32_t size = 0;
            const uint8_t* payload = d.GetEventPayload(e, &size);
            if (payload) {
                // A payload that is handed out has to end inside the event data, whatever offset
                // and size the mutant carries.
                ASSERT_LE(payload + size, d.GetEventData() + d.GetEventDataSize()) << mutant.what;
            }
        }
        // A variant without a mesh gives -1, so the mesh count is cast and compared as a signed
        // number; unsigned, -1 would be the largest value and fail.
        for (uint32_t v = 0; v < d.GetVariantCount(); ++v)
            ASSERT_LT(d.GetVariantMesh(v), int32_t(d.GetMeshCount())) << mutant.what;
    }
    EXPECT_GT(loaded, 30);
    EXPECT_GT(refused, 500);
}
