/*
 * Turns a clip and a play position into bone matrices and root motion for one skeleton. An update
 * saves the channel's old position and root pose, moves the clock, evaluates bones in index order
 * and only then compares the new root pose with the saved one. Updates of the primary channel end
 * by copying it whole over the secondary; a secondary update leaves the primary alone. Both
 * channels write the same matrices and share one key clock, so their evaluations cannot be
 * interleaved.
 */
#include "Q_SkeletonAnimator.h"

#include "Q_BoneGizmo.h"
#include "Q_Color.h"
#include "Q_SkeletonManager.h"

namespace {

// An identity matrix with the rotation and the translation.
Q_Matrix4 PoseMatrix(const Q_Vec3& p, const Q_Quaternion& q)
{
    Q_Matrix4 m;
    m.SetRotationTranslation(q, p);
    return m;
}

Q_Vec3 Minus(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Q_Vec3 Plus(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

// a x conj(b)
Q_Quaternion TimesConjugate(const Q_Quaternion& a, const Q_Quaternion& b)
{
    // For unit quaternions the conjugate is the inverse, so the result is the turn that leads from
    // b to a.
    Q_Quaternion conjugate(b);
    conjugate.Conjugate();
    Q_Quaternion product(a);
    product.Multiply(conjugate);
    return product;
}

Q_Quaternion Times(const Q_Quaternion& a, const Q_Quaternion& b)
{
    Q_Quaternion product(a);
    product.Multiply(b);
    return product;
}

// The matrix raised to the power `count` (at least 1).  Up to kExactWraps
// the product is taken one factor at a time, as every frame of a playing
// clip has it; beyond, by squaring: a clip of a damaged file only a few
// microseconds long wraps millions of times in one frame, and a product of
// that many factors would stall the editor.
Q_Matrix4 LoopPower(const Q_Matrix4& delta, uint64_t count)
{
    constexpr uint64_t kExactWraps = 64;
    Q_Matrix4 loop = delta;
    if (count <= kExactWraps) {
        for (uint64_t i = 1; i < count; ++i)
            loop.PreMultiply(delta);
        return loop;
    }
    // The set bits of count choose which squares enter the product. A count of 100 is 4 + 32 + 64,
    // so six squarings and two products replace 99 multiplications.
    Q_Matrix4 square = delta;
    bool first = true;
    for (uint64_t rest = count; rest; rest >>= 1) {
        if (rest & 1) {
            // The first chosen square replaces the starting delta, which would otherwise stay in
            // as one factor too many.
            if (first)
                loop = square;
            else
                loop.PreMultiply(square);
            first = false;
        }
        if (rest > 1) {
            Q_Matrix4 next = square;
            next.PreMultiply(square);
            square = next;
        }
    }
    return loop;
}

} // namespace

Q_SkeletonAnimator::Q_SkeletonAnimator()
{
    Reset();
}

bool Q_SkeletonAnimator::Load(const Q_SkeletonRef& reference)
{
    // The old skeleton goes back before the new one is asked for, so a failed load leaves the
    // animator empty.
    Release();
    if (!reference.manager)
        return false;
    return LoadWith(reference, reference.manager->Get(reference.fileName));
}

bool Q_SkeletonAnimator::LoadFromMemory(const Q_SkeletonRef& reference, Q_MountHandle mount)
{
    Release();
    if (!reference.manager)
        return false;
    return LoadWith(reference, reference.manager->GetFrom(reference.fileName, mount));
}

bool Q_SkeletonAnimator::LoadWith(const Q_SkeletonRef& reference, const Q_SkeletonData* skeleton)
{
    if (!skeleton) {
        Release();
        return false;
    }
    Init(reference.manager, skeleton);
    return true;
}

void Q_SkeletonAnimator::Init(Q_SkeletonManager* manager, const Q_SkeletonData* skeleton)
{
    // An earlier skeleton is not given back here; the two loaders call Release first.
    m_pManager = manager;
    m_pSkeleton = skeleton;
    // SetPrimaryClip ignores a clip that is already set, so without this a second Init could not
    // start clip 0 on the new skeleton.
    m_Primary.clip = -1;
    m_Secondary.clip = -1;
    delete[] m_pBoneMatrices;
    m_pBoneMatrices = nullptr;
    const uint32_t bones = skeleton ? skeleton->GetBoneCount() : 0;
    if (bones)
        m_pBoneMatrices = new Q_Matrix4[bones]; // identities
    m_Primary.clock.SetSpeed(1.0f);
    m_Secondary.clock.SetSpeed(1.0f);
    m_KeyClock.SetSpeed(1.0f);
    if (skeleton && skeleton->GetClipCount() > 0)
        SetPrimaryClip(0, 0, 0, -1, -1, 0, 0);
}

void Q_SkeletonAnimator::Release()
{
    // Reset clears both pointers, so the hand-back has to come first.
    if (m_pManager && m_pSkeleton)
        m_pManager->Release(m_pSkeleton);
    Reset();
}

void Q_SkeletonAnimator::Reset()
{
    delete[] m_pBoneMatrices;
    m_pBoneMatrices = nullptr;
    m_pManager = nullptr;
    m_pSkeleton = nullptr;
    m_KeyClock.Reset();
    m_Primary = Channel();
    m_Secondary = Channel();
    m_fCrossFade = 0.0f;
    m_bKeepOldClipRunning = 0;
}

void Q_SkeletonAnimator::SetCrossFade(float duration, int32_t keepOldClipRunning)
{
    m_fCrossFade = duration;
    m_bKeepOldClipRunning = keepOldClipRunning;
}

// ---------------------------------------------------------------------------
// Evaluation

void Q_SkeletonAnimator::ReadTrack(int32_t clip, float position, uint32_t bone, Q_Vec3& p, Q_Quaternion& q)
{
    // Without a clip or keys p and q stay untouched, so callers must fill them with a fallback
    // pose first.
    if (clip < 0)
        return;
    const Q_Clip* c = m_pSkeleton->GetClip(uint32_t(clip));
    const Q_BoneTrack* track = m_pSkeleton->GetTrack(uint32_t(clip), bone);
    if (!c || !track || track->keyCount == 0 || (!track->positions && !track->rotations))
        return;
    m_KeyClock.Setup(track->keyCount, c->length, track->keyTimes);
    m_KeyClock.SetPosition(position, 1);
    const uint32_t lo = m_KeyClock.GetLowerKey();
    const uint32_t hi = m_KeyClock.GetUpperKey();
    const float f = m_KeyClock.GetKeyFraction();
    // Either array may be missing: a track with rotations alone keeps the caller's p. Between keys
    // 2 and 3 at a fraction of 0.25, the result lies a quarter of the way from key 2.
    if (track->positions)
        p.Lerp(track->positions[lo], track->positions[hi], f);
    if (track->rotations)
        q.Slerp(track->rotations[lo], track->rotations[hi], f);
}

void Q_SkeletonAnimator::EvaluateBone(int32_t clip, float position, uint32_t bone, Q_Quaternion& q, Q_Vec3& p)
{
    ReadTrack(clip, position, bone, p, q);
    Q_Matrix4& m = m_pBoneMatrices[bone];
    m = PoseMatrix(p, q);
    const int32_t parent = m_pSkeleton->GetBones()[bone].parent;
    // The parent's matrix must already belong to this pose, so parents have to come before their
    // children in bone order.
    if (parent != -1)
        m.Multiply(m_pBoneMatrices[parent]);
}

uint32_t Q_SkeletonAnimator::EvaluateRootGroup(float position, Channel& channel)
{
    const uint32_t bones = m_pSkeleton->GetBoneCount();
    const Q_Vec3* vectorsA = m_pSkeleton->GetBoneVectorsA();
    const Q_Bone* boneRecords = m_pSkeleton->GetBones();

    Q_Vec3 p = vectorsA[0];
    Q_Quaternion q;
    EvaluateBone(channel.clip, position, 0, q, p);
    // A primary evaluation stores the root pose in both channels, a secondary one only in its own,
    // so the primary's next root motion still starts from its own last pose.
    if (&channel == &m_Primary) {
        m_Primary.rootPosition = p;
        m_Primary.rootRotation = q;
    }
    m_Secondary.rootPosition = p;
    m_Secondary.rootRotation = q;
    // The root stays in model space whatever its parent says.
    m_pBoneMatrices[0] = PoseMatrix(p, q);

    // The parentless bones right after the root hang under it.
    uint32_t b = 1;
    // With parents -1, -1, -1, 0, 1 this loop takes bones 1 and 2 and returns 3, where
    // EvaluatePose goes on.
    for (; b < bones && boneRecords[b].parent == -1; ++b) {
        p = vectorsA[b];
        // q still holds the previous bone's rotation, which a bone without rotation keys would
        // otherwise take over.
        q.SetIdentity();
        EvaluateBone(channel.clip, position, b, q, p);
        m_pBoneMatrices[b].Multiply(m_pBoneMatrices[0]);
    }
    return b;
}

void Q_SkeletonAnimator::EvaluatePose(float position, Channel& channel)
{
    const uint32_t bones = m_pSkeleton->GetBoneCount();
    const Q_Vec3* vectorsA = m_pSkeleton->GetBoneVectorsA();
    // A parentless bone met here stays in model space.
    for (uint32_t b = EvaluateRootGroup(position, channel); b < bones; ++b) {
        Q_Vec3 p = vectorsA[b];
        Q_Quaternion q;
        EvaluateBone(channel.clip, position, b, q, p);
    }
}

// ---------------------------------------------------------------------------
// Root motion

void Q_SkeletonAnimator::ExtractRootMotion(Channel& channel, int32_t wrapCount, const Q_Matrix4& previousRoot)
{
    // The delta matrix raised to the wrap count.
    Q_Matrix4 loop;
    // Without wraps loop stays the identity; LoopPower would return one factor even for a count of
    // 0. The count is widened before negation because the lowest 32-bit value has no positive
    // counterpart.
    if (wrapCount != 0)
        loop = LoopPower(wrapCount > 0 ? channel.delta : channel.inverseDelta,
                         wrapCount > 0 ? uint64_t(wrapCount) : uint64_t(-int64_t(wrapCount)));
    channel.loopCorrection = loop;

    Q_Matrix4 current = PoseMatrix(channel.rootPosition, channel.rootRotation);
    current.Multiply(loop);
    Q_Vec3 cp, pp;
    Q_Quaternion cq, pq;
    current.GetTranslation(cp);
    current.ToQuaternion(cq);
    previousRoot.GetTranslation(pp);
    previousRoot.ToQuaternion(pq);

    if (!Wrapped(channel)) {
        channel.motionPosition = Minus(cp, pp);
        channel.motionRotation = TimesConjugate(cq, pq);
        return;
    }

    // Wrapped: the way to the clip's end plus the way from its start.  Both
    // the move and the turn are taken from the root's own pose at the new
    // position: the loop-corrected one already holds the clip's whole turn,
    // which the two parts cover between them.
    Q_Vec3 sp(0.0f, 0.0f, 0.0f), ep(0.0f, 0.0f, 0.0f);
    Q_Quaternion sq, eq;
    // Position 0 is the clip's start and 1 its end. Without position keys sp and ep both stay zero
    // and cancel out of the sums.
    ReadTrack(channel.clip, 0.0f, 0, sp, sq);
    ReadTrack(channel.clip, 1.0f, 0, ep, eq);
    const Q_Vec3& rp = channel.rootPosition;
    const Q_Quaternion& rq = channel.rootRotation;
    if (channel.clock.GetSpeed() > 0.0f) {
        // If the root runs evenly from x = 0 to x = 10, going from position 0.9 to 0.1 gives pp =
        // 9 and rp = 1. The move is (10 - 9) + (1 - 0) = 2, where rp - pp would give -8.
        channel.motionPosition = Plus(Minus(ep, pp), Minus(rp, sp));
        channel.motionRotation = Times(TimesConjugate(eq, pq), TimesConjugate(rq, sq));
    } else {
        channel.motionPosition = Plus(Minus(ep, rp), Minus(pp, sp));
        channel.motionRotation = Times(TimesConjugate(eq, rq), TimesConjugate(pq, sq));
    }
}

bool Q_SkeletonAnimator::Wrapped(const Channel& channel)
{
    if (!channel.clock.IsLooping())
        return false;
    const float position = channel.clock.GetPosition();
    // Forward play from 0.95 to 0.05 counts as a wrap, as does backward play from 0.05 to 0.95.
    // Equal positions never do.
    return channel.clock.GetSpeed() >= 0.0f ? position < channel.previousPosition
                                            : position > channel.previousPosition;
}

void Q_SkeletonAnimator::CopyPrimaryToSecondary()
{
    // Clip and clock go across too, so a clip started with SetSecondaryClip lasts only until the
    // primary next changes clip or is updated.
    m_Secondary = m_Primary;
}

// ---------------------------------------------------------------------------
// Clips and clocks

void Q_SkeletonAnimator::StartClip(Channel& channel, int32_t clip)
{
    // Both callers have checked that the clip exists, so c is not tested here.
    const Q_Clip* c = m_pSkeleton->GetClip(uint32_t(clip));
    channel.clip = clip;
    channel.delta = c->rootMotion;
    channel.inverseDelta = c->inverseRootMotion;
}

void Q_SkeletonAnimator::SetPrimaryClip(int32_t clip, uint32_t tick, int32_t, int32_t, int32_t,
                                        int32_t keepPhase, int32_t rootOnly)
{
    // IsPosable must precede GetClip because it covers a null skeleton, and the sign test must
    // precede the cast, which would turn -1 into a huge index.
    if (clip == m_Primary.clip || !IsPosable() || clip < 0 || !m_pSkeleton->GetClip(uint32_t(clip)))
        return;
    m_Primary.previousPosition = m_Primary.clock.GetPosition();
    const Q_Matrix4 previousRoot = PoseMatrix(m_Primary.rootPosition, m_Primary.rootRotation);
    // The phase is a fraction of the clip, not a time: an old clip a quarter through starts the
    // new one at a quarter of its own length. It is read before Setup replaces the old clip's
    // timing.
    const float phase = m_Primary.clock.PeekPosition(tick);

    StartClip(m_Primary, clip);
    m_Secondary.clip = clip;
    const float length = m_pSkeleton->GetClip(uint32_t(clip))->length;
    m_Primary.clock.Setup(0, length, nullptr);
    m_Secondary.clock.Setup(0, length, nullptr);

    const float at = keepPhase ? phase : 0.0f;
    if (rootOnly)
        EvaluateRootGroup(at, m_Primary);
    else
        EvaluatePose(at, m_Primary);
    if (keepPhase) {
        // ExtractRootMotion reads the position and wrap count from the clock, so the phase has to
        // be set before it runs.
        m_Primary.clock.SetPosition(phase, 0);
        m_Secondary.clock.SetPosition(phase, 0);
    }
    ExtractRootMotion(m_Primary, m_Primary.clock.GetWrapCount(), previousRoot);
    CopyPrimaryToSecondary();
}

void Q_SkeletonAnimator::SetSecondaryClip(int32_t clip, uint32_t tick, int32_t, int32_t, int32_t,
                                          int32_t keepPhase, int32_t rootOnly)
{
    if (clip == m_Secondary.clip || !IsPosable() || clip < 0 || !m_pSkeleton->GetClip(uint32_t(clip)))
        return;
    m_Secondary.previousPosition = m_Secondary.clock.GetPosition();
    const Q_Matrix4 previousRoot = PoseMatrix(m_Secondary.rootPosition, m_Secondary.rootRotation);
    const float phase = m_Secondary.clock.PeekPosition(tick);

    StartClip(m_Secondary, clip);
    m_Secondary.clock.Setup(0, m_pSkeleton->GetClip(uint32_t(clip))->length, nullptr);

    const float at = keepPhase ? phase : 0.0f;
    if (rootOnly)
        EvaluateRootGroup(at, m_Secondary);
    else
        EvaluatePose(at, m_Secondary);
    if (keepPhase)
        m_Secondary.clock.SetPosition(phase, 0);
    ExtractRootMotion(m_Secondary, m_Secondary.clock.GetWrapCount(), previousRoot);
}

void Q_SkeletonAnimator::PlayBoth(uint32_t tick, int32_t looping)
{
    m_Primary.clock.Play(tick, looping);
    m_Secondary.clock.Play(tick, looping);
}

void Q_SkeletonAnimator::PlaySecondary(uint32_t tick, int32_t looping)
{
    m_Secondary.clock.Play(tick, looping);
}

// ---------------------------------------------------------------------------
// Updates

void Q_SkeletonAnimator::UpdatePrimary(uint32_t tick)
{
    if (!IsPosable())
        return;
    // Wrapped compares against this position, so it is saved before the clock moves, just as the
    // old root pose is saved before EvaluatePose replaces it.
    m_Primary.previousPosition = m_Primary.clock.GetPosition();
    const Q_Matrix4 previousRoot = PoseMatrix(m_Primary.rootPosition, m_Primary.rootRotation);
    m_Primary.clock.AdvanceTime(tick);
    EvaluatePose(m_Primary.clock.GetPosition(), m_Primary);
    ExtractRootMotion(m_Primary, m_Primary.clock.GetWrapCount(), previousRoot);
    CopyPrimaryToSecondary();
}

void Q_SkeletonAnimator::UpdateBoth(uint32_t tick)
{
    if (!IsPosable())
        return;
    m_Primary.previousPosition = m_Primary.clock.GetPosition();
    const Q_Matrix4 previousRoot = PoseMatrix(m_Primary.rootPosition, m_Primary.rootRotation);
    m_Primary.clock.AdvanceTime(tick);
    m_Secondary.clock.AdvanceTime(tick);
    // Bones after the root group keep the matrices of their last full pose and do not follow the
    // root here.
    EvaluateRootGroup(m_Primary.clock.GetPosition(), m_Primary);
    ExtractRootMotion(m_Primary, m_Primary.clock.GetWrapCount(), previousRoot);
    CopyPrimaryToSecondary();
}

void Q_SkeletonAnimator::UpdateSecondary(uint32_t tick)
{
    if (!IsPosable())
        return;
    m_Secondary.previousPosition = m_Secondary.clock.GetPosition();
    const Q_Matrix4 previousRoot = PoseMatrix(m_Secondary.rootPosition, m_Secondary.rootRotation);
    m_Secondary.clock.AdvanceTime(tick);
    EvaluatePose(m_Secondary.clock.GetPosition(), m_Secondary);
    ExtractRootMotion(m_Secondary, m_Secondary.clock.GetWrapCount(), previousRoot);
}

void Q_SkeletonAnimator::SetPosition(float position, int32_t evaluateRoot)
{
    m_Primary.clock.SetPosition(position, 1);
    m_Secondary.clock.SetPosition(position, 1);
    if (!evaluateRoot || !IsPosable())
        return;
    // The stored root pose goes in as the fallback, so a root without keys keeps it instead of
    // returning to its vector A. Only matrix 0 is rebuilt. The next update measures root motion
    // from this pose; without evaluateRoot the jump would count as motion.
    EvaluateBone(m_Primary.clip, position, 0, m_Primary.rootRotation, m_Primary.rootPosition);
    m_Secondary.rootPosition = m_Primary.rootPosition;
    m_Secondary.rootRotation = m_Primary.rootRotation;
}

// ---------------------------------------------------------------------------
// Drawing

void Q_SkeletonAnimator::DrawBones(float size) const
{
    if (!IsPosable())
        return;
    const Q_Bone* bones = m_pSkeleton->GetBones();
    for (uint32_t b = 0; b < m_pSkeleton->GetBoneCount(); ++b) {
        // The two tests are independent: a bone with a parent and a word1 of 0 gets both drawings,
        // a parentless bone with another word1 gets none.
        if (bones[b].parent != -1)
            Q_DrawBoneWire(m_pBoneMatrices[bones[b].parent], m_pBoneMatrices[b], size, Q_Color::Yellow);
        if (bones[b].word1 == 0)
            Q_DrawBoneMarkerWire(m_pBoneMatrices[b], size, Q_Color::Yellow);
    }
}
