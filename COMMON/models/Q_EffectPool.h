// Q_EffectPool: a fixed number of particle-system instances made in advance,
// so that models can show and hide attached effects every frame without
// allocating.  A user asks for an instance of a loaded effect with the
// address of the pointer that will hold it; when the pool takes the instance
// back it writes null there, so no user keeps an instance that went to
// someone else.
#pragma once

#include <cstdint>

#include "Q_List.h"
#include "Q_ParticleSystem.h"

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
    // Takes an instance back: its owner slot reads null, the instance is reset.
    void Release(Q_ParticleSystem* instance);
    // Destroys every instance; the owner slots of those handed out read null.
    void Clear();

    uint32_t GetActiveCount() const { return m_active.count; }
    uint32_t GetFreeCount() const { return m_free.count; }

    uint32_t capacity = kDefaultCapacity;
    uint32_t allowFlagged = 1;
    uint32_t startTick = 0;
    uint32_t levelLimit = 256;

  private:
    Q_ParticleSystem* m_instances = nullptr;
    Q_List<Q_ParticleSystem*> m_active;
    Q_List<Q_ParticleSystem*> m_free;
};
