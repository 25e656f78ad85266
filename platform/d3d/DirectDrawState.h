// What a DirectDraw object shares with the surfaces it made: the window of its
// cooperative level, the display mode in force and the gamma ramp of the
// primary surface.  Surfaces keep it alive after the object itself is gone.
#pragma once

#include "D3DTypes.h"

#include <cstdint>

class D3DWindow;

struct DirectDrawState {
    D3DWindow* window = nullptr;
    DWORD cooperativeFlags = 0;
    bool exclusive = false;
    // A mode set with SetDisplayMode while exclusive; 0 x 0 while the desktop's mode is in force.
    DWORD modeWidth = 0;
    DWORD modeHeight = 0;
    DWORD modeBits = 0;
    // The ramp the primary shows with; identity leaves presents untouched.
    DDGAMMARAMP gamma;
    bool gammaIdentity = true;
};
