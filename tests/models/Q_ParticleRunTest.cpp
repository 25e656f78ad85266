// Running effects: emitters' emission over explicit time steps, the
// instance's clock, limits and bounds, the instance pool and the draw.
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "Q_EffectPool.h"
#include "TgaWriter.h"

#include <cmath>
#include <vector>

using effects::EffectDesc;
using effects::EffectEmitter;
using effects::EffectFile;

namespace {

// One start emitter of "dot" particles that live long and do not move.
EffectFile OneEmitter(const EffectEmitter& emitter, float life = 100.0f, uint32_t systemLimit = 64)
{
    // The emitter finds its description by name, so both must say "dot". The limit set here caps
    // the whole instance, in addition to the emitter's own limit. A test that expects more than
    // the default 64 particles has to pass a larger one, as the rate limit test does with 1000.
    EffectFile effect;
    effect.settings.particleLimit = systemLimit;
    EffectEmitter e = emitter;
    e.name = "emitter";
    e.descriptionName = "dot";
    effect.startEmitters.push_back(e);
    EffectDesc dot;
    dot.name = "dot";
    dot.life = life;
    effect.descriptions.push_back(dot);
    return effect;
}

// Speed 0 keeps particles where they are born, so positions show placement alone. The default
// limit of 1000 and the duration of 1000 s are large enough that the rate decides the count in
// short runs.
EffectEmitter Continuous(float rate, uint32_t limit = 1000)
{
    EffectEmitter e;
    e.rate = rate;
    e.particleLimit = limit;
    e.speed = 0.0f;
    e.duration = 1000.0f;
    return e;
}

// Drives one instance by ticks in milliseconds that the test chooses, so no result depends on real
// time. Run must come before UpdateTo, Live and FirstEmitter, which use the instance without
// checking it. The pool tests never call Run and leave it null.
class Q_ParticleRunTest : public ParticleTest {
  protected:
    // An instance of the effect, started at tick 0.
    Q_ParticleSystem& Run(const EffectFile& effect, const std::string& name = "run.eff")
    {
        Q_ParticleSystemHandle handle = Q_ParticleSystem::Load(WriteEffect(name, effect), 0);
        EXPECT_NE(handle, nullptr);
        // The template comes from the file, and the instance is a separate object made from it.
        // Calling Run again destroys the previous instance, so references and particle pointers
        // taken from it are dead.
        instance = std::make_unique<Q_ParticleSystem>();
        EXPECT_EQ(instance->Instantiate(handle), 1);
        instance->Start(0);
        return *instance;
    }
    void UpdateTo(uint32_t tick) { instance->Update(view, matrix, tick); }
    // Counts the particles of all emitters together, as the part of the instance's pool that is
    // not free.
    uint32_t Live() const { return instance->particleLimit - instance->GetFreeCount(); }
    Q_ParticleEmitter* FirstEmitter() const
    {
        return instance->emitterInstances.head ? &instance->emitterInstances.head->item : nullptr;
    }
    void TearDown() override
    {
        // The updates queued particles; nothing draws them here.
        Q_ParticleSystem::RenderAll();
        // The queue is emptied while the instance that filled it still exists, and the instance
        // goes before the base fixture cleans up.
        instance.reset();
        ParticleTest::TearDown();
    }

    std::unique_ptr<Q_ParticleSystem> instance;
    Q_LookAt view{};
    Q_Matrix4 matrix;
};

} // namespace

TEST_F(Q_ParticleRunTest, EmitsAtItsRateOverExplicitSteps)
{
    // At ten a second, 0.5 s gives 5 particles and the full second gives 10. Nothing dies, because
    // the life is 100 s.
    Run(OneEmitter(Continuous(10.0f)));
    UpdateTo(500);
    EXPECT_EQ(Live(), 5u);
    UpdateTo(1000);
    EXPECT_EQ(Live(), 10u);
}

TEST_F(Q_ParticleRunTest, UsesRatesOutsideItsLimitsAsTheLimits)
{
    // The rate of 1000 is clamped to 500. Both particle limits are 1000, so neither of them can be
    // what stops the count at 500.
    Run(OneEmitter(Continuous(1000.0f), 100.0f, 1000));
    UpdateTo(1000);
    EXPECT_EQ(Live(), 500u);
}

TEST_F(Q_ParticleRunTest, StopsAtTheEmittersParticleLimit)
{
    // One second at this rate would give 100 particles, and the pool has room for 64, so the 7
    // comes from the emitter's limit.
    Run(OneEmitter(Continuous(100.0f, 7)));
    UpdateTo(1000);
    EXPECT_EQ(Live(), 7u);
}

