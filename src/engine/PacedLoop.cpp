// The paced loop: sleep away what is left of a frame's share of a second, then measure the delta.
#include "engine/PacedLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {

void RunPaced(const std::function<bool(float dt)>& frame, float maxFps) {
    using Clock = std::chrono::steady_clock;
    const auto minFrame = std::chrono::duration<double>(maxFps > 0.0f ? 1.0 / maxFps : 0.0);
    auto last = Clock::now();
    float dt = 1.0f / (maxFps > 0.0f ? maxFps : 60.0f);
    while (frame(dt)) {
        const auto elapsed = Clock::now() - last;
        if (elapsed < minFrame) {
            std::this_thread::sleep_for(minFrame - elapsed);
        }
        const auto now = Clock::now();
        dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
    }
}

}  // namespace engine
