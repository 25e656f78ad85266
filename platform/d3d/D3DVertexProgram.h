// The build of the layer's GLSL 1.20 vertex programs.  A program's text is
// its own declarations and the start of its main(), which sets `eye` (the
// camera-space position) and `normal`; the build puts the units' coordinate
// generation (`Generated`) ahead of it and closes main()
// with one line per texture unit that hands on the unit's coordinates (the
// given or generated ones, through the unit's texture matrix, which holds the
// stage's texture transform).
#pragma once

#include "D3DGL.h"

#include <cstdint>

// The program built from `body` for `units` texture units (a `texGen` array
// of that many modes is declared ahead of it), with `attribute` bound to
// `attributeLocation` when one is named; 0 where the context has no GLSL
// 1.20 or the text does not compile or link (the GL error is cleared).
GLuint D3DBuildVertexProgram(const char* body, uint32_t units, const char* attribute = nullptr,
                             GLuint attributeLocation = 0);
