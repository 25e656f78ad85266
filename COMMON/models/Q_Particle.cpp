/*
 * Runs one particle from spawn to death and writes its vertices. Spawn draws its random values
 * from a description, Update then ages, moves, collides and turns it, and Draw builds the corners
 * around the centre that Update stored last. A particle moves either in world space or, with a
 * local description, in the emitter's rotated frame; the working position handed to collision is
 * in world space either way. At the end of life or on impact it can chain to another description
 * or start a sub-emitter. The collision hook is shared by all particles.
 */
#include "Q_Particle.h"

#include <cmath>

#include "Q_Camera.h"
#include "Q_ParticleEmitter.h"
#include "Q_ParticleMath.h"
#include "Q_ParticleSystem.h"

using namespace Q_ParticleMath;

namespace {

// One hook and one user value serve every particle; while the hook is null, Update skips
// collision.
Q_ParticleCollisionHook g_collisionHook = nullptr;
uintptr_t g_collisionUser = 0;

// Degrees in one radian, 180 / pi.
constexpr float kDegrees = 57.29578f;

float Rand()
{
    return Q_ParticleSystem::GetRandom().NextFloat(0.0f, 1.0f);
}

// base + (rand - 0.5) x range
float Around(float base, float range)
{
    return base + (Rand() - 0.5f) * range;
}

bool RandomAngleType(int32_t type)
{
    return type == 3 || type == 7 || type == 9;
}

// The point (a, b, 0) in the frame of the matrix's rows, moved to the centre.
Q_Vec3 InFrame(const Q_Matrix4& frame, float a, float b, const Q_Vec3& centre)
{
    return Add(Rotate(Q_Vec3(a, b, 0.0f), frame), centre);
}

// An axis sprite: stretched along d, turned toward the eye.
Q_Matrix4 AxisFrame(const Q_Vec3& d, const Q_Vec3& centre, const Q_Vec3& eye)
{
    const Q_Vec3 along = Normalized(d);
    const Q_Vec3 toEye = Normalized(Sub(eye, centre));
    // Perpendicular to both the direction and the line to the eye, so the sprite keeps its length
    // along d and only turns about it to face the viewer.
    const Q_Vec3 x = Normalized(Crossed(along, toEye));
    const Q_Vec3 z = Normalized(Crossed(x, along));
    Q_Matrix4 frame;
    frame.SetAxes(x, along, z);
    return frame;
}

} // namespace

Q_Particle::Q_Particle() : color(1.0f, 1.0f, 1.0f, 1.0f)
{
    // The corner order matches SetSize: corners 0 and 1 have the negative b and v = 1, corners 2
    // and 3 the positive b and v = 0.
    corners[0].u = 0.0f, corners[0].v = 1.0f;
    corners[1].u = 1.0f, corners[1].v = 1.0f;
    corners[2].u = 0.0f, corners[2].v = 0.0f;
    corners[3].u = 1.0f, corners[3].v = 0.0f;
}

void Q_Particle::SetCollisionHook(Q_ParticleCollisionHook hook, uintptr_t user)
{
    g_collisionHook = hook;
    g_collisionUser = user;
}

Q_TextureHandle Q_Particle::GetTexture() const
{
    return description && description->atlas ? description->atlas->texture : nullptr;
}

int Q_Particle::TransitionsAllowed() const
{
    return owner && !owner->noMoreTransitions;
}

// Rotates only; callers add the emitter position themselves. A null rotation leaves the vector as
// it is.
Q_Vec3 Q_Particle::ToWorld(const Q_Vec3& local) const
{
    return emitterRotation ? Rotate(local, *emitterRotation) : local;
}

Q_Vec3 Q_Particle::ToLocal(const Q_Vec3& world) const
{
    return emitterInverseRotation ? Rotate(world, *emitterInverseRotation) : world;
}

void Q_Particle::TakeAtlasCorners()
{
    for (uint32_t i = 0; i < 4; ++i) {
        corners[i].u = atlasAnim.GetCorner(i).x;
        corners[i].v = atlasAnim.GetCorner(i).y;
    }
}

