#include "Q_Skin.h"

#include "Q_ModelFile.h"

namespace {

constexpr uint32_t kSkinVersion = 1;

} // namespace

void Q_Skin::Reset()
{
    delete[] m_pPositions;
    delete[] m_pInfluences;
    delete[] m_pBonePoints;
    m_pPositions = nullptr;
    m_pInfluences = nullptr;
    m_pBonePoints = nullptr;
    m_nPositionCount = 0;
    m_nBoneCount = 0;
    m_nInfluenceCount = 0;
}

bool Q_Skin::Load(const Q_String& path, void* scratch, uint32_t scratchCapacity)
{
    return LoadFrom(path, nullptr, scratch, scratchCapacity);
}

bool Q_Skin::LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch, uint32_t scratchCapacity)
{
    Reset();
    Q_File file;
    // Too large for the scratch buffer (or not readable whole): read it as a
    // stream from the same place.
    const bool opened = Q_OpenModelInMemory(file, path, mount, scratch, scratchCapacity) ||
                        Q_OpenModelStream(file, path, mount);
    bool loaded = opened && ReadFile(file);
    if (!file.Close())
        loaded = false;
    if (!loaded)
        Reset();
    return loaded;
}

bool Q_Skin::ReadFile(Q_File& file)
{
    uint32_t version = 0, positionCount = 0, influenceCount = 0, boneCount = 0;
    if (!file.Read(&version, 4, 1) || version != kSkinVersion || !file.Read(&positionCount, 4, 1) ||
        !file.Read(&influenceCount, 4, 1) || !file.Read(&boneCount, 4, 1))
        return false;
    // All three arrays must be in the file before any is allocated.
    const uint64_t needed = uint64_t(positionCount) * sizeof(Q_SkinPosition) +
                            uint64_t(influenceCount) * sizeof(Q_SkinInfluence) +
                            uint64_t(boneCount) * sizeof(Q_Vec3);
    if (needed > file.GetRemaining())
        return false;

    m_nPositionCount = positionCount;
    m_nInfluenceCount = influenceCount;
    m_nBoneCount = boneCount;
    if (positionCount)
        m_pPositions = new Q_SkinPosition[positionCount];
    if (influenceCount)
        m_pInfluences = new Q_SkinInfluence[influenceCount];
    if (boneCount)
        m_pBonePoints = new Q_Vec3[boneCount];
    if (!file.Read(m_pPositions, sizeof(Q_SkinPosition), positionCount) ||
        !file.Read(m_pInfluences, sizeof(Q_SkinInfluence), influenceCount) ||
        !file.Read(m_pBonePoints, sizeof(Q_Vec3), boneCount))
        return false;

    // The skinning follows these indices without checking them again.  An
    // empty run reads nothing, so where it points does not matter.
    for (uint32_t i = 0; i < positionCount; ++i) {
        const Q_SkinPosition& run = m_pPositions[i];
        if (run.influenceCount && uint64_t(run.firstInfluence) + run.influenceCount > influenceCount)
            return false;
    }
    for (uint32_t i = 0; i < influenceCount; ++i)
        if (m_pInfluences[i].bone >= boneCount)
            return false;
    return true;
}
