// Q_ParticleSystem: one particle effect.  The same class serves as the
// template of an effect file -- loaded once, shared by every instance of the
// effect -- and as a running instance made from a template.
//
// The static part is the particle module: the shared particle vertex buffer
// and material, the scratch buffer effect files are read into, the list of
// loaded templates and the two process-wide stores that every emitter and
// particle description read from any effect file is copied into.  Templates
// refer to those copies by pointer; the stores keep them until the process
// ends.
#pragma once

#include <cstdint>

#include "Q_AABox.h"
#include "Q_List.h"
#include "Q_MaterialMgr.h"
#include "Q_Matrix4.h"
#include "Q_Particle.h"
#include "Q_ParticleDesc.h"
#include "Q_ParticleEmitter.h"
#include "Q_Quaternion.h"
#include "Q_Random.h"
#include "Q_String.h"
#include "Q_Vec3.h"
#include "Q_VertexBuffer.h"

class Q_ParticleSystem;

// Called with the system at the start of every update.
using Q_ParticleSystemHook = void (*)(Q_ParticleSystem* system);

// A loaded template as callers hold it: its node of the loaded-effect list.
using Q_ParticleSystemHandle = Q_ListNode<Q_ParticleSystem>*;

class Q_ParticleSystem {
  public:
    // The header word every effect file carries after its version.
    static constexpr uint32_t kFormatWord = 4;
    // Effect files of this version and older are not read.
    static constexpr uint32_t kOldestUnreadVersion = 6;
    // Effect files are read whole into the module's scratch buffer.
    static constexpr uint32_t kScratchSize = 10000;
    // The shared particle vertex buffer: position, diffuse colour and one
    // texture coordinate pair.
    static constexpr uint32_t kVertexFormat = 0x142;
    static constexpr uint32_t kVertexCount = 2000;

    Q_ParticleSystem();
    ~Q_ParticleSystem();
    Q_ParticleSystem(const Q_ParticleSystem&) = delete;
    Q_ParticleSystem& operator=(const Q_ParticleSystem&) = delete;

    // The module.

    // Seeds the particle random generator with 0, makes the particle vertex
    // buffer and the scratch buffer and gets the particle material.
    static void InitModule();
    // Frees every template's user data and destroys the templates; handles
    // given out before find nothing afterwards.
    static void UnloadAll();
    // The template of an effect file, read once: a later load of a file of
    // the same name (from any folder) raises the use count and answers the
    // first handle.  With addPrefix the names read from the file are made
    // unique to it ("File_Name").  Null for a missing, empty, over-long or
    // damaged file, a wrong format word and versions 6 and older.
    static Q_ParticleSystemHandle Load(const Q_String& path, int addPrefix);
    static Q_ParticleSystemHandle FindLoaded(const Q_String& name);
    static Q_ParticleSystem* FromHandle(Q_ParticleSystemHandle handle);

    static Q_List<Q_ParticleEmitter>& GetEmitterStore();
    static Q_List<Q_ParticleDesc>& GetDescStore();
    static Q_Random& GetRandom();
    static Q_VertexBuffer* GetVertexBuffer();
    static Q_MaterialHandle GetMaterial();
    static uint32_t GetLoadedCount();
    // The wind that particles with wind drift in.
    static const Q_Vec3& GetWind();
    static void SetPreUpdateHook(Q_ParticleSystemHook hook);
    // Debug drawing of the systems' axes, their emitters and their bounds.
    static void SetDebugFlags(int axes, int emitters, int bounds);
    // Draws, back to front, every particle the updates queued since the last
    // call, and empties the queue.
    static void RenderAll();
    // Particles queued for the next RenderAll.
    static uint32_t GetQueuedCount();
    // The draw's batches of the last RenderAll.
    static uint32_t GetLastBatchCount();

    // The largest particle array an instance makes; limits stored above it
    // are read as this.
    static constexpr uint32_t kMaxParticleLimit = 65536;
    // Particles per batch of the draw.
    static constexpr uint32_t kBatchParticles = 500;

    // The template and instance.

    // Makes this an instance of the loaded template; 0 (unchanged) for a
    // handle that names no loaded template.
    int Instantiate(Q_ParticleSystemHandle handle);
    // The particle limit of an instance; 0 counts as 1.  Drops everything and
    // builds a new particle array.
    void SetMaxParticles(uint32_t count);
    // Starts the start emitters; nothing while started.
    void Start(uint32_t tick);
    // Ends emission; the particles finish their lives.
    void Stop();
    // Gives back every particle and drops every emitter instance.
    void Reset();
    void Update(const Q_LookAt& view, const Q_Matrix4& viewMatrix, uint32_t tick);
    Q_Particle* TakeFreeParticle() { return freeParticles.PopHead(); }
    void ReturnParticle(Q_Particle* particle)
    {
        if (particle)
            freeParticles.AddTail(particle);
    }
    uint32_t GetFreeCount() const { return freeParticles.count; }
    // A sub-emitter started by a particle; it runs from the next update.
    void AddPendingEmitter(const Q_ParticleEmitter& emitter, const Q_Vec3& originOffset, int inheritVelocity);
    void SetPosition(const Q_Vec3& value) { position = value; }
    // Stores the orientation; both matrices are the identity until the next
    // update rebuilds them.
    void SetOrientation(const Q_Quaternion& value);
    // Links emitters to their descriptions and descriptions to their chained
    // descriptions and sub-emitters by name; a name that matches nothing
    // leaves its target null.
    void ResolveNames();
    // True when a walk from any triggered emitter or any description meets a
    // name twice.
    bool HasCycle() const;

    Q_List<Q_ParticleEmitter> emitterInstances;
    Q_List<Q_ParticleEmitter*> startEmitters;
    Q_List<Q_ParticleEmitter*> triggeredEmitters;
    Q_List<Q_ParticleEmitter> pendingEmitters;
    Q_List<Q_ParticleDesc*> descriptions;
    Q_List<Q_Particle*> freeParticles;
    Q_Particle* particleArray = nullptr;
    uint8_t* userData = nullptr; // the template's block; instances share it
    uint32_t userDataSize = 0;
    Q_String name;
    uint32_t lastTick = 0;
    uint32_t previousTick = 0;
    Q_Vec3 position;
    Q_Vec3 previousPosition;
    Q_Quaternion orientation;
    float baseAngle = 0.0f;
    Q_Vec3 baseAxis{0.0f, 0.0f, 1.0f};
    float spinRate = 0.0f;
    Q_Vec3 spinAxis{0.0f, 0.0f, 1.0f};
    float spinAngle = 0.0f;
    Q_Matrix4 spinMatrix;
    Q_Matrix4 inverseOrientationMatrix;
    Q_Vec3 velocity;
    uint32_t started = 0;
    uint32_t noMoreTransitions = 0;
    uint32_t allDone = 1;
    uint32_t level = 0;
    uint32_t levelFlag = 0;
    uint32_t useCount = 0;
    float speed = 1.0f;
    float scale = 1.0f;
    uint32_t particleLimit = 32;
    Q_ParticleSystem** ownerSlot = nullptr;
    float gizmoLength = 1.0f;
    Q_Vec3 emissionOffset;
    Q_Vec3 emissionPoint;
    Q_AABox bounds;
    uint32_t instantiated = 0;

  private:
    void BuildParticles();
    // Takes this instance's particles out of the draw queue before they go.
    void ForgetQueued();
    void DrawDebug(int axes, int emitters, int box);
    int ReadSettings(Q_File& file, uint32_t version);
};
