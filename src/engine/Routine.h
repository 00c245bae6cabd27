// Frame-stepped routines: C++20 coroutines resumed by the frame loop on the main thread.
//
//   Routine Blink(SceneObject& o) { while (true) { o.SetActive(!o.ActiveSelf()); co_await
//   WaitForSeconds{0.5f}; } } RoutineHandle h = behaviour.StartRoutine(Blink(obj));  ...  h.Stop();
//
// A routine starts inside StartRoutine and runs to its first wait. Waits are checked in the frame's
// "routines" step and are never satisfied in the frame they began: WaitForSeconds{s} resumes in the first
// later frame whose game time is at least s past the time of the wait (scaled time, so it follows the
// time scale), NextFrame{} in the next frame, WaitUntil{pred} in the first later frame where pred() is
// true, and `co_await Routine` starts the inner routine at once and resumes when it has finished.
// A routine that is stopped, or whose owning behaviour is destroyed, is never resumed again: its frame
// is destroyed (its locals' destructors run) at the latest in the next routines step.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace engine {

class Engine;
class RoutineScheduler;
struct RoutineState;

struct WaitForSeconds {
    float seconds = 0.0f;
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

// A routine's coroutine object; hand it to Behaviour::StartRoutine. Move-only; lazily started.
class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What the routine is waiting for while suspended.
    struct SecondsWait {
        double until = 0.0;
    };
    struct InnerWait {
        std::weak_ptr<RoutineState> inner;
    };
    using Wait = std::variant<std::monostate, SecondsWait, NextFrame, WaitUntil, InnerWait>;

    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        RoutineState* state = nullptr;
        Wait wait;
        unsigned long long waitFrame = 0;  // frame in which the current wait began

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(NextFrame w);
        std::suspend_always await_transform(WaitUntil w);
        // Starts `inner` at once; resumes when it has finished (at once if it finished in its first step).
        struct InnerAwaiter {
            bool finished = false;
            bool await_ready() const noexcept { return finished; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        InnerAwaiter await_transform(Routine inner);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Gives up ownership of the coroutine frame (to the scheduler).
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// Names a running routine. Empty (default) handles are allowed; Stop() on a finished one is a no-op.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    // The routine is not resumed again; safe from inside the routine itself.
    void Stop();
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }

  private:
    std::weak_ptr<RoutineState> state_;
};

}  // namespace engine