TEST_F(Q_ParticleRunTest, EmitsNothingOnceTheSystemsPoolIsUsedUp)
{
    // The emitter's own limit is 1000 and 100 births are due, but the instance holds 5, so
    // emission ends when the free list is empty.
    Run(OneEmitter(Continuous(100.0f), 100.0f, 5));
    UpdateTo(1000);
    EXPECT_EQ(instance->GetFreeCount(), 0u);
    EXPECT_EQ(FirstEmitter()->particles.count, 5u);
}

TEST_F(Q_ParticleRunTest, BurstsItsLimitInTheFirstActiveFrameAndNoneAfter)
{
    EffectEmitter burst = Continuous(1.0f, 20);
    // In this mode the limit is the size of the burst. Emission by rate would have added about
    // five more by tick 5000, which the second count rules out.
    burst.emissionMode = Q_ParticleEmitter::kBurst;
    Run(OneEmitter(burst));
    UpdateTo(100);
    EXPECT_EQ(Live(), 20u);
    UpdateTo(5000);
    EXPECT_EQ(Live(), 20u);
}

TEST_F(Q_ParticleRunTest, ABurstOfMoreParticlesThanTheSystemHoldsTakesWhatItsPoolHas)
{
    // A damaged file's burst of four billion particles into a pool of 64.
    EffectEmitter burst = Continuous(1.0f, 0xFFFFFFFFu);
    // The burst must end with the pool and not count on to its limit. The emitter is inactive
    // afterwards, so it does not wait for room to emit the rest.
    burst.emissionMode = Q_ParticleEmitter::kBurst;
    Run(OneEmitter(burst));
    UpdateTo(100);
    EXPECT_EQ(Live(), 64u);
    EXPECT_EQ(instance->GetFreeCount(), 0u);
    EXPECT_FALSE(FirstEmitter()->active);
}

TEST_F(Q_ParticleRunTest, KeepsFullByRefillingAsParticlesDie)
{
    EffectEmitter full = Continuous(1.0f, 10);
    full.emissionMode = Q_ParticleEmitter::kKeepFull;
    // Particles born in the update to tick 100 are 0.6 s old at tick 700, past their life of 0.5
    // s. Dying and refilling happen within the same update, so the count is back at 10 when it
    // returns.
    Run(OneEmitter(full, 0.5f));
    UpdateTo(100);
    EXPECT_EQ(Live(), 10u);
    UpdateTo(700); // the first ten died, ten new ones take their place
    EXPECT_EQ(Live(), 10u);
}

TEST_F(Q_ParticleRunTest, WaitsOutTheStartDelayAndRunsOnWithWhatIsLeftOfTheFrame)
{
    EffectEmitter delayed = Continuous(10.0f);
    delayed.startDelay = 1.0f;
    // The updates to 400 and 800 lie inside the delay. The one to 1200 covers 0.4 s, of which 0.2
    // s are left to wait and 0.2 s are spent emitting, which gives two particles. The age counts
    // from the end of the delay.
    Run(OneEmitter(delayed));
    UpdateTo(400);
    UpdateTo(800);
    EXPECT_EQ(Live(), 0u);
    UpdateTo(1200); // passes the delay with 0.2 s to spare
    EXPECT_EQ(Live(), 2u);
    EXPECT_NEAR(FirstEmitter()->age, 0.2f, 1e-4f);
}

TEST_F(Q_ParticleRunTest, PlacesParticlesAlongASequentialLine)
{
    EffectEmitter line = Continuous(1.0f, 10);
    line.shape = Q_ParticleEmitter::kLine;
    line.sequential = 1;
    line.sequentialStep = 0.25f;
    line.size = {4.0f, 0.0f, 0.0f};
    Run(OneEmitter(line));
    // Rate 1 with updates one second apart gives one birth per update, and the list keeps them in
    // order of birth.
    for (uint32_t tick = 1000; tick <= 6000; tick += 1000)
        UpdateTo(tick);
    std::vector<float> xs;
    for (auto* node = FirstEmitter()->particles.head; node; node = node->next)
        xs.push_back(node->item->localPosition.x);
    const std::vector<float> expected{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 1.0f};
    ASSERT_EQ(xs.size(), expected.size());
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], expected[i], 1e-4f) << i;
}

TEST_F(Q_ParticleRunTest, TravelsBackAndForthAlongItsPath)
{
    EffectEmitter walker = Continuous(0.001f);
    walker.pathMode = Q_ParticleEmitter::kPathBackAndForth;
    walker.path = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}};
    // The path is 10 long. After 2.5 s the emitter has covered 10 and is at the far end, after
    // 3.75 s it has covered 15 and is at 5 on the way back, and after 5 s it has covered 20 and is
    // at the start.
    walker.pathSpeed = 4.0f;
    Run(OneEmitter(walker));
    UpdateTo(2500);
    EXPECT_NEAR(FirstEmitter()->position.x, 10.0f, 1e-3f);
    UpdateTo(3750);
    EXPECT_NEAR(FirstEmitter()->position.x, 5.0f, 1e-3f);
    UpdateTo(5000);
    EXPECT_NEAR(FirstEmitter()->position.x, 0.0f, 1e-3f);
}

