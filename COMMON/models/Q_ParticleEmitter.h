// Q_ParticleEmitter: makes particles of one description over time from an
// emission shape, with an emission mode that says when and how many, a cone
// or radial rule for their direction, and a pose that turns, orbits and
// travels along a path of points.
//
// Emitters are read from effect files into the particle module's emitter
// store; running particle systems work on copies of them.  This class holds
// what the effect file gives an emitter and reads its record.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_List.h"
#include "Q_Matrix4.h"
#include "Q_RasterTypes.h"
#include "Q_ParticleDesc.h"
#include "Q_Quaternion.h"
#include "Q_String.h"
#include "Q_Vec3.h"

class Q_ParticleSystem;
class Q_Particle;

// One point of an emitter's path.
struct Q_EmitterKey {
    Q_Vec3 point;
    Q_Vec3 direction; // unit vector to the next point
    uint32_t index = 0;
    float distance = 0.0f; // from the first point along the path
};
static_assert(sizeof(Q_EmitterKey) == 32);

// A timed event of an emitter, handed to the event hook once the emitter is
// that old.
struct Q_EmitterEvent {
    float time = 0.0f; // seconds of emitter age
    Q_String name;
    uint32_t userDataOffset = 0;
    uint32_t value = 0;
    uint32_t fired = 0;
    uint32_t reserved[2] = {0, 0};
};

// One evaluated pose of a running emitter.
struct Q_EmitterState {
    Q_Vec3 position;
    Q_Vec3 originOffset;
    Q_Vec3 pathPosition;
    Q_Vec3 pathVelocity;
    Q_Matrix4 rotationMatrix;
    const Q_ListNode<Q_EmitterKey>* pathNode = nullptr;
    float pathDistance = 0.0f;
    float rotationAngle = 0.0f;
    float orbitAngle = 0.0f;
    uint32_t pathDirection = 0; // 0 forward, 1 backward
};

// The event hook: (the owner's user data at the event's offset, the event's
// value, the owner).
using Q_EmitterEventHook = void (*)(uint8_t* data, uint32_t value, Q_ParticleSystem* owner);

class Q_ParticleEmitter {
  public:
    // Emission shapes.
    enum : uint32_t {
        kPoint = 0,
        kLine = 1,
        kBox = 2,
        kCylinder = 3,
        kSphere = 4,
        kRectangle = 5,
        kDisc = 6
    };
    // Emission modes.
    enum : uint32_t { kContinuous = 0, kForDuration = 1, kOnOff = 2, kBurst = 3, kKeepFull = 4 };
    // Path modes.
    enum : uint32_t { kPathStop = 0, kPathRunOn = 1, kPathLoop = 2, kPathBackAndForth = 3 };
    // Direction modes.
    enum : uint32_t { kDirectionCone = 0, kDirectionInward = 1, kDirectionOutward = 2 };
    // Kinds.
    enum : uint32_t { kTriggered = 0, kStartEmitter = 1 };
    // The stored parameter block in front of every emitter record.
    static constexpr uint32_t kBlockSize = 160;
    static constexpr float kMinRate = 0.001f;
    static constexpr float kMaxRate = 500.0f;

    Q_ParticleEmitter();
    Q_ParticleEmitter(const Q_ParticleEmitter& other);
    Q_ParticleEmitter& operator=(const Q_ParticleEmitter& other);
    ~Q_ParticleEmitter();

    // Reads one emitter record of an effect file of the given version.  0 on
    // a short read of the block, a string, a path point or an event.
    int Read(Q_File& file, uint32_t version);
    // Clamps the rate to 0.001 ... 500 particles per second; the interval
    // follows from it.
    void SetRate(float rate);
    // True when the emitter's name is in the visited list already; otherwise
    // the name is added and its description walks on.
    bool HasCycle(Q_NameList& visited) const;

    // Running copies.

    static void SetEventHook(Q_EmitterEventHook hook);
    // Begins emitting (after the start delay) from the start of the pose;
    // nothing while already active.
    void Start();
    void StopEmitting() { active = 0; }
    // Gives every live particle back to the owner.
    void KillAll();
    void Update(const Q_LookAt& view, const Q_Matrix4& viewMatrix, float dt);
    // One particle that is age seconds old.
    void Emit(const Q_LookAt& view, const Q_Matrix4& viewMatrix, float age);
    // The pose t seconds after the previous pose.
    void EvaluatePose(float t, Q_EmitterState& out) const;
    // The owner's scale; 1 without owner.
    float Scale() const;

    Q_ParticleSystem* owner = nullptr;
    Q_ParticleDesc* description = nullptr;
    Q_List<Q_EmitterKey> path;
    Q_List<Q_EmitterEvent> events;
    Q_String name;
    uint32_t shape = kPoint;
    uint32_t emissionMode = kContinuous;
    uint32_t pathMode = kPathStop;
    uint32_t directionMode = kDirectionCone;
    Q_Vec3 originOffset;
    float initialAngle = 0.0f;
    Q_Vec3 initialAxis{0.0f, 0.0f, 1.0f};
    Q_Quaternion initialRotation;
    float rotationRate = 0.0f;
    Q_Vec3 rotationRateAxis{0.0f, 0.0f, 1.0f};
    uint32_t followSystem = 1;
    uint32_t surfaceOnly = 0;
    uint32_t sequential = 0;
    float sequentialStep = 0.0f;
    uint32_t orbit = 0;
    uint32_t kind = kStartEmitter;
    uint32_t particleLimit = 20;
    float rate = 1.0f;
    float interval = 0.0f;
    float duration = 2.0f;
    float speed = 3.0f;
    float speedRange = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float yawRange = 0.0f;
    float pitchRange = 0.0f;
    float startDelay = 0.0f;
    float offTime = 0.0f;
    float offTimeJitter = 0.0f;
    float catchUpLimit = 10.0f;
    Q_Vec3 size;
    float radius = 0.0f;
    float height = 0.0f;
    uint32_t horizontal = 1;
    float pathSpeed = 1.0f;
    float orbitRadius = 0.0f;
    float orbitRate = 0.0f;
    Q_Vec3 orbitAxis{0.0f, 0.0f, 1.0f};
    float pathLength = 0.0f;
    Q_String descriptionName;

    // The state of a running copy.
    Q_List<Q_Particle*> particles;
    Q_Vec3 position;
    Q_Matrix4 rotationMatrix;
    Q_Matrix4 inverseRotationMatrix;
    uint32_t active = 0;
    float delayTimer = 0.0f;
    float sequentialPhase = 0.0f;
    uint32_t atlasFrameCounter = 0;
    uint32_t paused = 0;
    float emissionAccumulator = 0.0f;
    float age = 0.0f;
    float offCycleTimer = 0.0f;
    Q_Vec3 inheritedVelocity;
    Q_EmitterState pose;
    Q_EmitterState previousPose;

  private:
    Q_Vec3 ShapePoint(bool local);
    void ReturnDead();
    void CopySettings(const Q_ParticleEmitter& other);
    // Builds the path's keys from the points; without points it is one key at
    // the origin.
    void BuildPath(const Q_Vec3* points, uint32_t count);
};
