/*
 * Reads emitter settings, copies them into running emitters and drives those frame by frame. Start
 * sets the pose to the beginning of the path; Update then waits out the delay, fires events, moves
 * the pose, ages the living particles and finally emits new ones as the emission mode demands.
 * Emit takes a particle from the owning system's pool, places it with ShapePoint and uses
 * EvaluatePose to find where the emitter was at the moment of birth. Particles go back to that
 * pool through ReturnDead or KillAll, and without an owner nothing is updated or emitted.
 */
#include "Q_ParticleEmitter.h"

#include <cmath>

#include "Q_Particle.h"
#include "Q_ParticleFileIO.h"
#include "Q_ParticleMath.h"
#include "Q_ParticleSystem.h"

namespace {

// The parameter block as stored, byte for byte.
struct StoredEmitterBlock {
    uint32_t shape;
    uint32_t emissionMode;
    uint32_t pathMode;
    float initialAngle;
    float initialAxis[3];
    float rotationRate;
    float rotationRateAxis[3];
    // Read and dropped; it keeps the fields behind it at their stored offsets.
    uint32_t unused1;
    uint32_t followSystem;
    uint32_t surfaceOnly;
    uint32_t orbit;
    uint32_t particleLimit;
    float rate;
    float duration;
    float speed;
    float interval; // not used: the interval follows from the rate
    float yaw;
    float pitch;
    float offTime;
    float catchUpLimit;
    float speedRange;
    float yawRange;
    float pitchRange;
    float offTimeJitter;
    float size[3];
    float radius;
    float height;
    float pathSpeed;
    float orbitRadius;
    float orbitRate;
    float orbitAxis[3];
    uint32_t unused2;
};
static_assert(sizeof(StoredEmitterBlock) == Q_ParticleEmitter::kBlockSize);

// The least an event takes: time, offset, value and an empty name.
constexpr uint64_t kMinEventBytes = 12 + Q_ParticleFileIO::kMinStringBytes;

Q_Vec3 Vec(const float (&v)[3])
{
    return Q_Vec3(v[0], v[1], v[2]);
}

Q_Vec3 Difference(const Q_Vec3& to, const Q_Vec3& from)
{
    return Q_Vec3(to.x - from.x, to.y - from.y, to.z - from.z);
}

} // namespace

// SetRate derives the interval from the default rate, and BuildPath without points adds one
// default key, so a new emitter already has a path head for Start to use.
Q_ParticleEmitter::Q_ParticleEmitter() : path(4, 4), events(4, 4), particles(32, 32)
{
    SetRate(rate);
    BuildPath(nullptr, 0);
}

Q_ParticleEmitter::Q_ParticleEmitter(const Q_ParticleEmitter& other) : Q_ParticleEmitter()
{
    CopySettings(other);
}

Q_ParticleEmitter& Q_ParticleEmitter::operator=(const Q_ParticleEmitter& other)
{
    if (this != &other)
        CopySettings(other);
    return *this;
}

// Only the list nodes go here. The particles belong to the system's pool, and handing them back is
// the work of KillAll and ReturnDead.
Q_ParticleEmitter::~Q_ParticleEmitter()
{
    path.Clear();
    events.Clear();
    particles.Clear();
}

