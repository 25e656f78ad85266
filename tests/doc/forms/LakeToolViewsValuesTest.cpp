/*
 * Checks the values behind the lake and cloud forms. A form loads its members from the document, a
 * test changes them as the controls would, and a handler writes them back, adjusts dependent
 * limits and sends hints. Lake changes recolour the vertices only when the colour range or a
 * colour really changed, which the tests read from the hint recorder. Cloud changes go to the
 * terrain and on to the view. The recorder is cleared after setup steps, so that it holds only
 * what the tested call sent.
 */
#include "LakeToolViewsValues.h"

#include "WedStrings.h"

#include "LakeFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class LakeToolViewsValuesTest : public LakeFixture {
  protected:
    void SetUp() override
    {
        LakeFixture::SetUp();
        // A skipped or failed base setup does not stop this method by itself, so it must leave
        // before it uses the document.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_hints = std::make_unique<HintRecorder>(Doc());
    }
    void TearDown() override
    {
        // The recorder was made from the document, so it goes before the base class takes the
        // document down.
        m_hints.reset();
        LakeFixture::TearDown();
    }
    std::unique_ptr<HintRecorder> m_hints;
};

TEST_F(LakeToolViewsValuesTest, TheMaxDepthSetsTheColourRangesAndRefusesWhatIsOutOfRange)
{
    CEditLakeViewValues values;
    Doc().m_fMaxLakeDepth = 20.0f;
    Doc().m_fColorRangeStart = 4.0f;
    Doc().m_fColorRangeEnd = 18.0f;
    values.Load(Doc());
    ASSERT_TRUE(values.OnMaxDepthText(Doc(), "10"));
    // The start may reach only one less than the depth, 10 - 1 = 9, which leaves room for an end
    // above it.
    EXPECT_EQ(values.GetStartRangeMax(), 9);
    EXPECT_EQ(values.GetEndRangeMax(), 10);
    EXPECT_FLOAT_EQ(Doc().m_fMaxLakeDepth, 10.0f);
    // The range end came down into the new depth.
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeEnd, 10.0f);
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeStart, 4.0f);

    // Too large, zero, empty, no number and negative: each is refused, and both the form and the
    // document keep the 10 accepted before.
    for (const char* refused : {"33", "0", "", "deep", "-4"}) {
        EXPECT_FALSE(values.OnMaxDepthText(Doc(), refused)) << refused;
        EXPECT_EQ(values.m_nMaxDepth, 10u) << refused;
        EXPECT_FLOAT_EQ(Doc().m_fMaxLakeDepth, 10.0f) << refused;
    }
    ASSERT_TRUE(values.OnMaxDepthText(Doc(), "3"));
    // With a depth of 3 the start may be at most 2 and the end at most 3, so 4 comes down to 2 and
    // 10 to 3.
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeStart, 2.0f);
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeEnd, 3.0f);
}

TEST_F(LakeToolViewsValuesTest, ANewMaxDepthRecoloursTheLakesByTheRangeItLeaves)
{
    CLake* lake = BuildLake(10, 10, 8);
    ASSERT_NE(lake, nullptr);
    Doc().m_fMaxLakeDepth = 20.0f;
    Doc().m_fColorRangeStart = 4.0f;
    Doc().m_fColorRangeEnd = 18.0f;
    Vertex(13, 13).height = -8.5f; // 8 below the level of -0.5
    ASSERT_TRUE(Doc().m_Lakes.ColorAll(Doc()));
    // At 8 deep the vertex lies inside the range from 4 to 18, so its colour differs from the end
    // colour expected later.
    const uint32_t before = Vertex(13, 13).color;
    CEditLakeViewValues values;
    values.Load(Doc());
    m_hints->Clear();

    ASSERT_TRUE(values.OnMaxDepthText(Doc(), "5"));
    ASSERT_FLOAT_EQ(Doc().m_fColorRangeEnd, 5.0f);
    // 8 deep is now beyond the range's end: the end colour, as a fresh
    // colouring by the new range gives it.
    Q_TerrainVertex expected = Vertex(13, 13);
    // The expected colour is worked out on a copy of the vertex, so the real one still shows what
    // OnMaxDepthText did.
    lake->ColorVertex(CLakeColoring::FromDocument(Doc()), expected);
    EXPECT_NE(expected.color, before);
    EXPECT_EQ(Vertex(13, 13).color, expected.color);
    EXPECT_EQ(m_hints->Hints(), (std::vector<HintRecorder::Hint>{{WedOrigin::kToolForm2, WedHint::kRedraw}}));

    // A depth that leaves the range as it is colours nothing again.
    m_hints->Clear();
    // The range is now 4 to 5 and fits under a depth of 6 unchanged, so no redraw may be sent.
    ASSERT_TRUE(values.OnMaxDepthText(Doc(), "6"));
    EXPECT_TRUE(m_hints->Hints().empty());
}