// Used for a fresh particle and again by Chain. It leaves position, velocity and colour alone, so
// the caller sets those, and scale must be set beforehand because sizes and attraction are
// multiplied by it.
void Q_Particle::Spawn(Q_ParticleDesc* desc)
{
    description = desc;
    if (!desc)
        return;
    life = Around(desc->life, desc->lifeRange);
    if (life != 0.0f)
        inverseLife = 1.0f / life;
    const float startW = Around(desc->startWidth, desc->startWidthRange) * scale;
    const float startH = Around(desc->startHeight, desc->startHeightRange) * scale;
    // Without a separate end size both rates become 0 and Update never resizes the particle.
    float endW = startW, endH = startH;
    if (desc->separateEndSize) {
        endW = Around(desc->endWidth, desc->endWidthRange) * scale;
        endH = Around(desc->endHeight, desc->endHeightRange) * scale;
    }
    SetStartEndSize(startW, startH, endW, endH);
    sourceBlend = desc->sourceBlend;
    destinationBlend = desc->destinationBlend;
    // The life left at which alpha starts to change. With a life of 4 and a hold fraction of 0.25
    // it is 3: alpha holds for the first second and fades over the last three.
    alphaHoldTime = (1.0f - desc->alphaHoldFraction) * life;
    attractionVelocity.Clear();
    attractionStart = Around(desc->attractionStart, desc->attractionStartRange) * scale;
    attractionEnd = Around(desc->attractionEnd, desc->attractionEndRange) * scale;
    attractionHoldTime = (1.0f - desc->attractionHoldFraction) * life;
    atlasAnim.SetAtlas(desc->atlas);
    atlasAnim.Start();
    aligned = 0;
    bounceCount = 0;
    angle = 0.0f;
    spin = 0.0f;
    const int32_t type = desc->orientationType;
    // Types 3, 7 and 9 get a random start angle and a spin, 6 and 8 a spin only, 4 and 10 a fixed
    // angle taken from the spin values.
    if (RandomAngleType(type)) {
        angle = Rand() * 359.9f;
        spin = Around(desc->spinBase, desc->spinRange);
    } else if (type == 6 || type == 8) {
        spin = Around(desc->spinBase, desc->spinRange);
    } else if (type == 4 || type == 10) {
        angle = Around(desc->spinBase, desc->spinRange);
    }
    if (desc->IsSpinning() && desc->randomSpinDirection && Rand() > 0.5f)
        spin = -spin;
}

void Q_Particle::SetStartEndSize(float startWidth, float startHeight, float endWidth, float endHeight)
{
    width = startWidth;
    height = startHeight;
    SetSize(width, height);
    // The rates are shrinkage per second, which Update subtracts: from 2 to 4 over a life of 2 the
    // rate is -1, so the particle grows. Life must be set before this call.
    if (life > 0.0f) {
        widthRate = (startWidth - endWidth) / life;
        heightRate = (startHeight - endHeight) / life;
    } else {
        widthRate = heightRate = 0.0f;
    }
}

void Q_Particle::SetSize(float w, float h)
{
    drawnWidth = w;
    drawnHeight = h;
    if (IsTriangle()) {
        // The legs are w and h long but start a quarter behind the centre: for w = 4, a runs from
        // -1 to 3. Corner 3 is not set, as Draw uses three corners for a triangle.
        corners[0].a = -w / 4, corners[0].b = -h / 4;
        corners[1].a = 3 * w / 4, corners[1].b = -h / 4;
        corners[2].a = -w / 4, corners[2].b = 3 * h / 4;
    } else {
        corners[0].a = -w / 2, corners[0].b = -h / 2;
        corners[1].a = w / 2, corners[1].b = -h / 2;
        corners[2].a = -w / 2, corners[2].b = h / 2;
        corners[3].a = w / 2, corners[3].b = h / 2;
    }
}

