#include "WedFrameLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(WedFrameLayout, TheToolbarStripFollowsTheScreenWidth)
{
    struct Case {
        int32_t width;
        WedToolbarStrip strip;
        WedSize button;
    };
    const Case cases[] = {
        {640, {283, 24}, {31, 30}},   {641, {281, 30}, {37, 36}},  {800, {281, 30}, {37, 36}},
        {801, {280, 36}, {43, 42}},   {1024, {280, 36}, {43, 42}}, {1025, {277, 42}, {49, 48}},
        {1280, {277, 42}, {49, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const WedToolbarStrip strip = Wed_ToolbarStripFor(c.width);
        EXPECT_EQ(strip, c.strip);
        EXPECT_EQ(Wed_ToolbarButtonSize(strip.imageSize), c.button);
    }
}

TEST(WedFrameLayout, ToolTipRectanglesCoverOneButtonEach)
{
    EXPECT_EQ(Wed_ToolTipRect(1, 30), (WedRect{0, 0, 37, 36}));
    EXPECT_EQ(Wed_ToolTipRect(18, 30), (WedRect{629, 0, 666, 36}));
}

TEST(WedFrameLayout, StatusPanesEndFourAndThreeHundredPixelsFromTheRight)
{
    const auto ends = Wed_StatusPaneEnds(1000);
    EXPECT_EQ(ends[0], 600);
    EXPECT_EQ(ends[1], 700);
    EXPECT_EQ(ends[2], 1000);
    const auto widths = Wed_StatusPaneWidths(1000);
    EXPECT_EQ(widths[0], 600);
    EXPECT_EQ(widths[1], 100);
    EXPECT_EQ(widths[2], 300);
}

TEST(WedFrameLayout, ANarrowFrameGivesNoPaneANegativeWidth)
{
    const auto widths = Wed_StatusPaneWidths(350);
    EXPECT_EQ(widths[0], 0);
    EXPECT_EQ(widths[1], 50);
    EXPECT_EQ(widths[2], 300);
}

} // namespace
