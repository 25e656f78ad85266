/*
 * Checks that the build text is what follows the last comma, without spaces, or the whole text
 * without a comma.
 */
#include "WedVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(WedVersion, TheBuildIsTheProductVersionsLastPart)
{
    struct Case {
        const char* version;
        const char* build;
    };
    const Case cases[] = {{"1, 0, 0, 675", "675"}, {"1, 2, 3, 4", "4"}, {"675", "675"}, {"", ""}, {"1,2", "2"}};
    for (const Case& c : cases)
        EXPECT_EQ(Wed_BuildTextOf(c.version), c.build) << c.version;
}

} // namespace
