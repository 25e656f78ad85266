/*
 * Checks a cloud layer against values worked out by hand or read back from its own buffers. Create
 * fills octave words that hold two images, A in the top byte and B in the next, with a fade value
 * below them and 0xFF in the low byte. Update runs the octave timers down by the time it is given
 * and, on every sixth call, composes the fades into one grey texture shaped by cover and
 * sharpness. Several tests write the layer's members directly to reach a state, so an Update whose
 * result they read needs the skip counter at 0.
 */
#include "Q_Clouds.h"

#include "Q_MaterialMgr.h"
#include "Q_Random.h"
#include "Q_StartPaths.h"
#include "Q_TextureMgr.h"
#include "StartFolder.h"
#include "TempDir.h"
#include "TerrainFixture.h"
#include "TgaWriter.h"
#include "d3d/D3DDrawTypes.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

class Q_CloudsTest : public TerrainFixture {
  protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        // The flag is global and changes the composed values, so the tests start with it at 0;
        // TearDown puts the old value back for whatever runs next.
        savedVoodoo = Rasterizer_VoodooFlag;
        Rasterizer_VoodooFlag = 0;
    }
    void TearDown() override
    {
        Rasterizer_VoodooFlag = savedVoodoo;
        // The layer gives up its texture before the base fixture is torn down, in the reverse
        // order of the set-up.
        clouds.Release();
        TerrainFixture::TearDown();
    }

    // Six updates at `now`: the first composes when the counter is due, the
    // other five only count down.
    void Batch(uint32_t now, float cover)
    {
        // Six calls bring the counter round to due again, so batches can follow one another and
        // each composes at its own `now`.
        for (int i = 0; i < 6; ++i)
            clouds.Update(now, cover);
    }

    // Returns a copy, because Update rewrites the layer's buffer in place and the tests compare
    // the state before and after.
    std::vector<uint32_t> Pixels() const
    {
        return std::vector<uint32_t>(clouds.GetPixels(),
                                     clouds.GetPixels() + clouds.GetSize() * clouds.GetSize());
    }

    // Repeats the grey value in the top three bytes over a low byte of 0xFF: Word(96) is
    // 0x606060FF.
    static uint32_t Word(uint32_t g) { return g << 24 | g << 16 | g << 8 | 0xFF; }
    // The fade lies in bits 8 to 15 of an octave word, below images A and B: 0xC864AFFF gives
    // 0xAF.
    static uint32_t FadeOf(uint32_t word) { return (word >> 8) & 0xFF; }

    Q_Clouds clouds;
    int32_t savedVoodoo = 0;
};

} // namespace

TEST_F(Q_CloudsTest, OctaveCountSetsTheTextureSizeAndTheFadePeriods)
{
    struct Case {
        uint32_t octaves;
        uint32_t size;
        std::vector<int32_t> periods;
    };
    // With n octaves the texture is 16 << (n - 1) wide and octave i has the period 60000 / (n -
    // i): three octaves give 64 and 20000, 30000, 60000.
    const Case cases[] = {
        {1, 16, {60000}},
        {2, 32, {30000, 60000}},
        {3, 64, {20000, 30000, 60000}},
        {4, 128, {15000, 20000, 30000, 60000}},
        {5, 128, {15000, 20000, 30000, 60000}}, // more than four count as four
    };
    // The same object is created again in each round without a Release between, so Create itself
    // has to drop the previous buffers and texture.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.octaves << " octaves");
        ASSERT_EQ(clouds.Create(Q_String("EditorCloudTexture"), 1, c.octaves, 0.99f), 1);
        EXPECT_EQ(clouds.GetSize(), c.size);
        EXPECT_EQ(clouds.m_nTopOctave, static_cast<int32_t>(c.periods.size()) - 1);
        Q_Texture* texture = Q_TextureMgr::GetTexture(clouds.GetTexture());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), c.size);
        // Runs over the slots past the top octave too, which must hold period 0 and no buffer. A
        // used slot starts its timer at the full period.
        for (uint32_t i = 0; i < Q_Clouds::kMaxOctaves; ++i) {
            const int32_t period = i < c.periods.size() ? c.periods[i] : 0;
            EXPECT_EQ(clouds.m_nOctavePeriods[i], period) << i;
            EXPECT_EQ(clouds.m_nOctaveTimers[i], period) << i;
            EXPECT_EQ(clouds.m_pOctaves[i] != nullptr, i < c.periods.size()) << i;
        }
        EXPECT_EQ(clouds.m_nSecondTimer, 1000);
        EXPECT_EQ(clouds.m_nSkipCounter, 0);
    }
    // Creating again started over: one texture only.
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 1u);
}

