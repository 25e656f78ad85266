/*
 * Hands out particle systems from one fixed array, moving their pointers between a free and an
 * active list. Acquire takes the head of the free list and Release appends to its tail. A hold
 * moves nothing: it only raises m_held, which Acquire and Hold compare with the free count, until
 * StartHeld turns it into a real instance. Init has to run before anything can be handed out.
 */
#include "Q_EffectPool.h"

#include <cstdint>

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
    m_activeNodes.assign(capacity, nullptr);
    for (uint32_t i = 0; i < capacity; ++i)
        m_free.AddTail(&m_instances[i]);
}

uint32_t Q_EffectPool::IndexOf(const Q_ParticleSystem* instance) const
{
    if (!m_instances || !instance)
        return capacity;
    const auto first = reinterpret_cast<uintptr_t>(m_instances);
    const auto at = reinterpret_cast<uintptr_t>(instance);
    // An address inside the array but not at the start of an element is refused too, so the
    // division below is exact.
    if (at < first || (at - first) % sizeof(Q_ParticleSystem) != 0)
        return capacity;
    const uintptr_t index = (at - first) / sizeof(Q_ParticleSystem);
    return index < capacity ? uint32_t(index) : capacity;
}

Q_ParticleSystem* Q_EffectPool::Acquire(Q_ParticleSystemHandle handle, Q_ParticleSystem** ownerSlot)
{
    // The free instances the holds keep are not handed out.
    if (!handle || !m_free.head || m_free.count <= m_held)
        return nullptr;
    Q_ParticleSystem* instance = m_free.head->item;
    if (!instance->Instantiate(handle))
        return nullptr;
    // A refused instance stays first on the free list; the next acquire
    // instantiates it again.
    if (!Admits(*instance))
        return nullptr;
    instance->ownerSlot = ownerSlot;
    instance->Start(startTick);
    // The node is kept so that Release can unlink the instance without searching the active list.
    m_activeNodes[IndexOf(instance)] = m_active.AddTail(instance);
    m_free.Remove(m_free.head);
    return instance;
}

bool Q_EffectPool::Hold(Q_ParticleSystemHandle handle, Q_EffectHold& hold)
{
    hold = Q_EffectHold{};
    const Q_ParticleSystem* effect = Q_ParticleSystem::FromHandle(handle);
    if (!effect || m_free.count <= m_held || !Admits(*effect))
        return false;
    ++m_held;
    hold.handle = handle;
    hold.generation = m_generation;
    return true;
}

Q_ParticleSystem* Q_EffectPool::StartHeld(Q_EffectHold& hold, Q_ParticleSystem** ownerSlot, uint32_t tick)
{
    if (!IsHeld(hold)) {
        hold = Q_EffectHold{};
        return nullptr;
    }
    const Q_ParticleSystemHandle handle = hold.handle;
    // The place is given back before Acquire runs: with 1 free and 1 held, Acquire would refuse
    // its own reserved instance. The handle is copied first because Drop empties the hold.
    Drop(hold);
    startTick = tick;
    return Acquire(handle, ownerSlot);
}

void Q_EffectPool::Drop(Q_EffectHold& hold)
{
    // A hold from before a Clear fails the generation test, so it can't lower the count of places
    // held since.
    if (IsHeld(hold) && m_held)
        --m_held;
    hold = Q_EffectHold{};
}

void Q_EffectPool::Release(Q_ParticleSystem* instance)
{
    // Only the pool's own handed-out instances come back.
    const uint32_t index = IndexOf(instance);
    // The index test comes first, as after a Clear the node table is empty and IndexOf returns
    // capacity. A null node means the instance is already free, so a second release does nothing.
    if (index >= capacity || !m_activeNodes[index])
        return;
    if (instance->ownerSlot) {
        *instance->ownerSlot = nullptr;
        instance->ownerSlot = nullptr;
    }
    instance->Reset();
    m_active.Remove(m_activeNodes[index]);
    m_activeNodes[index] = nullptr;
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
    m_activeNodes.clear();
    m_held = 0;
    ++m_generation;
    startTick = 0;
    delete[] m_instances;
    m_instances = nullptr;
}
