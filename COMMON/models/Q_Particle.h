// Q_Particle: one sprite of a running effect.  Its emitter places it and
// gives it a velocity; Spawn draws its random properties from its description.
// Every frame Update ages it, changes its size and colour, steps its atlas
// cell, moves it under gravity, wind, acceleration and attraction, lets it
// collide through the process-wide hook, turns it, and at the end of its life
// or on impact turns it into a chained description or starts a sub-emitter.
// Draw writes its three or four vertices for the particle draw.
#pragma once

#include <cstdint>

#include "Q_AtlasAnim.h"
#include "Q_Color.h"
#include "Q_Matrix4.h"
#include "Q_ParticleDesc.h"
#include "Q_RasterTypes.h"
#include "Q_TextureDriver.h"
#include "Q_Vec3.h"

class Q_ParticleSystem;
class Q_Particle;

// One vertex of the particle vertex buffer (format 0x142).
struct Q_ParticleVertex {
    float x, y, z;
    uint32_t diffuse; // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(Q_ParticleVertex) == 24);

// The collision hook: segment (from, to); a non-zero result is a hit, with the
// hit point, the surface normal and the surface key written out.
using Q_ParticleCollisionHook = int (*)(const Q_Vec3* segment, Q_Vec3* hit, Q_Vec3* normal, uint32_t* key,
                                        Q_Particle* particle, uintptr_t user);

class Q_Particle {
  public:
    static constexpr float kGravity = 9.8f;
    // After this many impacts a bouncing particle sticks.
    static constexpr uint32_t kMaxBounces = 7;

    Q_Particle();

    static void SetCollisionHook(Q_ParticleCollisionHook hook, uintptr_t user);

    void Spawn(Q_ParticleDesc* desc);
    void SetStartEndSize(float startWidth, float startHeight, float endWidth, float endHeight);
    void SetSize(float w, float h);
    void Update(const Q_LookAt& view, const Q_Matrix4& viewMatrix, float dt);
    int Chain(uint32_t key);
    void StartSubEmitter(uint32_t key);
    // Writes 3 vertices for a triangle particle, else 4; returns the count.
    uint32_t Draw(Q_ParticleVertex* vertices, const Q_LookAt& view);
    int IsTriangle() const { return description && description->IsTriangle(); }
    int IsLocal() const { return description && description->local; }
    // The texture of the particle's atlas; none without one.
    Q_TextureHandle GetTexture() const;

    struct Corner {
        float a = 0.0f, b = 0.0f; // in the sprite's plane
        float u = 0.0f, v = 0.0f;
    };

    Q_ParticleSystem* owner = nullptr;
    Q_ParticleDesc* description = nullptr;
    Q_AtlasAnim atlasAnim;
    uint32_t sourceBlend = 5;
    uint32_t destinationBlend = 6;
    Q_Vec3 position;
    Q_Vec3 localPosition;
    Q_Vec3 surfaceNormal{0.0f, 0.0f, 1.0f};
    const Q_Vec3* emitterPosition = nullptr;
    const Q_Matrix4* emitterRotation = nullptr;
    const Q_Matrix4* emitterInverseRotation = nullptr;
    Q_Vec3 velocity;
    Q_Vec3 lastDirection;
    Q_Vec3 attractionVelocity;
    Q_Color color;
    float alphaHoldTime = 0.0f;
    float attractionHoldTime = 0.0f;
    float scale = 1.0f;
    float angle = 0.0f;
    float spin = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float attractionStart = 0.0f;
    float attractionEnd = 0.0f;
    float widthRate = 0.0f;
    float heightRate = 0.0f;
    float inverseLife = 0.0f;
    uint32_t aligned = 0;
    uint32_t stuck = 0;
    float life = 0.0f;
    float cameraDistance = 0.0f;
    uint32_t bounceCount = 0;
    Corner corners[4];
    Q_Vec3 centre;
    float drawnWidth = 1.0f;
    float drawnHeight = 1.0f;

  private:
    void TakeAtlasCorners();
    int TransitionsAllowed() const;
    // Turns a vector of the emitter's frame into the world, and back.
    Q_Vec3 ToWorld(const Q_Vec3& local) const;
    Q_Vec3 ToLocal(const Q_Vec3& world) const;
    void StoreWorkPosition(const Q_Vec3& work);
    void Collide(Q_Vec3& work, float dt);
};
