// Writes skeleton files (version 101) with their animation clips from a
// description held in memory, for test fixtures and the demo data folder.
// Values are written as given, so tests can build damaged files too.
//
// File layout (little-endian; rotations w, x, y, z):
//   u32 version, u32 bone count, u32 value count, u32 clip count, u32 root bone
//   value count x u32
//   bone count x 12 bytes (vectors A), bone count x 12 (vectors B),
//   bone count x 16 (rotations)
//   per bone: string name, u32 flags, i32 parent, u32 word, u32 word
//   per clip: string name, f32 length, then per bone a track: u32 key count,
//     u32 has-positions, u32 has-rotations, and with keys: key count x f32
//     times, [key count x 12 bytes positions], [key count x 16 rotations]
#pragma once

#include "ModelBytes.h"

#include <optional>

namespace models {

struct SkeletonBone {
    std::string name;
    uint32_t flags = 0;
    int32_t parent = -1;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};

struct SkeletonTrack {
    std::vector<float> times; // the key count is their number
    uint32_t hasPositions = 0;
    uint32_t hasRotations = 0;
    std::vector<Vec3> positions; // written when hasPositions is not 0
    std::vector<Quat> rotations; // written when hasRotations is not 0
};

struct SkeletonClip {
    std::string name;
    float length = 1.0f;
    std::vector<SkeletonTrack> tracks; // one per bone
};

struct SkeletonFile {
    uint32_t version = 101;
    uint32_t rootBone = 0;
    std::optional<uint32_t> boneCount;  // written instead of bones.size()
    std::optional<uint32_t> valueCount; // written instead of values.size()
    std::optional<uint32_t> clipCount;  // written instead of clips.size()
    std::vector<uint32_t> values;
    std::vector<Vec3> vectorsA; // one per bone
    std::vector<Vec3> vectorsB;
    std::vector<Quat> rotations;
    std::vector<SkeletonBone> bones;
    std::vector<SkeletonClip> clips;
};

Bytes WriteSkeleton(const SkeletonFile& skeleton);

// A consistent skeleton of three bones ("root", "spine" under the root, "hand"
// under the spine; bone flags 0, 1, 2) with two values and two clips: "walk"
// (the root moves by (0, 2, 0) and turns 90 degrees about z over three keys,
// the spine keyed with rotations only, the hand without keys) and "stand" (the
// root at rest: equal first and last keys).
SkeletonFile ThreeBoneSkeleton();

} // namespace models
