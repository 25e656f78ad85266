// The main frame's measures: which picture size the toolbar uses on a screen of
// a given width.  (The toolkit sizes the buttons, places their tool tips and
// lays out the status bar's panes.)
#pragma once

#include <array>
#include <cstdint>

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

// The left pane's width: the tool forms are laid out for it.
constexpr int32_t kWedFormPaneWidth = 192;
