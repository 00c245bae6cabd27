// Asynchronous tasks as C++20 coroutines, resumed only on the main thread inside the frame loop.
//
//   Task<int> Think(std::stop_token stop) {
//       if (!co_await Delay{std::chrono::milliseconds(500), stop}) co_return -1;   // cancelled
//       int best = co_await RunOnWorker([] { return Search(); });                 // on a worker
//       co_return best;                                                            // main thread
//   }
//
// A task starts running when called, up to its first suspension. It may be awaited by another task
// (`co_await task`), or dropped: a dropped task runs on to its end by itself (fire and forget), its frame
// freed when it ends. Delay waits game time (scaled) and resumes in the tasks step of the first later
// frame due; `co_await Delay` gives false when its stop token was requested first. RunOnWorker runs a
// function on the engine's thread pool and resumes the task in the next tasks step with the result (an
// exception thrown by the function is rethrown at the co_await). A task written as a member function of
// a behaviour (or whose first parameter is a behaviour reference) is owned by it: once the behaviour is
// destroyed, the task is never resumed again, and a task awaiting it waits until its own owner goes or
// the engine shuts down. An exception escaping a task is rethrown to its awaiter, or logged when nobody
// awaits it.
// Tasks need a live Engine on the calling thread (Engine::Current()).
#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "engine/Behaviour.h"
#include "engine/TaskScheduler.h"

namespace engine {

namespace detail {

class TaskPromiseBase {
  public:
    TaskPromiseBase();
    // Member coroutines of behaviours receive the behaviour first: the task is then owned by it.
    template <class First, class... Rest>
    explicit TaskPromiseBase(First& first, Rest&...) : TaskPromiseBase() {
        if constexpr (std::is_base_of_v<Behaviour, std::remove_cvref_t<First>>) {
            owner_ = first.LifeToken();
            hasOwner_ = true;
        }
    }

    Engine* GetEngine() const { return engine_; }
    ResumeGuard Guard() const { return ResumeGuard{alive_, owner_, hasOwner_}; }
    void SetContinuation(std::coroutine_handle<> continuation, ResumeGuard guard) {
        continuation_ = continuation;
        continuationGuard_ = std::move(guard);
    }
    void unhandled_exception() noexcept { exception_ = std::current_exception(); }
    void RethrowIfFailed() const {
        if (exception_)
            std::rethrow_exception(exception_);
    }
    void MarkDetached() { detached_ = true; }
    // Every co_await of a task passes here, and comes back here: on the main thread both times
    // (checked builds abort otherwise).
    template <class A>
    class MainThreadAwaiter {
      public:
        MainThreadAwaiter(A&& inner, const TaskPromiseBase& promise)
            : inner_(std::forward<A>(inner)), promise_(promise) {}
        bool await_ready() { return inner_.await_ready(); }
        template <class H>
        decltype(auto) await_suspend(H handle) {
            return inner_.await_suspend(handle);
        }
        decltype(auto) await_resume() {
            promise_.ExpectMainThread();
            return inner_.await_resume();
        }

      private:
        A inner_;  // a reference for an awaited lvalue, the awaiter itself for a temporary
        const TaskPromiseBase& promise_;
    };
    template <class A>
    MainThreadAwaiter<A> await_transform(A&& awaitable) const {
        ExpectMainThread();
        return MainThreadAwaiter<A>(std::forward<A>(awaitable), *this);
    }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            return h.promise().OnFinished(h);
        }
        void await_resume() const noexcept {}
    };
    std::suspend_never initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }

    // At the end: hands control to the awaiter, or frees a detached frame.
    std::coroutine_handle<> OnFinished(std::coroutine_handle<> self) noexcept;

  private:
    void ExpectMainThread() const;
    Engine* engine_ = nullptr;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    std::weak_ptr<const void> owner_;
    bool hasOwner_ = false;
    bool detached_ = false;
    std::coroutine_handle<> continuation_;
    ResumeGuard continuationGuard_;
    std::exception_ptr exception_;
};

template <class T>
class TaskPromiseValue : public TaskPromiseBase {
  public:
    using TaskPromiseBase::TaskPromiseBase;
    template <class U>
    void return_value(U&& value) {
        value_.emplace(std::forward<U>(value));
    }
    T Take() {
        RethrowIfFailed();
        return std::move(*value_);
    }

