// OpenGL through libepoxy (OpenGL ES 3.0, that is WebGL 2, in the web build), and the state-error
// check that debug and CI builds run after each stage.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::sdl {

// Logs and throws std::logic_error if GL has recorded an error since the last check; `stage` names
// what was being done. Compiled out when NDEBUG is defined (release builds).
void CheckGl(const char* stage);

}  // namespace engine::sdl
