// Q_SkeletonManager: shares the skeleton files (bone hierarchy and animation
// clips) between every model that animates with them, by file name, and lends
// the animators work arrays sized to the largest skeleton loaded so far, so
// that posing a skeleton allocates nothing per frame.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_Quaternion.h"
#include "Q_ResourceCache.h"
#include "Q_SkeletonData.h"
#include "Q_String.h"
#include "Q_Vec3.h"

class Q_SkeletonManager : public Q_ResourceCache<Q_SkeletonData> {
  public:
    static constexpr uint32_t kNodeBlock = 256;
    static constexpr uint32_t kScratchSize = 614400;

    Q_SkeletonManager() = default;
    ~Q_SkeletonManager() { Shutdown(); }

    // Shutdown, then an empty list and the scratch buffer.
    void Init();
    // Destroys every skeleton whatever its use count and frees every buffer.
    void Shutdown();

    // Find-or-load by file name; null when the file does not load.  GetFrom
    // reads through one mounted archive only.
    Q_SkeletonData* Get(const Q_String& path);
    Q_SkeletonData* GetFrom(const Q_String& path, Q_MountHandle mount);

    // The work arrays: as many entries as the largest skeleton has bones.
    uint32_t GetWorkCapacity() const { return m_nWorkCapacity; }
    Q_Vec3* GetVectorWork() const { return m_pVectorWork; }
    Q_Quaternion* GetQuaternionWork() const { return m_pQuaternionWork; }

  private:
    // Grows (never shrinks) both work arrays to exactly the bone count, zero
    // vectors and identity rotations.
    void GrowWork(uint32_t boneCount);
    void FreeWork();

    uint32_t m_nWorkCapacity = 0;
    Q_Vec3* m_pVectorWork = nullptr;
    Q_Quaternion* m_pQuaternionWork = nullptr;
};
