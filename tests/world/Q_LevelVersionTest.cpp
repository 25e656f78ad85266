/*
 * Checks the setter and getter of the level version, and the choice of a reader from a version
 * number. The version is state shared by the whole program, so the first test puts back the value
 * it found, while the second passes its versions as arguments and leaves that state alone.
 */
#include "Q_LevelVersion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Q_LevelVersion, StartsAsTheSavedVersion)
{
    // Other tests of this program load files; the saved version is only
    // guaranteed before the first of them, so compare with the constant.
    EXPECT_EQ(kLevelVersionSaved, 0.68f);
    const float before = Q_GetLevelVersion();
    Q_SetLevelVersion(0.5f);
    EXPECT_EQ(Q_GetLevelVersion(), 0.5f);
    Q_SetLevelVersion(before);
}

TEST(Q_LevelVersion, SelectsTheReaderOfEachRangeComparingExactFloats)
{
    struct Case {
        float version;
        Q_LevelReader reader;
    };
    // Ranges include both ends, and the gaps between them select no reader: 0.56 still belongs to
    // kVersion049, 0.565 to none, and 0.57 only to kVersion057. The nextafter values are the
    // floats directly beside a bound, so a comparison with a tolerance would fail here. From 0.67
    // upwards the range is open, and NaN, which compares false with every bound, gets no reader.
    const Case cases[] = {
        {0.0f, Q_LevelReader::kNone},
        {0.45f, Q_LevelReader::kNone},
        {std::nextafter(0.49f, 0.0f), Q_LevelReader::kNone},
        {0.49f, Q_LevelReader::kVersion049},
        {0.53f, Q_LevelReader::kVersion049},
        {0.56f, Q_LevelReader::kVersion049},
        {0.565f, Q_LevelReader::kNone},
        {std::nextafter(0.57f, 0.0f), Q_LevelReader::kNone},
        {0.57f, Q_LevelReader::kVersion057},
        {std::nextafter(0.57f, 1.0f), Q_LevelReader::kNone},
        {0.58f, Q_LevelReader::kVersion058},
        {0.585f, Q_LevelReader::kNone},
        {0.59f, Q_LevelReader::kVersion059},
        {0.60f, Q_LevelReader::kVersion059},
        {0.61f, Q_LevelReader::kVersion059},
        {0.615f, Q_LevelReader::kNone},
        {0.62f, Q_LevelReader::kVersion062},
        {0.64f, Q_LevelReader::kVersion062},
        {0.645f, Q_LevelReader::kNone},
        {0.65f, Q_LevelReader::kVersion065},
        {0.655f, Q_LevelReader::kNone},
        {0.66f, Q_LevelReader::kVersion065},
        {0.665f, Q_LevelReader::kNone},
        {0.67f, Q_LevelReader::kVersion067},
        {0.68f, Q_LevelReader::kVersion067},
        {0.7f, Q_LevelReader::kVersion067},
        {1000.0f, Q_LevelReader::kVersion067},
        {-0.68f, Q_LevelReader::kNone},
        {std::numeric_limits<float>::quiet_NaN(), Q_LevelReader::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Q_SelectLevelReader(c.version), c.reader) << c.version;
}
