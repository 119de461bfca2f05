// The OpenGL ES 3.0 functions the renderer uses: through libepoxy on the desktop (which finds ES 3.0
// or GL 3.3 core at run time), and WebGL 2's own bindings in the browser build.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
