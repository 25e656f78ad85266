/*
 * Serialises groups of oriented boxes into a byte vector, either appended to a model file being
 * built or as a buffer of its own.
 */
#include "BoneBoxWriter.h"

#include "ModelBytes.h"

namespace models {

void AppendBoneBoxTable(std::vector<uint8_t>& out, const BoneBoxTableFile& table)
{
    PutU32(out, table.version);
    const uint32_t groupCount = table.groupCount.value_or(static_cast<uint32_t>(table.groups.size()));
    PutU32(out, groupCount);
    // A count of 0, overridden or real, ends the table after 8 bytes, even if groups hold boxes.
    if (groupCount == 0)
        return;
    if (table.boxCounts) {
        for (uint32_t count : *table.boxCounts)
            PutU32(out, count);
    } else {
        for (const std::vector<BoneBoxRecord>& group : table.groups)
            PutU32(out, static_cast<uint32_t>(group.size()));
    }
    // The boxes follow in one run, 60 bytes each, with no marks between groups, so a reader has to
    // split them by the counts above.
    for (const std::vector<BoneBoxRecord>& group : table.groups)
        for (const BoneBoxRecord& box : group) {
            PutU32(out, box.version);
            PutU32(out, box.attachKind);
            PutU32(out, static_cast<uint32_t>(box.bone));
            PutU32(out, box.reserved2);
            PutU32(out, box.useRotation);
            for (float f : box.halfExtents)
                PutF32(out, f);
            for (float f : box.centre)
                PutF32(out, f);
            for (float f : box.rotation)
                PutF32(out, f);
        }
}

std::vector<uint8_t> WriteBoneBoxTable(const BoneBoxTableFile& table)
{
    std::vector<uint8_t> out;
    AppendBoneBoxTable(out, table);
    return out;
}

} // namespace models
