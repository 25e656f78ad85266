/*
 * Spawns single particles from hand-filled descriptions, advances them in fixed time steps and
 * compares their public state with values worked out by hand. All tests but the chaining one go
 * through LoneParticle, which has no owning system; chaining sets an owner, whose flag decides
 * whether a transition may happen. Collisions need a HookScope, because the hook is static state
 * shared by all particles and is cleared again when the scope ends. Velocities and centres are set
 * after the spawn and before the step or draw that reads them.
 */
#include <gtest/gtest.h>

#include "Q_Particle.h"
#include "Q_ParticleSystem.h"

namespace {

// Absolute tolerance for values up to about ten; the angle tests, with values near 90 degrees, use
// 1e-3 instead.
constexpr float kTolerance = 1e-4f;

// A particle of the description, spawned without an emitter.
struct LoneParticle {
    // The particle keeps a pointer to the description, so desc must outlive this object; the tests
    // declare it first.
    explicit LoneParticle(Q_ParticleDesc& desc)
    {
        particle.Spawn(&desc);
        // Starts the centre at the spawn position, from which the gravity test's expected fall is
        // counted.
        particle.centre = particle.position;
    }
    // Each update gets the whole dt, so Step(1.0f, 3) advances three seconds, not one.
    void Step(float dt, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            particle.Update(view, matrix, dt);
    }
    Q_Particle particle;
    Q_LookAt view{};
    Q_Matrix4 matrix;
};

// Every segment hits its end point on a floor facing up, with key 0.
int AlwaysHit(const Q_Vec3* segment, Q_Vec3* hit, Q_Vec3* normal, uint32_t* key, Q_Particle*, uintptr_t user)
{
    // The user value carries the address of the scope's counter, so a test can see how often a
    // particle asked for a collision.
    ++*reinterpret_cast<int*>(user);
    *hit = segment[1];
    normal->Set(0.0f, 0.0f, 1.0f);
    *key = 0;
    // Reports a hit on each call, even for a particle that was given no velocity, as in the
    // collision mode one test.
    return 1;
}

// Installs the hook for the length of a test.
struct HookScope {
    HookScope() { Q_Particle::SetCollisionHook(AlwaysHit, reinterpret_cast<uintptr_t>(&calls)); }
    // Without this the hook would stay installed for later tests and keep the address of a counter
    // that is gone.
    ~HookScope() { Q_Particle::SetCollisionHook(nullptr, 0); }
    int calls = 0;
};

} // namespace

TEST(Q_Particle, HoldsTheStartAlphaForTheHoldFractionThenFadesLinearly)
{
    Q_ParticleDesc desc;
    desc.life = 2.0f;
    desc.alphaHoldFraction = 0.5f;
    desc.startColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    desc.endColor.Set(1.0f, 1.0f, 1.0f, 0.0f);
    LoneParticle p(desc);
    p.Step(0.5f);
    EXPECT_NEAR(p.particle.color.a, 1.0f, kTolerance);
    // Lands on the end of the hold: half of a life of 2 is 1 second. The fade then takes the
    // remaining second, so at 1.5 seconds the alpha is 0.5.
    p.Step(0.5f);
    EXPECT_NEAR(p.particle.color.a, 1.0f, kTolerance);
    p.Step(0.5f);
    EXPECT_NEAR(p.particle.color.a, 0.5f, kTolerance);
}

TEST(Q_Particle, BlendsItsColourFromStartToEndOverItsLife)
{
    Q_ParticleDesc desc;
    desc.life = 4.0f;
    desc.startColor.Set(1.0f, 0.0f, 0.0f, 1.0f);
    desc.endColor.Set(0.0f, 0.0f, 1.0f, 1.0f);
    LoneParticle p(desc);
    p.Step(1.0f, 3);
    // Three of four seconds have passed: red is 1 - 3/4, blue is 3/4.
    EXPECT_NEAR(p.particle.color.r, 0.25f, kTolerance);
    EXPECT_NEAR(p.particle.color.b, 0.75f, kTolerance);
    EXPECT_GT(p.particle.life, 0.0f);
    p.Step(1.0f);
    EXPECT_LE(p.particle.life, 0.0f);
}

