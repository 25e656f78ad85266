// What the editor's small custom controls decide, apart from drawing: which
// characters the numeric edit takes, how it shows and reads a number, the
// shades of the progress bar and how much of it is filled, and the team-colour
// combo's names.
#pragma once

#include <cstdint>
#include <string>

// Numeric edit: whether the character typed at `caret` (a character index) in
// `text` is taken.  Digits always; '-' first (when the text does not start with
// one) or right after an exponent mark; '.' once and never in the exponent;
// 'e' or 'E' once, not first and not right after a leading '-'.  Backspace is
// the caller's (it always passes); anything else is dropped.
bool Wed_NumericEditAccepts(const std::u32string& text, size_t caret, char32_t c);
// The text the numeric edit shows for a value ("%G" in the C locale).
std::string Wed_NumericEditText(double value);
// The value of the numeric edit's text (strtod in the C locale; 0 for none).
double Wed_NumericEditValue(const std::string& text);

// A colour in the order the controls keep it: red in the lowest byte, then
// green and blue.
struct WedRgb {
    int32_t r, g, b;
    bool operator==(const WedRgb&) const = default;
};

// Each channel 51 lighter where that stays within 255 (others unchanged).
WedRgb Wed_Lighten(WedRgb c);
// Each channel 51 darker where it is at least 51 (others unchanged).
WedRgb Wed_Darken(WedRgb c);

// The shaded progress bar's colours for a base colour and the system's dark
// shadow and button shadow colours.
struct WedProgressShades {
    WedRgb base, lighter1, lighter2, lighter3, darker1, darker2, darkShadow, midShadow, buttonShadow;
};
WedProgressShades Wed_ProgressShades(WedRgb base, WedRgb darkShadow, WedRgb buttonShadow);

// How many pixels of a bar `length` long are filled at `position` of
// low..high; 0 for an empty range (nothing to show) and never beyond the bar.
int32_t Wed_ProgressFill(int32_t low, int32_t high, int32_t position, int32_t length);

// The team-colour combo's name of a team colour id: "TEAM_COLOR_BLUE" ..
// "TEAM_COLOR_YELLOW" for 0..7, "BUG: NEED COLOR" for any other.
const char* Wed_TeamColorName(int32_t id);
