/*
 * Reads a skeleton file into arrays of bones and clips, and works out for each clip how far it
 * carries the root. The data comes in a fixed order: counts, values, three per-bone arrays, bone
 * records, then clips with one track per bone. Counts of bones, clips and keys are checked against
 * the bytes left before memory is allocated for them. A failure at any step ends the read, and
 * LoadFrom then clears whatever was already stored.
 */
#include "Q_SkeletonData.h"

#include "Q_ModelFile.h"

namespace {

// The least a bone takes in the file: an empty name (5 bytes) and four words.
constexpr uint64_t kMinBoneBytes = 5 + 16;
// The least a clip takes: an empty name and its length, then per bone a track
// header of three words.
constexpr uint64_t kMinClipBytes = 5 + 4;
constexpr uint64_t kTrackHeaderBytes = 12;

bool ReadTrack(Q_File& file, Q_BoneTrack& track)
{
    uint32_t keyCount = 0, hasPositions = 0, hasRotations = 0;
    if (!Q_ReadModelU32(file, keyCount) || !Q_ReadModelU32(file, hasPositions) ||
        !Q_ReadModelU32(file, hasRotations))
        return false;
    // A track without keys is valid: the animator then keeps the bone's fallback pose.
    if (keyCount == 0)
        return true;
    // A key takes 4 bytes of time, 12 of position and 16 of rotation, so 100 keys with both need
    // 3200 bytes. The arrays follow one another whole, not key by key.
    const uint64_t keyBytes = 4 + (hasPositions ? 12 : 0) + (hasRotations ? 16 : 0);
    if (!file.HasRemaining(keyBytes, keyCount))
        return false;
    track.keyCount = keyCount;
    if (!Q_ReadModelArray(file, track.keyTimes, keyCount))
        return false;
    if (hasPositions && !Q_ReadModelArray(file, track.positions, keyCount))
        return false;
    if (hasRotations && !Q_ReadModelArray(file, track.rotations, keyCount))
        return false;
    return true;
}

} // namespace

void Q_BoneTrack::Reset()
{
    delete[] keyTimes;
    delete[] positions;
    delete[] rotations;
    keyTimes = nullptr;
    positions = nullptr;
    rotations = nullptr;
    keyCount = 0;
}

void Q_Clip::Reset()
{
    delete[] tracks;
    tracks = nullptr;
    name.Clear();
    length = 0.0f;
    rootMoves = 0;
    rootTurns = 0;
    rootDisplacement.Set(0.0f, 0.0f, 0.0f);
    rootRotationDelta.SetIdentity();
    rootMotion.SetIdentity();
    inverseRootMotion.SetIdentity();
}

bool Q_SkeletonData::Load(const Q_String& path, void* scratch, uint32_t scratchCapacity)
{
    return LoadFrom(path, nullptr, scratch, scratchCapacity);
}

bool Q_SkeletonData::LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch,
                              uint32_t scratchCapacity)
{
    Reset();
    Q_File file;
    // Too large for the scratch buffer (or not readable whole): read it as a
    // stream from the same place.
    const bool opened = Q_OpenModelInMemory(file, path, mount, scratch, scratchCapacity) ||
                        Q_OpenModelStream(file, path, mount);
    bool loaded = opened && ReadFile(file);
    file.Close();
    // ReadFile returns from the middle on failure, so arrays and counts may be partly filled here.
    if (!loaded)
        Reset();
    return loaded;
}

bool Q_SkeletonData::ReadFile(Q_File& file)
{
    uint32_t version = 0;
    if (!Q_ReadModelU32(file, version) || version != 101)
        return false;
    m_nVersion = version;
    uint32_t boneCount = 0, valueCount = 0, clipCount = 0, rootBone = 0;
    if (!Q_ReadModelU32(file, boneCount) || !Q_ReadModelU32(file, valueCount) ||
        !Q_ReadModelU32(file, clipCount) || !Q_ReadModelU32(file, rootBone))
        return false;
    // The root motion is always carried by bone 0.
    if (rootBone != 0)
        return false;

    if (!Q_ReadModelArray(file, m_pValues, valueCount))
        return false;
    m_nValueCount = valueCount;
    if (!Q_ReadModelArray(file, m_pBoneVectorsA, boneCount) ||
        !Q_ReadModelArray(file, m_pBoneVectorsB, boneCount) ||
        !Q_ReadModelArray(file, m_pBoneRotations, boneCount))
        return false;

    // A damaged count is caught here, before it can ask for a huge allocation.
    if (!file.HasRemaining(kMinBoneBytes, boneCount))
        return false;
    if (boneCount) {
        m_pBones = new Q_Bone[boneCount];
        m_nBoneCount = boneCount;
    }
    for (uint32_t b = 0; b < boneCount; ++b) {
        Q_Bone& bone = m_pBones[b];
        uint32_t parent = 0;
        if (!bone.name.Read(file) || !Q_ReadModelU32(file, bone.flags) || !Q_ReadModelU32(file, parent) ||
            !Q_ReadModelU32(file, bone.word1) || !Q_ReadModelU32(file, bone.word2))
            return false;
        // The word 0xFFFFFFFF becomes -1, a bone without a parent. With 3 bones the accepted range
        // is -1 to 2; comparing in 64 bits keeps a large boneCount from turning negative.
        bone.parent = int32_t(parent);
        // The animator multiplies by the parent's matrix: a parent outside the
        // skeleton would be read from outside the matrix array.
        if (bone.parent < -1 || bone.parent >= int64_t(boneCount))
            return false;
    }

    // With 50 bones a clip takes at least 9 + 12 * 50 = 609 bytes. ReadClip sizes its tracks by
    // m_nBoneCount, so the bones have to be read before any clip.
    if (!file.HasRemaining(kMinClipBytes + kTrackHeaderBytes * boneCount, clipCount))
        return false;
    if (clipCount) {
        m_pClips = new Q_Clip[clipCount];
        m_nClipCount = clipCount;
    }
    for (uint32_t c = 0; c < clipCount; ++c)
        if (!ReadClip(file, m_pClips[c]))
            return false;
    return true;
}