TEST_F(Q_CloudsTest, SharpnessIsClampedAndTabledAsPowers)
{
    struct Case {
        float given;
        float stored;
    };
    // NaN has its own case because it fails every ordered comparison, so a clamp can let it
    // through; the stored value must be 0, which an exact comparison can check.
    const Case cases[] = {{1.5f, 1.0f},
                          {-1.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {0.5f, 0.5f},
                          {0.99f, 0.99f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sharpness " << c.given);
        ASSERT_EQ(clouds.Create(Q_String("clouds"), 1, 1, c.given), 1);
        EXPECT_EQ(clouds.m_fSharpness, c.stored);
        for (int i : {0, 1, 2, 255})
            EXPECT_FLOAT_EQ(clouds.m_pSharpnessTable[i], static_cast<float>(std::pow(double{c.stored}, i)))
                << i;
    }
    // Sharpness 0: 1 for entry 0, 0 for every other.
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 1, 1, 0.0f), 1);
    // pow(0, 0) is 1, so even at sharpness 0 a summed fade of 0 keeps the floor colour while the
    // other values jump to full brightness.
    EXPECT_EQ(clouds.m_pSharpnessTable[0], 1.0f);
    EXPECT_EQ(clouds.m_pSharpnessTable[1], 0.0f);
}

TEST(Q_Clouds, HeightFieldFollowsTheRandomSequenceOfItsSeed)
{
    // A 2 x 2 field by hand: one square step, then the two diamond midpoints
    // (each with its wrapped neighbours), from the same draws.
    const int32_t seed = 1234;
    // The hand calculation uses the same generator and seed, so the draws must be taken in the
    // same order: centre, top, left. Swapping two lines would hand each point the other's random
    // number.
    Q_Random random;
    random.Seed(seed);
    // 2 to the power -0.7 is about 0.616, so a draw between -0.5 and 0.5 moves a point by at most
    // about 0.31 from the average of its four neighbours. Both steps use this same amplitude.
    const float a = std::pow(2.0f, -0.7f);
    const float centre = (0.0f + 0.0f + 0.0f + 0.0f) / 4.0f + a * random.NextFloat(-0.5f, 0.5f);
    // The neighbour above the top edge wraps round to the centre row, so the centre counts twice;
    // the other two neighbours are corners, which are 0.
    const float top = (centre + centre + 0.0f + 0.0f) / 4.0f + a * random.NextFloat(-0.5f, 0.5f);
    const float left = (0.0f + 0.0f + centre + centre) / 4.0f + a * random.NextFloat(-0.5f, 0.5f);
    const float expected[9] = {0, top, 0, left, centre, left, 0, top, 0};

    // The filler 5 lies far outside the range a generated value can reach here, so a point the
    // generator skipped, corners included, would show.
    float field[9];
    for (float& value : field)
        value = 5.0f;
    Q_Clouds::GenerateHeightField(field, 2, seed, 1.0f, 0.7f);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(field[i], expected[i]) << i;
    EXPECT_NE(centre, 0.0f);
}

TEST(Q_Clouds, HeightFieldTilesAndNeedsAPowerOfTwo)
{
    // A field of side s has (s + 1) x (s + 1) values, 17 x 17 here, because the last row and
    // column repeat the first.
    constexpr uint32_t s = 16;
    std::vector<float> field((s + 1) * (s + 1), 9.0f);
    Q_Clouds::GenerateHeightField(field.data(), s, 77, 1.0f, 0.7f);
    for (uint32_t i = 0; i <= s; ++i) {
        EXPECT_EQ(field[i], field[s * (s + 1) + i]) << "column " << i; // last row repeats the first
        EXPECT_EQ(field[i * (s + 1)], field[i * (s + 1) + s]) << "row " << i;
    }
    EXPECT_EQ(field[0], 0.0f);
    for (float value : field)
        EXPECT_NE(value, 9.0f); // every value generated

    // Halving 12 gives 6, then 3, which has no middle point on the grid. The call must leave the
    // field untouched, so all 169 fillers remain.
    std::vector<float> odd(13 * 13, 9.0f);
    Q_Clouds::GenerateHeightField(odd.data(), 12, 77, 1.0f, 0.7f);
    for (float value : odd)
        EXPECT_EQ(value, 9.0f);
}