// Undoes the conversion Update makes: the emitter position comes off first, then the rotation. The
// other way round would give a wrong local position under a rotated emitter.
void Q_Particle::StoreWorkPosition(const Q_Vec3& work)
{
    if (IsLocal())
        localPosition = ToLocal(Sub(work, emitterPosition ? *emitterPosition : Q_Vec3()));
    else
        position = work;
}

void Q_Particle::Update(const Q_LookAt& view, const Q_Matrix4& /*viewMatrix*/, float dt)
{
    // 1. The end of life: a chain goes on under the new description.
    if (life - dt <= 0.0f) {
        if (!description) {
            life = 0.0f;
            return;
        }
        if (description->transitionMode == Q_ParticleDesc::kChainAtEnd && TransitionsAllowed()) {
            // Key 0 stands for the end of life, where no hook supplies one. On success Spawn has
            // drawn a new life and this same step goes on with it.
            if (!Chain(0)) {
                life = 0.0f;
                return;
            }
        } else {
            if (description->transitionMode == Q_ParticleDesc::kSubEmitterAtEnd && TransitionsAllowed())
                StartSubEmitter(0);
            life = 0.0f;
            return;
        }
    }
    // Bound only here, since the chain above may have replaced the description.
    Q_ParticleDesc& d = *description;
    life -= dt;

    if (widthRate != 0.0f || heightRate != 0.0f) {
        width -= dt * widthRate;
        height -= dt * heightRate;
        SetSize(width, height);
    }

    // The factor is the share of life left, so the end colour comes first: with a life of 4 and 1
    // left it is 0.25.
    color.Lerp(d.endColor, d.startColor, inverseLife * life);
    float alpha = d.startColor.a;
    // With alpha 1 to 0 and a hold time of 3, a particle with 1.5 left gets 0.5.
    if (life < alphaHoldTime)
        alpha = d.startColor.a + (d.endColor.a - d.startColor.a) * (alphaHoldTime - life) / alphaHoldTime;
    color.SetAlpha(alpha);

    atlasAnim.Step(dt);
    TakeAtlasCorners();

    const Q_Vec3 emitterAt = emitterPosition ? *emitterPosition : Q_Vec3();
    const Q_Vec3 wind = Q_ParticleSystem::GetWind();
    const bool local = d.local != 0;
    Q_Vec3 work;
    if (!stuck) {
        if (local) {
            Q_Vec3 accel(0.0f, 0.0f, d.gravity ? -kGravity * dt : 0.0f);
            if (d.wind)
                accel = Add(accel, Mul(wind, dt));
            // Gravity, wind and acceleration are world vectors, so they are rotated into the
            // emitter's frame before they join the local velocity. The attraction is already local
            // and is added after.
            accel = ToLocal(Add(accel, Mul(d.acceleration, dt)));
            velocity = Add(velocity, Add(accel, Mul(attractionVelocity, dt)));
            localPosition = Add(localPosition, Mul(velocity, dt));
            // Only rotated so far; the emitter position is added once the attraction is worked
            // out.
            work = ToWorld(localPosition);
        } else {
            if (d.gravity)
                velocity.z -= kGravity * dt;
            if (d.wind)
                velocity = Add(velocity, Mul(wind, dt));
            velocity = Add(velocity, Add(Mul(d.acceleration, dt), Mul(attractionVelocity, dt)));
            position = Add(position, Mul(velocity, dt));
            work = position;
        }
    } else {
        // A stuck local particle still follows its emitter, while a world one stays at its last
        // centre.
        work = local ? ToWorld(localPosition) : centre;
    }

    // 7. Attraction toward the emitter.
    float s = attractionStart;
    // Same ramp as alpha: from 2 to 6 with a hold time of 4 and 1 left, the strength is 5.
    if (life < attractionHoldTime && attractionHoldTime != 0.0f)
        s = attractionStart +
            (attractionEnd - attractionStart) * (attractionHoldTime - life) / attractionHoldTime;
    // In the local frame the emitter is the origin, so the way back is the negated position. The
    // result takes effect in the next step, as the velocity has already been updated.
    if (local) {
        Q_Vec3 back(-localPosition.x, -localPosition.y, -localPosition.z);
        attractionVelocity = Mul(Normalized(back), s);
        work = Add(work, emitterAt);
    } else {
        attractionVelocity = Mul(Normalized(Sub(emitterAt, work)), s);
    }

    if (g_collisionHook && !stuck)
        Collide(work, dt);
    // Collide may have chained to another description, so from here on the code reads description
    // and no longer d.
    if (!description)
        return;

    // 9. Turning.
    const int32_t type = description->orientationType;
    if (description->IsSpinning()) {
        angle += dt * spin;
        // Keeps the angle from 0 up to 360: 370 becomes 10, and -10 becomes 350.
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f)
            angle += 360.0f;
    } else if (type == 11 || type == 12) {
        Q_Vec3 h;
        if (type == 12) {
            // A particle at rest has no heading, so the last one is kept.
            if (velocity.LengthSquared() != 0.0f)
                lastDirection = velocity;
            h = lastDirection;
        } else {
            // The centre is still that of the previous step; the new one is stored at the end.
            h = Sub(centre, emitterAt);
        }
        h.z = 0.0f;
        h.Normalize();
        // For a unit vector, y is the cosine of the angle to (0, 1, 0). Rounding can push it just
        // past 1, where acos would return NaN, hence the clamp.
        float cosine = h.y;
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        // acos gives 0 to 180 without a side, so the sign comes from x: a heading of (1, 0, 0)
        // gives -90, and (-1, 0, 0) gives 90.
        angle = std::acos(cosine) * kDegrees;
        // z of (0, 1, 0) x h is -h.x.
        if (-h.x < 0.0f)
            angle = -angle;
        if (description->faceBackwards)
            angle += angle <= 180.0f ? 180.0f : -180.0f;
    }

    // Stored only after Collide, which needs the old centre as the start of its segment.
    centre = work;
    const Q_Vec3 toEye = Sub(centre, view.eye);
    // Left squared, which saves a square root and still orders particles by distance.
    cameraDistance = toEye.LengthSquared();
}