// Copies the settings but none of the running state. The description and owner are shared as
// pointers, while path and events become lists of this emitter's own.
void Q_ParticleEmitter::CopySettings(const Q_ParticleEmitter& other)
{
    owner = other.owner;
    description = other.description;
    path.Init(4, 4);
    for (const auto* node = other.path.head; node; node = node->next)
        path.AddTail(node->item);
    events.Init(4, 4);
    for (const auto* node = other.events.head; node; node = node->next)
        events.AddTail(node->item);
    name = other.name;
    shape = other.shape;
    emissionMode = other.emissionMode;
    pathMode = other.pathMode;
    directionMode = other.directionMode;
    originOffset = other.originOffset;
    initialAngle = other.initialAngle;
    initialAxis = other.initialAxis;
    initialRotation = other.initialRotation;
    rotationRate = other.rotationRate;
    rotationRateAxis = other.rotationRateAxis;
    followSystem = other.followSystem;
    surfaceOnly = other.surfaceOnly;
    sequential = other.sequential;
    sequentialStep = other.sequentialStep;
    orbit = other.orbit;
    kind = other.kind;
    particleLimit = other.particleLimit;
    rate = other.rate;
    interval = other.interval;
    duration = other.duration;
    speed = other.speed;
    speedRange = other.speedRange;
    yaw = other.yaw;
    pitch = other.pitch;
    yawRange = other.yawRange;
    pitchRange = other.pitchRange;
    startDelay = other.startDelay;
    offTime = other.offTime;
    offTimeJitter = other.offTimeJitter;
    catchUpLimit = other.catchUpLimit;
    size = other.size;
    radius = other.radius;
    height = other.height;
    horizontal = other.horizontal;
    pathSpeed = other.pathSpeed;
    orbitRadius = other.orbitRadius;
    orbitRate = other.orbitRate;
    orbitAxis = other.orbitAxis;
    pathLength = other.pathLength;
    descriptionName = other.descriptionName;
    // A copy starts afresh; Start sets its pose.
    delayTimer = 0.0f;
    sequentialPhase = 0.0f;
    atlasFrameCounter = 0;
    // The living particles stay with the source: each one points at the position and matrices of
    // the emitter that made it.
    particles.Init(32, 32);
    active = 0;
    paused = 0;
    emissionAccumulator = 0.0f;
    age = 0.0f;
    offCycleTimer = 0.0f;
}

// Keeps rate and interval in step, so rate should not be set directly. The upper limit also bounds
// the work in Update, whose emission loops subtract one interval per pass: a rate of 50, if within
// the limits, means 0.02 seconds per particle.
void Q_ParticleEmitter::SetRate(float value)
{
    // Written so that a NaN ends at the lower limit.
    if (!(value >= kMinRate))
        value = kMinRate;
    if (value > kMaxRate)
        value = kMaxRate;
    rate = value;
    interval = 1.0f / rate;
}

int Q_ParticleEmitter::Read(Q_File& file, uint32_t version)
{
    using namespace Q_ParticleFileIO;
    StoredEmitterBlock block;
    if (!file.Read(&block, sizeof(block), 1))
        return 0;
    shape = block.shape;
    emissionMode = block.emissionMode;
    // Must be set before BuildPath runs below, which adds the closing stretch only for kPathLoop.
    pathMode = block.pathMode;
    initialAngle = block.initialAngle;
    initialAxis = Vec(block.initialAxis);
    rotationRate = block.rotationRate;
    rotationRateAxis = Vec(block.rotationRateAxis);
    followSystem = block.followSystem;
    surfaceOnly = block.surfaceOnly;
    orbit = block.orbit;
    particleLimit = block.particleLimit;
    SetRate(block.rate);
    duration = block.duration;
    speed = block.speed;
    yaw = block.yaw;
    pitch = block.pitch;
    offTime = block.offTime;
    catchUpLimit = block.catchUpLimit;
    speedRange = block.speedRange;
    yawRange = block.yawRange;
    pitchRange = block.pitchRange;
    offTimeJitter = block.offTimeJitter;
    size = Vec(block.size);
    radius = block.radius;
    height = block.height;
    pathSpeed = block.pathSpeed;
    orbitRadius = block.orbitRadius;
    orbitRate = block.orbitRate;
    orbitAxis = Vec(block.orbitAxis);
    // Derived once from the stored axis and degrees; EvaluatePose starts each rotation from it.
    initialRotation.SetAxisAngleDeg(initialAxis, initialAngle);

    int present = 0;
    Q_String text;
    if (!ReadOptionalString(file, text, present))
        return 0;
    if (present)
        name = text;
    if (!ReadOptionalString(file, text, present))
        return 0;
    if (present)
        descriptionName = text;

    // A count below zero holds no points.
    uint32_t stored = 0;
    if (!ReadU32(file, stored))
        return 0;
    const int32_t pointCount = static_cast<int32_t>(stored);
    if (pointCount > 0) {
        // Tested before the allocation, so a damaged count cannot ask for more points than the
        // file has bytes for.
        if (!file.HasRemaining(sizeof(Q_Vec3), uint64_t(pointCount)))
            return 0;
        Q_Vec3* points = new Q_Vec3[pointCount];
        const int read = file.Read(points, sizeof(Q_Vec3), uint32_t(pointCount));
        if (read)
            BuildPath(points, uint32_t(pointCount));
        // Freed before the result is tested, so a failed read releases the array too.
        delete[] points;
        if (!read)
            return 0;
    } else {
        BuildPath(nullptr, 0);
    }

    if (version >= 9) {
        uint32_t eventCount = 0;
        if (!ReadU32(file, eventCount) || !file.HasRemaining(kMinEventBytes, eventCount))
            return 0;
        for (uint32_t i = 0; i < eventCount; ++i) {
            Q_EmitterEvent event;
            if (!ReadF32(file, event.time) || !ReadU32(file, event.userDataOffset) ||
                !ReadU32(file, event.value) || !event.name.Read(file))
                return 0;
            // Events read before a later failure stay in the list.
            events.AddTail(event);
        }
    }
    if (version >= 10) {
        if (!ReadF32(file, startDelay) || !ReadU32(file, sequential) || !ReadF32(file, sequentialStep))
            return 0;
    }
    if (version >= 12 && !ReadU32(file, directionMode))
        return 0;
    if (version >= 15 && !ReadU32(file, horizontal))
        return 0;
    return 1;
}

