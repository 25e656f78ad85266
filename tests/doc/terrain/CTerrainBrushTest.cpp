/*
 * Checks how a terrain brush turns its size, softness and falloff into a map of weights, one float
 * per cell, and how that map is copied and drawn. The public fields are set first and
 * BuildFalloffMap then computes the map from them, so a later change of size leaves the map stale
 * until it is built again. Drawing blends two colours by the same weights.
 */
#include "CTerrainBrush.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CTerrainBrush Brush(uint32_t width, uint32_t height, float softness = 1.0f, float falloff = 0.5f)
{
    CTerrainBrush brush;
    brush.m_nWidth = width;
    brush.m_nHeight = height;
    brush.m_fSoftness = softness;
    brush.m_fFalloff = falloff;
    brush.BuildFalloffMap();
    return brush;
}

std::vector<float> Map(const CTerrainBrush& brush)
{
    // The length comes from the brush's current size, so the map must have been built for exactly
    // that size or this reads past its end.
    return std::vector<float>(brush.m_pFalloffMap, brush.m_pFalloffMap + brush.m_nWidth * brush.m_nHeight);
}

} // namespace

TEST(CTerrainBrush, StartsAsAOneCellBrushWithoutAMap)
{
    CTerrainBrush brush;
    EXPECT_EQ(brush.m_nId, 0);
    EXPECT_EQ(brush.m_nWidth, 1u);
    EXPECT_EQ(brush.m_nHeight, 1u);
    EXPECT_EQ(brush.m_bConstrain, 1);
    EXPECT_EQ(brush.m_fSoftness, 1.0f);
    EXPECT_EQ(brush.m_fStrength, 1.0f);
    EXPECT_EQ(brush.m_fFalloff, 0.5f);
    EXPECT_EQ(brush.m_nSmoothingRate, 100);
    EXPECT_STREQ(brush.m_strName.GetAnsi(), "Size 1x1");
    EXPECT_EQ(brush.m_pFalloffMap, nullptr);
}