TEST_F(Q_CloudsTest, ImagesAreReproducibleForASeedAndBTakesTheNextSeed)
{
    // Creates the layer afresh and returns copies of its octave buffers, whose sides are 16, 32
    // and 64 for three octaves. Copies are needed because the next Create replaces the buffers.
    auto images = [&](int32_t seed, uint32_t octaves) {
        EXPECT_EQ(clouds.Create(Q_String("clouds"), seed, octaves, 0.99f), 1);
        std::vector<std::vector<uint32_t>> all;
        for (int32_t i = 0; i <= clouds.m_nTopOctave; ++i) {
            const size_t side = Q_Clouds::kBaseOctaveSize << i;
            all.emplace_back(clouds.m_pOctaves[i], clouds.m_pOctaves[i] + side * side);
        }
        return all;
    };
    const auto first = images(5, 3);
    EXPECT_EQ(images(5, 3), first);
    EXPECT_NE(images(6, 3), first);

    // Image B of seed 5 is image A of seed 6; the fade byte starts at 0.
    const auto five = images(5, 1)[0];
    const auto six = images(6, 1)[0];
    uint32_t distinct = 0;
    for (size_t i = 0; i < five.size(); ++i) {
        EXPECT_EQ((five[i] >> 16) & 0xFF, six[i] >> 24) << i;
        EXPECT_EQ(five[i] & 0xFFFF, 0xFFu) << i;
        // Counts the pixels where A and B differ. Without it, a layer that stored one image in
        // both bytes could slip past part of the check.
        distinct += (five[i] >> 24) != ((five[i] >> 16) & 0xFF);
    }
    EXPECT_GT(distinct, 0u);
}

TEST_F(Q_CloudsTest, StoredOctaveIsCentredOnTheMeanAndClamped)
{
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 1, 1, 0.99f), 1);
    constexpr uint32_t stride = 17;
    // The four heights set below cancel out in pairs, so the mean stays 0 and each height is also
    // its distance from the mean. Rows of the height field are 17 long, while the octave has 16
    // words to a row.
    std::fill(clouds.m_pHeightField, clouds.m_pHeightField + stride * stride, 0.0f);
    clouds.m_pHeightField[0] = 1.0f;  // clamped to +0.4 above the mean of 0
    clouds.m_pHeightField[1] = -1.0f; // clamped to -0.4
    clouds.m_pHeightField[2] = 0.1f;
    clouds.m_pHeightField[3] = -0.1f;
    uint32_t* words = clouds.m_pOctaves[0];
    words[0] = 0x0000AB00; // the fade byte is kept
    // A clamped distance d becomes ((d + 0.4) x 1.6249999 - 0.3) x 255, truncated and not below 0.
    // At d = -0.4 the bracket is -0.3, hence 0; at the mean it is about 0.35, and 89.25 is stored
    // as 89.
    clouds.StoreOctave(0, 0);
    EXPECT_EQ(words[0], 0xFE00ABFFu); // (0.8 x 1.6249999 - 0.3) x 255 just falls short of 255
    EXPECT_EQ(words[1] >> 24, 0u);
    EXPECT_EQ(words[2] >> 24, 130u); // (0.5 x 1.6249999 - 0.3) x 255 = 130.7
    EXPECT_EQ(words[3] >> 24, 47u);  // (0.3 x 1.6249999 - 0.3) x 255 = 47.8
    EXPECT_EQ(words[4] >> 24, 89u);  // the mean itself
    // The second argument picks the image: 1 writes the second byte and leaves the top byte and
    // the fade as they were.
    clouds.StoreOctave(0, 1);
    EXPECT_EQ(words[0], 0xFEFEABFFu);
    EXPECT_EQ(words[4], 0x595900FFu);
}

