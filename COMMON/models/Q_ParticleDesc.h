// Q_ParticleDesc: one kind of particle of an effect -- its life, size, colour
// and blending, the forces that act on it, how it is turned and drawn, the
// atlas it shows, what a collision does to it and what it turns into when it
// dies or hits something (a chained description or a sub-emitter, found by a
// surface key).
//
// Descriptions are read from effect files, copied into the particle module's
// description store and referred to by pointer from then on; only the name
// resolution after loading fills the targets of their links.
#pragma once

#include <cstdint>

#include "Q_Color.h"
#include "Q_File.h"
#include "Q_List.h"
#include "Q_String.h"
#include "Q_Vec3.h"

struct Q_ParticleAtlas;
class Q_ParticleEmitter;

// A chained description or a sub-emitter by surface key.  The target is a
// Q_ParticleDesc in a chain list and a Q_ParticleEmitter in a sub-emitter list;
// null until the names are resolved (or when no name matched).  Key 0 is the
// default link.
struct Q_EmitterLink {
    void* target = nullptr;
    uint32_t key = 0;
    Q_String name;
};

// The names of a walk over chains and sub-emitters (the cycle tests).
using Q_NameList = Q_List<Q_String>;

class Q_ParticleDesc {
  public:
    // Collision modes.
    enum : int32_t {
        kCollideNone = 0,
        kCollideDie = 1,
        kCollideBounce = 2,
        kCollideStick = 3,
        kCollideGround = 4
    };
    // Transition modes.
    enum : int32_t {
        kTransitionNone = 0,
        kChainAtEnd = 1,
        kChainOnImpact = 2,
        kSubEmitterAtEnd = 3,
        kSubEmitterOnImpact = 4
    };
    static constexpr int32_t kMaxCollisionMode = 4;
    static constexpr int32_t kMaxOrientationType = 12;
    static constexpr int32_t kMaxTransitionMode = 4;
    // The stored parameter block in front of every description record.
    static constexpr uint32_t kBlockSize = 116;

    Q_ParticleDesc();
    ~Q_ParticleDesc();
    Q_ParticleDesc(const Q_ParticleDesc& other);
    Q_ParticleDesc& operator=(const Q_ParticleDesc& other);

    // Reads one description record of an effect file of the given version.
    // The folder is the effect file's folder with its trailing backslash: the
    // record's atlas name is relative to it.  0 on a short read of the block
    // (the description is then unchanged) or of a later field.
    int Read(Q_File& file, const Q_String& folder, uint32_t version);

    // The target of the first link of the key; without one, that of the last
    // key-0 link; null when there is neither.
    Q_ParticleDesc* FindChain(uint32_t key) const;
    Q_ParticleEmitter* FindSubEmitter(uint32_t key) const;

    // The atlas holds triangles: particles are drawn with three vertices.
    int IsTriangle() const;
    // Orientation types 3, 6, 7, 8 and 9 turn over their life.
    int IsSpinning() const;
    // True when a walk from this description over its transition targets
    // meets a name that is already in the visited list; the walk adds the
    // names it passes.
    bool HasCycle(Q_NameList& visited) const;

    // Fields, in the order they are declared in the engine.
    float startWidth = 1.0f;
    float startHeight = 1.0f;
    float endWidth = 1.0f;
    float endHeight = 1.0f;
    float life = 3.0f;
    uint32_t separateEndSize = 1;
    float startWidthRange = 0.0f;
    float startHeightRange = 0.0f;
    float endWidthRange = 0.0f;
    float endHeightRange = 0.0f;
    float lifeRange = 0.0f;
    uint32_t gravity = 0;
    uint32_t wind = 0;
    uint32_t local = 0;
    uint32_t inheritVelocity = 0;
    uint32_t zeroVelocityOnTransition = 0;
    uint32_t newRotationOnChain = 1;
    Q_Vec3 acceleration;
    float attractionStart = 0.0f;
    float attractionEnd = 0.0f;
    float attractionStartRange = 0.0f;
    float attractionEndRange = 0.0f;
    float attractionHoldFraction = 0.0f;
    Q_String name;
    uint32_t sourceBlend = 5;      // source alpha
    uint32_t destinationBlend = 6; // inverse source alpha
    Q_Color startColor;
    Q_Color endColor;
    float alphaHoldFraction = 0.0f;
    Q_ParticleAtlas* atlas = nullptr; // owned by the atlas cache
    uint32_t randomSpinDirection = 0;
    uint32_t faceBackwards = 0;
    uint32_t alignToImpact = 0;
    float bounceFactor = 1.0f;
    float spinBase = 0.0f;
    float spinRange = 0.0f;
    Q_List<Q_EmitterLink> chainLinks;
    Q_List<Q_EmitterLink> subEmitterLinks;
    int32_t collisionMode = kCollideNone;
    int32_t orientationType = 0;
    int32_t transitionMode = kTransitionNone;

  private:
    static void* FindLink(const Q_List<Q_EmitterLink>& links, uint32_t key);
};
