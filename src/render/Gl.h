#pragma once

// OpenGL 3.3 core through the system's GL library. Only calls that OpenGL ES 3.0 also has are
// used, so that a phone build can swap this header for <GLES3/gl3.h>.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
