/*
 * Turns a skin description into bytes in one pass: the header, the runs, the influences they
 * index, then the bone points. Runs are not checked against the influence array, and a count
 * override alters the header alone.
 */
#include "SkinWriter.h"

#include "ModelBytes.h"

namespace models {

std::vector<uint8_t> WriteSkin(const SkinFile& skin)
{
    std::vector<uint8_t> out;
    PutU32(out, skin.version);
    PutU32(out, skin.positionCount.value_or(static_cast<uint32_t>(skin.positions.size())));
    PutU32(out, skin.influenceCount.value_or(static_cast<uint32_t>(skin.influences.size())));
    PutU32(out, skin.boneCount.value_or(static_cast<uint32_t>(skin.bonePoints.size())));
    for (const SkinRun& run : skin.positions) {
        PutU32(out, run.firstInfluence);
        PutU32(out, run.influenceCount);
    }
    for (const SkinInfluence& influence : skin.influences) {
        PutU32(out, influence.bone);
        PutF32(out, influence.weight);
    }
    for (const std::array<float, 3>& point : skin.bonePoints)
        for (float f : point)
            PutF32(out, f);
    return out;
}

SkinFile FourPositionSkin()
{
    SkinFile skin;
    // Each pair is first influence and count: {2, 2} takes influences 2 and 3, and {4, 0} is an
    // empty run just past the end.
    skin.positions = {{0, 1}, {1, 1}, {2, 2}, {4, 0}};
    skin.influences = {{0, 1.0f}, {1, 1.0f}, {0, 0.5f}, {1, 0.5f}};
    skin.bonePoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}};
    return skin;
}

} // namespace models
