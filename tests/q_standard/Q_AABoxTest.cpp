/*
 * Checks that the box keeps half of each size component without its sign, so -4 gives 2, and that
 * Copy returns the object copied into.
 */
#include <gtest/gtest.h>

#include "Q_AABox.h"

TEST(Q_AABox, HalfExtentsAreHalfTheSizeWhateverItsSign)
{
    Q_AABox box;
    box.SetCentreSize(Q_Vec3(1.0f, 2.0f, 3.0f), Q_Vec3(-4.0f, 6.0f, -0.5f));
    EXPECT_EQ(2.0f, box.halfExtents.x);
    EXPECT_EQ(3.0f, box.halfExtents.y);
    EXPECT_EQ(0.25f, box.halfExtents.z);
    EXPECT_EQ(3.0f, box.centre.z);

    Q_AABox copy;
    EXPECT_EQ(&copy, &copy.Copy(box));
    EXPECT_EQ(3.0f, copy.halfExtents.y);
    EXPECT_EQ(2.0f, copy.centre.y);
}
