// Writes the bone-box table of model files, for test fixtures, the model
// writer and the demo data folder.  Values are written as given (the counts
// can be overridden), so tests can build damaged tables too.
//
// Layout (little-endian):
//   u32 version (100), u32 group count; when the count is not 0:
//   group count x u32 box counts, then the boxes of each group in order:
//   u32 version (100), u32 attach kind (1 = follows the bone), i32 bone,
//   u32 reserved, u32 use rotation, 3 f32 half extents, 3 f32 centre,
//   4 f32 rotation (w, x, y, z)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace models {

struct BoneBoxRecord {
    uint32_t version = 100;
    uint32_t attachKind = 0;
    int32_t bone = -1;
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t useRotation = 0;
    std::array<float, 3> halfExtents = {1.0f, 1.0f, 1.0f};
    std::array<float, 3> centre = {0.0f, 0.0f, 0.0f};
    std::array<float, 4> rotation = {1.0f, 0.0f, 0.0f, 0.0f}; // w, x, y, z
};

struct BoneBoxTableFile {
    uint32_t version = 100;
    std::vector<std::vector<BoneBoxRecord>> groups;
    // Written instead of the number of groups and of each group's boxes.
    std::optional<uint32_t> groupCount;
    std::optional<std::vector<uint32_t>> boxCounts;
};

// Appends the table to bytes being built (a model file).
void AppendBoneBoxTable(std::vector<uint8_t>& out, const BoneBoxTableFile& table);
std::vector<uint8_t> WriteBoneBoxTable(const BoneBoxTableFile& table);

} // namespace models