TEST(CTerrainBrush, BuildsTheLinearConeOfASoftBrush)
{
    struct Case {
        uint32_t width, height;
        std::vector<float> map;
    };
    // Maps are listed row by row, with the centre at half the size. In the 4 x 4 case the centre
    // is cell (2, 2), entry 10; cell (1, 1) lies 1.414 away on a radius of 2 and so weighs 1 -
    // 0.7071 = 0.2929.
    const Case cases[] = {
        {1, 1, {0}},
        {2, 2, {0, 0, 0, 1}},
        {3, 3, {0, 0, 0, 0, 0.5286f, 0.5286f, 0, 0.5286f, 0.5286f}},
        {4, 4, {0, 0, 0, 0, 0, 0.2929f, 0.5f, 0.2929f, 0, 0.5f, 1, 0.5f, 0, 0.2929f, 0.5f, 0.2929f}},
        {4, 2, {0, 0, 0, 0, 0, 0.5f, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::vector<float> map = Map(Brush(c.width, c.height));
        ASSERT_EQ(map.size(), c.map.size());
        for (size_t i = 0; i < map.size(); ++i)
            EXPECT_NEAR(map[i], c.map[i], 1e-3f) << "cell " << i;
    }
}

TEST(CTerrainBrush, HasFullWeightOnlyAtTheCentreOfAnEvenBrush)
{
    for (uint32_t size : {6u, 7u, 10u, 11u, 30u}) {
        const CTerrainBrush brush = Brush(size, size);
        int full = 0;
        for (float weight : Map(brush))
            full += weight == 1.0f;
        // The centre of size 6 is cell 3 itself, while that of size 7 is 3.5, between cells, so no
        // cell of an odd brush reaches full weight.
        EXPECT_EQ(full, size % 2 == 0 ? 1 : 0) << size;
        if (size % 2 == 0) {
            EXPECT_EQ(brush.Weight(size / 2, size / 2), 1.0f);
        }
    }
}

TEST(CTerrainBrush, WeighsEveryCellInsideTheEllipseFullyWhenHard)
{
    for (float falloff : {0.1f, 0.5f, 0.9f}) {
        const CTerrainBrush brush = Brush(8, 8, 0.0f, falloff);
        for (uint32_t row = 0; row < 8; ++row)
            for (uint32_t column = 0; column < 8; ++column) {
                const float dx = float(column) - 4.0f, dy = float(row) - 4.0f;
                // The comparison is strict: cell (0, 4) is exactly 4 from the centre, 16 is not
                // below 16, and it weighs 0. With softness 0 the falloff makes no difference.
                const bool inside = dx * dx + dy * dy < 16.0f;
                EXPECT_EQ(brush.Weight(column, row), inside ? 1.0f : 0.0f) << column << "," << row;
            }
    }
}

TEST(CTerrainBrush, FollowsTheEllipseOfAWideBrush)
{
    const CTerrainBrush brush = Brush(4, 2);
    // The offset is measured against the half width 2 and the half height 1: one cell across is
    // half way out, one cell down is already on the rim.
    EXPECT_FLOAT_EQ(brush.GetFalloffWeight(1, 0, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(brush.GetFalloffWeight(0, 1, 2, 1), 0.0f);
    // The curve sends the input 0.5 to the bias itself.
    EXPECT_FLOAT_EQ(BiasCurve(0.5f, 0.3f), 0.3f);
}

TEST(CTerrainBrush, CopiesTheMapOrItsAbsence)
{
    CTerrainBrush withMap = Brush(4, 4);
    withMap.m_nId = 7;
    CTerrainBrush target = Brush(2, 2);
    // The target owns a map beforehand, so copying a brush without one has to drop it and not keep
    // the old weights.
    target.Copy(CTerrainBrush());
    EXPECT_EQ(target.m_pFalloffMap, nullptr);
    EXPECT_EQ(target.m_nWidth, 1u);

    target.Copy(withMap);
    ASSERT_NE(target.m_pFalloffMap, nullptr);
    // The copy needs an array of its own; a shared one would tie both brushes to the same memory.
    EXPECT_NE(target.m_pFalloffMap, withMap.m_pFalloffMap);
    EXPECT_EQ(Map(target), Map(withMap));
    EXPECT_TRUE(target.HasId(7));
    CTerrainBrush other;
    other.m_nId = 9;
    EXPECT_TRUE(target.IsIdLess(other));
    EXPECT_TRUE(other.IsIdGreater(target));
}

TEST(CTerrainBrush, DrawsWeightsAsABlendOfTheFaceAndTheBrushColour)
{
    EXPECT_EQ(CTerrainBrush::BlendWithButtonFace(0.0f, 0xFF0000, 0x808080), 0x808080u);
    EXPECT_EQ(CTerrainBrush::BlendWithButtonFace(1.0f, 0xFF0000, 0x808080), 0xFF0000u);
    // Each channel is blended by itself and rounded down: red goes from 128 half way to 255,
    // 191.5, kept as 0xBF, and the others from 128 to 64, 0x40.
    EXPECT_EQ(CTerrainBrush::BlendWithButtonFace(0.5f, 0xFF0000, 0x808080), 0xBF4040u);

    CTerrainBrush brush = Brush(2, 2);
    const CBrushPicture picture = brush.DrawFalloff(4, 4, 0x00FF00, 0x000000);
    // Cell (1, 1) of the 2 x 2 map weighs 1 and covers the lower right quarter.
    EXPECT_EQ(picture.At(0, 0), 0u);
    EXPECT_EQ(picture.At(1, 1), 0u);
    EXPECT_EQ(picture.At(2, 2), 0x00FF00u);
    EXPECT_EQ(picture.At(3, 3), 0x00FF00u);
}

TEST(CTerrainBrush, PreviewsALargeBrushAtHalfSizeWithItsLabel)
{
    CTerrainBrush brush = Brush(30, 30);
    // The 30-cell brush does not fit a 30-pixel cell with its margins, so it is drawn at 15. It is
    // centred across but starts at row 4, not 8, which leaves 11 rows free beneath it.
    const CBrushPreviewLayout small = brush.GetPreviewLayout(30, 30);
    EXPECT_TRUE(small.oversized);
    EXPECT_EQ(small.label, "30x30");
    EXPECT_EQ(small.x, 15 - 7);
    EXPECT_EQ(small.y, 15 - 11);
    EXPECT_EQ(small.width, 15);
    EXPECT_EQ(small.height, 15);

    // At 46 pixels the brush fits at one pixel per cell, starting at 23 - 15 = 8, and needs no
    // label.
    const CBrushPreviewLayout large = brush.GetPreviewLayout(46, 46);
    EXPECT_FALSE(large.oversized);
    EXPECT_TRUE(large.label.empty());
    EXPECT_EQ(large.x, 23 - 15);
    EXPECT_EQ(large.width, 30);

    const CBrushPicture cell = brush.DrawPreview(46, 46, 0xFFFFFF, 0x102030);
    EXPECT_EQ(cell.At(0, 0), 0x102030u);
    EXPECT_EQ(cell.At(8 + 15, 8 + 15), 0xFFFFFFu); // the centre cell of the map
}

TEST(CTerrainBrush, ABrushResizedAfterItsMapWasBuiltCopiesSafelyAndAsksForANewMap)
{
    CTerrainBrush brush;
    brush.m_nWidth = brush.m_nHeight = 3;
    brush.BuildFalloffMap();
    EXPECT_TRUE(brush.HasFalloffMap());
    brush.m_nWidth = 12; // edited without rebuilding
    // The map still holds 3 x 3 = 9 weights while the size now asks for 12 x 3 = 36, so it no
    // longer counts as usable.
    EXPECT_FALSE(brush.HasFalloffMap());
    CTerrainBrush copy = brush;
    ASSERT_NE(copy.m_pFalloffMap, nullptr);
    // The copy takes over the stale state along with the array; it has to be rebuilt before its
    // weights are read.
    EXPECT_FALSE(copy.HasFalloffMap());
    copy.BuildFalloffMap();
    EXPECT_TRUE(copy.HasFalloffMap());
}
