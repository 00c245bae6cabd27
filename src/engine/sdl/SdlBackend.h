// The desktop backend: an SDL2 window drawn with OpenGL. Polls SDL's events into the engine's input
// (the mouse is the one pointer, the first finger of a touch screen drives it too; keys; typed and
// IME text while a text field has the focus), draws the main camera's view and the canvases, and
// writes requested captures. With `sound` on, Create installs an SdlAudioDevice as the engine's audio
// device and Shutdown (or the destructor) gives the engine back its silent one: the engine must
// outlive the backend.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Backend.h"
#include "engine/DrawList.h"
#include "engine/sdl/Capture.h"
#include "engine/sdl/FrameFences.h"
#include "engine/sdl/Window.h"

union SDL_Event;

namespace engine::sdl {

class Renderer;

class SdlBackend : public Backend {
  public:
    struct Settings {
        WindowOptions window;
        float notchInset = 0.0f;  // pixels cut off the top of the safe area, to try a phone's notch
        // Pixels cut off the other edges (a phone's home bar, rounded corners), as the browser reports.
        float bottomInset = 0.0f;
        float leftInset = 0.0f;
        float rightInset = 0.0f;
        std::filesystem::path imageDirectory;  // where relative image names are found
        bool sound = true;                     // install an SdlAudioDevice as the engine's audio device
        // Keep the loop within FrameFences::MAX_FRAMES_IN_FLIGHT frames of the renderer. Off where the
        // platform bounds the frames itself and a wait would fail (a browser: WebGL cannot block).
        bool boundFramesInFlight = true;
        // Draw and present every frame, also those that would show what the screen shows already
        // (the frame benchmark, demos); off, such frames are left out.
        bool drawEveryFrame = false;
    };

    SdlBackend() : SdlBackend(Settings{}) {}
    explicit SdlBackend(Settings settings);
    ~SdlBackend() override;

    bool Create(Engine& engine) override;
    bool BeginFrame(Engine& engine) override;
    bool Draw(Engine& engine) override;
    void Present() override;
    bool Capture(const std::string& path) override;
    void Shutdown() override;
    glm::ivec2 ScreenSize() const override;

    // Translates one SDL event into the engine's input; false when it asks the program to end.
    bool HandleEvent(Engine& engine, const SDL_Event& event);
    // The IME's composition in progress (shown by the IME itself on most systems), empty when none.
    const std::string& Composition() const { return composition; }
    Settings& GetSettings() { return settings; }
    // What the screen shows: the list of the last frame drawn (equal to the last frame's when left out).
    const DrawList& LastDrawList() const { return list; }
    Window* GetWindow() const { return window.get(); }
    const Renderer* GetRenderer() const { return renderer.get(); }
    // Presented frames the renderer may not have finished yet (at most FrameFences::MAX_FRAMES_IN_FLIGHT).
    int FramesInFlight() const { return fences != nullptr ? fences->InFlight() : 0; }

  private:
    glm::vec2 ToScreen(float windowX, float windowY) const;
    void UpdateScreen(Engine& engine);
    void UpdateTextInput(Engine& engine);

    Settings settings;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<FrameFences> fences;  // with the window's context
    DrawList list;                        // the frame shown
    DrawList next;                        // the frame being built, compared with the one shown
    glm::ivec2 shownSize{0};
    uint64_t shownLateFonts = 0;     // Fonts::LateFontsGeneration() of the frame shown
    bool redraw = true;              // the screen's content may be lost (new or exposed window): draw in full
    std::optional<Pixels> captured;  // the last drawn frame, read back when a capture was requested
    std::optional<int64_t> finger;   // the touch that drives the pointer
    bool textInput = false;
    Engine* audioEngine = nullptr;  // the engine whose audio device this backend installed
    std::string composition;
};

}  // namespace engine::sdl
