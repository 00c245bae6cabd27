// Time as the frame loop sees it: game time (scaled), real time since start-up, frame count.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

class FrameClock {
  public:
    // Seconds of game time since start-up: the sum of the scaled deltas of all frames so far.
    double Time() const { return time_; }
    // Scaled seconds of the current frame.
    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    float TimeScale() const { return timeScale_; }
    // Negative scales are clamped to 0.
    void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    // Seconds of real time since the engine started, never scaled. Backends may replace the source
    // (the headless one counts the unscaled deltas it is stepped with, so tests stay deterministic).
    double RealtimeSinceStartup() const;
    void SetRealTimeSource(std::function<double()> source) { realTime_ = std::move(source); }
    // Frames begun so far; the first frame is number 1.
    uint64_t FrameCount() const { return frameCount_; }

    // Begins a frame of `unscaledDelta` seconds (engine only).
    void Advance(float unscaledDelta);

  private:
    double time_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    uint64_t frameCount_ = 0;
    std::function<double()> realTime_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace engine