// Replaces the path by keys that hold their distance from the start and the unit direction to the
// next point. The points (0,0,0), (3,0,0) and (3,4,0) get the distances 0, 3 and 7, and the path
// length is 7. As a loop, the way home adds 5, so the length becomes 12 while the last key stays
// at 7.
void Q_ParticleEmitter::BuildPath(const Q_Vec3* points, uint32_t count)
{
    path.Init(4, 4);
    pathLength = 0.0f;
    if (count == 0) {
        // One default key keeps the path head valid, so an emitter without points stays at its
        // origin.
        path.AddTail(Q_EmitterKey{});
        return;
    }
    float distance = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        Q_EmitterKey key;
        key.point = points[i];
        key.index = i;
        if (i > 0)
            distance += Difference(points[i], points[i - 1]).Length();
        key.distance = distance;
        if (i + 1 < count) {
            key.direction = Difference(points[i + 1], points[i]);
            key.direction.Normalize();
        } else if (i > 0) {
            // The last point has no successor; with the direction of the stretch before it,
            // kPathRunOn carries on straight ahead.
            key.direction = path.tail->item.direction;
        }
        path.AddTail(key);
    }
    pathLength = distance;
    // A closed loop runs from the last point back to the first.
    if (pathMode == kPathLoop) {
        Q_Vec3 back = Difference(points[0], points[count - 1]);
        pathLength += back.Length();
        back.Normalize();
        // EvaluatePose measures the closing stretch from the last key, so that key has to point at
        // the first one.
        path.tail->item.direction = back;
    }
}

// Emitters and descriptions write into the same list of names, so an emitter and a description
// that share a name also count as a cycle.
bool Q_ParticleEmitter::HasCycle(Q_NameList& visited) const
{
    for (const auto* node = visited.head; node; node = node->next)
        if (node->item == name)
            return true;
    visited.AddTail(name);
    return description ? description->HasCycle(visited) : false;
}

// ---- running copies ----

