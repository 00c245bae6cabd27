// Window and context creation: multisampling is asked for first and dropped when the driver refuses it;
// unless the program chose, a software renderer gets the window again without it.
#include "engine/sdl/Window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/sdl/GlCheck.h"

namespace engine::sdl {

namespace {

// Opens an SDL window with a GL context, settling the sample count by trying. The constructor
// starts SDL's video and calls Open, which sets these attributes before creating the window,
// because SDL reads them at that point. If the samples are refused it tries again with none, and
// if the context turns out to be a software renderer it may close the window and open another.
// Only then are the real sample count read, vsync set and the window shown.
void SetAttributes(const WindowOptions& options, int samples) {
    SDL_GL_ResetAttributes();
    if (options.es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace

// A 540 x 960 window in a 1366 x 768 area with a frame of 48 has 720 of height left, so the scale
// is 0.75 and the result 405 x 720. A size that already fits is returned unchanged, and neither
// side of a shrunk one falls below 1.
glm::ivec2 FitWindowSize(glm::ivec2 wanted, glm::ivec2 area, int frame) {
    const glm::vec2 room{static_cast<float>(area.x), static_cast<float>(std::max(1, area.y - frame))};
    const float scale =
        std::min({1.0f, room.x / static_cast<float>(wanted.x), room.y / static_cast<float>(wanted.y)});
    if (scale >= 1.0f) {
        return wanted;
    }
    const glm::vec2 size = glm::vec2(wanted) * scale;
    return {std::max(1, static_cast<int>(std::lround(size.x))),
            std::max(1, static_cast<int>(std::lround(size.y)))};
}

namespace {

// The size to open at: on a display too small for it (a 1366 x 768 laptop and a 540 x 960 window),
// smaller in the same shape. Window managers leave about this much for a title bar and borders.
constexpr int WINDOW_FRAME = 48;
glm::ivec2 OpeningSize(const WindowOptions& options) {
    const glm::ivec2 wanted{options.width, options.height};
    SDL_Rect usable{};
    // When the first display's usable area can't be read or is empty, the wanted size is used as
    // it is.
    if (!options.fitDisplay || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 ||
        usable.h <= 0) {
        return wanted;
    }
    return FitWindowSize(wanted, {usable.w, usable.h}, WINDOW_FRAME);
}

}  // namespace

bool Window::Open(const WindowOptions& options, int asked) {
    // Hidden until the samples are settled: a window opened again for them must not flash.
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    SetAttributes(options, asked);
    const glm::ivec2 size = OpeningSize(options);
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                              size.y, flags);
    if (window != nullptr) {
        context = SDL_GL_CreateContext(window);
        if (context != nullptr) {
            return true;
        }
        // A window without a context is of no use, and clearing the pointer leaves nothing open
        // for the next attempt.
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    spdlog::info("no GL window with {} samples: {}", asked, SDL_GetError());
    return false;
}

// The context goes before the window it was made for. Both pointers are cleared so that Open can
// run again on the same object.
void Window::Close() {
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
}

Window::Window(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("SDL video could not start: ") + SDL_GetError());
    }
    const int asked = options.samples.value_or(GPU_SAMPLES);
    // With 4 samples asked for, a refusal leads to a second try with 0; when 0 was asked for,
    // there is nothing less to try.
    if (!Open(options, asked) && (asked == 0 || !Open(options, 0))) {
        // Copied before SDL is shut down, as that may change its error text. The shutdown is done
        // here because a constructor that throws never reaches the destructor.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("no OpenGL " + std::string(options.es ? "ES 3.0" : "3.3 core") +
                                 " window could be opened: " + error);
    }
    // Copied into a string because the text belongs to the context, which may be closed below
    // while the name is still needed for the log.
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The renderer's name is known only once a context exists, and a window's samples are fixed
    // when it is created, so changing them takes a new window. An explicit choice by the program
    // is left alone.
    if (!options.samples && IsSoftwareRenderer(renderer) && asked != SOFTWARE_SAMPLES) {
        spdlog::info("software renderer {}: {} samples instead of {}, unless asked for", renderer,
                     SOFTWARE_SAMPLES, asked);
        Close();
        if (!Open(options, SOFTWARE_SAMPLES) && !Open(options, 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            throw std::runtime_error(std::string("no OpenGL window could be opened again: ") +
                                     SDL_GetError());
        }
    }
    // What the driver gave, which may differ from what was asked (more, or none at all).
    GLint given = 0;
    glGetIntegerv(GL_SAMPLES, &given);
    samples = given;
    dialect = options.es ? GlslDialect::Es300 : GlslDialect::Core330;
    // The swap interval applies to the current context, so it is set after the last possible
    // reopening.
    SetVsync(options.vsync);
    spdlog::info("GL {} on {}, {} samples ({} {})", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 renderer, samples, options.samples ? "asked for" : "chosen for the renderer:",
                 options.samples.value_or(IsSoftwareRenderer(renderer) ? SOFTWARE_SAMPLES : GPU_SAMPLES));
    if (!options.hidden) {
        SDL_ShowWindow(window);
    }
    CheckGl("context creation");
}

Window::~Window() {
    Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::Size() const {
    glm::ivec2 size;
    SDL_GetWindowSize(window, &size.x, &size.y);
    return size;
}

glm::ivec2 Window::DrawableSize() const {
    glm::ivec2 size;
    SDL_GL_GetDrawableSize(window, &size.x, &size.y);
    return size;
}

void Window::SetVsync(bool on) {
    // A refusal isn't fatal, and it is logged only when sync was wanted.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) {
        spdlog::info("vertical sync not available: {}", SDL_GetError());
    }
}

void Window::Swap() {
    SDL_GL_SwapWindow(window);
}

// Looks for the names anywhere in the string, with case mattering, since drivers add details
// around them. An unlisted renderer counts as a GPU.
bool IsSoftwareRenderer(std::string_view renderer) {
    for (const std::string_view name :
         {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"}) {
        if (renderer.find(name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace engine::sdl
