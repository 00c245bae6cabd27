// GL error checks: a recorded error is a bug in our drawing code, so it stops the program loudly.
#include "engine/sdl/GlCheck.h"

#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

namespace engine::sdl {

void CheckGl([[maybe_unused]] const char* stage) {
#ifndef NDEBUG
    std::string errors;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        errors += (errors.empty() ? "" : ", ") + std::to_string(e);
    }
    if (!errors.empty()) {
        spdlog::error("GL error {} after {}", errors, stage);
        throw std::logic_error("GL error " + errors + " after " + stage);
    }
#endif
}

}  // namespace engine::sdl
