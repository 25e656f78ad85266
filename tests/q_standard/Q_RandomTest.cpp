/*
 * Checks the random generator against reference draws, then the ranges and the call count built on
 * top of it. Each generator object carries its own state, so two of them can be stepped side by
 * side and compared draw by draw. The range tests name the raw draws they consume, which makes
 * their expected values depend on how many draws came before. Changing how many draws a method
 * takes therefore breaks the later expectations in the same test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Q_Random.h"

// Expected draws from an independent MT19937 started on the state of the 69069
// recurrence (q_random_reference.py in this folder prints them).

namespace {

struct Draw {
    // Counts from zero, and must rise within a SeedCase because the test only draws forward.
    int index;
    uint32_t value;
};

struct SeedCase {
    uint32_t seed;
    Draw draws[10];
};

// MT19937 regenerates its state every 624 draws. Indices 623 to 625 straddle the first
// regeneration after the start and 1247 to 1249 the next, where an error in the wrap-around of the
// state would show.
const SeedCase kSeedCases[] = {
    {12345,
     {{0, 0x9552f4dc},
      {1, 0xfe5e3b80},
      {2, 0x967fce7a},
      {3, 0xdb83142d},
      {623, 0x6a8b35f4},
      {624, 0x3b40120b},
      {625, 0xa2f4e906},
      {1247, 0x4c58b0c0},
      {1248, 0x52e1a835},
      {1249, 0x672c2424}}},
    {0,
     {{0, 0xe2450886},
      {1, 0xf94c56fa},
      {2, 0x81f0eeaf},
      {3, 0xe30e8878},
      {623, 0x2ccb41a4},
      {624, 0x440f69ed},
      {625, 0xe3a4abec},
      {1247, 0xb3bd8fdc},
      {1248, 0x77910ee1},
      {1249, 0x77d7d21c}}},
    {4357,
     {{0, 0xd13c8af5},
      {1, 0xffc27482},
      {2, 0x82a6958b},
      {3, 0x21ac240a},
      {623, 0x2b9061bd},
      {624, 0x8472d5cf},
      {625, 0xf4d070ab},
      {1247, 0xdcdf92bb},
      {1248, 0x4a2793ac},
      {1249, 0x99933f56}}},
    {0xFFFFFFFF,
     {{0, 0x6a152a13},
      {1, 0x711c746f},
      {2, 0x09a0cc3a},
      {3, 0x6b5eaaed},
      {623, 0xf9f4a123},
      {624, 0x9130896a},
      {625, 0x369b4b6b},
      {1247, 0xda0a0fd4},
      {1248, 0x1e268ee9},
      {1249, 0x1e605214}}},
};

float FloatFromBits(uint32_t bits)
{
    float value;
    // Copying the bits avoids both rounding of a decimal literal and an aliasing cast.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

TEST(Q_Random, SequencesMatchTheReferenceForEachSeed)
{
    for (const SeedCase& c : kSeedCases) {
        Q_Random random;
        random.Seed(c.seed);
        int drawn = 0;
        for (const Draw& d : c.draws) {
            uint32_t value = 0;
            // drawn carries over between entries: after index 3 it is 4, so reaching index 623
            // takes 620 more draws, and the last of them is compared.
            while (drawn <= d.index) {
                value = random.NextU32();
                ++drawn;
            }
            EXPECT_EQ(d.value, value) << "seed " << c.seed << " draw " << d.index;
        }
    }
}

TEST(Q_Random, ConstructorSeedsWith12345)
{
    Q_Random random;
    EXPECT_EQ(0x9552f4dcu, random.NextU32());
    EXPECT_EQ(0xfe5e3b80u, random.NextU32());
}

TEST(Q_Random, EvenSeedsGiveTheSequenceOfTheNextOddSeed)
{
    Q_Random odd, even;
    odd.Seed(12345);
    even.Seed(12344);
    // 700 draws run past the first 624, so the regenerated state is compared as well as the seeded
    // one.
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(odd.NextU32(), even.NextU32()) << i;
}

TEST(Q_Random, ReseedingRestartsTheSequenceAndTheCallCount)
{
    Q_Random random;
    random.Seed(777);
    uint32_t first = random.NextU32();
    for (int i = 0; i < 1000; ++i)
        random.NextU32();
    // One draw kept in first plus 1000 discarded ones.
    EXPECT_EQ(1001u, random.GetCallCount());
    random.Seed(777);
    EXPECT_EQ(0u, random.GetCallCount());
    EXPECT_EQ(first, random.NextU32());
    EXPECT_EQ(1u, random.GetCallCount());
}

TEST(Q_Random, NextFloatScalesTheDrawIntoTheRange)
{
    // After seed 12345 the draws are 0x9552f4dc, 0xfe5e3b80, 0x967fce7a, 0xdb83142d.
    Q_Random random;
    struct Case {
        float a, b;
        uint32_t bits;
    };
    // The first draw, 0x9552f4dc, is about 0.5833 of the 32-bit range, and 0x3f1552f5 is that
    // float. The second is about 0.9936, which moves to 0.4936 in the range from -0.5 to 0.5.
    // Exact bits pin the rounding too.
    const Case cases[] = {{0.0f, 1.0f, 0x3f1552f5},
                          {-0.5f, 0.5f, 0x3efcbc77},
                          {10.0f, 20.0f, 0x417e0fe1},
                          {0.3f, 0.5f, 0x3ef167a2}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatFromBits(c.bits), random.NextFloat(c.a, c.b)) << c.a << ".." << c.b;
    EXPECT_EQ(4u, random.GetCallCount());
}

TEST(Q_Random, NextIntAndNextBelowStayInTheirRanges)
{
    // The fifth to seventh draws after seed 12345 are 0xd31ecf0b, 0x47d3398a, 0xa5bbcd42.
    Q_Random random;
    for (int i = 0; i < 4; ++i)
        random.NextU32();
    // Both bounds are included, so 1 to 6 has six values. 0xd31ecf0b is 3542011659, which leaves 3
    // on division by 6, and 1 + 3 = 4. Likewise 0x47d3398a leaves 12 on division by 21, and -10 +
    // 12 = 2.
    EXPECT_EQ(4, random.NextInt(1, 6));
    EXPECT_EQ(2, random.NextInt(-10, 10));
    EXPECT_EQ(18u, random.NextBelow(100));

    for (int i = 0; i < 1000; ++i) {
        int32_t value = random.NextInt(-3, 3);
        ASSERT_GE(value, -3);
        ASSERT_LE(value, 3);
    }
}

TEST(Q_Random, EmptyRangesReturnWithoutDrawing)
{
    Q_Random random;
    EXPECT_EQ(7, random.NextInt(7, 7));
    // A limit of 0 has no valid result and cannot serve as a divisor, so 0 comes back and the
    // sequence stays where it was.
    EXPECT_EQ(0u, random.NextBelow(0));
    EXPECT_EQ(0u, random.GetCallCount());
    EXPECT_EQ(0x9552f4dcu, random.NextU32());
}

TEST(Q_Random, SkippingDrawsLeavesTheSequenceWhereThatManyDrawsWould)
{
    struct Case {
        const char* name;
        uint32_t before; // draws made first
        uint32_t skipped;
    };
    // The cases stop just before, exactly on and just after a multiple of 624, and 700 + 1000 =
    // 1700 crosses the boundary at 1248 from the middle of a state. 66049 is 257 * 257.
    const Case cases[] = {{"nothing", 5, 0},           {"one", 0, 1},
                          {"up to the regeneration", 0, 623}, {"onto the regeneration", 0, 624},
                          {"past it", 3, 625},          {"from inside a state", 700, 1000},
                          {"a large map's vertices", 0, 66049}};
    for (const Case& c : cases) {
        Q_Random drawn, skipped;
        for (uint32_t i = 0; i < c.before; ++i) {
            drawn.NextU32();
            skipped.NextU32();
        }
        for (uint32_t i = 0; i < c.skipped; ++i)
            drawn.NextU32();
        skipped.Skip(c.skipped);
        EXPECT_EQ(skipped.GetCallCount(), drawn.GetCallCount()) << c.name;
        // 1300 draws cover more than two whole states of 624, so a single wrong word left by Skip
        // would be met.
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(skipped.NextU32(), drawn.NextU32()) << c.name << ", draw " << i;
    }
}
