// The seam between the engine and a platform: window or virtual screen, events, drawing, capture.
//
// Engine::RunFrame calls, per frame: BeginFrame, (the engine's Step), Draw, Present when Draw drew, then
// Capture for each capture requested during the frame. Create comes once before the first frame, Shutdown
// once after the last.
#pragma once

#include <string>

#include <glm/glm.hpp>

namespace engine {

class Engine;

class Backend {
  public:
    virtual ~Backend() = default;
    // Opens the window / context and tells the engine the screen size and safe area
    // (engine.GetScreen()). False when the platform cannot be set up.
    virtual bool Create(Engine& engine) = 0;
    // Polls the platform's events into engine.GetInput() (PushEvent) and updates the screen size on
    // resize. False when the program should end (window closed).
    virtual bool BeginFrame(Engine& engine) = 0;
    // Draws the scene through the main camera, then every canvas's interface elements above it. A backend
    // may leave out a frame that would show exactly what the screen shows already (false: nothing drawn,
    // nothing to present); it draws whenever a capture is pending.
    virtual bool Draw(Engine& engine) = 0;
    // Shows the frame just drawn.
    virtual void Present() = 0;
    // Writes the frame just drawn to `path` as PNG; false (and logged) on failure.
    virtual bool Capture(const std::string& path) = 0;
    // Releases the platform; the backend may be created again afterwards.
    virtual void Shutdown() = 0;
    // Current drawable size in pixels.
    virtual glm::ivec2 ScreenSize() const = 0;
};

}  // namespace engine
