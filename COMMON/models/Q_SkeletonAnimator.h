// Q_SkeletonAnimator: poses one model's skeleton.  It evaluates a clip of the
// shared skeleton data at a play position, builds one model-space matrix per
// bone down the hierarchy (row-vector convention: a child's matrix is its
// local matrix times its parent's), and reports how far the root bone moved
// and turned since the last update (root motion).
//
// Two channels, primary and secondary, each keep their own clip, clock, root
// pose and root motion; both write the one set of bone matrices, so an update
// of either replaces the pose of the other.  The primary channel drives the
// whole model; the secondary one lets the pose run on while the primary only
// moves the root.  Cross-fading between clips is not done.
//
// Poses are rebuilt from scratch on every update without allocating: one key
// search per bone track, a lerp, a slerp and at most one matrix product per
// bone.  User-interface thread only; one animator is evaluated from one place
// at a time (the key clock is a member).
#pragma once

#include <cstdint>

#include "Q_AnimClock.h"
#include "Q_File.h"
#include "Q_Matrix4.h"
#include "Q_Quaternion.h"
#include "Q_SkeletonData.h"
#include "Q_String.h"
#include "Q_Vec3.h"

class Q_SkeletonManager;

// What a model names its skeleton by: the file and the cache to get it from.
struct Q_SkeletonRef {
    Q_String fileName;
    Q_SkeletonManager* manager = nullptr;
};

class Q_SkeletonAnimator {
  public:
    Q_SkeletonAnimator();
    ~Q_SkeletonAnimator() { Reset(); }
    Q_SkeletonAnimator(const Q_SkeletonAnimator&) = delete;
    Q_SkeletonAnimator& operator=(const Q_SkeletonAnimator&) = delete;

    // Gives any skeleton back, then gets the named one from the reference's
    // manager (LoadFromMemory: through the given mounted archive) and Inits
    // with it.  False without a manager or when the skeleton does not load.
    bool Load(const Q_SkeletonRef& reference);
    bool LoadFromMemory(const Q_SkeletonRef& reference, Q_MountHandle mount);
    // Takes the manager and skeleton (not owned): no clips, identity
    // matrices, every clock at speed 1; clip 0 at position 0 when the
    // skeleton has clips.
    void Init(Q_SkeletonManager* manager, const Q_SkeletonData* skeleton);
    // Gives the skeleton back to its manager, then Reset.
    void Release();
    // Frees the matrices and returns to the constructed state.
    void Reset();

    // Starts a clip on the primary channel (and the secondary, which follows
    // it): nothing when the clip is already the primary one or the skeleton
    // has no such clip.  With keepPhase the new clip starts where the old one
    // would be at the tick, else at 0; with rootOnly only the root group is
    // posed.  The clocks stay stopped until PlayBoth.  restart and the two
    // reserved words have no effect.
    void SetPrimaryClip(int32_t clip, uint32_t tick, int32_t restart, int32_t reserved1, int32_t reserved2,
                        int32_t keepPhase, int32_t rootOnly);
    // The same for the secondary channel alone.
    void SetSecondaryClip(int32_t clip, uint32_t tick, int32_t restart, int32_t reserved1, int32_t reserved2,
                          int32_t keepPhase, int32_t rootOnly);
    void PlayBoth(uint32_t tick, int32_t looping);
    void PlaySecondary(uint32_t tick, int32_t looping);

    // Moves the primary clock to the tick, poses every bone, takes the root
    // motion and copies the primary channel to the secondary.
    void UpdatePrimary(uint32_t tick);
    // As UpdatePrimary, advancing both clocks and posing only the root group.
    void UpdateBoth(uint32_t tick);
    // Moves the secondary clock, poses every bone, takes its root motion.
    void UpdateSecondary(uint32_t tick);
    // Both clocks stopped at the position; with evaluateRoot the root bone
    // is posed there again.
    void SetPosition(float position, int32_t evaluateRoot);

    float GetPrimaryPosition() const { return m_Primary.clock.GetPosition(); }
    float GetSecondaryPosition() const { return m_Secondary.clock.GetPosition(); }
    // The channel's clock loops and moved against its play direction in the
    // last update.
    bool PrimaryWrapped() const { return Wrapped(m_Primary); }
    bool SecondaryWrapped() const { return Wrapped(m_Secondary); }

