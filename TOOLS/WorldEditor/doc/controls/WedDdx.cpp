/*
 * Parses dialog text into integers and checks values and lengths against limits. An empty result
 * means refusal from the parsers but acceptance from the checks. ParseWide works in 64 bits, and
 * the two public parsers narrow its result only after a range test. A refusal carries the control,
 * the string id and the finished message.
 */
#include "WedDdx.h"

#include "WedStrings.h"

#include <charconv>
#include <limits>

namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<int64_t> ParseWide(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The limit of 11 characters after the sign keeps the value far inside 64 bits. Leading zeros
    // count towards it.
    if (text.empty() || text.size() > 11)
        return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end test is what refuses "12a".
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<int32_t> Wed_ParseInt(std::string_view text)
{
    std::optional<int64_t> value = ParseWide(text);
    // The wide value lets -2147483648 through, although its magnitude alone doesn't fit in
    // int32_t.
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*value);
}

std::optional<uint32_t> Wed_ParseUInt(std::string_view text)
{
    std::optional<int64_t> value = ParseWide(text);
    if (!value || *value < 0 || *value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return uint32_t(*value);
}

std::optional<WedFieldError> Wed_CheckIntRange(uint32_t control, int64_t value, int64_t min, int64_t max)
{
    if (value >= min && value <= max)
        return std::nullopt;
    std::string low = std::to_string(min), high = std::to_string(max);
    return WedFieldError{control, IDS_DDX_INT_RANGE, Wed_FormatStringId(IDS_DDX_INT_RANGE, {low, high})};
}

std::optional<WedFieldError> Wed_CheckIntText(uint32_t control, std::string_view text, int64_t min, int64_t max,
                                              int32_t* value)
{
    std::optional<int32_t> parsed = Wed_ParseInt(text);
    if (!parsed)
        return WedFieldError{control, IDS_DDX_INT, std::string(Wed_GetString(IDS_DDX_INT))};
    // Stored before the range check, so the caller receives the number even when it is refused as
    // out of range; a null pointer skips this.
    if (value)
        *value = *parsed;
    return Wed_CheckIntRange(control, *parsed, min, max);
}

std::optional<WedFieldError> Wed_CheckTextLength(uint32_t control, std::string_view text, uint32_t maxChars)
{
    uint32_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++chars;
    if (chars <= maxChars)
        return std::nullopt;
    return WedFieldError{control, IDS_DDX_STRING_SIZE,
                         Wed_FormatStringId(IDS_DDX_STRING_SIZE, {std::to_string(maxChars)})};
}
