#include "WedTerrainOps.h"

#include "DocFixture.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

class WedTerrainOps : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        terrain = std::make_unique<Q_Terrain>();
        ASSERT_TRUE(terrain->Create(16, 16, nullptr));
    }
    void TearDown() override
    {
        terrain.reset();
        DocEngineFixture::TearDown();
    }
    Q_TerrainVertex& V(uint32_t column, uint32_t row) { return terrain->m_pVertices[column + row * 17]; }
    uint32_t Shade1(uint32_t column, uint32_t row) { return V(column, row).GetLightFactor(); }
    void Rebuild() { terrain->RefreshAllPatches(1, 0); }

    std::unique_ptr<Q_Terrain> terrain;
};

} // namespace

TEST_F(WedTerrainOps, LightsOpenGroundFullyFromAboveAndShadowsBehindAWall)
{
    // Light 0 falls low from the west-north-west, light 1 straight down.
    terrain->m_lights[0].direction = Q_Vec3(1.0f, 0.5f, -0.3f);
    terrain->m_lights[1].direction = Q_Vec3(0.0f, 0.0f, -1.0f);
    for (uint32_t row = 0; row <= 16; ++row)
        V(4, row).height = 3.0f; // a low wall along column 4
    Rebuild();
    Wed_ShadowPass(*terrain);
    EXPECT_EQ(V(12, 8).shade[1], 255); // light 1 reaches open ground
    // Right behind the wall light 0 is cut off: the least light.
    EXPECT_EQ(Shade1(6, 8), uint32_t(terrain->m_fShadowBrightness * 255.0f));
    // Far from the wall it reaches the ground at its facing angle.
    EXPECT_GT(Shade1(15, 8), Shade1(6, 8));
}

TEST_F(WedTerrainOps, SmoothingWithAnEmptyKernelDividesByNothing)
{
    for (uint32_t i = 0; i < 17 * 17; ++i)
        terrain->m_pVertices[i].shade[1] = uint8_t(i * 7);
    // Preset 2 has no weights: every shade sums to 0 and is only clamped.
    Wed_SmoothShades(*terrain, 2);
    for (uint32_t i = 0; i < 17 * 17; ++i)
        EXPECT_EQ(terrain->m_pVertices[i].shade[1], 0);

    // Preset 0 pulls a lone dark vertex towards its bright neighbours.
    for (uint32_t i = 0; i < 17 * 17; ++i)
        terrain->m_pVertices[i].shade[1] = 255;
    V(8, 8).shade[1] = 0;
    Wed_SmoothShades(*terrain, 0);
    EXPECT_GT(V(8, 8).shade[1], 100);
    EXPECT_LT(V(8, 8).shade[1], 255);
}

TEST_F(WedTerrainOps, CreasesDarkenByAtMostHalf)
{
    V(8, 8).height = -4.0f; // a pit
    V(8, 9).height = 3.0f;
    Rebuild();
    for (uint32_t row = 0; row <= 16; ++row)
        for (uint32_t column = 0; column <= 16; ++column)
            V(column, row).flags =
                (V(column, row).flags & ~Q_TerrainVertexFlags::kLightFactorMask) | (200u << 12);
    Wed_CreasePass(*terrain);
    EXPECT_EQ(Shade1(2, 2), 200u); // flat ground keeps its shade
    for (uint32_t row = 0; row <= 16; ++row)
        for (uint32_t column = 0; column <= 16; ++column)
            EXPECT_GE(Shade1(column, row), 99u) << column << "," << row;
    EXPECT_LT(Shade1(8, 8), 200u);
}

TEST_F(WedTerrainOps, RecalculatesAFlatSunlitMapToFullLight)
{
    terrain->m_lights[0].direction = Q_Vec3(0.0f, 0.0f, -1.0f);
    terrain->m_lights[1].direction = Q_Vec3(0.0f, 0.0f, -1.0f);
    Wed_RecalculateLighting(*terrain);
    EXPECT_EQ(Shade1(8, 8), 255u);
    EXPECT_EQ(V(8, 8).shade[1], 255);
}

