#include "WedCommandIds.h"

namespace {

// The toolkit's own ids, which the program never uses for its commands.
constexpr int32_t kReservedFirst = 4999, kReservedLast = 5999;
// Window ids from here up are the moved ranges below.
constexpr int32_t kMovedFirst = 0x6000;

// The ranges of command ids above the toolkit's limit, each moved down into a
// window-id range of the same length.
struct MovedRange {
    int32_t first, last, windowFirst;
};
constexpr MovedRange kMovedRanges[] = {
    {0x8000, 0x87FF, 0x6000}, // the program's commands (32773 .. 32846) and its popup menus
    {0xE000, 0xE7FF, 0x6800}, // the framework's File, Edit and application commands (57600 ..)
    {0xF800, 0xFFFF, 0x7000}, // Program Options (65535)
};

} // namespace

int32_t Wed_WindowIdOf(int32_t command)
{
    if (command > 0 && command < kMovedFirst)
        return command >= kReservedFirst && command <= kReservedLast ? -1 : command;
    for (const MovedRange& range : kMovedRanges)
        if (command >= range.first && command <= range.last)
            return command - range.first + range.windowFirst;
    return -1;
}

int32_t Wed_CommandOfWindowId(int32_t windowId)
{
    if (windowId > 0 && windowId < kMovedFirst)
        return windowId >= kReservedFirst && windowId <= kReservedLast ? -1 : windowId;
    for (const MovedRange& range : kMovedRanges)
        if (windowId >= range.windowFirst && windowId <= range.windowFirst + (range.last - range.first))
            return windowId - range.windowFirst + range.first;
    return -1;
}
