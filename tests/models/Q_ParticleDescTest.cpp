/*
 * Checks particle descriptions as they come out of a loaded effect file: their links, clamped
 * modes, atlas, colours and block fields. Most tests fill EffectDesc records, write them as an
 * effect of a chosen version, load that and look at the resulting list by position. Links are
 * stored as names and become pointers to other descriptions of the same effect, which is what the
 * lookup and cycle tests rely on. The last tests build descriptions directly to check spinning,
 * copying and a failed read.
 */
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"

using effects::EffectDesc;
using effects::EffectFile;

namespace {

class Q_ParticleDescTest : public ParticleTest {
  protected:
    // An effect of the version holding only the given descriptions.
    Q_ParticleSystem* LoadDescs(uint32_t version, const std::vector<EffectDesc>& descs,
                                const std::string& name = "d.eff")
    {
        EffectFile effect;
        effect.version = version;
        effect.descriptions = descs;
        return LoadEffect(name, effect);
    }
};

EffectDesc Named(const std::string& name)
{
    EffectDesc desc;
    desc.name = name;
    return desc;
}

// Steps along the list once per count, so index 0 gives the head and index 1 its successor. Past
// the end the node is null, which stops the loop before the index is tested, and the result is
// null. Many callers use the result unchecked and so must ask for a position they wrote.
Q_ParticleDesc* At(Q_ParticleSystem* effect, uint32_t index)
{
    auto* node = effect->descriptions.head;
    while (node && index--)
        node = node->next;
    return node ? node->item : nullptr;
}

} // namespace

TEST_F(Q_ParticleDescTest, AnOlderChainNameIsTheDefaultLinkOfEveryKey)
{
    EffectDesc a = Named("a");
    a.chainName = "b";
    a.subEmitterName = "nothing";
    // Version 10 stores a single chain name, which becomes one link with key 0. Asking for key 7
    // finds no link of its own and falls back to that one.
    Q_ParticleSystem* effect = LoadDescs(10, {a, Named("b")});
    ASSERT_NE(effect, nullptr);
    Q_ParticleDesc* first = At(effect, 0);
    ASSERT_EQ(first->chainLinks.count, 1u);
    EXPECT_EQ(first->chainLinks.head->item.key, 0u);
    EXPECT_EQ(first->FindChain(7), At(effect, 1));
    // A sub-emitter name that matches no triggered emitter stays unresolved.
    ASSERT_EQ(first->subEmitterLinks.count, 1u);
    EXPECT_EQ(first->FindSubEmitter(0), nullptr);
}

TEST_F(Q_ParticleDescTest, AKeyWithoutALinkFallsBackToTheLastDefaultLink)
{
    EffectDesc a = Named("a");
    // Key 3 has its own link and gives c. Key 9 has none and takes the last link with key 0, which
    // is d. Key 0 itself is a direct match, so the first such link wins and gives b.
    a.chains = {{0, "b"}, {3, "c"}, {0, "d"}};
    Q_ParticleSystem* effect = LoadDescs(11, {a, Named("b"), Named("c"), Named("d")});
    ASSERT_NE(effect, nullptr);
    Q_ParticleDesc* first = At(effect, 0);
    EXPECT_EQ(first->FindChain(3), At(effect, 2));
    EXPECT_EQ(first->FindChain(9), At(effect, 3));
    EXPECT_EQ(first->FindChain(0), At(effect, 1));
    EXPECT_EQ(At(effect, 1)->FindChain(0), nullptr);
}

TEST_F(Q_ParticleDescTest, ModesOutsideTheirRangesAreClamped)
{
    struct Case {
        int32_t collision, orientation, transition;
        int32_t wantCollision, wantOrientation, wantTransition;
    };
    // Collision and transition modes are held to 0 to 4 and orientation types to 0 to 12. The
    // first row turns 9, -3 and 5 into 4, 0 and 4, and the last row is in range and stays as it
    // is.
    const Case cases[] = {
        {9, -3, 5, 4, 0, 4},
        {-1, 13, -7, 0, 12, 0},
        {2, 7, 3, 2, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collision);
        // Each case writes the same file name, so the effect of the previous case is unloaded
        // before the next is read.
        Q_ParticleSystem::UnloadAll();
        EffectDesc desc = Named("x");
        desc.collisionMode = c.collision;
        desc.orientationType = c.orientation;
        desc.transitionMode = c.transition;
        Q_ParticleSystem* effect = LoadDescs(15, {desc});
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(At(effect, 0)->collisionMode, c.wantCollision);
        EXPECT_EQ(At(effect, 0)->orientationType, c.wantOrientation);
        EXPECT_EQ(At(effect, 0)->transitionMode, c.wantTransition);
    }
}

