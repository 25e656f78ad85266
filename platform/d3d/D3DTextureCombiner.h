// How one Direct3D texture stage becomes one texture unit of GL's
// fixed-function combiner (GL_COMBINE): the colour and alpha operations with
// their arguments turned into GL's combine functions, sources, operands and
// scales.  Operations GL's combiner cannot express exactly (those that add a
// product to an argument) use GL_MODULATE_ADD_ATI when the renderer has it and
// the nearest plain function when not.  GL's combiner has no source for the
// vertex specular colour; D3DTA_SPECULAR reads the diffuse colour instead.
#pragma once

#include "D3DDrawTypes.h"

#include <cstdint>

struct D3DCombineChannel {
    uint32_t function = 0; // GL_REPLACE, GL_MODULATE, ...
    uint32_t source[3] = {};
    uint32_t operand[3] = {};
    float scale = 1.0f;
};

struct D3DCombine {
    D3DCombineChannel rgb;
    D3DCombineChannel alpha;
};

// The unit set-up of a stage whose colour operation is not D3DTOP_DISABLE.
// With `modulateAdd` false GL_MODULATE_ADD_ATI is not used.
D3DCombine D3DBuildCombine(DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1,
                           DWORD alphaArg2, bool modulateAdd);

// True when the colour operation ends the stages (disable, or no operation Direct3D knows).
bool D3DStageEndsChain(DWORD colorOp);
