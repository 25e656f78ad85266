// The update hints of the editor: every UpdateAllViews call names who sends it
// (the origin) and what changed (the code).  The views switch on these names;
// no number is written anywhere else.
#pragma once

#include <cstdint>

// Who sends a hint.
enum class WedOrigin : int32_t {
    kToolForm0 = 0,   // some tool form views
    kDocument = 1,    // the document and the rasterizer's view callback
    kToolForm2 = 2,
    kToolForm3 = 3,
    kToolForm4 = 4,
    kRasterView = 5,  // the 3D view, its tools and the history steps
    kToolForm8 = 8,
    kMainFrame = 9,
};

// What changed.
enum class WedHint : int32_t {
    kFormRedrew = 0,            // a form view redrew (forest, rice, colour paint)
    kRedraw = 3,
    kShowFlags = 4,
    kCloudDisplay = 6,
    kClosing = 7,               // the frame is closing: forms save their brush palettes
    kObjectsFormDestroyed = 8,
    kTagPointAdded = 9,         // a tag or camera point was added
    kTagPointsBoxSelected = 10,
    kTagPointsRemoved = 11,     // tag or camera points removed
    kTagSelectionChanged = 12,
    kSoundPointsPicked = 13,    // sound points picked or added
    kSoundPointsBoxSelected = 14,
    kSoundPointsChanged = 15,   // sound points removed or edited
    kLightsChanged = 16,        // light selection or lights changed
    kLightsBoxSelected = 17,
    kLightRemoved = 18,
    kMapCreatedOrOpened = 19,
    kCameraFitted = 20,
    kProgramOptions = 22,
    kToolChanged = 23,
    kEyeDropperColor = 24,
    kForestPaintStep = 26,
    kRasterViewChanged = 28,
    kPickMode = 29,
};
