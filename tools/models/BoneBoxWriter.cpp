/*
 * Flattens a bone box table into little-endian words: version, group count, one box count per
 * group, then the boxes of the groups in order. AppendBoneBoxTable adds to the caller's vector,
 * and WriteBoneBoxTable starts an empty one.
 */
#include "BoneBoxWriter.h"

#include <cstring>

namespace models {

namespace {

void Word(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Float(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    Word(out, bits);
}

} // namespace

void AppendBoneBoxTable(std::vector<uint8_t>& out, const BoneBoxTableFile& table)
{
    Word(out, table.version);
    // A set groupCount changes the header word, not the loops below: 2 groups with groupCount 5
    // write a 5 and then both groups. Zero ends the table here, even when groups exist.
    const uint32_t groupCount = table.groupCount.value_or(static_cast<uint32_t>(table.groups.size()));
    Word(out, groupCount);
    if (groupCount == 0)
        return;
    // Given boxCounts are likewise written as they stand, without being compared to the group
    // sizes.
    if (table.boxCounts) {
        for (uint32_t count : *table.boxCounts)
            Word(out, count);
    } else {
        for (const std::vector<BoneBoxRecord>& group : table.groups)
            Word(out, static_cast<uint32_t>(group.size()));
    }
    for (const std::vector<BoneBoxRecord>& group : table.groups)
        for (const BoneBoxRecord& box : group) {
            Word(out, box.version);
            Word(out, box.attachKind);
            Word(out, static_cast<uint32_t>(box.bone));
            Word(out, box.reserved2);
            Word(out, box.useRotation);
            for (float f : box.halfExtents)
                Float(out, f);
            for (float f : box.centre)
                Float(out, f);
            for (float f : box.rotation)
                Float(out, f);
        }
}

std::vector<uint8_t> WriteBoneBoxTable(const BoneBoxTableFile& table)
{
    std::vector<uint8_t> out;
    AppendBoneBoxTable(out, table);
    return out;
}

} // namespace models