TEST_F(Q_ParticleRunTest, PlacesAParticleWhereTheEmitterWasAtItsBirth)
{
    // Rate 20: in a 0.1 s frame one particle is born 0.05 s before the end.
    EffectEmitter mover = Continuous(20.0f);
    mover.speed = 1.0f;
    // The path runs along x and the particles fly along y, so the two effects can be read apart: x
    // tells where the emitter was at the birth, y how long the particle has flown.
    mover.path = {{0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}};
    mover.pathSpeed = 10.0f;
    Run(OneEmitter(mover));
    UpdateTo(100);
    ASSERT_EQ(Live(), 2u);
    Q_Particle* first = FirstEmitter()->particles.head->item;
    // Born at x = 0.5 (0.05 s into the frame) and moved along +Y for 0.05 s.
    EXPECT_NEAR(first->centre.x, 0.5f, 1e-3f);
    EXPECT_NEAR(first->centre.y, 0.05f, 1e-3f);
    // The second is born at the frame's end.
    EXPECT_NEAR(FirstEmitter()->particles.tail->item->centre.x, 1.0f, 1e-2f);
}

TEST_F(Q_ParticleRunTest, TakesAnEarlierTickAsNoTimeAndGoesOnFromIt)
{
    Run(OneEmitter(Continuous(8.0f)));
    UpdateTo(1000);
    // Going back adds no particles but becomes the new reference tick. The next update to 1000
    // therefore counts 0.5 s again and adds four to the eight. If the old tick were kept, it would
    // count nothing.
    UpdateTo(500);
    EXPECT_EQ(Live(), 8u);
    EXPECT_EQ(instance->previousTick, 500u);
    UpdateTo(1000);
    EXPECT_EQ(Live(), 12u);
}

