// CEffectCatalog: the particle effects of the game database's "Data_Effects"
// by type value.  An effect file is loaded on first use; the running
// instances placed effects show come from the catalogue's effect pool and go
// back to it when their object is removed, so placing and removing effects
// never allocates and never leaks an instance.
#pragma once

#include "Q_EffectPool.h"
#include "Q_ParticleSystem.h"
#include "Q_String.h"

#include <cstdint>

class CDataTables;

class CEffectCatalog {
  public:
    // Instances the pool makes when the catalogue loads.
    static constexpr uint32_t kPoolSize = 1024;

    struct Entry {
        int32_t nType = 0;
        Q_String strFileName;
        Q_ParticleSystemHandle hEffect = nullptr; // null until first use
    };

    CEffectCatalog() = default;
    // Release, then the particle module's loaded effect files are unloaded.
    ~CEffectCatalog();
    CEffectCatalog(const CEffectCatalog&) = delete;
    CEffectCatalog& operator=(const CEffectCatalog&) = delete;

    // Reads "Data_Effects" ("Type", "FileName"), then starts the particle
    // module and fills the pool; false on a missing table, no rows, a missing
    // column or a failed row query (the module is not started then).
    bool Load(CDataTables& tables);
    // A started instance of the first entry with that type value, taken from
    // the pool and held through ownerSlot (the pool writes null there when it
    // takes the instance back).  Null when no entry lists the type, its file
    // does not load (the next call tries again) or the pool is exhausted.
    Q_ParticleSystem* CreateEffect(int32_t type, Q_ParticleSystem** ownerSlot, uint32_t tick);
    // Holds a place in the pool for an instance of the first entry with that
    // type value, started later (StartHeldEffect) as CreateEffect would have
    // started it; false where CreateEffect would give null.
    bool HoldEffect(int32_t type, Q_EffectHold& hold);
    // The held instance, started at the tick and held through ownerSlot.
    Q_ParticleSystem* StartHeldEffect(Q_EffectHold& hold, Q_ParticleSystem** ownerSlot, uint32_t tick);
    // Gives a held place back; an empty hold does nothing.
    void DropHeldEffect(Q_EffectHold& hold) { m_Pool.Drop(hold); }
    // Gives an instance back to the pool; null does nothing.
    void ReleaseEffect(Q_ParticleSystem* instance);
    // The entries dropped and every instance given back.
    void Release();

    uint32_t GetCount() const { return m_nCount; }
    const Entry* GetEntry(uint32_t index) const { return index < m_nCount ? &m_pEntries[index] : nullptr; }
    Q_EffectPool& GetEffectPool() { return m_Pool; }
    const Q_EffectPool& GetEffectPool() const { return m_Pool; }

  private:
    // The loaded effect of the first entry with that type value; null when
    // none lists it or its file does not load (the next call tries again).
    Q_ParticleSystemHandle EffectOf(int32_t type);

    Entry* m_pEntries = nullptr;
    uint32_t m_nCount = 0;
    Q_EffectPool m_Pool;
};
