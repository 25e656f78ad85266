/*
 * Maps a document hint to the set of things the view must do, as a switch that keeps no state.
 * Each hint handled here asks for a redraw, and the sender's origin matters only when the Objects
 * form goes.
 */
#include "ViewHints.h"

CViewHintReaction ViewHintReaction(WedOrigin origin, WedHint hint)
{
    CViewHintReaction reaction;
    switch (hint) {
    case WedHint::kRedraw:
    case WedHint::kEyeDropperColor:
    case WedHint::kPickMode:
        reaction.bRedraw = true;
        break;
    case WedHint::kShowFlags:
        reaction.bApplyCamera = true;
        reaction.bRedraw = true;
        break;
    case WedHint::kCloudDisplay:
    case WedHint::kMapCreatedOrOpened:
        reaction.bCloudShadows = true;
        reaction.bRedraw = true;
        break;
    case WedHint::kObjectsFormDestroyed:
        // Only the Objects form's own hint deselects.
        reaction.bDeselectObjects = origin == WedOrigin::kToolForm4;
        reaction.bRedraw = true;
        break;
    case WedHint::kProgramOptions:
        reaction.bTakeRasterizerView = true;
        reaction.bApplyCamera = true;
        reaction.bRedraw = true;
        break;
    // Other hints leave all flags false, so Any() returns false for them.
    default:
        break;
    }
    return reaction;
}