namespace {

// One hook serves all emitters. While it is null, events are neither tested nor marked, so those
// already due fire on the first running update after a hook is set.
Q_EmitterEventHook g_eventHook = nullptr;

constexpr float kTwoPi = 6.2831855f;

// Draws from the generator that the particle system shares, so adding, dropping or reordering
// calls changes the random values that follow.
float Rand()
{
    return Q_ParticleSystem::GetRandom().NextFloat(0.0f, 1.0f);
}

// A quarter turn about x: shapes built in the xy plane come to lie in the xz plane.
Q_Vec3 TurnX90(const Q_Vec3& v)
{
    Q_Matrix4 m;
    m.SetRotationXDeg(90.0f);
    return Q_ParticleMath::Rotate(v, m);
}

// A sequential phase brought into 0 ... 1 (1 itself stays); what cannot be
// brought there counts as 0.
float WrapPhase(float phase)
{
    if (!std::isfinite(phase))
        return 0.0f;
    if (phase > 1.0f) {
        // Whole numbers above 1 end at 1 instead of 0, so a line still reaches its far end: 2.0
        // gives 1 and 2.25 gives 0.25.
        const float wrapped = phase - std::floor(phase);
        return wrapped == 0.0f ? 1.0f : wrapped;
    }
    // Wraps upwards from below: -0.25 gives 0.75.
    if (phase < 0.0f)
        return phase - std::floor(phase);
    return phase;
}

} // namespace

void Q_ParticleEmitter::SetEventHook(Q_EmitterEventHook hook)
{
    g_eventHook = hook;
}

float Q_ParticleEmitter::Scale() const
{
    return owner ? owner->scale : 1.0f;
}

// Does nothing on an emitter that is already active, so a repeated call cannot throw its pose
// back.
void Q_ParticleEmitter::Start()
{
    if (active)
        return;
    active = 1;
    delayTimer = 0.0f;
    sequentialPhase = 0.0f;
    pose.rotationAngle = 0.0f;
    pose.orbitAngle = 0.0f;
    pose.pathDistance = 0.0f;
    pose.pathDirection = 0;
    pose.pathNode = path.head;
    pose.originOffset = originOffset;
    if (path.head)
        pose.pathPosition = path.head->item.point;
    // EvaluatePose measures from the previous pose, so it must be valid before the first update.
    previousPose = pose;
}

// Empties the list from the head and gives each particle back to the system; the loop ends when
// PopHead returns null.
void Q_ParticleEmitter::KillAll()
{
    while (Q_Particle* particle = particles.PopHead())
        if (owner)
            owner->ReturnParticle(particle);
}

