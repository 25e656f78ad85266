#include "WedFrameLayout.h"

#include <algorithm>

WedToolbarStrip Wed_ToolbarStripFor(int32_t screenWidth)
{
    if (screenWidth <= 640)
        return {283, 24};
    if (screenWidth <= 800)
        return {281, 30};
    if (screenWidth <= 1024)
        return {280, 36};
    return {277, 42};
}

WedRect Wed_ToolTipRect(int32_t button, int32_t imageSize)
{
    const WedSize size = Wed_ToolbarButtonSize(imageSize);
    return {(button - 1) * size.width, 0, button * size.width, size.height};
}

std::array<int32_t, 3> Wed_StatusPaneEnds(int32_t clientWidth)
{
    return {clientWidth - 400, clientWidth - 300, clientWidth};
}

std::array<int32_t, 3> Wed_StatusPaneWidths(int32_t clientWidth)
{
    const std::array<int32_t, 3> ends = Wed_StatusPaneEnds(clientWidth);
    const int32_t first = std::max(ends[0], 0);
    const int32_t second = std::max(ends[1] - std::max(ends[0], 0), 0);
    const int32_t third = std::max(ends[2] - std::max(ends[1], 0), 0);
    return {first, second, third};
}
