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
    kRedraw = 3,
    kShowFlags = 4,
    kCloudDisplay = 6,
    kClosing = 7,
    kObjectsFormDestroyed = 8,
    kTagPointsFirst = 9, // 9 to 12: tag and camera points
    kTagPointAdded = 9,
    kTagPointChanged = 10,
    kTagPointRemoved = 11,
    kTagPointsLast = 12,
    kSoundPointsFirst = 13, // 13 to 15: sound points
    kSoundPointAdded = 13,
    kSoundPointChanged = 14,
    kSoundPointsLast = 15,
    kLightsFirst = 16, // 16 to 18: lights
    kLightAdded = 16,
    kLightChanged = 17,
    kLightsLast = 18,
    kMapCreatedOrOpened = 19,
    kCameraFitted = 20,
    kProgramOptions = 22,
    kToolChanged = 23,
    kEyeDropperColor = 24,
    kForestPaintStep = 26,
    kRasterViewChanged = 28,
    kPickMode = 29,
};
