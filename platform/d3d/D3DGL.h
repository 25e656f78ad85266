// The OpenGL declarations the layer draws with (compatibility profile, fixed
// function, framebuffer objects), in one place.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