bool Q_SkeletonData::ReadClip(Q_File& file, Q_Clip& clip)
{
    if (!clip.name.Read(file) || file.Read(&clip.length, 4, 1) == 0)
        return false;
    // The check in ReadFile assumed empty names; this one repeats it with the bytes left after the
    // real name.
    if (!file.HasRemaining(kTrackHeaderBytes, m_nBoneCount))
        return false;
    if (m_nBoneCount)
        clip.tracks = new Q_BoneTrack[m_nBoneCount];
    for (uint32_t b = 0; b < m_nBoneCount; ++b)
        if (!ReadTrack(file, clip.tracks[b]))
            return false;
    // Needs the complete track of bone 0, so it runs after the tracks are read.
    DeriveRootMotion(clip);
    return true;
}

// How far the clip moves and turns its root from the first key to the last.
void Q_SkeletonData::DeriveRootMotion(Q_Clip& clip) const
{
    clip.rootMoves = 0;
    clip.rootTurns = 0;
    clip.rootDisplacement.Set(0.0f, 0.0f, 0.0f);
    clip.rootRotationDelta.SetIdentity();
    // The key count test also keeps last from wrapping round to 4294967295 on an empty track.
    if (m_nBoneCount && clip.tracks[0].keyCount) {
        const Q_BoneTrack& root = clip.tracks[0];
        const uint32_t last = root.keyCount - 1;
        if (root.positions) {
            const Q_Vec3& first = root.positions[0];
            const Q_Vec3& end = root.positions[last];
            if (end.x != first.x || end.y != first.y || end.z != first.z) {
                clip.rootMoves = 1;
                // First key at x = 2 and last at x = 12 give a displacement of 10, whatever the
                // keys between them do.
                clip.rootDisplacement.Set(end.x - first.x, end.y - first.y, end.z - first.z);
            }
        }
        if (root.rotations && root.rotations[last] != root.rotations[0]) {
            clip.rootTurns = 1;
            Q_Quaternion inverseFirst(root.rotations[0]);
            inverseFirst.Conjugate();
            clip.rootRotationDelta = root.rotations[last];
            // Last rotation times the inverse of the first: the turn that leads from the first key
            // to the last.
            clip.rootRotationDelta.Multiply(inverseFirst);
        }
    }
    clip.rootMotion.SetIdentity();
    clip.rootMotion.SetRotationTranslation(clip.rootRotationDelta, clip.rootDisplacement);
    // The animator applies rootMotion for forward wraps and this inverse for backward ones, so
    // both are prepared once at load time.
    clip.inverseRootMotion = clip.rootMotion;
    clip.inverseRootMotion.Invert();
}

void Q_SkeletonData::Reset()
{
    delete[] m_pClips;
    delete[] m_pBones;
    delete[] m_pValues;
    delete[] m_pBoneVectorsA;
    delete[] m_pBoneVectorsB;
    delete[] m_pBoneRotations;
    m_pClips = nullptr;
    m_pBones = nullptr;
    m_pValues = nullptr;
    m_pBoneVectorsA = nullptr;
    m_pBoneVectorsB = nullptr;
    m_pBoneRotations = nullptr;
    // The counts must fall to 0 together with the arrays, because GetTrack relies on them alone to
    // reject an index.
    m_nVersion = 0;
    m_nBoneCount = 0;
    m_nValueCount = 0;
    m_nClipCount = 0;
    m_nRootBone = 0;
}

const Q_BoneTrack* Q_SkeletonData::GetTrack(uint32_t clip, uint32_t bone) const
{
    // Each loaded clip has one track per bone, so the skeleton's bone count bounds the track index
    // of every clip.
    if (clip >= m_nClipCount || bone >= m_nBoneCount)
        return nullptr;
    return &m_pClips[clip].tracks[bone];
}