TEST_F(WedTerrainOps, CountsWaterCoverageInPerCent)
{
    EXPECT_EQ(Wed_GetWaterCoverage(*terrain), 0.0f);
    V(0, 0).flags |= Q_TerrainVertexFlags::kLake;
    V(1, 0).flags |= Q_TerrainVertexFlags::kShore;
    EXPECT_FLOAT_EQ(Wed_GetWaterCoverage(*terrain), 2.0f / 289.0f * 100.0f);
}

namespace {

// The mean height step between neighbouring vertices along the rows.
float MeanStep(const std::vector<float>& heights, uint32_t vertices)
{
    double sum = 0.0;
    for (uint32_t row = 0; row < vertices; ++row)
        for (uint32_t column = 1; column < vertices; ++column)
            sum += std::fabs(heights[row * vertices + column] - heights[row * vertices + column - 1]);
    return float(sum / (double(vertices) * (vertices - 1)));
}

} // namespace

TEST(WedRandomHeights, TheSameSeedGivesTheSameHillsWithinTheRange)
{
    const std::vector<float> a = Wed_RandomHeights(64, 50, 40.0f, 7);
    ASSERT_EQ(a.size(), 65u * 65u);
    EXPECT_EQ(a, Wed_RandomHeights(64, 50, 40.0f, 7));
    EXPECT_NE(a, Wed_RandomHeights(64, 50, 40.0f, 8));
    const auto [low, high] = std::minmax_element(a.begin(), a.end());
    EXPECT_GE(*low, 0.0f);
    EXPECT_LE(*high, 40.0f);
    EXPECT_GT(*high - *low, 10.0f);
}

TEST(WedRandomHeights, MoreDetailMakesTheGroundRougher)
{
    const float smooth = MeanStep(Wed_RandomHeights(128, 0, 100.0f, 3), 129);
    const float rough = MeanStep(Wed_RandomHeights(128, 100, 100.0f, 3), 129);
    EXPECT_GT(rough, smooth * 1.5f);
}

TEST(WedRandomHeights, NoRangeGivesFlatGround)
{
    for (float height : Wed_RandomHeights(16, 50, 0.0f, 1))
        EXPECT_EQ(height, 0.0f);
}

namespace {

// The smoothing's sum written out at (column, row), as the pass states it:
// each tap's weight times its shade over 255, added in row order, then
// divided by the kernel's sum.
uint8_t SummedTapByTap(const std::vector<uint8_t>& smoothed, const std::vector<uint8_t>& cast,
                       uint32_t columns, uint32_t rows, uint32_t column, uint32_t row, int32_t preset)
{
    constexpr int32_t kKernels[2][5][5] = {
        {{1, 1, 1, 1, 1}, {1, 1, 15, 1, 1}, {1, 15, 33, 15, 1}, {1, 1, 15, 1, 1}, {1, 1, 1, 1, 1}},
        {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 25, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}},
    };
    const int32_t self = int32_t(column + row * columns);
    float s = 0.0f;
    int32_t sum = 0;
    for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc) {
            const int32_t c = int32_t(column) + dc, r = int32_t(row) + dr;
            const bool off = c < 0 || r < 0 || c >= int32_t(columns) || r >= int32_t(rows);
            const int32_t at = off ? self : c + r * int32_t(columns);
            const uint8_t value = at < self ? smoothed[size_t(at)] : cast[size_t(at)];
            const int32_t weight = preset < 2 ? kKernels[preset][dr + 2][dc + 2] : 0;
            sum += weight;
            s += float(weight) * float(value) / 255.0f;
        }
    if (sum != 0)
        s /= float(sum);
    return uint8_t(uint32_t(std::clamp(s, 0.0f, 1.0f) * 255.0f));
}

} // namespace