    // Kept for the model; not acted on.
    void SetCrossFade(float duration, int32_t keepOldClipRunning);
    float GetCrossFadeDuration() const { return m_fCrossFade; }

    // Draws every bone as a yellow wire gizmo at the current world matrix: a
    // bone with a parent from the parent to it, a bone that ends a chain as a
    // marker.
    void DrawBones(float size) const;

    const Q_SkeletonData* GetSkeleton() const { return m_pSkeleton; }
    Q_SkeletonManager* GetManager() const { return m_pManager; }
    // One matrix per bone, null while nothing is loaded.
    const Q_Matrix4* GetBoneMatrices() const { return m_pBoneMatrices; }
    uint32_t GetBoneCount() const { return m_pSkeleton && m_pBoneMatrices ? m_pSkeleton->GetBoneCount() : 0; }
    int32_t GetPrimaryClip() const { return m_Primary.clip; }
    int32_t GetSecondaryClip() const { return m_Secondary.clip; }
    const Q_AnimClock& GetPrimaryClock() const { return m_Primary.clock; }
    const Q_AnimClock& GetSecondaryClock() const { return m_Secondary.clock; }
    const Q_Vec3& GetPrimaryRootPosition() const { return m_Primary.rootPosition; }
    const Q_Quaternion& GetPrimaryRootRotation() const { return m_Primary.rootRotation; }
    const Q_Vec3& GetSecondaryRootPosition() const { return m_Secondary.rootPosition; }
    const Q_Quaternion& GetSecondaryRootRotation() const { return m_Secondary.rootRotation; }
    // Root motion of the channel's last update: position and rotation deltas.
    const Q_Vec3& GetPrimaryMotionPosition() const { return m_Primary.motionPosition; }
    const Q_Quaternion& GetPrimaryMotionRotation() const { return m_Primary.motionRotation; }
    const Q_Vec3& GetSecondaryMotionPosition() const { return m_Secondary.motionPosition; }
    const Q_Quaternion& GetSecondaryMotionRotation() const { return m_Secondary.motionRotation; }
    const Q_Matrix4& GetPrimaryLoopCorrection() const { return m_Primary.loopCorrection; }

  private:
    struct Channel {
        int32_t clip = -1;
        Q_AnimClock clock;
        Q_Vec3 rootPosition;
        Q_Quaternion rootRotation;
        Q_Matrix4 delta;        // the clip's root motion matrix
        Q_Matrix4 inverseDelta; // and its inverse
        Q_Vec3 motionPosition;
        Q_Quaternion motionRotation;
        Q_Matrix4 loopCorrection; // delta raised to the last wrap count
        float previousPosition = 0.0f;
    };

    bool LoadWith(const Q_SkeletonRef& reference, const Q_SkeletonData* skeleton);
    bool IsPosable() const { return m_pSkeleton && m_pBoneMatrices && m_pSkeleton->GetBoneCount() > 0; }
    // The key pair of bone's track in the clip around the position: p and q
    // interpolated; left as they are without keys.
    void ReadTrack(int32_t clip, float position, uint32_t bone, Q_Vec3& p, Q_Quaternion& q);
    void EvaluateBone(int32_t clip, float position, uint32_t bone, Q_Quaternion& q, Q_Vec3& p);
    // Poses the root and the parentless bones that directly follow it;
    // returns the first bone after them.
    uint32_t EvaluateRootGroup(float position, Channel& channel);
    void EvaluatePose(float position, Channel& channel);
    void ExtractRootMotion(Channel& channel, int32_t wrapCount, const Q_Matrix4& previousRoot);
    void CopyPrimaryToSecondary();
    void StartClip(Channel& channel, int32_t clip);
    static bool Wrapped(const Channel& channel);

    Q_SkeletonManager* m_pManager = nullptr;
    const Q_SkeletonData* m_pSkeleton = nullptr;
    Q_Matrix4* m_pBoneMatrices = nullptr;
    Q_AnimClock m_KeyClock;
    Channel m_Primary;
    Channel m_Secondary;
    float m_fCrossFade = 0.0f;
    int32_t m_bKeepOldClipRunning = 0;
};
