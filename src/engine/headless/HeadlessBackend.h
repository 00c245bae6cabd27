// The test backend: a fixed virtual screen, injected input, manual frame stepping, nothing drawn (a
// test sees what a frame would draw through BuildDrawList, engine/DrawList.h).
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Backend.h"
#include "engine/Input.h"

namespace engine {

class Engine;

class HeadlessBackend : public Backend {
  public:
    struct Settings {
        int width = 540;
        int height = 960;
        float safeTop = 0.0f;  // simulated notch, pixels
        float safeBottom = 0.0f;
        float safeLeft = 0.0f;
        float safeRight = 0.0f;
    };

    // Creates the backend on `engine` at once (Create), with its screen and a real-time clock that counts
    // the stepped deltas. It must not outlive the engine.
    explicit HeadlessBackend(Engine& engine) : HeadlessBackend(engine, Settings{}) {}
    HeadlessBackend(Engine& engine, Settings settings);
    ~HeadlessBackend() override;

    // --- Injected input (screen pixels, bottom-left origin), delivered in the next frame ---
    void PointerDown(glm::vec2 position);
    void PointerMove(glm::vec2 position);
    void PointerUp(glm::vec2 position);
    void KeyDown(Key key);
    void KeyUp(Key key);
    // Both key events, delivered in the same frame.
    void PressKey(Key key);
    void TypeText(std::string utf8);
    // Press at `from`, `steps` moves towards `to` (one frame each), release at `to` in one more frame.
    void Drag(glm::vec2 from, glm::vec2 to, int steps = 5, float dt = 1.0f / 60.0f);
    // Press and release at one point in the next frame.
    void Click(glm::vec2 position, float dt = 1.0f / 60.0f);

    // --- Frame stepping ---
    // One frame of `dt` seconds (unscaled), drawn (as nothing) and presented.
    void Step(float dt = 1.0f / 60.0f);
    void StepFrames(int frames, float dt = 1.0f / 60.0f);
    // Frames of `dt` until at least `seconds` of unscaled time have passed.
    void StepSeconds(double seconds, float dt = 1.0f / 60.0f);

    // --- What would have been shown ---
    int FramesDrawn() const { return framesDrawn_; }
    // PNG paths the engine asked to capture, in order (no file is written).
    const std::vector<std::string>& Captures() const { return captures_; }

    // Backend
    bool Create(Engine& engine) override;
    bool BeginFrame(Engine& engine) override;
    bool Draw(Engine& engine) override;
    void Present() override {}
    bool Capture(const std::string& path) override;
    void Shutdown() override {}
    glm::ivec2 ScreenSize() const override { return {settings_.width, settings_.height}; }

  private:
    Engine& engine_;
    Settings settings_;
    std::vector<InputEvent> pending_;
    std::vector<std::string> captures_;
    double realTime_ = 0.0;
    int framesDrawn_ = 0;
};

}  // namespace engine