// Computes the pose t seconds after the previous pose and writes only to out. Update calls it for
// the end of the frame, Emit for a birth within the frame, and since both measure from the same
// previous pose, their results lie on one motion.
void Q_ParticleEmitter::EvaluatePose(float t, Q_EmitterState& out) const
{
    using namespace Q_ParticleMath;
    const Q_EmitterState& prev = previousPose;
    out = prev;

    Q_Vec3 orbitOffset;
    if (orbit && orbitRadius > 0.0f) {
        out.orbitAngle = prev.orbitAngle + t * orbitRate;
        // Wraps only above 360, so 370 becomes 10; with a negative rate the angle goes on falling,
        // which gives the same rotation.
        if (out.orbitAngle > 360.0f)
            out.orbitAngle = std::fmod(out.orbitAngle, 360.0f);
        Q_Matrix4 turn;
        turn.SetAxisAngleDeg(orbitAxis, out.orbitAngle);
        orbitOffset = Rotate(Q_Vec3(0.0f, orbitRadius, 0.0f), turn);
    } else {
        out.orbitAngle = 0.0f;
    }

    if (prev.pathNode) {
        // A single point or a path of no length gives no direction to travel, so the emitter rests
        // on the first point.
        if (path.count < 2 || !(pathLength > 0.0f)) {
            out.pathPosition = path.head->item.point;
            out.pathVelocity.Clear();
        } else {
            uint32_t direction = prev.pathDirection;
            // Direction 1 means travelling back towards the start, so the same speed then lowers
            // the distance.
            float distance = prev.pathDistance + (direction ? -t : t) * pathSpeed;
            const Q_EmitterKey& last = path.tail->item;
            bool stopped = false, runOn = false;
            if (!std::isfinite(distance))
                distance = 0.0f;
            // Past the last key, travelling forwards, the path mode decides.
            if (direction == 0 && distance > last.distance) {
                if (pathMode == kPathStop) {
                    distance = last.distance;
                    stopped = true;
                } else if (pathMode == kPathRunOn) {
                    runOn = true;
                } else if (pathMode == kPathLoop) {
                    // Between the last key and the full length the emitter is on its way home, and
                    // the distance stays. With the last key at 7 and a length of 12, 9 remains 9,
                    // two units into the closing stretch, while 14 wraps to 2.
                    if (distance >= pathLength)
                        distance = std::fmod(distance, pathLength);
                } else if (pathMode == kPathBackAndForth && distance > pathLength) {
                    // A round trip is twice the length. With a length of 10, a distance of 13
                    // becomes 7 on the way back, and 23 becomes 3 on the way out.
                    distance = std::fmod(distance, 2.0f * pathLength);
                    if (distance > pathLength) {
                        distance = 2.0f * pathLength - distance;
                        direction = 1;
                    }
                }
            } else if (direction == 1 && distance < 0.0f) {
                // Running back past the start mirrors the distance and turns the emitter forwards:
                // with a length of 10, -3 becomes 3. A long step of -13 also passes the far end
                // and becomes 7, on the way back again.
                distance = std::fmod(-distance, 2.0f * pathLength);
                direction = 0;
                if (distance > pathLength) {
                    distance = 2.0f * pathLength - distance;
                    direction = 1;
                }
            }
            const Q_ListNode<Q_EmitterKey>* node = path.head;
            if (runOn || stopped) {
                node = path.tail;
            } else {
                // Finds the last key at or before the distance. Of several points in the same
                // place the last is taken, whose direction leads on.
                while (node->next && node->next->item.distance <= distance)
                    node = node->next;
            }
            const Q_EmitterKey& key = node->item;
            out.pathNode = node;
            out.pathDistance = distance;
            out.pathDirection = direction;
            out.pathPosition = Add(key.point, Mul(key.direction, distance - key.distance));
            // A stopped emitter has no path velocity, so particles that inherit velocity get none
            // from the path.
            if (stopped)
                out.pathVelocity.Clear();
            else
                out.pathVelocity = Mul(key.direction, direction ? -pathSpeed : pathSpeed);
        }
    }

    const Q_Vec3 systemAt = owner ? owner->position : Q_Vec3();
    const Q_Matrix4 identity;
    const Q_Matrix4& spin = owner ? owner->spinMatrix : identity;
    // The origin offset is added as it is, while orbit and path turn with the spin of the system.
    out.position = Add(Add(systemAt, out.originOffset), Rotate(Add(orbitOffset, out.pathPosition), spin));

    out.rotationAngle = prev.rotationAngle + t * rotationRate;
    if (out.rotationAngle > 360.0f)
        out.rotationAngle = std::fmod(out.rotationAngle, 360.0f);
    Q_Quaternion rotation = initialRotation;
    Q_Quaternion turn;
    turn.SetAxisAngleDeg(rotationRateAxis, out.rotationAngle);
    // The order matters: the initial rotation comes first, then the emitter's own turn, and the
    // spin of the system last.
    rotation.Multiply(turn);
    if (followSystem)
        rotation.Multiply(Q_Quaternion(spin));
    out.rotationMatrix = Q_Matrix4(rotation);
}

// Remove returns the node after the removed one, so the loop steps on by itself only past living
// particles. The owner is not tested here; Update has already done so.
void Q_ParticleEmitter::ReturnDead()
{
    for (auto* node = particles.head; node;) {
        Q_Particle* particle = node->item;
        if (particle->life <= 0.0f) {
            node = particles.Remove(node);
            owner->ReturnParticle(particle);
        } else {
            node = node->next;
        }
    }
}

