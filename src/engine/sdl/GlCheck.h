// OpenGL through libepoxy, and the state-error check that debug and CI builds run after each stage.
#pragma once

#include <epoxy/gl.h>

namespace engine::sdl {

// Logs and throws std::logic_error if GL has recorded an error since the last check; `stage` names
// what was being done. Compiled out when NDEBUG is defined (release builds).
void CheckGl(const char* stage);

}  // namespace engine::sdl
