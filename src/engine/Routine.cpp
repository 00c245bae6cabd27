// Routine coroutine objects, their waits and handles, and the scheduler that resumes them.
#include "engine/Routine.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "core/Expects.h"
#include "engine/Engine.h"
#include "engine/RoutineScheduler.h"

namespace engine {

namespace {
// Steps coroutines forward frame by frame. Start takes over a coroutine frame and runs it to its
// first co_await, where an await_transform overload records in the promise what is awaited and
// since which frame; Tick later resumes those whose wait is over. Outside Shutdown, a routine ends
// through Finish, which destroys its frame and at once continues the routine awaiting it. The
// scheduler's list keeps the states alive, while handles, inner waits and waiter links are weak.
constexpr double kTimeEpsilon = 1e-5;  // absorbs float rounding in sums of frame deltas

// Compares control blocks, so two tokens still match after their object has expired, when lock()
// would give null for both. Two empty pointers also match, hence the hasOwner test in
// StopAllOwnedBy.
bool SameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace

// Rethrows to learn the exception's type, then swallows it: the coroutine reaches its final
// suspend point, Resume sees done(), and an outer routine continues as after a normal end.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        spdlog::error("routine ended by an exception: {}", e.what());
    } catch (...) {
        spdlog::error("routine ended by an unknown exception");
    }
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    const Engine& e = scheduler->GetEngine();
    // An absolute deadline in game time: 0.5 s awaited at 10.0 gives 10.5, and kTimeEpsilon lets a
    // frame at 10.499995 pass.
    wait = SecondsWait{e.Clock().Time() + static_cast<double>(w.seconds)};
    waitFrame = e.Clock().FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame w) {
    wait = w;
    waitFrame = scheduler->GetEngine().Clock().FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = std::move(w);
    waitFrame = scheduler->GetEngine().Clock().FrameCount();
    return {};
}

Routine::promise_type::InnerAwaiter Routine::promise_type::await_transform(Routine inner) {
    // The inner routine shares the outer's owner, so both end with it. Its first step runs here,
    // nested in the outer's step.
    auto innerState = scheduler->Start(std::move(inner), state->owner, state->hasOwner);
    if (!innerState || innerState->finished)
        return {true};
    wait = InnerWait{innerState};
    waitFrame = scheduler->GetEngine().Clock().FrameCount();
    return {false};
}

Routine& Routine::operator=(Routine&& other) noexcept {
    // Self-assignment would otherwise destroy the frame and keep its dangling handle.
    if (this != &other) {
        if (handle_)
            handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_)
        handle_.destroy();
}

void RoutineHandle::Stop() {
    if (auto s = state_.lock())
        s->scheduler->Stop(*s);
    state_.reset();
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->stopped && !s->finished;
}

// --- RoutineScheduler ---

RoutineScheduler::~RoutineScheduler() {
    Shutdown();
}

void RoutineScheduler::Shutdown() {
    while (!routines_.empty()) {
        // Taken off the list and marked before its frame is destroyed, so a local's destructor
        // that calls Stop on it does nothing. Waiters are not resumed.
        auto state = routines_.back();
        routines_.pop_back();
        state->stopped = true;
        state->finished = true;
        if (state->handle)
            std::exchange(state->handle, {}).destroy();
    }
}

std::shared_ptr<RoutineState> RoutineScheduler::Start(Routine routine, std::weak_ptr<const void> owner,
                                                      bool hasOwner) {
    Routine::Handle h = routine.Release();
    if (!h)
        return nullptr;
    auto state = std::make_shared<RoutineState>();
    state->handle = h;
    state->owner = std::move(owner);
    state->hasOwner = hasOwner;
    state->scheduler = this;
    // Both pointers must be set before the first step, because await_transform reads them.
    h.promise().scheduler = this;
    h.promise().state = state.get();
    routines_.push_back(state);
    Resume(state);
    return state;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    INVARIANT(GetEngine().OnMainThread(), "a routine is resumed on the main thread only");
    state->running = true;
    // Clears the old wait, so an InnerWait found after the step belongs to this step.
    state->handle.promise().wait = std::monostate{};
    state->handle.resume();
    state->running = false;
    // A Stop made during the step only set a flag; the frame can be destroyed now that it is
    // suspended.
    if (state->stopped || state->handle.done())
        Finish(state);
    else if (auto* inner = std::get_if<Routine::InnerWait>(&state->handle.promise().wait))
        if (auto in = inner->inner.lock())
            in->waiter = state;
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& state) {
    if (state->finished)
        return;
    // Marked and unlisted before any destructor runs, so a nested Finish or Stop returns early.
    state->finished = true;
    std::erase(routines_, state);
    // An outer routine waiting on a stopped inner one is stopped with it.
    std::shared_ptr<RoutineState> inner;
    // The wait lives in the promise, so it must be read before the frame is destroyed.
    if (state->handle)
        if (auto* w = std::get_if<Routine::InnerWait>(&state->handle.promise().wait))
            inner = w->inner.lock();
    if (state->handle)
        std::exchange(state->handle, {}).destroy();
    if (inner && !inner->finished) {
        inner->waiter.reset();
        Stop(*inner);
    }
    auto waiter = state->waiter.lock();
    // The outer routine goes on once the inner one has ended, whether it finished or was stopped.
    if (waiter && !waiter->finished && !waiter->running && !waiter->stopped &&
        (!waiter->hasOwner || !waiter->owner.expired()))
        Resume(waiter);
}

void RoutineScheduler::Stop(RoutineState& state) {
    if (state.finished)
        return;
    state.stopped = true;
    if (state.running)
        return;  // finished when its current step returns
    for (const auto& s : routines_)
        if (s.get() == &state) {
            // Finish erases the list element, so it needs a separate reference that keeps the
            // state alive.
            auto keep = s;
            Finish(keep);
            return;
        }
}

void RoutineScheduler::StopAllOwnedBy(const std::weak_ptr<const void>& owner) {
    // Stopping erases from routines_ and may resume waiters, so the loop walks a copy.
    auto snapshot = routines_;
    for (const auto& s : snapshot)
        if (s->hasOwner && SameOwner(s->owner, owner))
            Stop(*s);
}

bool RoutineScheduler::WaitIsOver(const Routine::promise_type& promise) const {
    const FrameClock& clock = engine_.Clock();
    // A wait begun in frame 7 can end in frame 8 at the earliest, even for zero seconds. It also
    // keeps Tick from stepping a routine twice when a finished inner one has just resumed it.
    if (clock.FrameCount() <= promise.waitFrame)
        return false;
    return std::visit(
        [&](const auto& w) -> bool {
            using W = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<W, Routine::SecondsWait>)
                return clock.Time() + kTimeEpsilon >= w.until;
            else if constexpr (std::is_same_v<W, WaitUntil>)
                return !w.condition || w.condition();
            else if constexpr (std::is_same_v<W, Routine::InnerWait>)
                return false;  // resumed by the inner routine when it finishes
            else
                return true;
        },
        promise.wait);
}

void RoutineScheduler::Tick() {
    // Routines started during this pass are not in the copy and are first checked in the next one.
    auto snapshot = routines_;
    for (const auto& s : snapshot) {
        if (s->finished)
            continue;
        if (s->stopped || (s->hasOwner && s->owner.expired())) {
            s->stopped = true;
            Finish(s);
            continue;
        }
        if (WaitIsOver(s->handle.promise()))
            Resume(s);
    }
}

}  // namespace engine
