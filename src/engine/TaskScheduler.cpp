// Resumes tasks waiting on game-time delays and finished worker jobs, on the main thread.
#include "engine/TaskScheduler.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

namespace {
// Holds suspended coroutines in three lists and lets Tick decide which continue. Tick frees
// detached frames whose owner is gone, then moves due delays and posted resumptions into local
// lists, and resumes from those, worker results before delays. Resumed code can therefore add new
// entries without disturbing the loops. Only posted_ is guarded by the mutex; the other two lists
// have no lock and belong to the main thread.
constexpr double kTimeEpsilon = 1e-5;  // absorbs float rounding in sums of frame deltas
}

TaskScheduler::~TaskScheduler() {
    Shutdown();
}

void TaskScheduler::Shutdown() {
    // Destroying a frame may detach the tasks it awaited, which land here again.
    while (!detached_.empty()) {
        // Taken off the list before destroy(), since destroying the frame can change detached_.
        Detached d = detached_.back();
        detached_.pop_back();
        d.handle.destroy();
    }
    delays_.clear();
    std::lock_guard lock(postedMutex_);
    posted_.clear();
}

void TaskScheduler::AddDelay(std::coroutine_handle<> handle, ResumeGuard guard, double until,
                             std::stop_token stop, bool* stopped) {
    delays_.push_back(
        DelayEntry{handle, std::move(guard), until, engine_.Clock().FrameCount(), std::move(stop), stopped});
}

void TaskScheduler::PostResume(std::coroutine_handle<> handle, ResumeGuard guard,
                               unsigned long long postedInFrame) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(Posted{handle, std::move(guard), postedInFrame});
}

void TaskScheduler::AdoptDetached(std::coroutine_handle<> handle, ResumeGuard guard) {
    detached_.push_back(Detached{handle, std::move(guard)});
}

void TaskScheduler::ForgetDetached(std::coroutine_handle<> handle) {
    std::erase_if(detached_, [handle](const Detached& d) { return d.handle == handle; });
}

size_t TaskScheduler::PendingCount() const {
    std::lock_guard lock(postedMutex_);
    return delays_.size() + posted_.size();
}

void TaskScheduler::Tick() {
    // Tasks owned by destroyed behaviours are never resumed; free those nobody holds.
    for (size_t i = 0; i < detached_.size();) {
        if (detached_[i].guard.hasOwner && detached_[i].guard.owner.expired()) {
            auto h = detached_[i].handle;
            detached_.erase(detached_.begin() + static_cast<long>(i));
            h.destroy();
            // destroy() can add or remove entries, so the index is no longer reliable and the scan
            // starts over.
            i = 0;
        } else {
            ++i;
        }
    }

    const double now = engine_.Clock().Time();
    const auto frame = engine_.Clock().FrameCount();

    std::vector<Posted> ready;
    {
        std::lock_guard lock(postedMutex_);
        std::vector<Posted> later;
        // Entries posted in the current frame stay queued: one posted in frame 7 is resumed in
        // frame 8 at the earliest.
        for (auto& p : posted_)
            (frame > p.frame ? ready : later).push_back(std::move(p));
        posted_ = std::move(later);
    }
    std::vector<DelayEntry> due;
    std::vector<DelayEntry> waiting;
    for (auto& d : delays_) {
        // An entry that may not resume lands in neither list and is dropped here.
        if (!d.guard.MayResume())
            continue;
        // With until = 1.0, a clock at 0.999995 already counts as due.
        const bool timeUp = now + kTimeEpsilon >= d.until;
        const bool stopped = d.stop.stop_requested();
        if (frame > d.frame && (timeUp || stopped))
            due.push_back(std::move(d));
        else
            waiting.push_back(std::move(d));
    }
    delays_ = std::move(waiting);

    for (auto& p : ready)
        if (p.guard.MayResume())
            p.handle.resume();
    for (auto& d : due) {
        // Checked again because a task resumed earlier in this step may have ended this one's
        // frame or owner. Elapsed time wins over a stop request: when both hold, *stopped is
        // false.
        if (!d.guard.MayResume())
            continue;
        *d.stopped = !(now + kTimeEpsilon >= d.until) && d.stop.stop_requested();
        d.handle.resume();
    }
}

}  // namespace engine