TEST_F(LakeToolViewsValuesTest, MovingTheStartDepthToTheEndPushesTheEndAndRecoloursTheLakes)
{
    CLake* lake = BuildLake(10, 10, 8);
    ASSERT_NE(lake, nullptr);
    Vertex(13, 13).height = -2.5f;
    CEditLakeViewValues values;
    values.Load(Doc());
    m_hints->Clear();

    // Start and end on the same depth would leave an empty range. The start keeps its place and
    // the end moves up by one, from 2 to 3.
    values.m_nColorStart = 2;
    values.m_nColorEnd = 2;
    values.m_nFixed = 40;
    values.m_nDensity = 55;
    values.OnScroll(Doc(), nullptr);
    EXPECT_EQ(values.m_nColorEnd, 3);
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeStart, 2.0f);
    EXPECT_FLOAT_EQ(Doc().m_fColorRangeEnd, 3.0f);
    // The translucency trackbar counts in hundredths, so 40 becomes 0.4, while the density is
    // stored as it is.
    EXPECT_FLOAT_EQ(Doc().m_fFixedTranslucency, 0.4f);
    EXPECT_EQ(Doc().m_nWaterPointDensity, 55);
    // Level -0.5: 2 below it lies at the start of the range, untinted.
    EXPECT_EQ(Vertex(13, 13).color, 0xFFFFFFFFu);
    EXPECT_EQ(m_hints->Hints(), (std::vector<HintRecorder::Hint>{{WedOrigin::kToolForm2, WedHint::kRedraw}}));

    // Nothing changed: no recolouring.
    m_hints->Clear();
    values.OnScroll(Doc(), nullptr);
    EXPECT_TRUE(m_hints->Hints().empty());
}

TEST_F(LakeToolViewsValuesTest, ChoosingTheSameLakeColourAgainDoesNotRecolour)
{
    ASSERT_NE(BuildLake(10, 10, 6), nullptr);
    CEditLakeViewValues values;
    values.Load(Doc());
    m_hints->Clear();
    values.OnColorsChosen(Doc(), Doc().m_LakeColorStart, Doc().m_LakeColorEnd, nullptr);
    EXPECT_TRUE(m_hints->Hints().empty());
    // Only the end colour differs now, and that alone is enough for one redraw.
    values.OnColorsChosen(Doc(), Doc().m_LakeColorStart, Q_Color(0xFF102030u), nullptr);
    EXPECT_EQ(Doc().m_LakeColorEnd.packed, 0xFF102030u);
    EXPECT_EQ(m_hints->Codes(), std::vector<WedHint>{WedHint::kRedraw});
}

TEST_F(LakeToolViewsValuesTest, UntickingTranslucencyPaintingAlsoClearsTheFixedValue)
{
    CEditLakeViewValues values;
    values.m_bPaintTranslucency = 1;
    values.OnPaintTranslucencyClicked(Doc());
    EXPECT_TRUE(values.m_bUseFixedEnabled);
    // The boxes open up in steps: painting enables the "use fixed" box, and only ticking that one
    // enables the fixed value.
    EXPECT_FALSE(values.m_bFixedEnabled);
    values.m_bUseFixed = 1;
    values.OnUseFixedClicked(Doc());
    EXPECT_TRUE(values.m_bFixedEnabled);
    EXPECT_EQ(Doc().m_nLakeToolMode, 1);
    EXPECT_EQ(Doc().m_nLakeToolValue, 1);

    values.m_bPaintTranslucency = 0;
    values.OnPaintTranslucencyClicked(Doc());
    // The tick must go as well as the enabled state, or the tool value would stay 1 with painting
    // switched off.
    EXPECT_EQ(values.m_bUseFixed, 0);
    EXPECT_FALSE(values.m_bUseFixedEnabled);
    EXPECT_FALSE(values.m_bFixedEnabled);
    EXPECT_EQ(Doc().m_nLakeToolMode, 0);
    EXPECT_EQ(Doc().m_nLakeToolValue, 0);
}

TEST_F(LakeToolViewsValuesTest, ResettingTranslucencyAsksFirst)
{
    ASSERT_NE(BuildLake(10, 10, 6), nullptr);
    // 7 is a marker that the reset must replace. It is set once before the loop, so the No case
    // has to run first: after Yes the marker is gone.
    Vertex(12, 12).SetTranslucency(7);
    const struct {
        WedAnswer answer;
        bool reset;
    } cases[] = {{WedAnswer::kNo, false}, {WedAnswer::kYes, true}};
    for (const auto& c : cases) {
        // A fresh recorder for each case holds just that case's question, and its answer must be
        // set before the reset asks.
        MessageRecorder messages(Doc());
        messages.Answer(c.answer);
        CEditLakeViewValues().OnResetTranslucency(Doc());
        EXPECT_EQ(messages.Ids(), std::vector<uint32_t>{IDS_RESTORE_TRANSLUCENCIES});
        EXPECT_EQ(Vertex(12, 12).GetTranslucency() != 7, c.reset);
    }
}

