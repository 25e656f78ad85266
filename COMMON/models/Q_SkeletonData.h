// Q_SkeletonData: one skeleton file loaded and shared by every model that uses
// it: the bone hierarchy and all animation clips, each clip a track of keyed
// positions and rotations per bone, plus the root motion each clip carries
// (how far its root bone moves and turns from the first to the last key).
//
// The file is untrusted input: every count is checked against the bytes left
// before anything is allocated, and a bone's parent must be a bone of the
// skeleton (or -1), or the load fails.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_Matrix4.h"
#include "Q_Quaternion.h"
#include "Q_String.h"
#include "Q_Vec3.h"

// Vectors and rotations are read and kept exactly as stored (w, x, y, z).
static_assert(sizeof(Q_Vec3) == 12);
static_assert(sizeof(Q_Quaternion) == 16);

struct Q_Bone {
    Q_String name;
    uint32_t flags = 0;  // the editor looks for the bones with bit 1 and bit 2
    int32_t parent = -1; // -1 = none
    uint32_t word1 = 0;  // stored; 0 marks a bone that ends a chain
    uint32_t word2 = 0;  // stored
};

// One bone's keys in one clip.  Positions and rotations may each be absent.
struct Q_BoneTrack {
    uint32_t keyCount = 0;
    float* keyTimes = nullptr; // clip positions 0..1
    Q_Vec3* positions = nullptr;
    Q_Quaternion* rotations = nullptr;

    Q_BoneTrack() = default;
    ~Q_BoneTrack() { Reset(); }
    Q_BoneTrack(const Q_BoneTrack&) = delete;
    Q_BoneTrack& operator=(const Q_BoneTrack&) = delete;

    void Reset();
};

struct Q_Clip {
    Q_String name;
    float length = 0.0f;            // seconds
    Q_BoneTrack* tracks = nullptr;  // one per bone, in bone order
    uint32_t rootMoves = 0;         // the root track's last position differs from its first
    uint32_t rootTurns = 0;         // the root track's last rotation differs from its first
    Q_Vec3 rootDisplacement;        // last minus first root position when it moves
    Q_Quaternion rootRotationDelta; // last root rotation times the conjugate of the first
    Q_Matrix4 rootMotion;           // rotation = the delta, translation = the displacement
    Q_Matrix4 inverseRootMotion;

    Q_Clip() = default;
    ~Q_Clip() { Reset(); }
    Q_Clip(const Q_Clip&) = delete;
    Q_Clip& operator=(const Q_Clip&) = delete;

    void Reset();
};

class Q_SkeletonData {
  public:
    Q_SkeletonData() = default;
    ~Q_SkeletonData() { Reset(); }
    Q_SkeletonData(const Q_SkeletonData&) = delete;
    Q_SkeletonData& operator=(const Q_SkeletonData&) = delete;

    // Resets, then reads the file: whole into the scratch buffer when it fits
    // (Q_File::OpenInMemory; a null buffer lets the file take its own), else
    // as a stream.  LoadFrom reads from one mounted archive only.  On failure
    // the data is reset; false is returned and nothing is shown.
    bool Load(const Q_String& path, void* scratch, uint32_t scratchCapacity);
    bool LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch, uint32_t scratchCapacity);
    // Frees every array, bone and clip and zeroes the counts.
    void Reset();

    uint32_t GetVersion() const { return m_nVersion; }
    uint32_t GetBoneCount() const { return m_nBoneCount; }
    uint32_t GetValueCount() const { return m_nValueCount; }
    uint32_t GetClipCount() const { return m_nClipCount; }
    uint32_t GetRootBone() const { return m_nRootBone; }
    const uint32_t* GetValues() const { return m_pValues; }
    const Q_Vec3* GetBoneVectorsA() const { return m_pBoneVectorsA; }
    const Q_Vec3* GetBoneVectorsB() const { return m_pBoneVectorsB; }
    const Q_Quaternion* GetBoneRotations() const { return m_pBoneRotations; }
    const Q_Bone* GetBones() const { return m_pBones; }
    const Q_Bone* GetBone(uint32_t bone) const { return bone < m_nBoneCount ? &m_pBones[bone] : nullptr; }
    const Q_Clip* GetClips() const { return m_pClips; }
    const Q_Clip* GetClip(uint32_t clip) const { return clip < m_nClipCount ? &m_pClips[clip] : nullptr; }
    // The track of a bone in a clip, null when either does not exist.
    const Q_BoneTrack* GetTrack(uint32_t clip, uint32_t bone) const;

  private:
    bool ReadFile(Q_File& file);
    bool ReadClip(Q_File& file, Q_Clip& clip);
    void DeriveRootMotion(Q_Clip& clip) const;

    uint32_t m_nVersion = 0;
    uint32_t m_nBoneCount = 0;
    uint32_t m_nValueCount = 0;
    uint32_t m_nClipCount = 0;
    uint32_t m_nRootBone = 0;
    uint32_t* m_pValues = nullptr;
    Q_Vec3* m_pBoneVectorsA = nullptr;
    Q_Vec3* m_pBoneVectorsB = nullptr;
    Q_Quaternion* m_pBoneRotations = nullptr;
    Q_Bone* m_pBones = nullptr;
    Q_Clip* m_pClips = nullptr;
};
