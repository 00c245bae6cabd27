// Timing of the benchmark's frames: where each frame's time went, the backend wrapper that times its
// share, and the report printed at the end (the last line is what scripts read).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/sdl/SdlBackend.h"

namespace bench {

// Where one frame's time went, in milliseconds: the engine's step (input, behaviours, particles),
// the backend's scene walk and GL submission, presenting, and waiting for the renderer to finish.
struct FrameParts {
    double step = 0.0, draw = 0.0, present = 0.0, finish = 0.0;
};

struct FrameRecord {
    double ms = 0.0;
    FrameParts parts;
    uint64_t textsRendered = 0;  // texts the renderer rendered in this frame
    const char* phase = "";      // what the frame showed ("match start", "attack", ...); empty when unknown
};

// Times the backend's share of each frame: drawing (scene walk and GL submission) and presenting.
class TimedBackend : public engine::Backend {
  public:
    explicit TimedBackend(engine::sdl::SdlBackend& inner) : inner(inner) {}
    bool Create(engine::Engine& engine) override { return inner.Create(engine); }
    bool BeginFrame(engine::Engine& engine) override { return inner.BeginFrame(engine); }
    bool Draw(engine::Engine& engine) override;
    void Present() override;
    bool Capture(const std::string& path) override { return inner.Capture(path); }
    void Shutdown() override { inner.Shutdown(); }
    glm::ivec2 ScreenSize() const override { return inner.ScreenSize(); }

    double drawMs = 0.0, presentMs = 0.0;
    uint64_t textsRendered = 0;

  private:
    engine::sdl::SdlBackend& inner;
};

double MsSince(std::chrono::steady_clock::time_point start);

// One frame of 1/60 s on the backend (the game's GameHost::Step, or the stand-in engine's RunFrame);
// false when the loop should end.
using Frame = std::function<bool()>;

// Runs one frame and waits for the renderer to finish it (glFinish), so that each frame's figure
// holds the software renderer's work. False when the loop should end.
bool TimeFrame(const Frame& frame, TimedBackend& backend, FrameRecord& record);
// Runs one frame as the game's loop does, paced to 60 a second and not waiting for the renderer
// beyond what the backend itself waits (its bound on frames in flight): the figure is the time from
// this frame's start to the next one's, what the player sees between two frames.
bool TimePacedFrame(const Frame& frame, TimedBackend& backend, FrameRecord& record);

// What a run is held to: unpaced, a 99th-percentile frame of at most 8 ms; paced, no frame after the
// first (which compiles the shaders) over 33 ms.
enum class Target { Unpaced, Paced };

inline constexpr double UNPACED_P99_TARGET_MS = 8.0;
inline constexpr double PACED_WORST_TARGET_MS = 33.0;

// Prints the mean split of the frames after the first and of the slowest 5%, the worst frame after
// the first with its phase and each phase's worst (when phases are known), whether the run meets its
// target ("target …: met" or "target …: NOT met"), and ends with "frames=N median_ms=… p99_ms=…".
void PrintReport(const std::vector<FrameRecord>& frames, Target target);

// Writes one line per frame (number, phase, total and parts in ms, texts rendered) as CSV, for
// looking at a run's frames one by one. False when the file cannot be written.
bool WriteFramesCsv(const std::vector<FrameRecord>& frames, const std::string& path);

}  // namespace bench
