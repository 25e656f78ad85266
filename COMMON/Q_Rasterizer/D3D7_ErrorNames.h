// The symbolic names of Direct3D and DirectDraw results, for messages.
#pragma once

#include "d3d/D3DResults.h"

class Q_String;

// The Direct3D name of the code, or "Unknown D3D error".
const char16_t* D3D7_GetD3DErrorName(HRESULT result);
// The DirectDraw name of the code, or "Unknown DDraw error".
const char16_t* D3D7_GetDDErrorName(HRESULT result);
// The Direct3D name when there is one, else the DirectDraw answer.
void D3D7_GetErrorText(HRESULT result, Q_String* text);
