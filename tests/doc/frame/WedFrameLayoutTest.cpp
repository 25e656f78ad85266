/*
 * Checks the toolbar strip chosen on both sides of the width limits 640, 800 and 1024.
 */
#include "WedFrameLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(WedFrameLayout, TheToolbarStripFollowsTheScreenWidth)
{
    struct Case {
        int32_t width;
        WedToolbarStrip strip;
    };
    // A limit belongs to the narrower step: 640 still gives {283, 24}, 641 gives {281, 30}.
    const Case cases[] = {
        {640, {283, 24}},  {641, {281, 30}},  {800, {281, 30}},  {801, {280, 36}},
        {1024, {280, 36}}, {1025, {277, 42}}, {1280, {277, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const WedToolbarStrip strip = Wed_ToolbarStripFor(c.width);
        EXPECT_EQ(strip, c.strip);
    }
}

} // namespace