void Q_ParticleEmitter::Update(const Q_LookAt& view, const Q_Matrix4& viewMatrix, float dt)
{
    // An inactive emitter goes on updating until its last particle is gone.
    if (!owner || (!active && !particles.count))
        return;
    if (delayTimer < startDelay) {
        delayTimer += dt;
        if (delayTimer < startDelay)
            return;
        // The first frame after the delay counts only the time beyond it: with a delay of 0.5, a
        // timer at 0.4 and a step of 0.25, 0.15 seconds remain.
        dt = delayTimer - startDelay;
    }
    age += dt;
    if (g_eventHook)
        for (auto* node = events.head; node; node = node->next)
            if (!node->item.fired && node->item.time <= age) {
                // An offset past the user data hands the hook no data.
                uint8_t* data = owner->userData && node->item.userDataOffset < owner->userDataSize
                                    ? owner->userData + node->item.userDataOffset
                                    : nullptr;
                g_eventHook(data, node->item.value, owner);
                // Stays set when kOnOff rewinds the age, so the event does not fire again in the
                // next cycle.
                node->item.fired = 1;
            }

    if (emissionMode == kContinuous || emissionMode == kOnOff) {
        if (emissionMode == kContinuous && !active && dt + emissionAccumulator >= duration) {
            KillAll();
            return;
        }
        if (emissionAccumulator > catchUpLimit) {
            KillAll();
            emissionAccumulator = catchUpLimit;
        }
    } else if (emissionMode == kForDuration) {
        if (dt + age >= duration)
            StopEmitting();
        if (emissionAccumulator > catchUpLimit) {
            KillAll();
            emissionAccumulator = 0.0f;
            return;
        }
    }

    // Must be saved before the new pose is computed; both EvaluatePose here and the births in Emit
    // start from it.
    previousPose = pose;
    inheritedVelocity = owner->velocity;
    EvaluatePose(dt, pose);
    position = pose.position;
    rotationMatrix = pose.rotationMatrix;
    // Kept beside the rotation because Emit uses it for inward and outward directions, and
    // particles hold a pointer to it.
    inverseRotationMatrix = rotationMatrix;
    inverseRotationMatrix.Invert();

    if (emissionMode == kBurst) {
        // The whole burst leaves in one update. Emit has already moved the new particles by dt, so
        // the return below keeps them from a second update in this frame.
        if (active) {
            // Once an emission adds nothing (the system's pool is empty, or
            // the description cannot live) none after it would: a file's limit
            // of four billion particles ends there instead of running on.
            for (uint32_t i = 0; i < particleLimit; ++i) {
                const uint32_t before = particles.count;
                Emit(view, viewMatrix, dt);
                if (particles.count == before)
                    break;
            }
            StopEmitting();
            return;
        }
        if (emissionAccumulator > catchUpLimit) {
            KillAll();
            emissionAccumulator = 0.0f;
            return;
        }
    }

    // The living particles are updated before any are added, because Emit advances each new one by
    // its own age. Returning the dead first also frees their places in the pool for this frame's
    // emissions.
    for (auto* node = particles.head; node; node = node->next)
        node->item->Update(view, viewMatrix, dt);
    ReturnDead();

    if (!active)
        return;
    emissionAccumulator += dt;
    if (emissionMode == kKeepFull) {
        // Refills up to the limit or until the pool is empty, regardless of the rate.
        while (particles.count < particleLimit && owner->GetFreeCount()) {
            const uint32_t before = particles.count;
            Emit(view, viewMatrix, 0.0f);
            if (particles.count == before)
                break; // a description that cannot live
        }
    } else if (emissionMode == kOnOff) {
        while (emissionAccumulator >= interval) {
            emissionAccumulator -= interval;
            if (age >= duration) {
                // A timer of 0 marks the start of the pause: it begins with the time past the
                // duration, shifted by up to half of offTimeJitter either way, and then grows by
                // one interval per pass. At offTime the surplus becomes the new age, so a timer of
                // 1.2 with an offTime of 1 restarts at 0.2.
                if (offCycleTimer == 0.0f)
                    offCycleTimer = (age - duration) + (Rand() - 0.5f) * offTimeJitter;
                else
                    offCycleTimer += interval;
                if (offCycleTimer < offTime) {
                    paused = 1;
                } else {
                    paused = 0;
                    age = offCycleTimer - offTime;
                    offCycleTimer = 0.0f;
                }
            }
            age += interval;
            // The interval is used up even when paused or full, so no backlog bursts out later.
            if (!paused && particles.count < particleLimit)
                Emit(view, viewMatrix, emissionAccumulator);
        }
    } else {
        // The time left after each subtraction is the age of that particle, which spreads births
        // evenly over a long frame. With an interval of 0.1 and 0.25 seconds collected, two
        // particles of age 0.15 and 0.05 appear, and 0.05 is carried over.
        while (emissionAccumulator >= interval) {
            emissionAccumulator -= interval;
            if (particles.count < particleLimit)
                Emit(view, viewMatrix, emissionAccumulator);
        }
    }
}