TEST(WedSmoothedShade, IsTheKernelsWeightedMeanSummedTapByTapAtEveryVertexAndPreset)
{
    constexpr uint32_t kColumns = 9, kRows = 7;
    std::vector<uint8_t> smoothed(kColumns * kRows), cast(kColumns * kRows);
    for (size_t i = 0; i < cast.size(); ++i) {
        smoothed[i] = uint8_t((i * 97 + 13) % 256);
        cast[i] = uint8_t((i * 151 + 7) % 256);
    }
    for (int32_t preset = 0; preset < 3; ++preset)
        for (uint32_t row = 0; row < kRows; ++row)
            for (uint32_t column = 0; column < kColumns; ++column)
                EXPECT_EQ(
                    Wed_SmoothedShade(smoothed.data(), cast.data(), kColumns, kRows, column, row, preset),
                    SummedTapByTap(smoothed, cast, kColumns, kRows, column, row, preset))
                    << "preset " << preset << " at " << column << ", " << row;
}


TEST(WedSmoothedShade, IsTheSumOfItsTapsWhereTheTapsBeforeAreOneShadeAndTheOthersAnother)
{
    // Even ground: every tap before the vertex (read smoothed) one shade and
    // every other (read as cast) another, as over a shadow's settled shade;
    // then the same taps with one of them another shade, which must not be
    // taken for the even ones met before.
    struct Case {
        uint8_t before, after;
    };
    const Case cases[] = {{254, 255}, {255, 255}, {254, 254}, {0, 255},
                          {255, 0},   {77, 201},  {128, 127}, {1, 0}};
    constexpr uint32_t kColumns = 7, kRows = 7, kMiddle = 3 + 3 * kColumns;
    for (int32_t preset = 0; preset < 3; ++preset)
        for (const Case& even : cases)
            for (int32_t odd = -1; odd < 25; ++odd) {
                // Twice: the second time the pair has been met before.
                for (int time = 0; time < 2; ++time) {
                    std::vector<uint8_t> smoothed(kColumns * kRows), cast(kColumns * kRows);
                    for (uint32_t i = 0; i < kColumns * kRows; ++i) {
                        smoothed[i] = i < kMiddle ? even.before : uint8_t(i * 37);
                        cast[i] = i >= kMiddle ? even.after : uint8_t(i * 53);
                    }
                    if (odd >= 0) {
                        const uint32_t at =
                            kMiddle + uint32_t(odd % 5 - 2) + uint32_t(odd / 5 - 2) * kColumns;
                        std::vector<uint8_t>& read = at < kMiddle ? smoothed : cast;
                        read[at] = uint8_t(read[at] ^ (1u << (odd % 8)));
                    }
                    EXPECT_EQ(Wed_SmoothedShade(smoothed.data(), cast.data(), kColumns, kRows, 3, 3, preset),
                              SummedTapByTap(smoothed, cast, kColumns, kRows, 3, 3, preset))
                        << "preset " << preset << ", taps " << int(even.before) << " then " << int(even.after)
                        << ", tap " << odd << " another";
                }
            }
}

TEST(WedEvenTaps, TheNextVertexGoesOnWithTheSameEvenTapsExactlyWhenItsOwnTapsAreEven)
{
    // Even taps at (3, 3) and at (4, 3), then one shade changed anywhere in
    // either array: the next vertex goes on exactly when its own taps are
    // still even, and where it goes on it smooths as the vertex before it.
    constexpr uint32_t kColumns = 10, kRows = 7;
    constexpr uint8_t kBefore = 254, kAfter = 255;
    for (int array = 0; array < 2; ++array)
        for (uint32_t at = 0; at < kColumns * kRows; ++at) {
            std::vector<uint8_t> smoothed(kColumns * kRows, kBefore), cast(kColumns * kRows, kAfter);
            std::vector<uint8_t>& changed = array == 0 ? smoothed : cast;
            changed[at] = uint8_t(changed[at] - 128);
            const uint32_t self = 3 + 3 * kColumns;
            if (!Wed_EvenTaps(smoothed.data(), cast.data(), kColumns, kRows, 3, 3, kBefore, kAfter) ||
                smoothed[self] != kBefore)
                continue;
            const bool goesOn =
                Wed_EvenTapsGoOn(smoothed.data(), cast.data(), kColumns, kRows, 3, 3, kBefore, kAfter);
            EXPECT_EQ(goesOn,
                      Wed_EvenTaps(smoothed.data(), cast.data(), kColumns, kRows, 4, 3, kBefore, kAfter))
                << (array == 0 ? "smoothed" : "cast") << " shade " << at << " changed";
            if (goesOn) {
                EXPECT_EQ(Wed_SmoothedShade(smoothed.data(), cast.data(), kColumns, kRows, 4, 3, 0),
                          Wed_SmoothedShade(smoothed.data(), cast.data(), kColumns, kRows, 3, 3, 0));
            }
        }
    // Two vertices or more from every edge only.
    const std::vector<uint8_t> smoothed(kColumns * kRows, kBefore), cast(kColumns * kRows, kAfter);
    EXPECT_FALSE(Wed_EvenTaps(smoothed.data(), cast.data(), kColumns, kRows, 1, 3, kBefore, kAfter));
    EXPECT_FALSE(Wed_EvenTaps(smoothed.data(), cast.data(), kColumns, kRows, 3, 5, kBefore, kAfter));
    EXPECT_FALSE(Wed_EvenTapsGoOn(smoothed.data(), cast.data(), kColumns, kRows, 7, 3, kBefore, kAfter));
    EXPECT_TRUE(Wed_EvenTapsGoOn(smoothed.data(), cast.data(), kColumns, kRows, 6, 3, kBefore, kAfter));
}

