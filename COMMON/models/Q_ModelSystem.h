// Q_ModelSystem: the process-wide root of the model system.  It owns the folder
// model, mesh, skeleton and skin files are read from, the two random sources
// animation variants are drawn from, the four resource caches and the pool of
// effect instances that models attach to themselves.
#pragma once

#include <cstdint>

#include "Q_EffectPool.h"
#include "Q_String.h"

class Q_MeshManager;
class Q_ModelFileCache;
class Q_Random;
class Q_SkeletonManager;
class Q_SkinCache;

class Q_ModelSystem {
  public:
    static constexpr uint32_t kEffectInstances = 400;

    Q_ModelSystem() = default;
    ~Q_ModelSystem() { Shutdown(); }
    Q_ModelSystem(const Q_ModelSystem&) = delete;
    Q_ModelSystem& operator=(const Q_ModelSystem&) = delete;

    // Shutdown, then the arguments are kept and the caches made, each with the
    // purge setting, and the effect pool filled.  0 when a random source is
    // missing.
    int Init(Q_Random* firstRandom, Q_Random* secondRandom, const Q_String& folder, int32_t purge);
    // Empties and deletes every cache and the pool's instances.
    void Shutdown();

    // NextBelow(n) of the random source; -1 and 0 without one.
    int RandomBelowFirst(uint32_t n, int32_t& value);
    int RandomBelowSecond(uint32_t n, int32_t& value);

    void GetFolder(Q_String& out) const { out = m_Folder; }
    const Q_String& GetFolder() const { return m_Folder; }
    int32_t GetPurge() const { return m_nPurge; }
    Q_ModelFileCache* GetModelFileCache() const { return m_pModelFiles; }
    Q_SkeletonManager* GetSkeletonManager() const { return m_pSkeletons; }
    Q_MeshManager* GetMeshManager() const { return m_pMeshes; }
    Q_SkinCache* GetSkinCache() const { return m_pSkins; }
    Q_EffectPool& GetEffectPool() { return m_EffectPool; }

  private:
    Q_Random* m_pFirstRandom = nullptr;
    Q_Random* m_pSecondRandom = nullptr;
    Q_String m_Folder;
    int32_t m_nPurge = 0;
    Q_ModelFileCache* m_pModelFiles = nullptr;
    Q_SkeletonManager* m_pSkeletons = nullptr;
    Q_MeshManager* m_pMeshes = nullptr;
    Q_SkinCache* m_pSkins = nullptr;
    Q_EffectPool m_EffectPool;
};