// Returns a scaled offset from the emitter's position. For a local particle, cylinder, rectangle
// and disc leave out the emitter's rotation, so the point stays in the emitter's own frame.
Q_Vec3 Q_ParticleEmitter::ShapePoint(bool local)
{
    using namespace Q_ParticleMath;
    Q_Vec3 p;
    switch (shape) {
    case kLine: {
        float t;
        if (sequential) {
            // The phase is stored before wrapping and wrapped on its next use. A step of 0.25 from
            // 0 gives 0, 0.25, 0.5, 0.75, 1 and then 0.25 again.
            t = WrapPhase(sequentialPhase);
            sequentialPhase = t + sequentialStep;
        } else {
            t = Rand();
        }
        p = Rotate(Mul(size, t), rotationMatrix);
        break;
    }
    case kBox:
        p.Set((Rand() - 0.5f) * size.x, (Rand() - 0.5f) * size.y, (Rand() - 0.5f) * size.z);
        if (surfaceOnly) {
            // The remainder by 3 picks the axis and the half picks the side: face 4 puts y at plus
            // half of its size. This needs x, y and z to lie next to each other in Q_Vec3.
            const uint32_t face = Q_ParticleSystem::GetRandom().NextBelow(6);
            const float side = face < 3 ? -0.5f : 0.5f;
            (&p.x)[face % 3] = side * (&size.x)[face % 3];
        }
        break;
    case kCylinder: {
        const float a = Rand() * kTwoPi;
        // The distance is drawn evenly along the radius, not over the area, so points gather
        // towards the axis.
        const float rho = surfaceOnly ? radius : Rand() * radius;
        const float h = (Rand() - 0.5f) * height;
        p.Set(rho * std::cos(a), rho * std::sin(a), h);
        if (!local)
            p = Rotate(p, rotationMatrix);
        p = TurnX90(p);
        break;
    }
    case kSphere:
        if (radius > 0.0f) {
            // Normalizing a point of a cube gives a direction, with somewhat more of them towards
            // the corners of the cube.
            p.Set(Rand() * 2.0f - 1.0f, Rand() * 2.0f - 1.0f, Rand() * 2.0f - 1.0f);
            p.Normalize();
            p = Mul(p, surfaceOnly ? radius : Rand() * radius);
        }
        break;
    case kRectangle:
        p.Set((Rand() - 0.5f) * size.x, (Rand() - 0.5f) * size.y, 0.0f);
        if (surfaceOnly) {
            // Works like the faces of the box, with two axes: edge 3 puts y at plus half of its
            // size.
            const uint32_t edge = Q_ParticleSystem::GetRandom().NextBelow(4);
            const float side = edge < 2 ? -0.5f : 0.5f;
            (&p.x)[edge % 2] = side * (&size.x)[edge % 2];
        }
        if (!local)
            p = Rotate(p, rotationMatrix);
        if (!horizontal)
            p = TurnX90(p);
        break;
    case kDisc:
        if (radius > 0.0f) {
            if (surfaceOnly && sequential) {
                const float t = WrapPhase(sequentialPhase);
                sequentialPhase = t + sequentialStep;
                Q_Matrix4 turn;
                // Phase 1 is a full turn and falls on the same place as phase 0.
                turn.SetRotationZDeg(t * 360.0f);
                p = Mul(Rotate(Q_Vec3(0.0f, 1.0f, 0.0f), turn), radius);
            } else {
                p.Set(Rand() * 2.0f - 1.0f, Rand() * 2.0f - 1.0f, 0.0f);
                p.Normalize();
                p = Mul(p, surfaceOnly ? radius : Rand() * radius);
            }
        }
        if (!local)
            p = Rotate(p, rotationMatrix);
        if (!horizontal)
            p = TurnX90(p);
        break;
    default:
        break;
    }
    return Mul(p, Scale());
}