TEST_F(Q_CloudsTest, FadeRunsTowardTheImageOfItsDirection)
{
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 1, 1, 0.99f), 1);
    clouds.m_pOctaves[0][0] = 0xC8640000; // A 200, B 100
    struct Case {
        int32_t direction;
        float t;
        uint32_t fade;
    };
    // Direction 0 runs from A to B and direction 1 from B to A. A quarter of the way, 200 + 0.25 x
    // (100 - 200) is 175 and 100 + 0.25 x (200 - 100) is 125.
    const Case cases[] = {{0, 0.0f, 200}, {0, 0.25f, 175}, {0, 1.0f, 100},
                          {1, 0.0f, 100}, {1, 0.25f, 125}, {1, 1.0f, 200}};
    for (const Case& c : cases) {
        clouds.m_nOctaveDirections[0] = c.direction;
        clouds.FadeOctave(0, c.t);
        // The word was set with a low byte of 0, so this also shows that fading writes 0xFF there
        // while keeping both images.
        EXPECT_EQ(clouds.m_pOctaves[0][0], 0xC86400FFu | c.fade << 8) << c.direction << " " << c.t;
    }
}

TEST_F(Q_CloudsTest, UpdateComposesOnTheFirstCallAndThenEverySixth)
{
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 3, 1, 0.99f), 1);
    std::vector<uint32_t> before = Pixels();
    for (uint32_t call = 1; call <= 14; ++call) {
        // A cover that changes every call: the image changes only when composed.
        const float cover = 0.05f * static_cast<float>(call % 10);
        clouds.Update(10 * (call - 1), cover);
        const std::vector<uint32_t> after = Pixels();
        const bool composed = call == 1 || call == 7 || call == 13;
        EXPECT_EQ(after != before, composed) << "call " << call;
        EXPECT_EQ(clouds.m_fCover, cover);
        before = after;
    }
    // The last composition was call 13 at time 120, yet the timers have lost the full 130: they
    // count down on every call, composed or not.
    EXPECT_EQ(clouds.m_nLastTime, 130u);
    EXPECT_EQ(clouds.m_nOctaveTimers[0], 60000 - 130);
    EXPECT_EQ(clouds.m_nSecondTimer, 1000 - 130);
}

