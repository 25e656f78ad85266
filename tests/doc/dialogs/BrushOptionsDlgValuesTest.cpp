/*
 * Checks the values behind the brush options without opening the dialog: how width and height
 * constrain each other, how slider positions map to fractions, which groups the current tool
 * enables, and the points of the falloff curve. Start has to run first, since it takes over the
 * brush and the tool mode.
 */
#include "BrushOptionsDlgValues.h"

#include "WedDoc.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

namespace {

class BrushOptionsDlg : public DocFixture {};

} // namespace

TEST(CBrushOptionsDlgValues, KeepsAConstrainedBrushSquareAndOffersTheToolsValues)
{
    CTerrainBrush brush;
    brush.m_nWidth = 6;
    brush.m_nHeight = 9;
    brush.m_fSoftness = 0.29f;
    CBrushOptionsDlgValues values;
    values.Start(brush, nullptr);
    // The constraint is on from the start, so the height of 9 gives way to the width of 6.
    EXPECT_EQ(values.m_Brush.m_nHeight, 6u);
    EXPECT_EQ(values.SoftnessPosition(), 29);
    EXPECT_TRUE(values.IsSmoothingEnabled());
    EXPECT_TRUE(values.AreFactorsEnabled());

    values.SetHeight(12);
    EXPECT_EQ(values.m_Brush.m_nWidth, 12u);
    values.SetConstrain(false);
    values.SetWidth(3);
    EXPECT_EQ(values.m_Brush.m_nHeight, 12u);
    values.SetStrengthPosition(35);
    EXPECT_FLOAT_EQ(values.m_Brush.m_fStrength, 0.35f);
    // The offset counts down from the top: 25 of 100 gives 1 - 0.25 = 0.75.
    values.SetFalloffAt(25, 100);
    EXPECT_FLOAT_EQ(values.m_Brush.m_fFalloff, 0.75f);
}

TEST_F(BrushOptionsDlg, BrushOptionsOfferSmoothingOnlyToTheSmoothTool)
{
    CWedDoc& doc = Doc();
    CBrushOptionsDlgValues values;
    doc.m_nToolMode = CBrushOptionsDlgValues::kSmoothToolMode;
    values.Start(CTerrainBrush(), &doc);
    EXPECT_TRUE(values.IsSmoothingEnabled());
    EXPECT_FALSE(values.AreFactorsEnabled());
    doc.m_nToolMode = 0x20;
    values.Start(CTerrainBrush(), &doc);
    EXPECT_FALSE(values.IsSmoothingEnabled());
    EXPECT_TRUE(values.AreFactorsEnabled());
}

TEST(WedFalloffCurve, PlotsAStraightLineForTheMiddleFalloff)
{
    const std::vector<WedCurvePoint> points = Wed_FalloffCurvePoints(0.5f, 100, 50);
    // A width of 100 gives x from 1 to 99, leaving out both borders.
    ASSERT_EQ(points.size(), 99u);
    EXPECT_EQ(points.front(), (WedCurvePoint{1, 1}));
    EXPECT_EQ(points[49], (WedCurvePoint{50, 25}));
    EXPECT_EQ(points.back(), (WedCurvePoint{99, 50 - int32_t(50.0f * (1.0f - 0.99f))}));
}
