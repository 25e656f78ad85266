/*
 * Builds and tears down the shared parts of the model system and draws random numbers for it. Init
 * creates the four caches and fills the effect pool, Shutdown undoes this, and the getters give
 * out null caches outside that span. The random sources are borrowed: they are never deleted here
 * and must outlive their use.
 */
#include "Q_ModelSystem.h"

#include "Q_MeshManager.h"
#include "Q_ModelFileCache.h"
#include "Q_Random.h"
#include "Q_SkeletonManager.h"
#include "Q_SkinCache.h"

int Q_ModelSystem::Init(Q_Random* firstRandom, Q_Random* secondRandom, const Q_String& folder, int32_t purge)
{
    // Runs before the arguments are checked, so a refused Init also leaves the system shut down.
    Shutdown();
    if (!firstRandom || !secondRandom)
        return 0;
    m_pFirstRandom = firstRandom;
    m_pSecondRandom = secondRandom;
    m_Folder = folder;
    m_nPurge = purge;
    m_pModelFiles = new Q_ModelFileCache;
    m_pModelFiles->Init();
    m_pModelFiles->SetPurge(purge);
    m_pMeshes = new Q_MeshManager;
    m_pMeshes->Init();
    m_pMeshes->SetPurge(purge);
    m_pSkeletons = new Q_SkeletonManager;
    m_pSkeletons->Init();
    m_pSkeletons->SetPurge(purge);
    m_pSkins = new Q_SkinCache;
    m_pSkins->Init();
    m_pSkins->SetPurge(purge);
    m_EffectPool.Init(kEffectInstances);
    return 1;
}

void Q_ModelSystem::Shutdown()
{
    // The null tests here and the pointers nulled below let Shutdown run before Init, twice in a
    // row or from the destructor.
    if (m_pModelFiles) {
        m_pModelFiles->Shutdown();
        delete m_pModelFiles;
    }
    if (m_pSkins) {
        m_pSkins->Shutdown();
        delete m_pSkins;
    }
    if (m_pMeshes) {
        m_pMeshes->Shutdown();
        delete m_pMeshes;
    }
    if (m_pSkeletons) {
        m_pSkeletons->Shutdown();
        delete m_pSkeletons;
    }
    m_EffectPool.Clear();
    m_pModelFiles = nullptr;
    m_pSkins = nullptr;
    m_pMeshes = nullptr;
    m_pSkeletons = nullptr;
    m_pFirstRandom = nullptr;
    m_pSecondRandom = nullptr;
    m_nPurge = 0;
}

int Q_ModelSystem::RandomBelowFirst(uint32_t n, int32_t& value)
{
    // Without a source the caller gets -1, which must not be used as an index, and 0 as the
    // result.
    if (!m_pFirstRandom) {
        value = -1;
        return 0;
    }
    value = static_cast<int32_t>(m_pFirstRandom->NextBelow(n));
    return 1;
}

int Q_ModelSystem::RandomBelowSecond(uint32_t n, int32_t& value)
{
    if (!m_pSecondRandom) {
        value = -1;
        return 0;
    }
    value = static_cast<int32_t>(m_pSecondRandom->NextBelow(n));
    return 1;
}
