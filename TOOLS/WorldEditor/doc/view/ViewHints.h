// What the 3D view does with each hint of the document's UpdateAllViews.
// The view carries the reaction out; the decision is here so that it can be
// checked without a window.
#pragma once

#include "WedHints.h"

struct CViewHintReaction {
    // Copy the rasterizer's current view and projection into the orbit camera
    // (after the program options changed them).
    bool bTakeRasterizerView = false;
    // Apply the orbit camera before redrawing.
    bool bApplyCamera = false;
    // The terrain's cloud shadows follow the show-clouds flag; the clouds move
    // on once at the next drawing.
    bool bCloudShadows = false;
    // Deselect every placed object (the Objects form is going).
    bool bDeselectObjects = false;
    // Set the redraw flag and invalidate the view.
    bool bRedraw = false;

    bool Any() const
    {
        return bTakeRasterizerView || bApplyCamera || bCloudShadows || bDeselectObjects || bRedraw;
    }
};

// The reaction to `hint` sent from `origin`.
CViewHintReaction ViewHintReaction(WedOrigin origin, WedHint hint);
