// Q_EffectPool: a fixed number of particle-system instances made in advance,
// so that models can show and hide attached effects every frame without
// allocating.  A user asks for an instance of a loaded effect with the
// address of the pointer that will hold it; when the pool takes the instance
// back it writes null there, so no user keeps an instance that went to
// someone else.
//
// A user that may never draw its effect (a level holds many, most out of
// sight) holds a place instead: the pool keeps an instance for it, and the
// instance is made and started, at the tick the hold names, when the user
// first needs it.  Instantiating and starting read nothing but the loaded
// effect and the tick, so the late instance is the one an acquire at the
// hold's tick would have handed out.
#pragma once

#include <cstdint>
#include <vector>

#include "Q_List.h"
#include "Q_ParticleSystem.h"

// A place held in a pool for an effect not yet started; empty when handle is
// null.  A pool's Clear voids every hold it gave.
struct Q_EffectHold {
    Q_ParticleSystemHandle handle = nullptr;
    uint32_t generation = 0;
};

class Q_EffectPool {
  public:
    static constexpr uint32_t kDefaultCapacity = 512;

    Q_EffectPool();
    ~Q_EffectPool();
    Q_EffectPool(const Q_EffectPool&) = delete;
    Q_EffectPool& operator=(const Q_EffectPool&) = delete;

    // Makes count instances (512 for 0), all free.
    void Init(uint32_t count);
    // A started instance of the loaded effect, held through the owner slot;
    // null for an invalid handle, an exhausted pool or an effect the pool's
    // admission test refuses.
    Q_ParticleSystem* Acquire(Q_ParticleSystemHandle handle, Q_ParticleSystem** ownerSlot);
    // Holds a place for the loaded effect: false (and hold empty) where
    // Acquire would refuse it, for an invalid handle, an exhausted pool or an
    // effect the admission test refuses.
    bool Hold(Q_ParticleSystemHandle handle, Q_EffectHold& hold);
    // The held place's instance, made and started at the tick, held through
    // the owner slot; the hold is empty after it.  Null for an empty hold or
    // one a Clear voided.
    Q_ParticleSystem* StartHeld(Q_EffectHold& hold, Q_ParticleSystem** ownerSlot, uint32_t tick);
    // Gives a held place back; the hold is empty after it.
    void Drop(Q_EffectHold& hold);
    // Whether the hold keeps a place in this pool.
    bool IsHeld(const Q_EffectHold& hold) const { return hold.handle && hold.generation == m_generation; }
    // Takes an instance back: its owner slot reads null, the instance is reset.
    void Release(Q_ParticleSystem* instance);
    // Destroys every instance; the owner slots of those handed out read null,
    // the holds given are void.
    void Clear();

    // Instances handed out, started or held.
    uint32_t GetActiveCount() const { return m_active.count + m_held; }
    // Instances neither handed out nor held.
    uint32_t GetFreeCount() const { return m_free.count - m_held; }
    // Instances made and started.
    uint32_t GetStartedCount() const { return m_active.count; }

    uint32_t capacity = kDefaultCapacity;
    uint32_t allowFlagged = 1;
    uint32_t startTick = 0;
    uint32_t levelLimit = 256;

  private:
    bool Admits(const Q_ParticleSystem& effect) const
    {
        return effect.level <= levelLimit && (!effect.levelFlag || allowFlagged);
    }
    // The instance's index in the pool's array, or capacity for one not of it.
    uint32_t IndexOf(const Q_ParticleSystem* instance) const;

    Q_ParticleSystem* m_instances = nullptr;
    Q_List<Q_ParticleSystem*> m_active;
    Q_List<Q_ParticleSystem*> m_free;
    // Each instance's node on the active list, null while it is free.
    std::vector<Q_List<Q_ParticleSystem*>::Node*> m_activeNodes;
    uint32_t m_held = 0;
    uint32_t m_generation = 1;
};
