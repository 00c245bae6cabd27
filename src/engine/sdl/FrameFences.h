// Bounds the frames the program may queue ahead of the renderer. Some drivers (Mesa's software
// renderer behind SDL's offscreen driver) return from a swap at once and queue frames without end:
// memory grows and a frame, much later, waits for all of them. A fence after each presented frame,
// waited on once more than `maxInFlight` are unfinished, keeps the loop close behind the renderer
// while letting the next frame be prepared as the last one is drawn.
#pragma once

#include <deque>

#include "engine/sdl/GlCheck.h"

namespace engine::sdl {

class FrameFences {
  public:
    static constexpr int MAX_FRAMES_IN_FLIGHT = 1;

    explicit FrameFences(int maxInFlight = MAX_FRAMES_IN_FLIGHT) : maxInFlight(maxInFlight) {}
    ~FrameFences();
    FrameFences(const FrameFences&) = delete;
    FrameFences& operator=(const FrameFences&) = delete;

    // After a frame is presented: marks its end, then waits until at most maxInFlight frames are
    // unfinished. Needs the frame's context current.
    void EndFrame();
    // Frames presented and not yet known to be finished.
    int InFlight() const { return static_cast<int>(fences.size()); }

  private:
    int maxInFlight;
    std::deque<GLsync> fences;
};

}  // namespace engine::sdl
