/*
 * Flattens a skeleton description into one byte buffer and supplies a small sample to feed it.
 * WriteSkeleton walks the structure once, front to back, appending each field through the Put
 * helpers, so the order of its statements is the file format. It compares nothing: arrays of
 * mismatched length go out with the lengths they have. ThreeBoneSkeleton returns a description
 * whose arrays do agree, which a test can alter before writing.
 */
#include "SkeletonWriter.h"

namespace models {

Bytes WriteSkeleton(const SkeletonFile& skeleton)
{
    Bytes out;
    PutU32(out, skeleton.version);
    // An override changes the number in the header and nothing else, since the loops below follow
    // the vectors. With boneCount 5 and three bones, the header says 5 and three bone records
    // follow.
    PutU32(out, skeleton.boneCount ? *skeleton.boneCount : uint32_t(skeleton.bones.size()));
    PutU32(out, skeleton.valueCount ? *skeleton.valueCount : uint32_t(skeleton.values.size()));
    PutU32(out, skeleton.clipCount ? *skeleton.clipCount : uint32_t(skeleton.clips.size()));
    PutU32(out, skeleton.rootBone);
    for (uint32_t value : skeleton.values)
        PutU32(out, value);
    for (const Vec3& v : skeleton.vectorsA)
        PutVec3(out, v);
    for (const Vec3& v : skeleton.vectorsB)
        PutVec3(out, v);
    for (const Quat& q : skeleton.rotations)
        PutQuat(out, q);
    for (const SkeletonBone& bone : skeleton.bones) {
        PutString(out, bone.name);
        PutU32(out, bone.flags);
        // The cast keeps the bit pattern, so a parent of -1 is stored as 0xFFFFFFFF.
        PutU32(out, uint32_t(bone.parent));
        PutU32(out, bone.word1);
        PutU32(out, bone.word2);
    }
    for (const SkeletonClip& clip : skeleton.clips) {
        PutString(out, clip.name);
        PutF32(out, clip.length);
        for (const SkeletonTrack& track : clip.tracks) {
            PutU32(out, uint32_t(track.times.size()));
            PutU32(out, track.hasPositions);
            PutU32(out, track.hasRotations);
            // A track without keys ends after its three header words, even when its flags are set.
            if (track.times.empty())
                continue;
            for (float time : track.times)
                PutF32(out, time);
            // The arrays are written at their own length, so a well-formed track needs as many
            // positions and rotations as times.
            if (track.hasPositions)
                for (const Vec3& p : track.positions)
                    PutVec3(out, p);
            if (track.hasRotations)
                for (const Quat& q : track.rotations)
                    PutQuat(out, q);
        }
    }
    return out;
}

SkeletonFile ThreeBoneSkeleton()
{
    SkeletonFile s;
    s.values = {7, 11};
    s.vectorsA = {{0, 0, 0}, {0, 0, 1}, {0.5f, 0, 1}};
    s.vectorsB = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    s.rotations = {{1, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 0, 0}};
    s.bones = {{"root", 0, -1, 1, 10}, {"spine", 1, 0, 1, 20}, {"hand", 2, 1, 0, 30}};

    // Sine and cosine of 45 degrees, the half angle of a 90 degree turn: {half, 0, 0, half} is 90
    // degrees about z.
    const float half = 0.70710677f;
    SkeletonClip walk;
    walk.name = "walk";
    walk.length = 1.5f;
    SkeletonTrack root;
    root.times = {0.0f, 0.5f, 1.0f};
    root.hasPositions = 1;
    root.hasRotations = 1;
    root.positions = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    root.rotations = {{1, 0, 0, 0}, {0.9238795f, 0, 0, 0.38268343f}, {half, 0, 0, half}};
    SkeletonTrack spine;
    spine.times = {0.0f, 1.0f};
    spine.hasRotations = 1;
    spine.rotations = {{1, 0, 0, 0}, {half, half, 0, 0}};
    // Left at its defaults, it is written as three zero words.
    SkeletonTrack hand; // no keys
    walk.tracks = {root, spine, hand};

    SkeletonClip stand;
    stand.name = "stand";
    stand.length = 2.0f;
    SkeletonTrack still;
    still.times = {0.0f, 0.5f, 1.0f};
    still.hasPositions = 1;
    still.hasRotations = 1;
    still.positions = {{1, 2, 3}, {1, 2.5f, 3}, {1, 2, 3}};
    still.rotations = {{half, 0, half, 0}, {1, 0, 0, 0}, {half, 0, half, 0}};
    stand.tracks = {still, hand, hand};

    s.clips = {walk, stand};
    return s;
}

} // namespace models