// Needs a hook and a description. It changes work to where the particle ends the step, and modes
// outside the known range do nothing.
void Q_Particle::Collide(Q_Vec3& work, float dt)
{
    Q_ParticleDesc& d = *description;
    const int32_t mode = d.collisionMode;
    if (mode < Q_ParticleDesc::kCollideDie || mode > Q_ParticleDesc::kCollideGround)
        return;
    Q_Vec3 segment[2] = {centre, work};
    if (mode == Q_ParticleDesc::kCollideGround) {
        // Ground mode looks along a near-vertical line, from high above the old x and y to far
        // below the new ones, so it finds ground the particle has not touched.
        segment[0].Set(centre.x, centre.y, 10000.0f);
        segment[1].Set(work.x, work.y, -10000.0f);
    }
    Q_Vec3 hit, normal;
    uint32_t key = 0;
    // The hook reports no hit with 0; otherwise it supplies the point, the normal and the key that
    // selects the chain or sub-emitter.
    if (!g_collisionHook(segment, &hit, &normal, &key, this, g_collisionUser))
        return;
    const bool allowed = TransitionsAllowed();
    if (mode == Q_ParticleDesc::kCollideDie) {
        work = hit;
        if (d.transitionMode == Q_ParticleDesc::kChainOnImpact && allowed) {
            // Only a successful chain survives this mode; without a description for the key the
            // particle dies.
            if (!Chain(key))
                life = 0.0f;
        } else {
            if (d.transitionMode == Q_ParticleDesc::kSubEmitterOnImpact && allowed)
                StartSubEmitter(key);
            life = 0.0f;
        }
        return;
    }
    // While aligned is set, Draw lays the sprite flat on this surface whatever its type; the next
    // Spawn clears it.
    if (d.alignToImpact) {
        surfaceNormal = normal;
        aligned = 1;
    }
    if (mode == Q_ParticleDesc::kCollideBounce) {
        ++bounceCount;
        // Past the bounce limit the particle stays where it hit, and Update stops moving it.
        if (bounceCount > kMaxBounces) {
            stuck = 1;
            work = hit;
            velocity.Clear();
            if (d.bounceFactor < 1.0f)
                spin = 0.0f;
        } else {
            // The share of the step before the hit, measured on the first axis that moved.
            float f = 0.0f;
            const float* from = &segment[0].x;
            const float* to = &segment[1].x;
            const float* at = &hit.x;
            for (int i = 0; i < 3; ++i)
                if (from[i] != to[i]) {
                    // Axes that did not move are skipped because they would divide by zero. Moving
                    // from 0 to 10 with a hit at 4 gives 0.4, so a step of 0.1 has 0.06 left.
                    f = (at[i] - from[i]) / (to[i] - from[i]);
                    break;
                }
            const float rest = (1.0f - f) * dt;
            // The gravity and wind of the rest of the step are taken back.
            if (d.gravity)
                velocity.z += kGravity * rest;
            if (d.wind)
                velocity = Sub(velocity, Mul(Q_ParticleSystem::GetWind(), rest));
            // The normal is in world space, so a local velocity is rotated out for the reflection
            // and back afterwards.
            Q_Vec3 worldVelocity = IsLocal() ? ToWorld(velocity) : velocity;
            // Mirrors the velocity on the surface: (0, 0, -4) on normal (0, 0, 1) gives 8 here,
            // then (0, 0, 4), and with a bounce factor of 0.5 (0, 0, 2).
            const float along = -2.0f * Dot(worldVelocity, normal);
            worldVelocity = Mul(Add(worldVelocity, Mul(normal, along)), d.bounceFactor);
            spin *= d.bounceFactor;
            velocity = IsLocal() ? ToLocal(worldVelocity) : worldVelocity;
            // The remaining time is spent moving away from the hit at the new velocity.
            work = Add(hit, Mul(worldVelocity, rest));
            StoreWorkPosition(work);
        }
    } else if (mode == Q_ParticleDesc::kCollideStick) {
        stuck = 1;
        work = hit;
        velocity.Clear();
        StoreWorkPosition(work);
    } else {
        // Holds the particle just above the ground; only the z speed is dropped, so it goes on
        // sliding in x and y.
        hit.z += 0.01f;
        work = hit;
        StoreWorkPosition(work);
        velocity.z = 0.0f;
    }
    // A chain that finds nothing is ignored here, and the particle carries on under its old
    // description.
    if (d.transitionMode == Q_ParticleDesc::kChainOnImpact && allowed)
        Chain(key);
    else if (d.transitionMode == Q_ParticleDesc::kSubEmitterOnImpact && allowed)
        StartSubEmitter(key);
}

