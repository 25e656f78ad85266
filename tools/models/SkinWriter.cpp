/*
 * Writes a skin as a version, three counts and then three arrays of little-endian words, in the
 * same order as the counts. Each count can be overridden, which changes the header but not how
 * many elements follow.
 */
#include "SkinWriter.h"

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

std::vector<uint8_t> WriteSkin(const SkinFile& skin)
{
    std::vector<uint8_t> out;
    Word(out, skin.version);
    Word(out, skin.positionCount.value_or(static_cast<uint32_t>(skin.positions.size())));
    Word(out, skin.influenceCount.value_or(static_cast<uint32_t>(skin.influences.size())));
    Word(out, skin.boneCount.value_or(static_cast<uint32_t>(skin.bonePoints.size())));
    for (const SkinRun& run : skin.positions) {
        Word(out, run.firstInfluence);
        Word(out, run.influenceCount);
    }
    for (const SkinInfluence& influence : skin.influences) {
        Word(out, influence.bone);
        Float(out, influence.weight);
    }
    for (const std::array<float, 3>& point : skin.bonePoints)
        for (float f : point)
            Float(out, f);
    return out;
}

SkinFile FourPositionSkin()
{
    SkinFile skin;
    // Each run is a first index into influences and a length. The third position takes entries 2
    // and 3, whose weights 0.5 and 0.5 add up to 1; the fourth has no influences, so its start of
    // 4 is one past the end.
    skin.positions = {{0, 1}, {1, 1}, {2, 2}, {4, 0}};
    skin.influences = {{0, 1.0f}, {1, 1.0f}, {0, 0.5f}, {1, 0.5f}};
    skin.bonePoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}};
    return skin;
}

} // namespace models
