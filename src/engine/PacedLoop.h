// A frame loop in real time: the pacing every windowed host shares.
#pragma once

#include <functional>

namespace engine {

// Calls `frame` with each frame's delta in seconds of real time until it returns false, at most
// `maxFps` times a second (no limit when 0 or less: a backend with vertical sync paces itself). The
// first delta is a frame at `maxFps` (or 1/60 s); later ones are capped at 0.1 s, so that a stall does
// not leap the game forward.
void RunPaced(const std::function<bool(float dt)>& frame, float maxFps = 60.0f);

}  // namespace engine