// Returns 0 with nothing changed when there is no description or none for the key, so callers can
// still choose how to end the particle.
int Q_Particle::Chain(uint32_t key)
{
    if (!description)
        return 0;
    Q_ParticleDesc* next = description->FindChain(key);
    if (!next)
        return 0;
    if (description->zeroVelocityOnTransition)
        velocity.Clear();
    // Going from local to world movement, position must be filled in, since a local particle keeps
    // only localPosition up to date.
    if (description->local && !next->local) {
        position = Add(ToWorld(localPosition), emitterPosition ? *emitterPosition : Q_Vec3());
    }
    // Spawn overwrites both, so they are saved first and put back unless the description asks for
    // a new rotation.
    const float keptAngle = angle, keptSpin = spin;
    const bool keep = !description->newRotationOnChain;
    Spawn(next);
    if (keep) {
        angle = keptAngle;
        spin = keptSpin;
    }
    // A chain on impact comes after Update has copied the corners, so without this the particle
    // would be drawn with the old atlas corners.
    TakeAtlasCorners();
    color = next->startColor;
    return 1;
}

void Q_Particle::StartSubEmitter(uint32_t key)
{
    if (!description || !owner)
        return;
    Q_ParticleEmitter* sub = description->FindSubEmitter(key);
    if (!sub)
        return;
    const int zeroVelocity = description->zeroVelocityOnTransition;
    if (zeroVelocity)
        velocity.Clear();
    // Brought into world space first, because the owner is given the place as an offset from its
    // own position.
    const Q_Vec3 at =
        IsLocal() ? Add(ToWorld(localPosition), emitterPosition ? *emitterPosition : Q_Vec3()) : position;
    owner->AddPendingEmitter(*sub, Sub(at, owner->position), !zeroVelocity);
}