TEST(CCloudsViewValues, TheWindBlowsAlongTheDialDirection)
{
    // Degrees run clockwise from +y, so x follows the sine and y the cosine: 90 gives (1, 0). The
    // small tolerance allows for rounding at the quarter turns.
    const struct {
        int32_t direction;
        float x, y;
    } cases[] = {{0, 0.0f, 1.0f}, {90, 1.0f, 0.0f}, {180, 0.0f, -1.0f}, {270, -1.0f, 0.0f}};
    for (const auto& c : cases) {
        const Q_Vec3 wind = CCloudsViewValues::WindVector(c.direction);
        EXPECT_NEAR(wind.x, c.x, 1e-6f) << c.direction;
        EXPECT_NEAR(wind.y, c.y, 1e-6f) << c.direction;
        EXPECT_EQ(wind.z, 0.0f);
        // Turning the vector back must give the same whole degree, or the dial would drift each
        // time the form is loaded.
        EXPECT_EQ(CCloudsViewValues::DirectionOf(wind), c.direction);
    }
    // A zero vector has no direction, so a fixed 45 is used, the same as for the diagonal below.
    EXPECT_EQ(CCloudsViewValues::DirectionOf(Q_Vec3(0.0f, 0.0f, 0.0f)), 45);
    EXPECT_EQ(CCloudsViewValues::DirectionOf(Q_Vec3(1.0f, 1.0f, 0.0f)), 45);
}

TEST(CCloudsViewValues, WindSpeedIsTheHumidityShareOfTheMaximumAndZeroForEmptyLimits)
{
    // The speed is the place of the initial humidity between its limits, times the maximum wind in
    // hundredths: (60 - 20) / (100 - 20) = 0.5, and 0.5 * 0.5 = 0.25. Equal or crossed limits have
    // no usable span and give 0 instead of a division.
    const struct {
        const char* name;
        int32_t maxWind, initial, min, max;
        float speed;
    } cases[] = {
        {"between the limits", 50, 60, 20, 100, 0.25f},
        {"at the top", 100, 100, 0, 100, 1.0f},
        {"equal limits", 50, 40, 40, 40, 0.0f},
        {"crossed limits", 50, 50, 90, 10, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CCloudsViewValues::WindSpeed(c.maxWind, c.initial, c.min, c.max), c.speed) << c.name;
}

TEST_F(LakeToolViewsValuesTest, HumidityLimitsFollowTheInitialHumidity)
{
    // The initial humidity wins over the limits: at 10 with limits 30 and 80 the minimum drops to
    // 10, and at 90 the maximum rises to 90.
    const struct {
        const char* name;
        int32_t initial, min, max;
        int32_t expectedMin, expectedMax;
    } cases[] = {
        {"below the minimum", 10, 30, 80, 10, 80},
        {"above the maximum", 90, 30, 80, 30, 90},
        {"between", 50, 30, 80, 30, 80},
    };
    for (const auto& c : cases) {
        CCloudsViewValues values;
        values.Load(Doc());
        values.m_nInitial = c.initial;
        values.m_nMin = c.min;
        values.m_nMax = c.max;
        values.OnScroll(Doc(), nullptr, false);
        EXPECT_EQ(values.m_nMin, c.expectedMin) << c.name;
        EXPECT_EQ(values.m_nMax, c.expectedMax) << c.name;
        EXPECT_FLOAT_EQ(Terrain().m_fMinHumidity, float(c.expectedMin)) << c.name;
        EXPECT_FLOAT_EQ(Terrain().m_fInitialHumidity, float(c.initial)) << c.name;
        // The terrain keeps humidity in percent, but the view gets a share, so 10 arrives as 0.1.
        EXPECT_FLOAT_EQ(m_view->CloudHumidity(), float(c.initial) / 100.0f) << c.name;
    }
    EXPECT_TRUE(Doc().IsModified());
    // Every case adds its own hints, so only the last one is looked at.
    EXPECT_EQ(m_hints->Hints().back(), (HintRecorder::Hint{WedOrigin::kToolForm3, WedHint::kCloudDisplay}));
}

TEST_F(LakeToolViewsValuesTest, OtherCloudSlidersLeaveTheWindDirectionAlone)
{
    Terrain().m_windDirection = Q_Vec3(1.0f, 0.0f, 0.0f);
    CCloudsViewValues values;
    values.Load(Doc());
    EXPECT_EQ(values.m_nDirection, 90);
    values.m_nMaxWind = 70;
    values.OnScroll(Doc(), nullptr, false);
    // The comparison is exact on purpose: with the last argument false the vector must not be
    // rebuilt from whole degrees, which could bring in rounding.
    EXPECT_EQ(Terrain().m_windDirection.x, 1.0f);
    EXPECT_EQ(Terrain().m_windDirection.y, 0.0f);
    EXPECT_FLOAT_EQ(Terrain().m_fMaxWindSpeed, 70.0f);

    values.m_nDirection = 180;
    // Passing true says that the direction itself moved, so the vector is now built from 180
    // degrees.
    values.OnScroll(Doc(), nullptr, true);
    EXPECT_NEAR(Terrain().m_windDirection.x, 0.0f, 1e-6f);
    EXPECT_NEAR(Terrain().m_windDirection.y, -1.0f, 1e-6f);
}

} // namespace
