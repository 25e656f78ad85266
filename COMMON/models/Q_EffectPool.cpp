#include "Q_EffectPool.h"

Q_EffectPool::Q_EffectPool() : m_active(512, 128), m_free(512, 128) {}

Q_EffectPool::~Q_EffectPool()
{
    Clear();
    m_active.ClearAll();
    m_free.ClearAll();
}

void Q_EffectPool::Init(uint32_t count)
{
    Clear();
    capacity = count ? count : kDefaultCapacity;
    m_instances = new Q_ParticleSystem[capacity];
    for (uint32_t i = 0; i < capacity; ++i)
        m_free.AddTail(&m_instances[i]);
}

Q_ParticleSystem* Q_EffectPool::Acquire(Q_ParticleSystemHandle handle, Q_ParticleSystem** ownerSlot)
{
    if (!handle || !m_free.head)
        return nullptr;
    Q_ParticleSystem* instance = m_free.head->item;
    if (!instance->Instantiate(handle))
        return nullptr;
    // A refused instance stays first on the free list; the next acquire
    // instantiates it again.
    if (instance->level > levelLimit || (instance->levelFlag && !allowFlagged))
        return nullptr;
    instance->ownerSlot = ownerSlot;
    instance->Start(startTick);
    m_active.AddTail(instance);
    m_free.Remove(m_free.head);
    return instance;
}

void Q_EffectPool::Release(Q_ParticleSystem* instance)
{
    if (!instance)
        return;
    auto* node = m_active.Find(instance);
    // Only the pool's own handed-out instances come back.
    if (!node)
        return;
    if (instance->ownerSlot) {
        *instance->ownerSlot = nullptr;
        instance->ownerSlot = nullptr;
    }
    instance->Reset();
    m_active.Remove(node);
    m_free.AddTail(instance);
}

void Q_EffectPool::Clear()
{
    // No owner keeps an instance that is about to be destroyed.
    for (auto* node = m_active.head; node; node = node->next) {
        Q_ParticleSystem* instance = node->item;
        if (instance->ownerSlot) {
            *instance->ownerSlot = nullptr;
            instance->ownerSlot = nullptr;
        }
    }
    m_active.Clear();
    m_free.Clear();
    startTick = 0;
    delete[] m_instances;
    m_instances = nullptr;
}
