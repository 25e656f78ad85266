/*
 * Checks the string table, its placeholder formatting, and the field checks built on them. A text
 * id is looked up in the table, its %1 and %2 are filled in, and a failed field check hands back
 * such a text with its control id.
 */
#include "WedStrings.h"

#include "WedDdx.h"

#include <gtest/gtest.h>

TEST(WedStrings, IdsGiveTheirTextsAndUnknownIdsNone)
{
    EXPECT_EQ(Wed_GetString(IDS_NAME_IN_USE), " is already being used, please enter another.");
    EXPECT_EQ(Wed_GetString(IDS_CUSTOM_NOT_DIVISIBLE), "Custom values must be divisble by 4.");
    EXPECT_EQ(Wed_GetString(IDS_DDX_STRING_SIZE), "Please enter no more than %1 characters.");
    EXPECT_EQ(Wed_GetString(12345), "");
    EXPECT_FALSE(Wed_HasString(12345));
    uint32_t count = 0;
    const WedStringEntry* table = Wed_StringTable(&count);
    ASSERT_GT(count, 60u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_FALSE(std::string_view(table[i].text).empty()) << table[i].id;
}

TEST(WedStrings, PlaceholdersAreReplacedInOrder)
{
    EXPECT_EQ(Wed_FormatStringId(IDS_DDX_INT_RANGE, {"4", "600"}), "Please enter an integer between 4 and 600.");
    // Arguments go by number, not by position: %2 takes "b" and %1 takes "a". A lone percent sign
    // and %3, which has no argument, stay as written.
    EXPECT_EQ(Wed_FormatString("%2-%1 100% %3", {"a", "b"}), "b-a 100% %3");
}

TEST(WedDdx, IntegersParseOnlyWhenTheWholeFieldIsANumber)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {{"42", 42},      {" -7 ", -7},       {"+3", 3},   {"", std::nullopt},
                 {"4x", std::nullopt}, {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN}, {"- 1", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(Wed_ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(WedDdx, TextLongerThanTheLimitIsRefusedCountingCharacters)
{
    // These are five UTF-8 bytes but four characters, so a limit of 4 accepts them; a byte count
    // would refuse them.
    EXPECT_FALSE(Wed_CheckTextLength(7, "caf\xC3\xA9", 4).has_value());
    std::optional<WedFieldError> error = Wed_CheckTextLength(7, "abcde", 4);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text, "Please enter no more than 4 characters.");
    EXPECT_EQ(error->control, 7u);
}
