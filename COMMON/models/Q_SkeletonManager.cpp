/*
 * Supplies the shared resource cache with two skeleton loaders, and with a callback that sizes
 * both work arrays to a skeleton's bone count.
 */
#include "Q_SkeletonManager.h"

void Q_SkeletonManager::Init()
{
    Shutdown();
    InitCache(kNodeBlock, kNodeBlock, kScratchSize);
}

void Q_SkeletonManager::Shutdown()
{
    ShutdownCache();
    FreeWork();
}

Q_SkeletonData* Q_SkeletonManager::Get(const Q_String& path)
{
    return FindOrLoad(
        path,
        [](Q_SkeletonData& skeleton, const Q_String& file, uint8_t* scratch, uint32_t capacity) {
            return skeleton.Load(file, scratch, capacity);
        },
        [this](Q_SkeletonData& skeleton) { GrowWork(skeleton.GetBoneCount()); });
}

Q_SkeletonData* Q_SkeletonManager::GetFrom(const Q_String& path, Q_MountHandle mount)
{
    return FindOrLoad(
        path,
        [mount](Q_SkeletonData& skeleton, const Q_String& file, uint8_t* scratch, uint32_t capacity) {
            return skeleton.LoadFrom(file, mount, scratch, capacity);
        },
        [this](Q_SkeletonData& skeleton) { GrowWork(skeleton.GetBoneCount()); });
}

void Q_SkeletonManager::GrowWork(uint32_t boneCount)
{
    // With room for 40 bones, a 30-bone skeleton changes nothing and a 55-bone one reallocates to
    // 55.
    if (boneCount <= m_nWorkCapacity)
        return;
    // The old contents are dropped, so pointers taken earlier from GetVectorWork or
    // GetQuaternionWork dangle once a larger skeleton arrives.
    FreeWork();
    m_pVectorWork = new Q_Vec3[boneCount];
    m_pQuaternionWork = new Q_Quaternion[boneCount];
    for (uint32_t i = 0; i < boneCount; ++i)
        m_pVectorWork[i].Clear();
    // Set after the allocations, because FreeWork has zeroed it.
    m_nWorkCapacity = boneCount;
}

void Q_SkeletonManager::FreeWork()
{
    delete[] m_pVectorWork;
    delete[] m_pQuaternionWork;
    m_pVectorWork = nullptr;
    m_pQuaternionWork = nullptr;
    m_nWorkCapacity = 0;
}
