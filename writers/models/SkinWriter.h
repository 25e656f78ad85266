// Writes skin files (version 1) from a description held in memory, for test
// fixtures and the demo data folder.  Values are written as given (the counts
// can be overridden), so tests can build inconsistent and damaged files too.
//
// File layout (little-endian):
//   u32 version, u32 position count, u32 influence count, u32 bone count
//   position count x {u32 first influence, u32 influence count}
//   influence count x {u32 bone, f32 weight}
//   bone count x 3 f32 bone points
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace models {

struct SkinRun {
    uint32_t firstInfluence = 0;
    uint32_t influenceCount = 0;
};

struct SkinInfluence {
    uint32_t bone = 0;
    float weight = 1.0f;
};

struct SkinFile {
    uint32_t version = 1;
    std::vector<SkinRun> positions;
    std::vector<SkinInfluence> influences;
    std::vector<std::array<float, 3>> bonePoints;
    // Written instead of the sizes of the arrays above.
    std::optional<uint32_t> positionCount;
    std::optional<uint32_t> influenceCount;
    std::optional<uint32_t> boneCount;
};

std::vector<uint8_t> WriteSkin(const SkinFile& skin);

// A consistent skin of four positions over two bones: position 0 follows bone
// 0, position 1 bone 1, position 2 both by half, position 3 nothing.
SkinFile FourPositionSkin();

} // namespace models
