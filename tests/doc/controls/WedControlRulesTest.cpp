/*
 * Exercises the free functions behind the editor's controls: which characters a numeric edit takes
 * at the caret, how a number becomes text and back, the shades and fill length of a progress bar,
 * and the team colour names. They take plain values, so no window is needed. Type builds a text by
 * feeding each key through the filter with the caret at the end; the refusal table instead sets
 * text and caret directly, to reach positions in the middle.
 */
#include "WedControlRules.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Types the characters one after another at the end, as a user would.
std::u32string Type(const std::u32string& keys)
{
    std::u32string text;
    for (char32_t c : keys)
        if (Wed_NumericEditAccepts(text, text.size(), c))
            text += c;
    return text;
}

TEST(WedNumericEdit, TakesASignedNumberWithAnExponent)
{
    EXPECT_EQ(Type(U"-1e-5"), U"-1e-5");
    EXPECT_EQ(Type(U"12.5E3"), U"12.5E3");
}

TEST(WedNumericEdit, RefusesWhatCannotBePartOfANumber)
{
    struct Case {
        const char* name;
        std::u32string text;
        size_t caret;
        char32_t c;
    };
    const Case refused[] = {
        {"a second point", U"1.5", 3, U'.'},
        {"a second exponent", U"1e5", 3, U'e'},
        {"a point after the exponent", U"1e5", 3, U'.'},
        {"an exponent first", U"15", 0, U'e'},
        {"an exponent right after a leading minus", U"-5", 1, U'e'},
        {"a minus in the middle", U"15", 1, U'-'},
        {"a second leading minus", U"-5", 0, U'-'},
        {"a letter", U"1", 1, U'x'},
        {"Ctrl+V", U"1", 1, char32_t(0x16)},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(Wed_NumericEditAccepts(c.text, c.caret, c.c)) << c.name;
    EXPECT_TRUE(Wed_NumericEditAccepts(U"5", 0, U'-'));
    // A minus is accepted in two places: at the very start, and directly after the exponent
    // letter.
    EXPECT_TRUE(Wed_NumericEditAccepts(U"1e", 2, U'-'));
    // The point lands before the exponent, giving "1.5e3". The same key behind the 'e' is in the
    // refused table above.
    EXPECT_TRUE(Wed_NumericEditAccepts(U"15e3", 1, U'.'));
}

TEST(WedNumericEdit, ShowsValuesAsPercentGInTheCLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the next setlocale call may overwrite the buffer it returned.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a comma locale where the machine has one
    EXPECT_EQ(Wed_NumericEditText(1e-5), "1E-05");
    EXPECT_EQ(Wed_NumericEditText(0.5), "0.5");
    EXPECT_DOUBLE_EQ(Wed_NumericEditValue("2.25"), 2.25);
    EXPECT_DOUBLE_EQ(Wed_NumericEditValue("x"), 0.0);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WedProgressShades, LightenAndDarkenSkipChannelsThatWouldOverflow)
{
    // The first step moves each channel by 51: 100 becomes 151 or 49. A channel that would leave 0
    // to 255 keeps its value instead of being clamped, so 230 is not lightened and 20 is not
    // darkened. The third step adds 153, and the mid shadow lies halfway between 64 and 128.
    const WedProgressShades shades = Wed_ProgressShades({230, 100, 20}, {64, 64, 64}, {128, 128, 128});
    EXPECT_EQ(shades.lighter1, (WedRgb{230, 151, 71}));
    EXPECT_EQ(shades.darker1, (WedRgb{179, 49, 20}));
    EXPECT_EQ(shades.lighter3, (WedRgb{230, 253, 173}));
    EXPECT_EQ(shades.midShadow, (WedRgb{96, 96, 96}));
}

TEST(WedProgressShades, TheFilledPartFollowsThePosition)
{
    EXPECT_EQ(Wed_ProgressFill(0, 15, 5, 300), 100);
    EXPECT_EQ(Wed_ProgressFill(0, 100, 30, 10), 3);
    EXPECT_EQ(Wed_ProgressFill(0, 100, 150, 10), 10);
    // An empty range has to give 0 and must not divide by its zero width.
    EXPECT_EQ(Wed_ProgressFill(5, 5, 5, 300), 0);
}

TEST(WedTeamColorNames, NameTheEightTeamColoursAndFlagAnyOther)
{
    const char* names[] = {"TEAM_COLOR_BLUE",   "TEAM_COLOR_GREEN",  "TEAM_COLOR_ORANGE", "TEAM_COLOR_PURPLE",
                           "TEAM_COLOR_RED",    "TEAM_COLOR_SALMON", "TEAM_COLOR_TEAL",   "TEAM_COLOR_YELLOW"};
    for (int32_t id = 0; id < 8; ++id)
        EXPECT_STREQ(Wed_TeamColorName(id), names[id]);
    EXPECT_STREQ(Wed_TeamColorName(9), "BUG: NEED COLOR");
    EXPECT_STREQ(Wed_TeamColorName(-1), "BUG: NEED COLOR");
}

} // namespace
