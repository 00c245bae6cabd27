// A small scene that shows the engine and its desktop backend at work without the game: a lit piece to
// drag over a board, particles, a panel fading in with English and Japanese text, a moving bar, and
// buttons that play a sound and switch the music.
#pragma once

#include <string>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace demo {

struct DemoOptions {
    bool vsync = true;
    int frames = 0;       // stop after this many frames; 0: run until the window is closed
    std::string capture;  // write the last frame here as PNG (with `frames`)
};

// Builds the demo scene into `engine` and returns its root.
engine::SceneObject& BuildDemoScene(engine::Engine& engine);

// Opens the window and runs the demo; the process exit code (0 when all went well).
int RunEngineDemo(const DemoOptions& options);

}  // namespace demo
