#include <gtest/gtest.h>

#include <climits>

#include "Q_SinTable.h"

namespace {

class Q_SinTableTest : public testing::Test {
  protected:
    void SetUp() override { Q_BuildSinTable(); }
};

} // namespace

TEST_F(Q_SinTableTest, EntriesKeepTheDriftOfTheSingleStepAngle)
{
    // The angle is summed by the float 0.1: entry 300 lies at 30.00008 degrees,
    // entry 1800 just past 180, entry 3599 at 359.91275.
    struct Case {
        int32_t tenths;
        float value;
    };
    const Case cases[] = {
        {0, 0.0f},   {1, 0x1.c987p-10f},       {10, 0x1.1df0b4p-6f}, {300, 0x1.000028p-1f},
        {900, 1.0f}, {1800, -0x1.04bbbep-15f}, {2700, -1.0f},        {3599, -0x1.8f343ap-10f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, Q_TableSin(c.tenths)) << c.tenths;
}

TEST_F(Q_SinTableTest, AnglesAreReducedToOneTurn)
{
    EXPECT_EQ(Q_TableSin(3599), Q_TableSin(-1));
    EXPECT_EQ(Q_TableSin(0), Q_TableSin(3600));
    EXPECT_EQ(Q_TableSin(0), Q_TableSin(-3600));
    EXPECT_EQ(Q_TableSin(1), Q_TableSin(7201));
    EXPECT_EQ(Q_TableSin(3599), Q_TableSin(-3601));
    EXPECT_EQ(Q_TableSin(2752), Q_TableSin(INT_MIN));
    EXPECT_EQ(Q_TableSin(847), Q_TableSin(INT_MAX));
}

TEST_F(Q_SinTableTest, CosineIsTheSineAQuarterTurnLater)
{
    // Entry 900 is the sine of 89.99920 degrees.
    EXPECT_EQ(1.0f, Q_TableCos(0));
    EXPECT_EQ(Q_TableSin(1800), Q_TableCos(900));
    // Entry 4499, at 449.91824 degrees, is only reached as a cosine.
    EXPECT_EQ(0x1.ffffdep-1f, Q_TableCos(3599));
    EXPECT_EQ(Q_TableCos(3599), Q_TableCos(-1));
}

TEST_F(Q_SinTableTest, BuildingAgainChangesNothing)
{
    float before = Q_TableSin(300);
    Q_BuildSinTable();
    EXPECT_EQ(before, Q_TableSin(300));
}