TEST_F(Q_ParticleRunTest, RunsItsClockAtItsSpeed)
{
    struct Case {
        float speed;
        uint32_t live;
    } cases[] = {{2.0f, 8u}, {0.0f, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Run(OneEmitter(Continuous(8.0f)));
        // At speed 2 the 500 ms count as a full second and give 8 particles. At speed 0 no time
        // passes and none are born.
        instance->speed = c.speed;
        UpdateTo(500);
        EXPECT_EQ(Live(), c.live);
    }
}

TEST_F(Q_ParticleRunTest, BoundsAnEmptySystemAtItsPositionWithSizeZero)
{
    EffectEmitter late = Continuous(10.0f);
    // The long delay keeps the system empty at tick 100. With no particles to enclose, the box
    // must shrink to a point at the position set below.
    late.startDelay = 100.0f;
    Run(OneEmitter(late));
    instance->SetPosition(Q_Vec3(3.0f, 4.0f, 5.0f));
    UpdateTo(100);
    EXPECT_EQ(instance->bounds.centre.x, 3.0f);
    EXPECT_EQ(instance->bounds.centre.z, 5.0f);
    EXPECT_EQ(instance->bounds.halfExtents.LengthSquared(), 0.0f);
}

TEST_F(Q_ParticleRunTest, StartsItsEmittersOnceWhenStartedTwice)
{
    Run(OneEmitter(Continuous(10.0f)));
    // Run has already started the instance, so this call must not add a second set of emitters.
    instance->Start(0);
    EXPECT_EQ(instance->emitterInstances.count, 1u);
}

TEST_F(Q_ParticleRunTest, StopsAfterTheLastParticleOfAOneShotDiesAndPlaysAgainWhenStarted)
{
    EffectEmitter burst = Continuous(1.0f, 3);
    burst.emissionMode = Q_ParticleEmitter::kBurst;
    Run(OneEmitter(burst, 0.5f));
    UpdateTo(100);
    EXPECT_EQ(Live(), 3u);
    UpdateTo(1000);
    EXPECT_EQ(Live(), 0u);
    // The particles are gone at tick 1000, and the check that the system has stopped and dropped
    // its emitters follows one more update.
    UpdateTo(1100);
    EXPECT_EQ(instance->started, 0u);
    EXPECT_EQ(instance->emitterInstances.count, 0u);
    // Starting builds the emitters anew, so the burst fires again. The tick given here is the new
    // reference, so the update that follows covers 100 ms and not the time since the stop.
    instance->Start(2000);
    instance->Update(view, matrix, 2100);
    EXPECT_EQ(Live(), 3u);
}

TEST_F(Q_ParticleRunTest, LetsParticlesFinishAfterAStopAndDropsThemOnAReset)
{
    Run(OneEmitter(Continuous(10.0f)));
    UpdateTo(500);
    // Without the stop five more particles would be born by tick 1000. The five that are alive
    // stay, as their life is 100 s, until Reset drops them together with the emitters.
    instance->Stop();
    UpdateTo(1000);
    EXPECT_EQ(Live(), 5u);
    instance->Reset();
    EXPECT_EQ(Live(), 0u);
    EXPECT_EQ(instance->emitterInstances.count, 0u);
}

TEST_F(Q_ParticleRunTest, MovesLocalParticlesWithTheirSystem)
{
    EffectFile effect = OneEmitter(Continuous(10.0f));
    // A local particle keeps its place relative to the system. Its own speed is 0, so the whole
    // change of 5 in x comes from moving the system.
    effect.descriptions[0].local = 1;
    Run(effect);
    UpdateTo(100);
    ASSERT_EQ(Live(), 1u);
    Q_Particle* particle = FirstEmitter()->particles.head->item;
    const float before = particle->centre.x;
    instance->SetPosition(Q_Vec3(5.0f, 0.0f, 0.0f));
    UpdateTo(200);
    EXPECT_NEAR(particle->centre.x - before, 5.0f, 1e-3f);
}

TEST_F(Q_ParticleRunTest, StartsASubEmitterWhereAParticleDiesAndRemovesItWhenFinished)
{
    // One dot is born at 1000 and lives 0.15 s, so it is dead at 1200. The next one would be due
    // at 2000 at the earliest, after the last update here, so the later counts show the pop alone.
    EffectFile effect = OneEmitter(Continuous(1.0f, 1), 0.15f);
    effect.descriptions[0].transitionMode = Q_ParticleDesc::kSubEmitterAtEnd;
    effect.descriptions[0].subEmitters = {{0, "pop"}};
    EffectEmitter pop = Continuous(1.0f, 4);
    pop.name = "pop";
    pop.descriptionName = "ash";
    pop.emissionMode = Q_ParticleEmitter::kBurst;
    effect.triggeredEmitters.push_back(pop);
    EffectDesc ash;
    ash.name = "ash";
    // The four ash particles appear in the update to 1300 and live 0.25 s, so the loop up to 1800
    // outlasts them and the finished pop can be removed.
    ash.life = 0.25f;
    effect.descriptions.push_back(ash);
    Run(effect);
    UpdateTo(1000); // the first particle is born
    UpdateTo(1200); // and dies: the pop waits for the next update
    EXPECT_EQ(instance->emitterInstances.count, 2u);
    UpdateTo(1300);
    EXPECT_EQ(Live(), 4u + 0u);
    for (uint32_t tick = 1400; tick <= 1800; tick += 100)
        UpdateTo(tick);
    EXPECT_EQ(instance->emitterInstances.count, 1u); // the pop finished
}

TEST_F(Q_ParticleRunTest, InstantiatesOnlyLoadedTemplates)
{
    Q_ParticleSystem system;
    EXPECT_EQ(system.Instantiate(nullptr), 0);
    EXPECT_EQ(system.instantiated, 0u);
}

TEST_F(Q_ParticleRunTest, BuildsAParticleArrayOfTheLimitAndNoLargerThanItsMaximum)
{
    Q_ParticleSystem system;
    // A limit of 0 is raised to 1, so the array is not left empty.
    system.SetMaxParticles(0);
    EXPECT_EQ(system.GetFreeCount(), 1u);
    // The limit comes from the file, and capping it keeps a huge value there from setting the size
    // of the allocation.
    Run(OneEmitter(Continuous(1.0f), 1.0f, 0xFFFFFFFFu), "huge.eff");
    EXPECT_EQ(instance->particleLimit, Q_ParticleSystem::kMaxParticleLimit);
    EXPECT_EQ(instance->GetFreeCount(), Q_ParticleSystem::kMaxParticleLimit);
}

TEST_F(Q_ParticleRunTest, EmitsForItsDurationOnly)
{
    EffectEmitter once = Continuous(10.0f);
    once.emissionMode = Q_ParticleEmitter::kForDuration;
    once.duration = 0.5f;
    Run(OneEmitter(once));
    // No particle dies in this second, so the live count is the number emitted. A continuous
    // emitter would reach about ten.
    for (uint32_t tick = 100; tick <= 1000; tick += 100)
        UpdateTo(tick);
    const uint32_t live = Live();
    EXPECT_GE(live, 3u);
    EXPECT_LE(live, 4u);
    EXPECT_EQ(FirstEmitter()->active, 0u);
}

TEST_F(Q_ParticleRunTest, PausesBetweenTheOnPartsOfItsCycle)
{
    EffectEmitter cycle = Continuous(10.0f);
    cycle.emissionMode = Q_ParticleEmitter::kOnOff;
    cycle.duration = 0.5f;
    cycle.offTime = 1.0f;
    Run(OneEmitter(cycle));
    bool paused = false;
    for (uint32_t tick = 100; tick <= 3000; tick += 100) {
        UpdateTo(tick);
        // The pause comes and goes within the cycle, so it is looked for after each update. A
        // single look at the end could fall into an emitting part.
        paused = paused || FirstEmitter()->paused;
    }
    EXPECT_TRUE(paused);
    EXPECT_GT(Live(), 0u);
    // A cycle lasts 1.5 s, of which 0.5 s emit, so about a third of the 30 are expected.
    EXPECT_LT(Live(), 30u); // fewer than a continuous emitter's 30
}

namespace {

struct FiredEvent {
    uint8_t* data;
    uint32_t value;
};
// The hook is a free function without state of its own, so it records here. A test that uses it
// must clear the list first.
std::vector<FiredEvent> g_fired;

void RecordEvent(uint8_t* data, uint32_t value, Q_ParticleSystem*)
{
    g_fired.push_back({data, value});
}

} // namespace

TEST_F(Q_ParticleRunTest, FiresEachEventOnceItsTimeHasComeAndNeverPointsPastTheUserData)
{
    EffectEmitter timed = Continuous(1.0f);
    // The second number is an offset into the user data. Offset 2 points at the byte 3 below.
    // Offset 100 lies past the four bytes, so that event still fires with its value 8 but carries
    // a null pointer.
    timed.events = {{0.25f, 2, 7, "flash"}, {0.5f, 100, 8, "far"}};
    EffectFile effect = OneEmitter(timed);
    effect.userData = {1, 2, 3, 4};
    g_fired.clear();
    Q_ParticleEmitter::SetEventHook(RecordEvent);
    Run(effect);
    UpdateTo(200);
    EXPECT_TRUE(g_fired.empty());
    // This update passes 0.25 s and the next passes 0.5 s, so one event falls in each. The update
    // to 2000 must add nothing.
    UpdateTo(300);
    UpdateTo(1000);
    UpdateTo(2000);
    // The hook belongs to the class and would outlast this test. It is removed before the
    // assertions, since a failing ASSERT leaves the test at once.
    Q_ParticleEmitter::SetEventHook(nullptr);
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[0].value, 7u);
    ASSERT_NE(g_fired[0].data, nullptr);
    EXPECT_EQ(*g_fired[0].data, 3);
    EXPECT_EQ(g_fired[1].value, 8u);
    EXPECT_EQ(g_fired[1].data, nullptr);
}