// The caller must leave room for four vertices; the result says whether three or four were
// written.
uint32_t Q_Particle::Draw(Q_ParticleVertex* vertices, const Q_LookAt& view)
{
    const uint32_t count = IsTriangle() ? 3 : 4;
    Q_Vec3 points[4];
    const int32_t type = description ? description->orientationType : 0;
    const bool local = IsLocal();
    auto flat = [&](const Q_Vec3& n) {
        const Q_Vec3 a = Normalized(Crossed(n, Q_Vec3(1.0f, 0.0f, 0.0f)));
        const Q_Vec3 b = Normalized(Crossed(a, n));
        Q_Matrix4 axes;
        axes.SetAxes(b, a, n);
        Q_Matrix4 frame;
        // The angle turns the sprite within its own plane, so it goes in before the axes that lay
        // it on the surface.
        frame.SetRotationZDeg(angle);
        frame.Multiply(axes);
        for (uint32_t i = 0; i < count; ++i)
            points[i] = InFrame(frame, corners[i].a, corners[i].b, centre);
    };
    auto axis = [&](Q_Vec3 d) {
        const Q_Matrix4 frame = AxisFrame(d, centre, view.eye);
        for (uint32_t i = 0; i < count; ++i)
            points[i] = InFrame(frame, corners[i].a, corners[i].b, centre);
    };
    const Q_Vec3 emitterAt = emitterPosition ? *emitterPosition : Q_Vec3();
    if (description && aligned) {
        flat(surfaceNormal);
    } else if (description && type == 1) {
        // A zero velocity cannot give an axis, so the last direction is used.
        if (velocity.LengthSquared() != 0.0f)
            lastDirection = velocity;
        Q_Vec3 d = lastDirection;
        if (description->faceBackwards)
            d.Negate();
        axis(local ? ToWorld(d) : d);
    } else if (description && type == 2 && local && emitterRotation) {
        // Elements four apart form one column of the 4x4 emitter rotation, used as the stretch
        // axis.
        axis(Q_Vec3(emitterRotation->m[1], emitterRotation->m[5], emitterRotation->m[9]));
    } else if (description && type == 5) {
        Q_Vec3 d = Sub(centre, emitterAt);
        if (description->faceBackwards)
            d.Negate();
        axis(local ? ToWorld(d) : d);
    } else if (description && type >= 8 && type <= 12) {
        flat(surfaceNormal);
    } else {
        Q_Matrix4 frame;
        if (angle != 0.0f)
            frame.SetRotationXDeg(angle);
        frame.Multiply(Rasterizer_BillboardMatrix);
        // This sprite lies in the y-z plane, unlike the others, which is why its angle turns about
        // x before the billboard matrix faces it to the camera.
        for (uint32_t i = 0; i < count; ++i)
            points[i] = Add(Rotate(Q_Vec3(0.0f, corners[i].a, corners[i].b), frame), centre);
    }
    for (uint32_t i = 0; i < count; ++i) {
        vertices[i].x = points[i].x;
        vertices[i].y = points[i].y;
        vertices[i].z = points[i].z;
        vertices[i].diffuse = color.packed;
        vertices[i].u = corners[i].u;
        vertices[i].v = corners[i].v;
    }
    return count;
}
