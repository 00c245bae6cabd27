// The desktop window with its OpenGL 3.3 core context (or GLSL ES 3.00 capable ES 3.0 context).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/sdl/Shader.h"

struct SDL_Window;

namespace engine::sdl {

struct WindowOptions {
    std::string title;  // named by the program
    int width = 540;    // portrait, as on a phone
    int height = 960;
    bool vsync = true;
    // Multisampling, used when the driver offers it; 0 for none. None: chosen for the renderer,
    // GPU_SAMPLES on a GPU and SOFTWARE_SAMPLES on a software renderer, which pays for every sample
    // on the CPU.
    std::optional<int> samples;
    bool hidden = false;
    bool es = false;  // an OpenGL ES 3.0 context instead of 3.3 core
    // Shrink the size, keeping its shape, until the window with its frame fits the display's usable
    // area (the screen less panels and docks); off when the size was asked for.
    bool fitDisplay = false;
};

// The largest size of `wanted`'s shape, no larger than it, within `area` less `frame` (the window
// manager's title bar and borders, taken from the height).
glm::ivec2 FitWindowSize(glm::ivec2 wanted, glm::ivec2 area, int frame);

class Window {
  public:
    static constexpr int GPU_SAMPLES = 4;
    static constexpr int SOFTWARE_SAMPLES = 0;

    // Initialises SDL's video, opens the window and makes its context current; throws
    // std::runtime_error naming SDL's error when no window or GL context can be had.
    explicit Window(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size in window coordinates (mouse positions) and in pixels (drawing); they differ on high-DPI screens.
    glm::ivec2 Size() const;
    glm::ivec2 DrawableSize() const;
    // The samples the driver really gave the window's framebuffer (0: none).
    int Samples() const { return samples; }
    GlslDialect Dialect() const { return dialect; }
    void SetVsync(bool on);
    void Swap();
    SDL_Window* Handle() const { return window; }

  private:
    // Opens the window and its context with `samples`; false (nothing open) when the driver refuses.
    bool Open(const WindowOptions& options, int samples);
    void Close();

    SDL_Window* window = nullptr;
    void* context = nullptr;
    int samples = 0;
    GlslDialect dialect = GlslDialect::Core330;
};

// Whether GL_RENDERER names a software renderer (Mesa's llvmpipe, softpipe or swrast, SwiftShader).
bool IsSoftwareRenderer(std::string_view renderer);

}  // namespace engine::sdl
