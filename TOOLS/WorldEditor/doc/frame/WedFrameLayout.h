// The main frame's measures: which picture size the toolbar uses on a screen of
// a given width, the size of its buttons and the rectangles of their tool tips,
// and where the status bar's three panes end.
#pragma once

#include <array>
#include <cstdint>

struct WedRect {
    int32_t left, top, right, bottom;
    bool operator==(const WedRect&) const = default;
};

struct WedToolbarStrip {
    int32_t bitmapId;  // the strip's resource number (283, 281, 280, 277)
    int32_t imageSize; // its square pictures' side in pixels (24, 30, 36, 42)
    bool operator==(const WedToolbarStrip&) const = default;
};

// The strip for a screen `screenWidth` pixels wide: up to 640 the 24-pixel
// strip, up to 800 the 30-pixel, up to 1024 the 36-pixel, above the 42-pixel.
WedToolbarStrip Wed_ToolbarStripFor(int32_t screenWidth);

// The four picture sizes, smallest first.
constexpr std::array<int32_t, 4> kWedToolbarImageSizes = {24, 30, 36, 42};
// The 30-pixel strip also gives the History window's step icons.
constexpr int32_t kWedStepIconSize = 30;
// Pictures in each strip; the toolbar shows the first 18.
constexpr int32_t kWedStripImageCount = 19;

struct WedSize {
    int32_t width, height;
    bool operator==(const WedSize&) const = default;
};

// A toolbar button for pictures of side s: (s + 7) x (s + 6).
constexpr WedSize Wed_ToolbarButtonSize(int32_t imageSize)
{
    return {imageSize + 7, imageSize + 6};
}

// The tool-tip rectangle of button i (1..18) on the toolbar: x from
// (i - 1)(s + 7) to i(s + 7), y from 0 to s + 6.
WedRect Wed_ToolTipRect(int32_t button, int32_t imageSize);

// Where the status bar's panes end for a client `clientWidth` wide:
// width - 400, width - 300 and the right edge.
std::array<int32_t, 3> Wed_StatusPaneEnds(int32_t clientWidth);
// The same as pane widths (the message pane, then panes 1 and 2); a pane never
// gets a negative width on a narrow frame.
std::array<int32_t, 3> Wed_StatusPaneWidths(int32_t clientWidth);

// The left pane's width: the tool forms are laid out for it.
constexpr int32_t kWedFormPaneWidth = 192;