TEST_F(Q_CloudsTest, FadesAdvanceWithTheTimeGivenAndTurnAtTheEndOfAPeriod)
{
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 11, 2, 0.0f), 1);
    // The images are copied before the first update because updates rewrite the fade byte. The
    // same copies serve after the coarse octave turns, since a turn only reverses the direction
    // and keeps both images.
    const std::vector<uint32_t> coarse(clouds.m_pOctaves[0], clouds.m_pOctaves[0] + 16 * 16);
    const std::vector<uint32_t> fine(clouds.m_pOctaves[1], clouds.m_pOctaves[1] + 32 * 32);
    auto a = [](uint32_t word) { return word >> 24; };
    auto b = [](uint32_t word) { return (word >> 16) & 0xFF; };

    // At 0: both octaves show image A.
    Batch(0, 0.0f);
    for (uint32_t i = 0; i < 16 * 16; ++i)
        EXPECT_EQ(FadeOf(clouds.m_pOctaves[0][i]), a(coarse[i])) << i;
    for (uint32_t i = 0; i < 32 * 32; ++i)
        EXPECT_EQ(FadeOf(clouds.m_pOctaves[1][i]), a(fine[i])) << i;

    // Half of the coarse period (30 s): the coarse octave has reached B, the
    // fine one (60 s) is half-way.
    Batch(15000, 0.0f);
    Batch(29999, 0.0f);
    EXPECT_EQ(clouds.m_nOctaveTimers[0], 1);
    EXPECT_EQ(clouds.m_nOctaveDirections[0], 0);
    Batch(30000, 0.0f);
    // The coarse octave's period ended: it turns and starts back from B.
    EXPECT_EQ(clouds.m_nOctaveTimers[0], 30000);
    EXPECT_EQ(clouds.m_nOctaveDirections[0], 1);
    EXPECT_EQ(clouds.m_nOctaveTimers[1], 30000);
    EXPECT_EQ(clouds.m_nOctaveDirections[1], 0);
    for (uint32_t i = 0; i < 16 * 16; ++i)
        EXPECT_EQ(FadeOf(clouds.m_pOctaves[0][i]), b(coarse[i])) << i;
    for (uint32_t i = 0; i < 32 * 32; ++i) {
        // The fine timer stands at 30000 of 60000, so t is 0.5 and the fade is the truncated
        // midpoint between A and B.
        const float fa = static_cast<float>(a(fine[i])), fb = static_cast<float>(b(fine[i]));
        EXPECT_EQ(FadeOf(clouds.m_pOctaves[1][i]), static_cast<uint32_t>(fa + 0.5f * (fb - fa))) << i;
    }

    // Sharpness 0 and cover 0: the summed fade gives 96 where it is 0 and
    // 255 elsewhere; the coarse octave weighs half.
    const std::vector<uint32_t> pixels = Pixels();
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // The coarse octave is 16 wide against 32 for the texture, so its coordinates are
            // masked with 15 and it repeats twice each way. Its fade is halved with a shift, so a
            // lone coarse fade of 1 adds nothing.
            uint32_t sum = FadeOf(clouds.m_pOctaves[1][y * 32 + x]) +
                           (FadeOf(clouds.m_pOctaves[0][(y & 15) * 16 + (x & 15)]) >> 1);
            EXPECT_EQ(pixels[y * 32 + x], Word(sum == 0 ? 96 : 255)) << x << ", " << y;
        }
    }

    // Three quarters of the way back (the coarse timer at 7500).
    Batch(52500, 0.0f);
    // The timer has run from 30000 down to 7500, so t is 1 - 7500 / 30000 = 0.75, now counted from
    // B toward A.
    for (uint32_t i = 0; i < 16 * 16; ++i) {
        const float fa = static_cast<float>(a(coarse[i])), fb = static_cast<float>(b(coarse[i]));
        EXPECT_EQ(FadeOf(clouds.m_pOctaves[0][i]), static_cast<uint32_t>(fb + 0.75f * (fa - fb))) << i;
    }
}

TEST_F(Q_CloudsTest, CoverThresholdsAndNarrowsTowardTheSkyColour)
{
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 21, 3, 0.99f), 1);
    // Full cover takes 255 off the summed fade, which must leave the floor value 96 in every
    // pixel.
    Batch(0, 1.0f);
    for (uint32_t pixel : Pixels())
        ASSERT_EQ(pixel, Word(96));
    // A counter of 0 makes the next update compose at once, so the new cover is visible without
    // five idle calls.
    clouds.m_nSkipCounter = 0;
    clouds.Update(0, 0.0f);
    uint32_t lowest = 255, highest = 0;
    for (uint32_t pixel : Pixels()) {
        EXPECT_EQ(pixel & 0xFF, 0xFFu);
        EXPECT_EQ(pixel >> 24, (pixel >> 16) & 0xFF);
        lowest = std::min(lowest, pixel >> 24);
        highest = std::max(highest, pixel >> 24);
    }
    EXPECT_GE(lowest, 96u);
    EXPECT_GT(highest, lowest);
}

TEST_F(Q_CloudsTest, VoodooCardsDoubleTheValueOrSaturate)
{
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 1, 1, 0.99f), 1);
    // A and B are both 10, so the fade stays 10 at any time and in either direction, and the pixel
    // depends on table entry 10 alone.
    for (uint32_t i = 0; i < 16 * 16; ++i)
        clouds.m_pOctaves[0][i] = 0x0A0A00FF; // fade 10 wherever the direction points
    struct Case {
        float computed; // (1 - table[10]) x 159 + 96 before truncation
        uint32_t plain;
        uint32_t voodoo;
    };
    // The value is truncated before it is doubled: 100.5 becomes 100, then 200, not 201. 127 gives
    // 254, the largest result that still fits, and 128 would give 256, so it saturates at 255.
    const Case cases[] = {{100.5f, 100, 200}, {200.5f, 200, 255}, {127.5f, 127, 254}, {128.5f, 128, 255}};
    for (const Case& c : cases) {
        // Solves the formula for the table entry: for 100.5 it is 1 - 4.5 / 159, about 0.972.
        clouds.m_pSharpnessTable[10] = 1.0f - (c.computed - 96.0f) / 159.0f;
        for (int32_t voodoo : {0, 1}) {
            Rasterizer_VoodooFlag = voodoo;
            clouds.m_nSkipCounter = 0;
            clouds.Update(0, 0.0f);
            EXPECT_EQ(clouds.GetPixels()[0], Word(voodoo ? c.voodoo : c.plain))
                << c.computed << " " << voodoo;
        }
    }
}

