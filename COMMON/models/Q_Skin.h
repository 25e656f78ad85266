// Q_Skin: which bones move each position of a mesh, and how strongly.  A skin
// file is named by a model's mesh reference, shared through the skin cache and
// applied by the animated mesh when its position count equals the mesh's.
//
// File layout (little-endian): u32 version (1), u32 position count, u32
// influence count, u32 bone count; then position count runs {u32 first
// influence, u32 influence count}, influence count influences {u32 bone, f32
// weight} and bone count bone points (Q_Vec3, 12 bytes).  The arrays are kept
// in memory as stored.
//
// The file is untrusted input: the counts are checked against the bytes left
// before anything is allocated, and every run must lie inside the influence
// array and every influence name one of the skin's bones, or the load fails.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_String.h"
#include "Q_Vec3.h"

// One mesh position's run in the influence array.
struct Q_SkinPosition {
    uint32_t firstInfluence;
    uint32_t influenceCount;
};
static_assert(sizeof(Q_SkinPosition) == 8);

struct Q_SkinInfluence {
    uint32_t bone;
    float weight;
};
static_assert(sizeof(Q_SkinInfluence) == 8);
static_assert(sizeof(Q_Vec3) == 12);

class Q_Skin {
  public:
    Q_Skin() = default;
    ~Q_Skin() { Reset(); }
    Q_Skin(const Q_Skin&) = delete;
    Q_Skin& operator=(const Q_Skin&) = delete;

    // Resets, then reads the file: whole into the scratch buffer when it fits
    // (Q_File::OpenInMemory; a null buffer lets the file take its own), else as
    // a stream.  LoadFrom reads from one mounted archive only.  The result is
    // that of the read followed by a successful close; on failure the skin is
    // reset.
    bool Load(const Q_String& path, void* scratch, uint32_t scratchCapacity);
    bool LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch, uint32_t scratchCapacity);
    // Frees the three arrays and zeroes the counts.
    void Reset();

    uint32_t GetPositionCount() const { return m_nPositionCount; }
    uint32_t GetBoneCount() const { return m_nBoneCount; }
    uint32_t GetInfluenceCount() const { return m_nInfluenceCount; }
    const Q_SkinPosition* GetPositions() const { return m_pPositions; }
    const Q_SkinInfluence* GetInfluences() const { return m_pInfluences; }
    // Per bone: the point skinned positions are taken relative to.
    const Q_Vec3* GetBonePoints() const { return m_pBonePoints; }

  private:
    bool ReadFile(Q_File& file);

    uint32_t m_nPositionCount = 0;
    uint32_t m_nBoneCount = 0;
    uint32_t m_nInfluenceCount = 0;
    Q_SkinPosition* m_pPositions = nullptr;
    Q_SkinInfluence* m_pInfluences = nullptr;
    Q_Vec3* m_pBonePoints = nullptr;
};