TEST(Q_Particle, ShrinksToItsEndSizeAndFallsUnderGravity)
{
    Q_ParticleDesc desc;
    desc.life = 2.0f;
    desc.startWidth = desc.startHeight = 2.0f;
    desc.endWidth = desc.endHeight = 1.0f;
    desc.gravity = 1;
    LoneParticle p(desc);
    p.Step(1.0f);
    EXPECT_NEAR(p.particle.width, 1.5f, kTolerance);
    EXPECT_NEAR(p.particle.velocity.z, -9.8f, kTolerance);
    // The velocity is updated before the move: a single step of one second falls the full 9.8, not
    // the 4.9 of the exact parabola.
    EXPECT_NEAR(p.particle.centre.z, -9.8f, kTolerance);
}

TEST(Q_Particle, DiesInItsFirstUpdateWhenBornWithoutLife)
{
    Q_ParticleDesc desc;
    desc.life = 0.0f;
    LoneParticle p(desc);
    // A rate per second of life would divide by zero here; it has to be exactly 0, which a NaN
    // would fail.
    EXPECT_EQ(p.particle.widthRate, 0.0f);
    p.Step(0.01f);
    EXPECT_LE(p.particle.life, 0.0f);
}

TEST(Q_Particle, HeadsAlongItsVelocityInTheGroundPlane)
{
    struct Case {
        float vx;
        float expected;
    } cases[] = {{1.0f, -90.0f}, {-1.0f, 90.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx);
        Q_ParticleDesc desc;
        desc.orientationType = 12;
        LoneParticle p(desc);
        // Set after the spawn, so the angle has to come from the update and not from the
        // description.
        p.particle.velocity.Set(c.vx, 0.0f, 0.0f);
        p.Step(0.1f);
        EXPECT_NEAR(p.particle.angle, c.expected, 1e-3f);
    }
}

TEST(Q_Particle, NeverCollidesWithoutACollisionHook)
{
    Q_ParticleDesc desc;
    desc.collisionMode = Q_ParticleDesc::kCollideDie;
    desc.transitionMode = Q_ParticleDesc::kSubEmitterOnImpact;
    LoneParticle p(desc);
    // Moves down for half a second with both impact reactions switched on; neither may trigger.
    p.particle.velocity.Set(0.0f, 0.0f, -1.0f);
    p.Step(0.1f, 5);
    EXPECT_GT(p.particle.life, 0.0f);
    EXPECT_EQ(p.particle.stuck, 0u);
}

TEST(Q_Particle, SticksOnItsEighthBounce)
{
    HookScope hook;
    Q_ParticleDesc desc;
    // Long enough that the 1.1 seconds of updates below cannot end the particle before it sticks.
    desc.life = 100.0f;
    desc.collisionMode = Q_ParticleDesc::kCollideBounce;
    desc.bounceFactor = 0.5f;
    LoneParticle p(desc);
    p.particle.velocity.Set(0.0f, 0.0f, -1.0f);
    p.Step(0.1f, 7);
    EXPECT_EQ(p.particle.bounceCount, 7u);
    EXPECT_EQ(p.particle.stuck, 0u);
    EXPECT_GT(p.particle.velocity.z, 0.0f); // reflected off the floor
    p.Step(0.1f);
    EXPECT_EQ(p.particle.stuck, 1u);
    EXPECT_EQ(p.particle.velocity.LengthSquared(), 0.0f);
    const Q_Vec3 at = p.particle.centre;
    p.Step(0.1f, 3);
    EXPECT_EQ(hook.calls, 8); // a stuck particle no longer collides
    EXPECT_EQ(p.particle.centre.z, at.z);
}

TEST(Q_Particle, DiesOnImpactInCollisionModeOne)
{
    HookScope hook;
    Q_ParticleDesc desc;
    desc.collisionMode = Q_ParticleDesc::kCollideDie;
    LoneParticle p(desc);
    p.Step(0.1f);
    // Exactly 0, since the impact sets the life; a life that runs out is tested with "at most 0"
    // instead.
    EXPECT_EQ(p.particle.life, 0.0f);
}