// ---- the instance pool ----

TEST_F(Q_ParticleRunTest, PoolMakes512InstancesForACountOf0)
{
    Q_EffectPool pool;
    pool.Init(0);
    EXPECT_EQ(pool.capacity, 512u);
    EXPECT_EQ(pool.GetFreeCount(), 512u);
}

TEST_F(Q_ParticleRunTest, PoolRefusesAcquiresBeyondItsSizeAndNullsTheSlotOnRelease)
{
    Q_ParticleSystemHandle handle =
        Q_ParticleSystem::Load(WriteEffect("pool.eff", OneEmitter(Continuous(1.0f))), 0);
    // The owners outlive the pool, which empties their slots when it goes.
    std::vector<Q_ParticleSystem*> slots(401, nullptr);
    Q_EffectPool pool;
    pool.Init(400);
    for (int i = 0; i < 400; ++i) {
        // The pool is given the address of the slot so that it can null it later. The vector has
        // its full size from the start because growing it would move the slots.
        slots[i] = pool.Acquire(handle, &slots[i]);
        ASSERT_NE(slots[i], nullptr) << i;
    }
    EXPECT_EQ(pool.Acquire(handle, &slots[400]), nullptr);
    EXPECT_EQ(slots[0]->started, 1u);
    EXPECT_NE(slots[0], slots[1]);
    // Instances of one template must not share particles, so each has its own array.
    EXPECT_NE(slots[0]->particleArray, slots[1]->particleArray);
    Q_ParticleSystem* first = slots[0];
    pool.Release(first);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(first->started, 0u);
    EXPECT_EQ(pool.GetActiveCount(), 399u);
    // A second release of the same instance changes nothing.
    pool.Release(first);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // One instance is free and it is the one just released, so this acquire must return it. A
    // second release that had put it on the free list again would have shown as a count of 2.
    EXPECT_EQ(pool.Acquire(handle, &slots[400]), first);
    EXPECT_EQ(pool.Acquire(nullptr, &slots[0]), nullptr);

    // Destroying the instances takes them from their owners.
    pool.Clear();
    for (Q_ParticleSystem* slot : slots)
        ASSERT_EQ(slot, nullptr);
}

TEST_F(Q_ParticleRunTest, PoolKeepsRefusedEffectsOnTheFreeList)
{
    Q_ParticleSystemHandle handle =
        Q_ParticleSystem::Load(WriteEffect("lvl.eff", OneEmitter(Continuous(1.0f))), 0);
    // This changes the loaded template itself. The level makes the pool refuse the effect, and the
    // refusal must not use up an instance, so both stay free.
    Q_ParticleSystem::FromHandle(handle)->level = 300;
    Q_EffectPool pool;
    pool.Init(2);
    Q_ParticleSystem* slot = nullptr;
    EXPECT_EQ(pool.Acquire(handle, &slot), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 2u);
}

