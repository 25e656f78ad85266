/*
 * Compares the angle constants and the fixed-point constants with literal values. The float checks
 * are exact, so a constant computed in a way that rounds differently fails.
 */
#include <gtest/gtest.h>

#include "Q_Math.h"

TEST(Q_Math, AngleConstantsAreTheFloatProductsOfTheDegreeFactor)
{
    struct Case {
        float constant;
        float expected;
    };
    const Case cases[] = {
        {Q_TWO_PI, 6.2831855f},  {Q_DEG_TO_RAD, 0.017453292f},  {Q_RAD_5, 0.08726646f},
        {Q_RAD_10, 0.17453292f}, {Q_RAD_15, 0.2617994f},        {Q_RAD_25, 0.43633232f},
        {Q_RAD_30, 0.5235988f},  {Q_RAD_45, 0.7853982f},        {Q_RAD_60, 1.0471976f},
        {Q_RAD_90, 1.5707964f},  {Q_RAD_135, 2.3561945f},       {Q_RAD_180, 3.1415927f},
        {Q_RAD_225, 3.9269907f}, {Q_RAD_270, 4.712389f},        {Q_RAD_315, 5.497787f},
        {Q_RAD_360, 6.2831855f}, {Q_INV_65536, 1.5258789e-05f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.constant);
}

TEST(Q_Math, FixedPointConstantsRoundTheFloatValues)
{
    EXPECT_EQ(32768, Q_FX_HALF);
    // Fixed-point values are scaled by 65536: pi becomes 205887.4 and rounds down.
    EXPECT_EQ(205887, Q_FX_PI);
    EXPECT_EQ(411775, Q_FX_TWO_PI);
    // The scaled value is 102943.7, so truncating instead of rounding would fail here.
    EXPECT_EQ(102944, Q_FX_HALF_PI);
    EXPECT_EQ(51472, Q_FX_QUARTER_PI);
    EXPECT_EQ(1144, Q_FX_DEG_TO_RAD);
    EXPECT_EQ(3754936, Q_FX_RAD_TO_DEG);
}
