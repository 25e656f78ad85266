#include "ViewHints.h"

CViewHintReaction ViewHintReaction(int nOrigin, int nCode)
{
    CViewHintReaction reaction;
    switch (nCode) {
    case 3:  // redraw
    case 24: // the eye dropper picked a colour
    case 29: // pick mode set or reset
        reaction.bRedraw = true;
        break;
    case 4: // show flags changed
        reaction.bApplyCamera = true;
        reaction.bRedraw = true;
        break;
    case 6:  // cloud display changed
    case 19: // map created or opened
        reaction.bCloudShadows = true;
        reaction.bRedraw = true;
        break;
    case 8: // the Objects form is being destroyed: only its own hint deselects
        reaction.bDeselectObjects = nOrigin == 4;
        reaction.bRedraw = true;
        break;
    case 22: // program options changed
        reaction.bTakeRasterizerView = true;
        reaction.bApplyCamera = true;
        reaction.bRedraw = true;
        break;
    default:
        break;
    }
    return reaction;
}
