// The dialogs' data exchange checks: what a field accepts and the message a
// refused value shows (the framework's texts from the string table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A refused field: the control to give the focus to, and the message.
struct WedFieldError {
    uint32_t control = 0;
    uint32_t stringId = 0;
    std::string text;
};

// The integer typed into a field: optional sign and decimal digits, blanks
// around allowed; nothing for any other text or a number beyond 32 bits.
std::optional<int32_t> Wed_ParseInt(std::string_view text);
std::optional<uint32_t> Wed_ParseUInt(std::string_view text);

// The value lies in min..max, else "Please enter an integer between %1 and %2.".
std::optional<WedFieldError> Wed_CheckIntRange(uint32_t control, int64_t value, int64_t min, int64_t max);
// The text is an integer in min..max (the framework's two-step check: "Please
// enter an integer." for no integer at all).
std::optional<WedFieldError> Wed_CheckIntText(uint32_t control, std::string_view text, int64_t min, int64_t max,
                                              int32_t* value);
// At most maxChars characters (UTF-8 text counted in characters), else
// "Please enter no more than %1 characters.".
std::optional<WedFieldError> Wed_CheckTextLength(uint32_t control, std::string_view text, uint32_t maxChars);