namespace {

// Where the live particles of every emitter of the instance are, in order.
std::vector<Q_Vec3> ParticlePlaces(const Q_ParticleSystem& instance)
{
    // Goes through the emitters in list order and through the particles of each in list order, so
    // two equal runs can be compared index by index.
    std::vector<Q_Vec3> places;
    for (auto* emitter = instance.emitterInstances.head; emitter; emitter = emitter->next)
        for (auto* particle = emitter->item.particles.head; particle; particle = particle->next)
            places.push_back(particle->item->position);
    return places;
}

// Compares the two instances exactly, without a tolerance: the late one must go through the very
// same calculations. The size check comes before the loop because the loop indexes both lists by
// the length of the first.
void ExpectSameRun(const Q_ParticleSystem& eager, const Q_ParticleSystem& late)
{
    EXPECT_EQ(late.started, eager.started);
    EXPECT_EQ(late.lastTick, eager.lastTick);
    EXPECT_EQ(late.previousTick, eager.previousTick);
    EXPECT_EQ(late.particleLimit, eager.particleLimit);
    EXPECT_EQ(late.GetFreeCount(), eager.GetFreeCount());
    EXPECT_EQ(late.emitterInstances.count, eager.emitterInstances.count);
    const std::vector<Q_Vec3> a = ParticlePlaces(eager), b = ParticlePlaces(late);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].x, a[i].x) << i;
        EXPECT_EQ(b[i].y, a[i].y) << i;
        EXPECT_EQ(b[i].z, a[i].z) << i;
    }
}

} // namespace

TEST_F(Q_ParticleRunTest, AHeldInstanceStartedLateRunsAsOneAcquiredAtTheHoldsTick)
{
    EffectEmitter spray = Continuous(40.0f);
    spray.speed = 3.0f;
    Q_ParticleSystemHandle handle = Q_ParticleSystem::Load(WriteEffect("held.eff", OneEmitter(spray)), 0);
    Q_EffectPool eagerPool, latePool;
    eagerPool.Init(4);
    latePool.Init(4);
    Q_ParticleSystem* eager = nullptr;
    Q_ParticleSystem* late = nullptr;
    // The eager pool starts its instance at this tick. The held one must end up with the same
    // clock although it is started later.
    eagerPool.startTick = 1000;
    eager = eagerPool.Acquire(handle, &eager);
    ASSERT_NE(eager, nullptr);
    Q_EffectHold hold;
    // A hold promises a place without starting anything: it counts as active and lowers the free
    // count to 3, but the started count stays 0.
    ASSERT_TRUE(latePool.Hold(handle, hold));
    EXPECT_EQ(latePool.GetActiveCount(), 1u);
    EXPECT_EQ(latePool.GetStartedCount(), 0u);
    EXPECT_EQ(latePool.GetFreeCount(), 3u);

    // Other work between the hold and the first draw leaves the start as it was.
    latePool.startTick = 5;
    // The tick passed here decides the start, not the pool's startTick, which was just set to 5.
    // Starting uses up the hold and empties its handle, so the place moves from held to started
    // and the active count stays 1.
    late = latePool.StartHeld(hold, &late, 1000);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(hold.handle, nullptr);
    EXPECT_EQ(latePool.GetStartedCount(), 1u);
    EXPECT_EQ(latePool.GetActiveCount(), 1u);
    ExpectSameRun(*eager, *late);

    // The first drawn frames: the same particles in the same places.
    for (uint32_t tick : {1700u, 1733u, 2400u}) {
        SCOPED_TRACE(tick);
        // Both instances draw from one shared random generator. Seeding it before each update
        // gives them the same numbers, otherwise the second would continue where the first
        // stopped.
        Q_ParticleSystem::GetRandom().Seed(7);
        eager->Update(view, matrix, tick);
        Q_ParticleSystem::GetRandom().Seed(7);
        late->Update(view, matrix, tick);
        ExpectSameRun(*eager, *late);
    }
    EXPECT_FALSE(ParticlePlaces(*late).empty());
    // The pools are locals and go before TearDown runs, so the queue is emptied while their
    // instances still exist.
    Q_ParticleSystem::RenderAll();
}

