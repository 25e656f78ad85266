/*
 * Holds the rules behind small controls: filtering of typed numbers, conversion between numbers
 * and text, colour shades, bar fill and a name table. The typing filter judges one character
 * against the text already there, so an unfinished number such as "1E" can stand;
 * Wed_NumericEditValue then reads as much of the start as strtod understands. Both conversions use
 * the same "C" locale, so text written by one can be read by the other.
 */
#include "WedControlRules.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

bool IsExponentMark(char32_t c)
{
    return c == U'e' || c == U'E';
}

// A "C" locale for the number conversions, made once (GTK sets the process
// locale to the user's, whose decimal mark may be a comma).
locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

bool Wed_NumericEditAccepts(const std::u32string& text, size_t caret, char32_t c)
{
    // A caret past the end counts as the end, which keeps text[caret - 1] in range.
    caret = std::min(caret, text.size());
    if (c >= U'0' && c <= U'9')
        return true;
    if (c == U'-') {
        if (caret > 0)
            return IsExponentMark(text[caret - 1]);
        return text.empty() || text[0] != U'-';
    }
    if (c == U'.') {
        if (text.find(U'.') != std::u32string::npos)
            return false;
        // Only marks before the caret matter: "1E5" takes a point at caret 1 but not at caret 3.
        return std::none_of(text.begin(), text.begin() + std::ptrdiff_t(caret), IsExponentMark);
    }
    if (IsExponentMark(c)) {
        if (caret == 0 || (caret == 1 && text[0] == U'-'))
            return false;
        return std::none_of(text.begin(), text.end(), IsExponentMark);
    }
    return false;
}

std::string Wed_NumericEditText(double value)
{
    // uselocale switches the calling thread only, and the old locale must be put back before
    // returning.
    locale_t previous = uselocale(CLocale());
    char buffer[64];
    // %G keeps six significant digits, so 1234567 shows as 1.23457E+06.
    std::snprintf(buffer, sizeof buffer, "%G", value);
    uselocale(previous);
    return buffer;
}

double Wed_NumericEditValue(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, CLocale());
}

WedRgb Wed_Lighten(WedRgb c)
{
    // 204 becomes 255, while 205 would pass the limit and stays 205.
    auto up = [](int32_t v) { return v + 51 <= 255 ? v + 51 : v; };
    return {up(c.r), up(c.g), up(c.b)};
}

WedRgb Wed_Darken(WedRgb c)
{
    auto down = [](int32_t v) { return v >= 51 ? v - 51 : v; };
    return {down(c.r), down(c.g), down(c.b)};
}

WedProgressShades Wed_ProgressShades(WedRgb base, WedRgb darkShadow, WedRgb buttonShadow)
{
    WedProgressShades shades{};
    shades.base = base;
    shades.lighter1 = Wed_Lighten(base);
    shades.lighter2 = Wed_Lighten(shades.lighter1);
    shades.lighter3 = Wed_Lighten(shades.lighter2);
    shades.darker1 = Wed_Darken(base);
    shades.darker2 = Wed_Darken(shades.darker1);
    shades.darkShadow = darkShadow;
    shades.buttonShadow = buttonShadow;
    // The shift rounds down: button 160 and dark 105 differ by -55, which halves to -28 and gives
    // 132.
    auto mid = [](int32_t button, int32_t dark) { return button + ((dark - button) >> 1); };
    shades.midShadow = {mid(buttonShadow.r, darkShadow.r), mid(buttonShadow.g, darkShadow.g),
                        mid(buttonShadow.b, darkShadow.b)};
    return shades;
}

int32_t Wed_ProgressFill(int32_t low, int32_t high, int32_t position, int32_t length)
{
    if (high <= low || length <= 0)
        return 0;
    // Widened to 64 bits because the differences and the product can exceed 32. Position 1 of 0..3
    // on 100 pixels fills 33.
    const int64_t filled = (int64_t(position) - low) * length / (int64_t(high) - low);
    return int32_t(std::clamp<int64_t>(filled, 0, length));
}

const char* Wed_TeamColorName(int32_t id)
{
    static const char* const kNames[] = {"TEAM_COLOR_BLUE",   "TEAM_COLOR_GREEN",  "TEAM_COLOR_ORANGE",
                                         "TEAM_COLOR_PURPLE", "TEAM_COLOR_RED",    "TEAM_COLOR_SALMON",
                                         "TEAM_COLOR_TEAL",   "TEAM_COLOR_YELLOW"};
    if (id < 0 || id > 7)
        return "BUG: NEED COLOR";
    return kNames[id];
}
