// Where suspended tasks wait: game-time delays and finished worker jobs, resumed in the tasks step.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace engine {

class Engine;

// Who may be resumed: the frame must still exist, and its owning behaviour (if any) too.
struct ResumeGuard {
    std::weak_ptr<const void> frameAlive;
    std::weak_ptr<const void> owner;
    bool hasOwner = false;
    bool MayResume() const { return !frameAlive.expired() && (!hasOwner || !owner.expired()); }
};

class TaskScheduler {
  public:
    explicit TaskScheduler(Engine& engine) : engine_(engine) {}
    ~TaskScheduler();

    // Resumes `handle` in the first later tasks step at or after game time `until`, or as soon as
    // `stop` is requested; `*stopped` tells the awaiter which it was.
    void AddDelay(std::coroutine_handle<> handle, ResumeGuard guard, double until, std::stop_token stop,
                  bool* stopped);
    // Thread-safe: resumes `handle` in the next tasks step of a frame after `postedInFrame` (used by worker
    // jobs when they finish), so a result never lands in the frame that asked for it, however fast the
    // worker was: the number of frames a task spans does not depend on thread timing.
    void PostResume(std::coroutine_handle<> handle, ResumeGuard guard, unsigned long long postedInFrame);
    // A task nobody awaits any more; the scheduler destroys its frame when it ends, when its owner is
    // gone, or at shutdown.
    void AdoptDetached(std::coroutine_handle<> handle, ResumeGuard guard);
    void ForgetDetached(std::coroutine_handle<> handle);
    // The tasks step.
    void Tick();
    // Destroys every detached frame and forgets every pending resumption (engine shutdown).
    void Shutdown();
    size_t PendingCount() const;

  private:
    struct DelayEntry {
        std::coroutine_handle<> handle;
        ResumeGuard guard;
        double until;
        unsigned long long frame;
        std::stop_token stop;
        bool* stopped;
    };
    struct Detached {
        std::coroutine_handle<> handle;
        ResumeGuard guard;
    };
    Engine& engine_;
    std::vector<DelayEntry> delays_;
    std::vector<Detached> detached_;
    mutable std::mutex postedMutex_;
    struct Posted {
        std::coroutine_handle<> handle;
        ResumeGuard guard;
        unsigned long long frame;
    };
    std::vector<Posted> posted_;
};

}  // namespace engine