TEST(WedEvenTaps, EightVerticesGoOnTogetherExactlyWhenEachOfThemGoesOn)
{
    // Even taps along a row, then one shade changed anywhere in either
    // array: the eight vertices after a vertex go on together exactly when
    // each of the eight goes on, from every column of the row (the map's
    // last columns and rows among them).
    constexpr uint32_t kColumns = 20, kRows = 7;
    constexpr uint8_t kBefore = 254, kAfter = 255;
    const auto each = [&](const std::vector<uint8_t>& smoothed, const std::vector<uint8_t>& cast,
                          uint32_t column, uint32_t row) {
        for (uint32_t k = 0; k < 8; ++k)
            if (!Wed_EvenTapsGoOn(smoothed.data(), cast.data(), kColumns, kRows, column + k, row, kBefore,
                                  kAfter))
                return false;
        return true;
    };
    for (int array = 0; array < 3; ++array)
        for (uint32_t at = 0; at < kColumns * kRows; ++at) {
            std::vector<uint8_t> smoothed(kColumns * kRows, kBefore), cast(kColumns * kRows, kAfter);
            if (array < 2) {
                std::vector<uint8_t>& changed = array == 0 ? smoothed : cast;
                changed[at] = uint8_t(changed[at] ^ (1u << (at % 8)));
            }
            for (uint32_t row = 0; row < kRows; ++row)
                for (uint32_t column = 0; column < kColumns; ++column)
                    EXPECT_EQ(Wed_EvenTapsGoOnEight(smoothed.data(), cast.data(), kColumns, kRows, column,
                                                    row, kBefore, kAfter),
                              each(smoothed, cast, column, row))
                        << (array == 0   ? "smoothed"
                            : array == 1 ? "cast"
                                         : "none")
                        << " shade " << at << " changed, vertex " << column << ", " << row;
        }
}

TEST(WedEvenTaps, NoneOfEightBytesIsTheShadeExactlyWhenNoneIs)
{
    // The shade at each of the eight places, or at none; beside it the
    // bytes next to the shade, whose borrows could fool a sum of the bytes.
    for (const uint8_t shade :
         {uint8_t(0), uint8_t(1), uint8_t(127), uint8_t(128), uint8_t(254), uint8_t(255)})
        for (const uint8_t other : {uint8_t(shade + 1), uint8_t(shade - 1), uint8_t(shade ^ 0x80)})
            for (int place = -1; place < 8; ++place) {
                uint8_t bytes[9];
                std::fill(std::begin(bytes), std::end(bytes), other);
                bytes[8] = shade; // past the eight
                if (place >= 0)
                    bytes[place] = shade;
                EXPECT_EQ(Wed_NoneOfEightIs(bytes, shade), place < 0)
                    << "shade " << int(shade) << ", other bytes " << int(other) << ", at " << place;
            }
}