  private:
    std::optional<T> value_;
};

template <>
class TaskPromiseValue<void> : public TaskPromiseBase {
  public:
    using TaskPromiseBase::TaskPromiseBase;
    void return_void() {}
    void Take() { RethrowIfFailed(); }
};

void ScheduleDelay(Engine* engine, std::coroutine_handle<> handle, ResumeGuard guard,
                   std::chrono::milliseconds duration, std::stop_token stop, bool* stopped);
void PostToWorker(Engine* engine, std::function<void()> job);
// The frame a worker job is posted in; its result resumes no earlier than the next frame.
unsigned long long CurrentFrame(Engine* engine);
void ResumeOnMain(Engine* engine, std::coroutine_handle<> handle, ResumeGuard guard,
                  unsigned long long postedInFrame);
void DetachTask(Engine* engine, std::coroutine_handle<> handle, ResumeGuard guard);

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
  public:
    struct promise_type : detail::TaskPromiseValue<T> {
        using detail::TaskPromiseValue<T>::TaskPromiseValue;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // A finished task's frame is freed; a running one goes on by itself (see above).
    ~Task() { Release(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool IsDone() const { return !handle_ || handle_.done(); }
    // The result of a finished task (rethrows its exception). Call once.
    T Result() { return handle_.promise().Take(); }

    bool await_ready() const noexcept { return handle_.done(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> awaiting) {
        handle_.promise().SetContinuation(awaiting, awaiting.promise().Guard());
    }
    T await_resume() { return handle_.promise().Take(); }

  private:
    explicit Task(Handle h) : handle_(h) {}
    void Release() {
        if (!handle_)
            return;
        if (handle_.done()) {
            handle_.destroy();
        } else {
            handle_.promise().MarkDetached();
            detail::DetachTask(handle_.promise().GetEngine(), handle_, handle_.promise().Guard());
        }
        handle_ = {};
    }
    Handle handle_;
};

// `co_await Delay{500ms}` waits game time; with a stop token it ends early and gives false.
struct Delay {
    Delay(std::chrono::milliseconds duration, std::stop_token stop = {})
        : duration(duration), stop(std::move(stop)) {}

    std::chrono::milliseconds duration{0};
    std::stop_token stop{};

    bool await_ready() noexcept {
        stopped_ = stop.stop_requested();
        return stopped_;
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleDelay(h.promise().GetEngine(), h, h.promise().Guard(), duration, stop, &stopped_);
    }
    // True when the whole delay passed, false when stopped.
    bool await_resume() const noexcept { return !stopped_; }

  private:
    bool stopped_ = false;
};

template <class F>
class WorkerAwaiter {
  public:
    using Result = std::invoke_result_t<F&>;
    explicit WorkerAwaiter(F fn) : fn_(std::make_shared<F>(std::move(fn))) {}

    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        Engine* engine = h.promise().GetEngine();
        ResumeGuard guard = h.promise().Guard();
        const unsigned long long frame = detail::CurrentFrame(engine);
        detail::PostToWorker(engine, [fn = fn_, shared = shared_, h, guard, engine, frame]() {
            try {
                if constexpr (std::is_void_v<Result>)
                    (*fn)();
                else
                    shared->value.emplace((*fn)());
            } catch (...) {
                shared->error = std::current_exception();
            }
            detail::ResumeOnMain(engine, h, guard, frame);
        });
    }
    Result await_resume() {
        if (shared_->error)
            std::rethrow_exception(shared_->error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*shared_->value);
    }

  private:
    struct Unit {};
    struct Shared {
        std::optional<std::conditional_t<std::is_void_v<Result>, Unit, Result>> value;
        std::exception_ptr error;
    };
    std::shared_ptr<F> fn_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Runs `fn` on a worker thread; the awaiting task resumes on the main thread with its result.
template <class F>
WorkerAwaiter<std::decay_t<F>> RunOnWorker(F&& fn) {
    return WorkerAwaiter<std::decay_t<F>>(std::forward<F>(fn));
}

}  // namespace engine
