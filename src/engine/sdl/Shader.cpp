// Shader compilation with the shared prelude.
#include "engine/sdl/Shader.h"

#include <stdexcept>
#include <vector>

namespace engine::sdl {

namespace {

// Builds a GL program from two GLSL sources, throwing with the driver's log if a stage does not
// compile or link. The constructor puts the dialect's prelude before each source, compiles both
// through Compile and links them. GL objects are plain numbers with no owner until the constructor
// finishes, so each failure path deletes what it has made before throwing.
GLuint Compile(GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed char, so an empty log still reads as a valid string.
        std::vector<char> log(size_t(std::max(length, 1)));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        glDeleteShader(shader);
        throw std::runtime_error(std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 " shader failed to compile: " + log.data());
    }
    return shader;
}

}  // namespace

std::string WithPrelude(std::string_view source, GlslDialect dialect) {
    std::string out =
        dialect == GlslDialect::Core330 ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
    // Makes the driver count lines from the start of the source, so the line numbers in its log
    // ignore the prelude.
    out += "#line 1\n";
    out += source;
    return out;
}

Shader::Shader(std::string_view vertexSource, std::string_view fragmentSource, GlslDialect dialect) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, WithPrelude(vertexSource, dialect));
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, WithPrelude(fragmentSource, dialect));
    } catch (...) {
        // The vertex shader is already compiled and nothing else would delete it.
        glDeleteShader(vs);
        throw;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached is only marked here, and goes when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(size_t(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        // The destructor does not run when a constructor throws.
        glDeleteProgram(program);
        throw std::runtime_error(std::string("shader program failed to link: ") + log.data());
    }
    CheckGl("shader link");
}

Shader::~Shader() {
    glDeleteProgram(program);
}

}  // namespace engine::sdl
