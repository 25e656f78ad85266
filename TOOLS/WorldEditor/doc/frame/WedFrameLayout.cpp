/*
 * The width limits are inclusive: 1024 gives 36-pixel pictures, 1025 gives 42.
 */
#include "WedFrameLayout.h"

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