// Creates one particle that was born particleAge seconds ago and brings it up to the present. Each
// way it can refuse leaves the particle count unchanged, which is how the loops in Update notice
// that more calls are useless.
void Q_ParticleEmitter::Emit(const Q_LookAt& view, const Q_Matrix4& viewMatrix, float particleAge)
{
    using namespace Q_ParticleMath;
    if (!owner || (description && description->life <= particleAge) || particles.count >= particleLimit)
        return;
    Q_Particle* particle = owner->TakeFreeParticle();
    if (!particle)
        return;
    // Listed before it is spawned, so that a particle which dies in its first update is still
    // found by a later ReturnDead.
    particles.AddTail(particle);
    // Keeps the update at the end from running with a time step of zero.
    if (particleAge < 0.0001f)
        particleAge = 0.0001f;
    const bool local = description && description->local;
    const Q_Vec3 offset = ShapePoint(local);
    // The range spreads half to each side and is not scaled: a speed of 10 with a range of 4 gives
    // 8 to 12 at scale 1.
    const float particleSpeed = (Rand() - 0.5f) * speedRange + Scale() * speed;

    Q_Vec3 direction;
    if (directionMode == kDirectionInward || directionMode == kDirectionOutward) {
        direction = directionMode == kDirectionInward ? Sub(originOffset, offset) : Sub(offset, originOffset);
        // The velocity of a particle that is not local is turned by the emitter's rotation further
        // down; taking that rotation out here keeps it from being applied twice.
        if (!local)
            direction = Rotate(direction, inverseRotationMatrix);
        direction.Normalize();
    } else {
        Q_Matrix4 yawTurn;
        yawTurn.SetRotationZDeg(yaw + (Rand() - 0.5f) * yawRange);
        // The pitch axis turns with the yaw, so pitch tilts the direction relative to its heading.
        const Q_Vec3 pitchAxis = Rotate(Q_Vec3(1.0f, 0.0f, 0.0f), yawTurn);
        Q_Matrix4 pitchTurn;
        pitchTurn.SetAxisAngleDeg(pitchAxis, pitch + (Rand() - 0.5f) * pitchRange);
        direction = Rotate(Rotate(Q_Vec3(0.0f, 1.0f, 0.0f), yawTurn), pitchTurn);
    }
    Q_Vec3 particleVelocity = Mul(direction, particleSpeed);

    Q_EmitterState birth;
    // The ticks are milliseconds. With 50 between the last two and an age of 0.02, the birth lies
    // 0.03 seconds after the previous pose.
    EvaluatePose(float(owner->lastTick - owner->previousTick) * 0.001f - particleAge, birth);
    particle->localPosition = offset;
    particle->position = Add(birth.position, offset);
    particle->centre = particle->position;
    // The particle keeps pointers to this emitter's members and not copies, so the emitter must
    // stay at its address while the particle lives.
    particle->emitterPosition = &position;
    particle->emitterRotation = &rotationMatrix;
    particle->emitterInverseRotation = &inverseRotationMatrix;
    // Only a particle with a speed of its own is turned into the world and can inherit velocity; a
    // local one keeps its velocity in the emitter's frame.
    if (!local && particleSpeed != 0.0f) {
        particleVelocity = Rotate(particleVelocity, birth.rotationMatrix);
        if (description && description->inheritVelocity)
            particleVelocity = Add(particleVelocity, Add(birth.pathVelocity, inheritedVelocity));
    }
    particle->velocity = particleVelocity;
    particle->stuck = 0;
    particle->angle = 0.0f;
    particle->scale = Scale();
    if (description && description->atlas && description->atlas->startMode == Q_ParticleAtlas::kStartGiven) {
        // Successive particles start on successive cells: with four cells, 0, 1, 2, 3 and then 0
        // again.
        particle->atlasAnim.givenStartFrame = atlasFrameCounter++;
        if (atlasFrameCounter >= description->atlas->frameCount)
            atlasFrameCounter = 0;
    }
    particle->Spawn(description);
    particle->Update(view, viewMatrix, particleAge);
}