TEST_F(Q_ParticleDescTest, OnlyARecordNamingAnAtlasGetsOne)
{
    effects::AtlasFile atlas;
    atlas.frameCount = 8;
    atlas.columns = 4;
    atlas.triangle = 1;
    WriteAtlas("sparks.atl", atlas);
    // Versions 7 and 12 carry the discarded string and 15 does not. Skipping it wrongly would
    // shift the fields that follow.
    for (uint32_t version : {7u, 12u, 15u}) {
        SCOPED_TRACE(version);
        Q_ParticleSystem::UnloadAll();
        EffectDesc with = Named("with");
        with.atlas = "sparks.atl";
        with.discarded = "old name"; // read and dropped up to version 12
        EffectDesc without = Named("without");
        EffectDesc missing = Named("missing");
        // An atlas that cannot be found does not fail the effect: the description is kept with a
        // null atlas.
        missing.atlas = "nowhere.atl";
        Q_ParticleSystem* effect = LoadDescs(version, {with, without, missing});
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(At(effect, 0)->atlas, nullptr);
        EXPECT_EQ(At(effect, 0)->atlas->frameCount, 8u);
        // The triangle setting comes from the atlas file, so a description without an atlas is
        // never a triangle.
        EXPECT_TRUE(At(effect, 0)->IsTriangle());
        EXPECT_EQ(At(effect, 1)->atlas, nullptr);
        EXPECT_FALSE(At(effect, 1)->IsTriangle());
        EXPECT_EQ(At(effect, 2)->atlas, nullptr);
        EXPECT_EQ(NarrowText(At(effect, 2)->name), "missing");
    }
}

TEST_F(Q_ParticleDescTest, ReadsColoursAndBlockFieldsAsStored)
{
    EffectDesc desc = Named("x");
    desc.startWidth = 2.0f;
    desc.endHeight = 3.0f;
    desc.lifeRange = 0.5f;
    desc.gravity = 1;
    desc.local = 1;
    desc.acceleration = {0.0f, 0.0f, -1.0f};
    desc.sourceBlend = 2;
    desc.destinationBlend = 2;
    desc.startColor = 0x80FF0000u;
    desc.endColor = 0x0000FF00u;
    desc.bounceFactor = 0.25f;
    desc.spinBase = 30.0f;
    Q_ParticleSystem* effect = LoadDescs(15, {desc});
    ASSERT_NE(effect, nullptr);
    const Q_ParticleDesc* d = At(effect, 0);
    EXPECT_EQ(d->startWidth, 2.0f);
    EXPECT_EQ(d->endHeight, 3.0f);
    EXPECT_EQ(d->lifeRange, 0.5f);
    EXPECT_EQ(d->gravity, 1u);
    EXPECT_EQ(d->local, 1u);
    EXPECT_EQ(d->acceleration.z, -1.0f);
    EXPECT_EQ(d->sourceBlend, 2u);
    EXPECT_EQ(d->startColor.packed, 0x80FF0000u);
    // The packed colour holds alpha, red, green and blue from the top byte down. Alpha 0x80 is 128
    // of 255, about 0.502, hence the tolerance, while red 0xFF is exactly 1.
    EXPECT_NEAR(d->startColor.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(d->startColor.r, 1.0f);
    EXPECT_EQ(d->endColor.g, 1.0f);
    EXPECT_EQ(d->endColor.a, 0.0f);
    EXPECT_EQ(d->bounceFactor, 0.25f);
    EXPECT_EQ(d->spinBase, 30.0f);
}

TEST_F(Q_ParticleDescTest, ChainsAndSubEmittersThatComeBackAreCycles)
{
    EffectDesc a = Named("a");
    a.transitionMode = 1;
    // Here a leads to b and b back to a, a cycle from either end. The chain from c reaches d and
    // ends there, so c and d have none.
    a.chains = {{0, "b"}};
    EffectDesc b = Named("b");
    b.transitionMode = 2;
    b.chains = {{0, "a"}};
    EffectDesc c = Named("c");
    c.transitionMode = 1;
    c.chains = {{0, "d"}, {1, "nothing"}};
    EffectDesc d = Named("d");
    d.transitionMode = 3; // a sub-emitter transition looks at no chain
    d.chains = {{0, "c"}};
    Q_ParticleSystem* effect = LoadDescs(15, {a, b, c, d});
    ASSERT_NE(effect, nullptr);
    for (uint32_t i = 0; i < 4; ++i) {
        // The list collects the names met on the way, so every start needs an empty one. A name
        // left from an earlier walk would be taken for a cycle.
        Q_NameList visited(4, 4);
        EXPECT_EQ(At(effect, i)->HasCycle(visited), i < 2) << i;
    }
    EXPECT_TRUE(effect->HasCycle());

    // The sample's smoke starts the burst, which emits smoke again.
    Q_ParticleSystem* sample = LoadEffect("sample.eff", effects::SampleEffect(15));
    ASSERT_NE(sample, nullptr);
    Q_NameList visited(4, 4);
    EXPECT_TRUE(At(sample, 1)->HasCycle(visited));
    EXPECT_EQ(visited.count, 2u); // smoke, burst

    // The first effect is still loaded as d.eff, so this one gets a name of its own.
    Q_ParticleSystem* plain = LoadDescs(15, {c, d}, "plain.eff");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->HasCycle());
}

