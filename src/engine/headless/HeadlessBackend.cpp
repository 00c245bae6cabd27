// The headless backend: virtual screen, queued injected input, deterministic stepping.
#include "engine/headless/HeadlessBackend.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

// Drives the engine frame by frame with no window, on a virtual screen and a clock that moves only
// when stepped. The input methods just append events to pending_; Step advances realTime_ and runs
// one engine frame, and BeginFrame passes the queued events to the engine's input in the order
// they were made, then empties the queue. Drag, Click, StepFrames and StepSeconds are all built on
// Step. The constructor runs Create itself, after settings_ is set, because Create reads the
// screen size and insets from it.
HeadlessBackend::HeadlessBackend(Engine& engine, Settings settings) : engine_(engine), settings_(settings) {
    Create(engine);
}

HeadlessBackend::~HeadlessBackend() {
    // The clock's source captures this object, so it is taken off before realTime_ goes away.
    engine_.Clock().SetRealTimeSource(nullptr);
}

bool HeadlessBackend::Create(Engine& engine) {
    engine.GetScreen().SetSize(settings_.width, settings_.height);
    engine.GetScreen().SetSafeAreaInsets(settings_.safeLeft, settings_.safeRight, settings_.safeTop,
                                         settings_.safeBottom);
    engine.Clock().SetRealTimeSource([this] { return realTime_; });
    return true;
}

void HeadlessBackend::PointerDown(glm::vec2 position) {
    pending_.push_back({InputEvent::Type::PointerDown, position, Key::Unknown, {}});
}
void HeadlessBackend::PointerMove(glm::vec2 position) {
    pending_.push_back({InputEvent::Type::PointerMove, position, Key::Unknown, {}});
}
void HeadlessBackend::PointerUp(glm::vec2 position) {
    pending_.push_back({InputEvent::Type::PointerUp, position, Key::Unknown, {}});
}
void HeadlessBackend::KeyDown(Key key) {
    pending_.push_back({InputEvent::Type::KeyDown, {}, key, {}});
}
void HeadlessBackend::KeyUp(Key key) {
    pending_.push_back({InputEvent::Type::KeyUp, {}, key, {}});
}
void HeadlessBackend::PressKey(Key key) {
    KeyDown(key);
    KeyUp(key);
}
void HeadlessBackend::TypeText(std::string utf8) {
    pending_.push_back({InputEvent::Type::Text, {}, Key::Unknown, std::move(utf8)});
}

void HeadlessBackend::Drag(glm::vec2 from, glm::vec2 to, int steps, float dt) {
    steps = std::max(1, steps);
    PointerDown(from);
    Step(dt);
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps from x 0 to x 100 the moves land on 25, 50, 75 and 100.
        PointerMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        Step(dt);
    }
    PointerUp(to);
    Step(dt);
}

void HeadlessBackend::Click(glm::vec2 position, float dt) {
    PointerDown(position);
    PointerUp(position);
    Step(dt);
}

void HeadlessBackend::Step(float dt) {
    // A negative dt adds nothing, so real time never runs backwards; RunFrame still gets dt
    // unchanged.
    realTime_ += static_cast<double>(std::max(0.0f, dt));
    engine_.RunFrame(*this, dt);
}

void HeadlessBackend::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        Step(dt);
}

void HeadlessBackend::StepSeconds(double seconds, float dt) {
    // The small margin keeps rounding in the summed deltas from costing an extra frame. dt must be
    // above 0, as only a growing realTime_ ends the loop.
    const double end = realTime_ + seconds - 1e-9;
    while (realTime_ < end)
        Step(dt);
}

bool HeadlessBackend::BeginFrame(Engine& engine) {
    for (InputEvent& e : pending_)
        engine.GetInput().PushEvent(std::move(e));
    pending_.clear();
    return true;
}

bool HeadlessBackend::Draw(Engine& engine) {
    (void)engine;
    ++framesDrawn_;
    return true;  // tests see every frame
}

bool HeadlessBackend::Capture(const std::string& path) {
    captures_.push_back(path);
    return true;
}

}  // namespace engine
