// The frame clock: scaled game time, real time, frame count.
#include "engine/FrameClock.h"

namespace engine {

double FrameClock::RealtimeSinceStartup() const {
    if (realTime_)
        return realTime_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void FrameClock::Advance(float unscaledDelta) {
    if (unscaledDelta < 0.0f)
        unscaledDelta = 0.0f;
    unscaledDeltaTime_ = unscaledDelta;
    deltaTime_ = unscaledDelta * timeScale_;
    time_ += static_cast<double>(deltaTime_);
    ++frameCount_;
}

}  // namespace engine
