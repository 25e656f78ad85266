/*
 * Checks the random terrain settings in two stages. Exchange parses the three text fields and
 * reports the first one that is wrong; Validate tests the stored values together with the size
 * choice, as OK does. Both return an empty optional when the input is fine.
 */
#include "CRandomTerrainValues.h"

#include "WedStrings.h"

#include <gtest/gtest.h>

TEST(CRandomTerrainValues, OnlySizesTheTerrainTakesAreAccepted)
{
    struct Case {
        int32_t size;
        std::optional<int32_t> tiles;
    } cases[] = {{-1, std::nullopt}, {0, 16}, {1, 32}, {2, 64}, {3, 128}, {4, 256}, {5, std::nullopt}};
    for (const Case& c : cases) {
        CRandomTerrainValues values;
        values.m_nSize = c.size;
        // The default of 0 is out of range and would hide the size error this test looks for.
        values.m_nHeightRange = 10;
        EXPECT_EQ(values.GetTileSize(), c.tiles) << c.size;
        std::optional<WedFieldError> error = values.Validate();
        EXPECT_EQ(error ? error->stringId : 0u, c.tiles ? 0u : uint32_t(IDS_MAP_SIZE_REFUSED)) << c.size;
    }
}

TEST(CRandomTerrainValues, FieldsAreCheckedAgainstTheirRanges)
{
    struct Case {
        const char *detail, *height, *seed;
        uint32_t control; // 0: accepted
        // The limits themselves pass. 4294967295 is the largest unsigned 32-bit value, so the seed
        // must not be parsed as a signed int.
        const char* text;
    } cases[] = {
        {"0", "1", "0", 0, ""},
        {"100", "512", "4294967295", 0, ""},
        {"101", "10", "0", CRandomTerrainValues::IDC_DETAIL, "Please enter an integer between 0 and 100."},
        {"5", "0", "0", CRandomTerrainValues::IDC_HEIGHT_RANGE, "Please enter an integer between 1 and 512."},
        {"5", "10", "-1", CRandomTerrainValues::IDC_SEED, "Please enter a positive integer."},
        {"x", "10", "1", CRandomTerrainValues::IDC_DETAIL, "Please enter an integer."},
    };
    for (const Case& c : cases) {
        CRandomTerrainValues values;
        std::optional<WedFieldError> error = values.Exchange(c.detail, c.height, c.seed);
        EXPECT_EQ(error ? error->control : 0u, c.control) << c.detail << " " << c.height << " " << c.seed;
        EXPECT_EQ(error ? error->text : "", c.text);
    }
}

TEST(CRandomTerrainValues, TheUntouchedDefaultsDoNotPassOK)
{
    // Height Range starts at 0, below its own minimum: the user has to choose.
    CRandomTerrainValues values;
    values.m_nSize = 2;
    EXPECT_EQ(values.Validate()->control, CRandomTerrainValues::IDC_HEIGHT_RANGE);
}
