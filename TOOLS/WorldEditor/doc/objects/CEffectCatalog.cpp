/*
 * Turns an effect's type value into a loaded particle template and hands out pooled instances of
 * it. Load must succeed first: it reads the entries, starts the particle module and fills the pool
 * that immediate and held starts both draw on. Templates load on the first request for their type.
 */
#include "CEffectCatalog.h"

#include "WedTableQuery.h"

CEffectCatalog::~CEffectCatalog()
{
    // The pool lets go of its instances before the module unloads the templates they came from.
    Release();
    Q_ParticleSystem::UnloadAll();
}

bool CEffectCatalog::Load(CDataTables& tables)
{
    Release();
    m_pEntries = Wed_ReadTypeFileEntries<Entry>(tables, "Data_Effects", m_nCount);
    if (!m_pEntries)
        return false;
    Q_ParticleSystem::InitModule();
    m_Pool.Init(kPoolSize);
    return true;
}

Q_ParticleSystemHandle CEffectCatalog::EffectOf(int32_t type)
{
    Entry* entry = nullptr;
    for (uint32_t i = 0; i < m_nCount && !entry; ++i)
        if (m_pEntries[i].nType == type)
            entry = &m_pEntries[i];
    if (!entry)
        return nullptr;
    // A handle whose template went (the module unloaded) is loaded again.
    if (entry->hEffect && !Q_ParticleSystem::FromHandle(entry->hEffect))
        entry->hEffect = nullptr;
    if (!entry->hEffect)
        entry->hEffect = Q_ParticleSystem::Load(entry->strFileName, 1);
    return entry->hEffect;
}

Q_ParticleSystem* CEffectCatalog::CreateEffect(int32_t type, Q_ParticleSystem** ownerSlot, uint32_t tick)
{
    const Q_ParticleSystemHandle effect = EffectOf(type);
    if (!effect)
        return nullptr;
    // Acquire takes no tick, so the start time is handed over through the pool beforehand.
    m_Pool.startTick = tick;
    Q_ParticleSystem* instance = m_Pool.Acquire(effect, ownerSlot);
    if (instance && ownerSlot)
        *ownerSlot = instance;
    return instance;
}

bool CEffectCatalog::HoldEffect(int32_t type, Q_EffectHold& hold)
{
    const Q_ParticleSystemHandle effect = EffectOf(type);
    if (!effect) {
        hold = Q_EffectHold{};
        return false;
    }
    return m_Pool.Hold(effect, hold);
}

Q_ParticleSystem* CEffectCatalog::StartHeldEffect(Q_EffectHold& hold, Q_ParticleSystem** ownerSlot,
                                                  uint32_t tick)
{
    Q_ParticleSystem* instance = m_Pool.StartHeld(hold, ownerSlot, tick);
    if (instance && ownerSlot)
        *ownerSlot = instance;
    return instance;
}

void CEffectCatalog::ReleaseEffect(Q_ParticleSystem* instance)
{
    m_Pool.Release(instance);
}

void CEffectCatalog::Release()
{
    m_Pool.Clear();
    // The array came from new[] in Wed_ReadTypeFileEntries. Clearing pointer and count together
    // keeps lookups off freed entries and lets Release run twice.
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nCount = 0;
}