TEST_F(Q_CloudsTest, WithoutOctavesTheFixedImageIsShapedByTheCover)
{
    TempDir start;
    std::filesystem::create_directories(start / "textures");
    // Red rises by 4 per column, from 0 to 252, so the column of a pixel tells which source value
    // it was composed from.
    images::ImageRgba image(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            image.At(x, y) = images::Rgba(4 * x, 0, 0);
    images::TgaOptions options;
    options.bitsPerPixel = 24;
    ASSERT_TRUE(images::WriteTga(start / "textures" / "baseClouds.tga", image, options));
    {
        // The start folder only has to be in place during Create, which reads the image; the
        // updates below work from the loaded source texture.
        StartFolder folder(start.Path());
        ASSERT_EQ(clouds.Create(Q_String("statics"), 1, 0, 0.0f), 1);
    }
    // -1 marks a layer without octaves, which composes from the source texture instead.
    EXPECT_EQ(clouds.m_nTopOctave, -1);
    EXPECT_EQ(clouds.GetSize(), 64u);
    Q_String sourceName;
    Q_TextureMgr::GetTexture(clouds.m_sourceTexture.GetHandle())->GetName(sourceName);
    EXPECT_EQ(sourceName, Q_String("statics1"));
    // The cloud and source textures; the loader's dummy is not kept.
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 2u);
    EXPECT_EQ(clouds.m_sourceTexture.GetPixels()[5] >> 24, 20u);

    // Sharpness 0: 96 where the red value minus 255 x cover truncates to 0, else 255.
    clouds.Update(0, 0.25f);
    // 255 x 0.25 is 63.75. Column 16 has red 64 and leaves 0.25, which truncates to 0 and gives
    // 96; column 17 has 68 and leaves 4.25, which gives 255.
    for (uint32_t x = 0; x < 64; ++x)
        EXPECT_EQ(clouds.GetPixels()[x], Word(4 * x >= 65 ? 255 : 96)) << x;
    // Composed again on the seventh update only.
    for (int call = 2; call <= 7; ++call) {
        // Pixel 1 has red 4, which cover 0.25 wiped out and cover 0 lets through, so its change to
        // 255 marks the call that composed.
        clouds.Update(0, 0.0f);
        EXPECT_EQ(clouds.GetPixels()[1], Word(call == 7 ? 255 : 96)) << call;
    }
}

TEST_F(Q_CloudsTest, AMissingOrDifferentlySizedFixedImageLeavesTheFloorColour)
{
    TempDir start;
    std::filesystem::create_directories(start / "textures");
    // The second round uses a white image, so a layer that took the wrong size anyway would show
    // bright pixels instead of 96.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "32 x 32 image" : "no image");
        if (present) {
            images::TgaOptions options;
            options.bitsPerPixel = 24;
            ASSERT_TRUE(images::WriteTga(start / "textures" / "baseClouds.tga",
                                         images::ImageRgba(32, 32, 0xFFFFFFFF), options));
        }
        {
            StartFolder folder(start.Path());
            ASSERT_EQ(clouds.Create(Q_String("statics"), 1, 0, 0.99f), 1);
        }
        clouds.Update(0, 0.0f);
        for (uint32_t pixel : Pixels())
            ASSERT_EQ(pixel, Word(96));
        EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 2u);
    }
}