TEST_F(Q_ParticleRunTest, PoolHoldsPlacesAsItHandsOutInstancesAndVoidsThemWhenCleared)
{
    Q_ParticleSystemHandle handle =
        Q_ParticleSystem::Load(WriteEffect("holds.eff", OneEmitter(Continuous(1.0f))), 0);
    Q_EffectPool pool;
    pool.Init(3);
    Q_EffectHold first, second, third, fourth;
    ASSERT_TRUE(pool.Hold(handle, first));
    ASSERT_TRUE(pool.Hold(handle, second));
    Q_ParticleSystem* slot = nullptr;
    // With two holds and this instance, all three places are taken.
    slot = pool.Acquire(handle, &slot);
    ASSERT_NE(slot, nullptr);
    // Every instance is promised: neither a hold nor an acquire gets one.
    EXPECT_FALSE(pool.Hold(handle, third));
    EXPECT_EQ(third.handle, nullptr);
    Q_ParticleSystem* none = nullptr;
    EXPECT_EQ(pool.Acquire(handle, &none), nullptr);
    EXPECT_EQ(pool.GetActiveCount(), 3u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    // A dropped place is free again.
    pool.Drop(first);
    EXPECT_FALSE(pool.IsHeld(first));
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_TRUE(pool.Hold(handle, third));
    EXPECT_FALSE(pool.Hold(nullptr, fourth));

    // The admission test refuses holds as it refuses acquires.
    Q_ParticleSystem::FromHandle(handle)->level = 300;
    // Dropping this hold frees a place, so the refusal that follows comes from the level and not
    // from a full pool.
    pool.Drop(third);
    EXPECT_FALSE(pool.Hold(handle, fourth));
    Q_ParticleSystem::FromHandle(handle)->level = 0;

    // Clearing the pool voids the holds it gave: they start nothing.
    pool.Clear();
    pool.Init(3);
    // The new pool has the same size as the old one, but a hold from before the clear must not
    // match a place in it.
    EXPECT_FALSE(pool.IsHeld(second));
    Q_ParticleSystem* held = nullptr;
    EXPECT_EQ(pool.StartHeld(second, &held, 0), nullptr);
    EXPECT_EQ(pool.GetActiveCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 3u);
    // Clearing also nulled the slot of the instance that was handed out.
    EXPECT_EQ(slot, nullptr);
}

TEST_F(Q_ParticleRunTest, PoolTakesBackOnlyItsOwnHandedOutInstances)
{
    Q_ParticleSystemHandle handle =
        Q_ParticleSystem::Load(WriteEffect("own.eff", OneEmitter(Continuous(1.0f))), 0);
    Q_EffectPool pool, other;
    pool.Init(2);
    other.Init(2);
    Q_ParticleSystem* mine = nullptr;
    Q_ParticleSystem* theirs = nullptr;
    mine = pool.Acquire(handle, &mine);
    theirs = other.Acquire(handle, &theirs);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    // This instance belongs to no pool. Releasing it, one of another pool or null must leave this
    // pool's count at 1 and the other owner's slot filled.
    Q_ParticleSystem loose;
    pool.Release(theirs);
    pool.Release(&loose);
    pool.Release(nullptr);
    EXPECT_EQ(pool.GetActiveCount(), 1u);
    EXPECT_NE(theirs, nullptr);
    pool.Release(mine);
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(pool.GetActiveCount(), 0u);
}

// ---- drawing ----

class Q_ParticleDrawTest : public Q_ParticleRunTest {};

TEST_F(Q_ParticleDrawTest, DrawsQueuedParticlesInBatchesOf500)
{
    HeadlessRasterizer device;
    START_HEADLESS(device, 64, 64);
    Q_ParticleSystem::InitModule();
    // One particle more than a batch holds, so the draw splits into 500 and 1. Each particle is
    // two triangles, which makes 1002. The instance limit of 600 below leaves room for the whole
    // burst.
    EffectEmitter burst = Continuous(1.0f, 501);
    burst.emissionMode = Q_ParticleEmitter::kBurst;
    Run(OneEmitter(burst, 10.0f, 600));
    UpdateTo(100);
    EXPECT_EQ(Q_ParticleSystem::GetQueuedCount(), 501u);
    // Resets the counter so that it holds the triangles of the following draw alone.
    Rast_ResetTriangleCount();
    Q_ParticleSystem::RenderAll();
    EXPECT_EQ(Q_ParticleSystem::GetLastBatchCount(), 2u);
    EXPECT_EQ(Rast_GetTriangleCount(), 1002u);
    EXPECT_EQ(Q_ParticleSystem::GetQueuedCount(), 0u);
    // An empty queue draws nothing.
    Q_ParticleSystem::RenderAll();
    EXPECT_EQ(Q_ParticleSystem::GetLastBatchCount(), 0u);
}

TEST_F(Q_ParticleDrawTest, DrawsTheDebugGizmosOfARunningSystem)
{
    HeadlessRasterizer device;
    START_HEADLESS(device, 64, 64);
    Q_ParticleSystem::InitModule();
    EffectEmitter walker = Continuous(10.0f);
    walker.path = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    walker.pathMode = Q_ParticleEmitter::kPathLoop;
    Run(OneEmitter(walker));
    Q_ParticleSystem::SetDebugFlags(1, 1, 1);
    Rast_ResetTriangleCount();
    UpdateTo(100);
    // The flags are set on the class and not on the instance, so they are cleared right after the
    // update to keep the gizmos out of later tests.
    Q_ParticleSystem::SetDebugFlags(0, 0, 0);
    EXPECT_EQ(Live(), 1u);
    EXPECT_EQ(Rasterizer_WorldMatrix.m[12], 0.0f); // the world matrix is put back
    Q_ParticleSystem::RenderAll();
    EXPECT_EQ(Q_ParticleSystem::GetLastBatchCount(), 1u);
}

TEST_F(Q_ParticleDrawTest, DrawsAParticleThroughItsTexturesRoundAlphaFade)
{
    HeadlessRasterizer device;
    START_HEADLESS(device, 64, 64);
    Q_ParticleSystem::InitModule();
    // A white texture whose alpha falls from 255 at the centre to 0 at the
    // inscribed circle's rim, as particle textures do.
    constexpr uint32_t kSide = 32;
    images::ImageRgba dot(kSide, kSide);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            // Maps pixel centres to -1 to 1 across the image: x = 0 gives -0.96875 and x = 15
            // gives -0.03125. The four middle pixels are about 0.044 from the centre and get alpha
            // 244. A corner is about 1.37 away, where the fade would be negative and is held at 0.
            const float dx = (static_cast<float>(x) + 0.5f) / (kSide / 2.0f) - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / (kSide / 2.0f) - 1.0f;
            const float fade = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            dot.At(x, y) = images::Rgba(255, 255, 255, static_cast<uint32_t>(255.0f * fade + 0.5f));
        }
    images::TgaOptions options;
    // The image needs 32 bits per pixel for its alpha to be stored.
    options.bitsPerPixel = 32;
    models::WriteFile(dir / "dot.tga", images::EncodeTga(dot, options));
    effects::AtlasFile atlas;
    atlas.texture = "dot.tga";
    WriteAtlas("dot.atl", atlas);
    EffectFile effect = OneEmitter(Continuous(1.0f, 1));
    effect.descriptions[0].atlas = "dot.atl";
    effect.descriptions[0].startWidth = effect.descriptions[0].endWidth = 4.0f;
    effect.descriptions[0].startHeight = effect.descriptions[0].endHeight = 4.0f;
    Run(effect);

    // The field of view is 90 degrees and the eye is 4 away, so the window shows 8 units over 64
    // pixels. At 8 pixels a unit the particle, 4 wide, reaches 16 pixels from the centre.
    Rasterizer_SetProjection(nullptr, 1.5707964f, 1.0f, 1.0f, 100.0f);
    Rasterizer_SetView(nullptr, Q_Vec3(0.0f, -4.0f, 0.0f), Q_Vec3(0.0f, 0.0f, 0.0f),
                       Q_Vec3(0.0f, 0.0f, 1.0f));
    // UpdateTo hands these members to the instance, so they must be taken after the view is set
    // and before the update.
    view = Rasterizer_CurrentLookAt;
    matrix = Rasterizer_ViewMatrix;
    UpdateTo(1000);
    ASSERT_EQ(Live(), 1u);
    Rast_Clear(3, Q_Color(0xFF000000u));
    Rast_BeginScene();
    Q_ParticleSystem::RenderAll();
    Rast_EndScene();
    Rast_Present();
    // White over black through the texture's alpha: the grey level is the alpha.
    const std::vector<uint32_t> shown = device.ReadPixels();
    // Reads the green byte of a row of 64 pixels. For white blended over black the three colour
    // channels are equal, so one is enough.
    auto grey = [&](int x, int y) {
        return static_cast<int>((shown[static_cast<size_t>(y) * 64 + x] >> 8) & 0xFF);
    };
    // The particle covers about 30 pixels around the window's centre.
    EXPECT_GE(grey(32, 32), 200);
    // This pixel is 13 out in both directions, about 18.4 along the diagonal, and so beyond the
    // radius of 16.
    EXPECT_EQ(grey(19, 19), 0); // a corner of the square, outside the circle
    EXPECT_EQ(grey(45, 45), 0);
    EXPECT_GT(grey(32, 19), 0); // the middle of an edge, just inside it
    // Round: as bright along a diagonal as along an axis at the same distance.
    EXPECT_NEAR(grey(39, 39), grey(42, 32), 16);
    // Seven pixels out in both directions is 9.9 along the diagonal, close to the 10 along the
    // axis. The tolerance covers that gap and the sampling of the texture.
    EXPECT_NEAR(grey(25, 25), grey(32, 22), 16);
    // Fading all the way out from the centre.
    for (int x = 33; x < 46; ++x)
        EXPECT_LE(grey(x, 32), grey(x - 1, 32)) << x;
    // The window's centre is pixel (32, 32)'s centre: 13 of the particle's
    // 16 pixels out, under a quarter of the alpha is left.
    EXPECT_LT(grey(45, 32), grey(32, 32) / 4);
}
