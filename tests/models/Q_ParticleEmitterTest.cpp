/*
 * Checks what loading makes of an emitter's stored settings: the clamped rate and its interval,
 * the path keys, the initial rotation and the copy of an emitter. A test fills an EffectEmitter,
 * writes it as the single start emitter of an effect, and inspects the emitter that the loaded
 * effect holds. Values such as directions, distances and the interval are worked out during
 * loading, so the expectations are computed by hand from the stored points and numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ParticleTestSupport.h"

using effects::EffectEmitter;
using effects::EffectFile;

namespace {

class Q_ParticleEmitterTest : public ParticleTest {
  protected:
    // The effect owns the emitter returned, and the next call unloads all effects first, so a
    // pointer from an earlier call must not be used after it. The result is null when the load
    // fails or the effect has no start emitter.
    Q_ParticleEmitter* LoadEmitter(const EffectEmitter& emitter, uint32_t version = 15)
    {
        Q_ParticleSystem::UnloadAll();
        EffectFile effect;
        effect.version = version;
        effect.startEmitters = {emitter};
        Q_ParticleSystem* loaded = LoadEffect("e.eff", effect);
        return loaded && loaded->startEmitters.head ? loaded->startEmitters.head->item : nullptr;
    }
};

} // namespace

TEST_F(Q_ParticleEmitterTest, TheRateIsKeptWithinItsLimitsAndGivesTheInterval)
{
    // A rate of 1000 becomes 500 and gives an interval of 0.002 s, while 0 becomes 0.001 and gives
    // 1000 s. NaN must end at the lower limit too, since an unclamped NaN would spread to the
    // interval.
    const struct {
        float stored, rate;
    } cases[] = {{1000.0f, 500.0f},
                 {0.0f, 0.001f},
                 {-5.0f, 0.001f},
                 {20.0f, 20.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.001f}};
    for (const auto& c : cases) {
        EffectEmitter stored;
        stored.rate = c.stored;
        stored.interval = 123.0f; // never used
        Q_ParticleEmitter* emitter = LoadEmitter(stored);
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->rate, c.rate) << c.stored;
        EXPECT_FLOAT_EQ(emitter->interval, 1.0f / c.rate) << c.stored;
    }
}

TEST_F(Q_ParticleEmitterTest, ThePathKeysCarryDirectionsAndDistances)
{
    EffectEmitter stored;
    // The first segment is 5 long with direction (0.6, 0.8, 0), and the second adds 12 along z,
    // which makes 17. The last key starts no segment on an open path.
    stored.path = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}};
    Q_ParticleEmitter* emitter = LoadEmitter(stored);
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->path.count, 3u);
    const Q_EmitterKey& first = emitter->path.head->item;
    const Q_EmitterKey& second = emitter->path.head->next->item;
    const Q_EmitterKey& last = emitter->path.tail->item;
    EXPECT_FLOAT_EQ(first.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(first.direction.y, 0.8f);
    EXPECT_FLOAT_EQ(second.distance, 5.0f);
    EXPECT_EQ(second.index, 1u);
    EXPECT_FLOAT_EQ(last.distance, 17.0f);
    EXPECT_FLOAT_EQ(last.direction.z, 1.0f); // the segment before it
    EXPECT_FLOAT_EQ(emitter->pathLength, 17.0f);

    // A closed loop comes back to the first point.
    stored.pathMode = 2;
    emitter = LoadEmitter(stored);
    ASSERT_NE(emitter, nullptr);
    // The way back from (3, 4, 12) to the origin is 13 long, the root of 9 + 16 + 144, so the
    // length grows from 17 to 30.
    EXPECT_FLOAT_EQ(emitter->pathLength, 30.0f);
    const Q_EmitterKey& back = emitter->path.tail->item;
    EXPECT_FLOAT_EQ(back.direction.x, -3.0f / 13.0f);
    EXPECT_FLOAT_EQ(back.direction.z, -12.0f / 13.0f);
}

TEST_F(Q_ParticleEmitterTest, WithoutPointsThePathIsOneKeyAtTheOrigin)
{
    // A count of zero or below still leaves one key, so the path has a head to read.
    for (int32_t count : {0, -4}) {
        EffectEmitter stored;
        stored.pathCount = count;
        Q_ParticleEmitter* emitter = LoadEmitter(stored);
        ASSERT_NE(emitter, nullptr) << count;
        ASSERT_EQ(emitter->path.count, 1u);
        EXPECT_EQ(emitter->path.head->item.point.x, 0.0f);
        EXPECT_EQ(emitter->pathLength, 0.0f);
    }
    EffectEmitter single;
    single.path = {{1, 2, 3}};
    Q_ParticleEmitter* emitter = LoadEmitter(single);
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->path.count, 1u);
    EXPECT_EQ(emitter->path.head->item.point.z, 3.0f);
    // A single point has no segment, so its direction stays zero instead of being the result of
    // normalising a zero vector.
    EXPECT_EQ(emitter->path.head->item.direction.LengthSquared(), 0.0f);
}

TEST_F(Q_ParticleEmitterTest, TheInitialRotationIsBuiltFromTheStoredAngle)
{
    EffectEmitter stored;
    stored.initialAngle = 180.0f;
    stored.initialAxis = {1.0f, 0.0f, 0.0f};
    stored.followSystem = 0;
    stored.catchUpLimit = 4.0f;
    stored.size = {1, 2, 3};
    stored.orbitAxis = {0, 1, 0};
    Q_ParticleEmitter* emitter = LoadEmitter(stored);
    ASSERT_NE(emitter, nullptr);
    // A quaternion uses half the angle: for 180 degrees w is cos 90 = 0 and the x axis gets sin 90
    // = 1.
    EXPECT_NEAR(emitter->initialRotation.w, 0.0f, 1e-6f);
    EXPECT_NEAR(emitter->initialRotation.x, 1.0f, 1e-6f);
    EXPECT_EQ(emitter->followSystem, 0u);
    EXPECT_EQ(emitter->catchUpLimit, 4.0f);
    EXPECT_EQ(emitter->size.y, 2.0f);
    EXPECT_EQ(emitter->orbitAxis.y, 1.0f);
}

TEST_F(Q_ParticleEmitterTest, ACopyTakesTheSettingsPathAndEvents)
{
    EffectEmitter stored;
    stored.name = "jet";
    stored.path = {{0, 0, 0}, {0, 0, 2}};
    stored.events = {{1.0f, 4, 9, "boom"}};
    stored.speed = 8.0f;
    Q_ParticleEmitter* emitter = LoadEmitter(stored);
    ASSERT_NE(emitter, nullptr);
    Q_ParticleEmitter copy(*emitter);
    EXPECT_EQ(NarrowText(copy.name), "jet");
    EXPECT_EQ(copy.speed, 8.0f);
    EXPECT_EQ(copy.path.count, 2u);
    EXPECT_NE(copy.path.head, emitter->path.head);
    ASSERT_EQ(copy.events.count, 1u);
    EXPECT_EQ(NarrowText(copy.events.head->item.name), "boom");
    // The path nodes are duplicated, but the description is the same pointer as in the source.
    EXPECT_EQ(copy.description, emitter->description);

    Q_NameList visited(4, 4);
    EXPECT_FALSE(copy.HasCycle(visited)); // no description
    EXPECT_TRUE(copy.HasCycle(visited));  // its name is known now
}
