#pragma once

// OpenGL 3.3 core through the system's GL library, or OpenGL ES 3.0 (WebGL 2) in the browser.
// Only calls that OpenGL ES 3.0 also has are used, so that both builds share every renderer.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
