// A linked GL program built from GLSL written in the subset shared by GLSL 3.30 core and GLSL ES 3.00;
// the prelude adds the version line (and precision for ES) so the same sources serve both.
#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/sdl/GlCheck.h"

namespace engine::sdl {

enum class GlslDialect { Core330, Es300 };

// The source with the dialect's version line and defaults in front of it.
std::string WithPrelude(std::string_view source, GlslDialect dialect);

class Shader {
  public:
    // Compiles and links; throws std::runtime_error with the driver's log on failure.
    Shader(std::string_view vertexSource, std::string_view fragmentSource,
           GlslDialect dialect = GlslDialect::Core330);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void Use() const { glUseProgram(program); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(program, name); }
    GLuint Program() const { return program; }

  private:
    GLuint program = 0;
};

}  // namespace engine::sdl