TEST_F(Q_CloudsTest, AnUncreatedOrReleasedLayerOnlyKeepsTheTime)
{
    // An update before any Create must not need buffers, but it still records the time.
    clouds.Update(100, 0.5f);
    EXPECT_EQ(clouds.GetTexture(), nullptr);
    EXPECT_EQ(clouds.m_nLastTime, 100u);
    ASSERT_EQ(clouds.Create(Q_String("clouds"), 1, 2, 0.99f), 1);
    Q_TextureHandle handle = clouds.GetTexture();
    clouds.Release();
    EXPECT_EQ(Q_TextureMgr::GetTexture(handle), nullptr);
    EXPECT_EQ(clouds.GetPixels(), nullptr);
    // Release leaves the top octave at 0, not at the -1 of a layer made without octaves, so the
    // null buffers are what tell that the layer is empty.
    EXPECT_EQ(clouds.m_nTopOctave, 0);
    EXPECT_EQ(clouds.m_pOctaves[0], nullptr);
    clouds.Update(200, 0.5f);
    EXPECT_EQ(Q_TextureMgr::GetTextureCount(), 0u);
}

TEST_F(Q_CloudsTest, TheTerrainGetsTheCloudTextureAsItsShadowTexture)
{
    Q_Terrain& ground = Make(8, 8);
    ASSERT_EQ(clouds.Create(Q_String("EditorCloudTexture"), 1, 1, 0.99f), 1);
    ground.m_hCloudShadowTexture = clouds.GetTexture();
    Q_Texture* texture = Q_TextureMgr::GetTexture(ground.m_hCloudShadowTexture);
    ASSERT_NE(texture, nullptr);
    Q_String name;
    texture->GetName(name);
    EXPECT_EQ(name, Q_String("EditorCloudTexture"));
    EXPECT_EQ(texture->GetWidth(), 16u);
    EXPECT_EQ(texture->GetHeight(), 16u);
    // Updates rewrite the same texture: the terrain's handle stays good.
    for (uint32_t now = 0; now < 1000; now += 16)
        clouds.Update(now, 0.2f);
    EXPECT_EQ(clouds.GetTexture(), ground.m_hCloudShadowTexture);
    // Once the layer is gone the terrain's handle finds nothing.
    clouds.Release();
    EXPECT_EQ(Q_TextureMgr::GetTexture(ground.m_hCloudShadowTexture), nullptr);
}

TEST_F(Q_CloudsTest, TheCloudTextureDraws)
{
    // The field order has to match the vertex format passed to the draw call: position with rhw,
    // then diffuse colour, then one pair of texture coordinates.
    struct ScreenVertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                  {64, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                  {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                  {64, 64, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(clouds.Create(Q_String("EditorCloudTexture"), 1, 1, 0.99f), 1);
    Q_Material* material = Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String("CLOUDS"), nullptr, 1));
    ASSERT_NE(material, nullptr);
    auto drawn = [&](float cover) {
        // Without this the second drawing would only count down and show the image of the first
        // cover again.
        clouds.m_nSkipCounter = 0;
        clouds.Update(0, cover);
        material->SetSingleTexture(clouds.GetTexture());
        Rast_SetCullMode(1);
        Rast_SetMaterial(material);
        Rast_Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Q_Color(0xFF000000u));
        Rast_BeginScene();
        EXPECT_EQ(Rast_DrawTriangleStrip(quad, 4, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        Rast_EndScene();
        Rast_Present();
        std::vector<uint32_t> shown = rasterizer.ReadPixels();
        // The screen is 64 pixels wide, so this is the pixel at (32, 32), with its alpha masked
        // off.
        return shown[32 * 64 + 32] & 0xFFFFFF;
    };
    // Full cover: the floor value 96 everywhere.  The words go up as every
    // CPU texture's do (red in the top byte), so 0x606060FF shows as grey.
    const uint32_t floor = drawn(1.0f);
    EXPECT_NEAR(static_cast<int>(floor >> 16), 96, 2);
    EXPECT_NEAR(static_cast<int>((floor >> 8) & 0xFF), 96, 2);
    EXPECT_NEAR(static_cast<int>(floor & 0xFF), 96, 2);
    // No cover: the clouds are brighter somewhere on the screen.
    drawn(0.0f);
    // The return value of the drawing above is ignored because one pixel may happen to be dark;
    // the whole screen is searched for a value clearly above the floor of 96.
    uint32_t brightest = 0;
    for (uint32_t pixel : rasterizer.ReadPixels())
        brightest = std::max(brightest, (pixel >> 16) & 0xFF);
    EXPECT_GT(brightest, 110u);
}
