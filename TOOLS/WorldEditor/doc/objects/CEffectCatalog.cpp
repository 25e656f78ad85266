#include "CEffectCatalog.h"

#include "WedTableQuery.h"

CEffectCatalog::~CEffectCatalog()
{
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

Q_ParticleSystem* CEffectCatalog::CreateEffect(int32_t type, Q_ParticleSystem** ownerSlot, uint32_t tick)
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
    if (!entry->hEffect)
        return nullptr;
    m_Pool.startTick = tick;
    Q_ParticleSystem* instance = m_Pool.Acquire(entry->hEffect, ownerSlot);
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
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nCount = 0;
}