TEST_F(Q_ParticleDescTest, OnlyTheTurningOrientationTypesSpin)
{
    Q_ParticleDesc desc;
    // The loop covers the whole range that loading clamps to, so types 3 and 6 to 9 are shown to
    // be the spinning ones.
    for (int32_t type = 0; type <= 12; ++type) {
        desc.orientationType = type;
        const bool spinning = type == 3 || type == 6 || type == 7 || type == 8 || type == 9;
        EXPECT_EQ(desc.IsSpinning() != 0, spinning) << type;
    }
}

TEST_F(Q_ParticleDescTest, ACopyHasItsOwnLinksWithTheSameTargets)
{
    Q_ParticleDesc target;
    Q_ParticleDesc source;
    source.name = "src";
    source.life = 7.0f;
    source.chainLinks.AddTail(Q_EmitterLink{&target, 0, "target"});
    source.subEmitterLinks.AddTail(Q_EmitterLink{nullptr, 2, "e"});
    Q_ParticleDesc copy;
    // Assignment must replace the links already there. Adding to them would leave two and keep the
    // stale key 5.
    copy.chainLinks.AddTail(Q_EmitterLink{nullptr, 5, "old"});
    copy = source;
    EXPECT_EQ(NarrowText(copy.name), "src");
    EXPECT_EQ(copy.life, 7.0f);
    ASSERT_EQ(copy.chainLinks.count, 1u);
    EXPECT_NE(copy.chainLinks.head, source.chainLinks.head);
    // Key 4 falls back to the copied link with key 0. The link node is new, but the target is the
    // same object and is not duplicated.
    EXPECT_EQ(copy.FindChain(4), &target);
    EXPECT_EQ(copy.subEmitterLinks.head->item.key, 2u);
}

TEST_F(Q_ParticleDescTest, AShortBlockLeavesTheDescriptionUnchanged)
{
    // The data is one byte shorter than the block, and its filler 0x11 differs from the defaults,
    // so a field taken from a partial read would show.
    const Q_String path =
        WriteFixture(dir, "short.bin", effects::Bytes(Q_ParticleDesc::kBlockSize - 1, 0x11));
    Q_File file;
    ASSERT_TRUE(file.OpenRead(path));
    Q_ParticleDesc desc;
    EXPECT_EQ(desc.Read(file, "", 15), 0);
    EXPECT_EQ(desc.life, 3.0f);
    EXPECT_EQ(desc.startColor.packed, 0xFFFFFFFFu);
    EXPECT_EQ(desc.sourceBlend, 5u);
    EXPECT_EQ(desc.destinationBlend, 6u);
    EXPECT_EQ(desc.bounceFactor, 1.0f);
}
