// The game's own scene, built through GameHost and played by its autoplay through the game's
// input (title, matches with attacks and effects, result panel): each frame is labelled with what it
// showed, so the report can say where the worst frame fell.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FrameTimes.h"

namespace engine {
class Engine;
}

namespace bench {

struct GameRun {
    int level = 1;  // the computer's level on both sides ("Very Hard")
    int matches = 2;
    uint64_t seed = 1;
    int maxFrames = 60 * 60 * 20;  // a stop for a run that would not end
    bool paced = false;            // as the game's loop runs: see TimePacedFrame
};

// Plays `run` on `backend` (created by the caller for the host's engine) and returns its frames.
// The save lives in a fresh temporary folder, removed afterwards.
class GameScene {
  public:
    explicit GameScene(const GameRun& run);
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    engine::Engine& GetEngine();
    // Plays until the matches are over; false when the run hit maxFrames first.
    bool Play(TimedBackend& backend, std::vector<FrameRecord>& frames);
    // One more frame of the game on `backend`, through the game's own loop.
    Frame FrameOn(TimedBackend& backend);

  private:
    struct State;
    GameRun run;
    std::unique_ptr<State> state;
};

}  // namespace bench
