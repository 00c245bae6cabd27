// The non-template parts of tasks: engine lookup, scheduling of delays and worker jobs, detaching.
#include "engine/Task.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "core/Expects.h"
#include "engine/Engine.h"
#include "engine/ThreadPool.h"

namespace engine::detail {

TaskPromiseBase::TaskPromiseBase() : engine_(Engine::Current()) {}

void TaskPromiseBase::ExpectMainThread() const {
    // Off the main thread a task would touch the scene and the schedulers while the frame does.
    INVARIANT(engine_ == nullptr || engine_->OnMainThread(), "a task runs on the main thread only");
}

std::coroutine_handle<> TaskPromiseBase::OnFinished(std::coroutine_handle<> self) noexcept {
    if (detached_) {
        if (exception_) {
            try {
                std::rethrow_exception(exception_);
            } catch (const std::exception& e) {
                spdlog::error("task ended by an exception nobody awaited: {}", e.what());
            } catch (...) {
                spdlog::error("task ended by an unknown exception nobody awaited");
            }
        }
        if (engine_)
            engine_->Tasks().ForgetDetached(self);
        self.destroy();  // nothing of this frame is touched after this
        return std::noop_coroutine();
    }
    if (continuation_ && continuationGuard_.MayResume())
        return continuation_;
    return std::noop_coroutine();
}

namespace {
// Thrown into the task (and so to its awaiter) when it was made on a thread without a live engine.
Engine& Require(Engine* engine) {
    if (!engine)
        throw std::logic_error("a task waited without a live Engine on its thread");
    return *engine;
}
}  // namespace

void ScheduleDelay(Engine* engine, std::coroutine_handle<> handle, ResumeGuard guard,
                   std::chrono::milliseconds duration, std::stop_token stop, bool* stopped) {
    Require(engine);
    const double until = engine->Clock().Time() + static_cast<double>(duration.count()) / 1000.0;
    engine->Tasks().AddDelay(handle, std::move(guard), until, std::move(stop), stopped);
}

void PostToWorker(Engine* engine, std::function<void()> job) {
    engine->Workers().Post(std::move(job));
}

unsigned long long CurrentFrame(Engine* engine) {
    return Require(engine).Clock().FrameCount();
}

void ResumeOnMain(Engine* engine, std::coroutine_handle<> handle, ResumeGuard guard,
                  unsigned long long postedInFrame) {
    engine->Tasks().PostResume(handle, std::move(guard), postedInFrame);
}

void DetachTask(Engine* engine, std::coroutine_handle<> handle, ResumeGuard guard) {
    if (engine)
        engine->Tasks().AdoptDetached(handle, std::move(guard));
}

}  // namespace engine::detail