TEST(Q_Particle, ChainsIntoTheLinkedDescriptionAtTheEndOfItsLife)
{
    Q_ParticleSystem owner;
    Q_ParticleDesc smoke;
    smoke.life = 5.0f;
    smoke.startColor.Set(0.5f, 0.5f, 0.5f, 1.0f);
    Q_ParticleDesc spark;
    spark.life = 1.0f;
    spark.transitionMode = Q_ParticleDesc::kChainAtEnd;
    auto* link = spark.chainLinks.NewNode();
    spark.chainLinks.LinkTail(link);
    // The count is raised by hand along with the linking, to agree with the one node in the list.
    ++spark.chainLinks.count;
    link->item.target = &smoke;
    Q_Particle particle;
    particle.owner = &owner;
    particle.Spawn(&spark);
    Q_LookAt view{};
    Q_Matrix4 matrix;
    particle.Update(view, matrix, 1.0f);
    EXPECT_EQ(particle.description, &smoke);
    // The step that ends the spark is also charged to the smoke: 5 - 1 = 4.
    EXPECT_NEAR(particle.life, 4.0f, kTolerance);

    // Once the system no longer allows transitions the particle simply dies.
    particle.Spawn(&spark);
    owner.noMoreTransitions = 1;
    particle.Update(view, matrix, 1.0f);
    EXPECT_EQ(particle.life, 0.0f);
}

TEST(Q_Particle, WritesThreeVerticesForATriangleAtlasAndFourOtherwise)
{
    Q_ParticleAtlas atlas;
    atlas.triangle = 1;
    Q_ParticleDesc desc;
    desc.startColor.Set(1.0f, 0.0f, 0.0f, 1.0f);
    // With equal colours the step before the draw leaves the colour as it is, so the vertex must
    // hold opaque red in ARGB order.
    desc.endColor = desc.startColor;
    LoneParticle quad(desc);
    quad.Step(0.1f);
    Q_ParticleVertex vertices[4] = {};
    EXPECT_EQ(quad.particle.Draw(vertices, quad.view), 4u);
    EXPECT_EQ(vertices[0].diffuse, 0xFFFF0000u);
    EXPECT_EQ(vertices[2].v, 0.0f);

    desc.atlas = &atlas;
    LoneParticle triangle(desc);
    EXPECT_EQ(triangle.particle.Draw(vertices, triangle.view), 3u);
    // The corners of a triangle sprite: (-w/4, -h/4), (3w/4, -h/4), (-w/4, 3h/4).
    EXPECT_NEAR(triangle.particle.corners[1].a, 0.75f, kTolerance);
    // The sprite is 1 by 1 here, so 3w/4 and 3h/4 both give 0.75.
    EXPECT_NEAR(triangle.particle.corners[2].b, 0.75f, kTolerance);
}

TEST(Q_Particle, LiesFlatInTheGroundPlaneForFlatOrientations)
{
    Q_ParticleDesc desc;
    desc.orientationType = 10; // a fixed angle, drawn flat
    LoneParticle p(desc);
    // Drawn without an update, so the corners spread around this centre and must share its height
    // of 3.
    p.particle.centre.Set(1.0f, 2.0f, 3.0f);
    Q_ParticleVertex vertices[4] = {};
    p.particle.Draw(vertices, p.view);
    for (const Q_ParticleVertex& v : vertices)
        EXPECT_NEAR(v.z, 3.0f, kTolerance);
}

TEST(Q_Particle, TurnsAroundWhenItFacesBackwards)
{
    Q_ParticleDesc desc;
    desc.orientationType = 12;
    desc.faceBackwards = 1;
    LoneParticle p(desc);
    p.particle.velocity.Set(1.0f, 0.0f, 0.0f);
    p.Step(0.1f);
    EXPECT_NEAR(p.particle.angle, 90.0f, 1e-3f); // -90 turned by 180
}
