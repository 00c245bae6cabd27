// Runs the engine's frame-stepped routines (see Routine.h for when each wait is over).
#pragma once

#include <memory>
#include <vector>

#include "engine/Routine.h"

namespace engine {

class Engine;

struct RoutineState {
    Routine::Handle handle;
    std::weak_ptr<const void> owner;
    bool hasOwner = false;
    bool stopped = false;
    bool running = false;
    bool finished = false;
    std::weak_ptr<RoutineState> waiter;  // outer routine awaiting this one
    RoutineScheduler* scheduler = nullptr;
};

class RoutineScheduler {
  public:
    explicit RoutineScheduler(Engine& engine) : engine_(engine) {}
    ~RoutineScheduler();

    Engine& GetEngine() const { return engine_; }
    // Takes the routine, runs its first step, and names it. `owner` empty: no owner.
    std::shared_ptr<RoutineState> Start(Routine routine, std::weak_ptr<const void> owner, bool hasOwner);
    void Stop(RoutineState& state);
    // Stops every routine owned by the object with this life token.
    void StopAllOwnedBy(const std::weak_ptr<const void>& owner);
    // The routines step.
    void Tick();
    // Destroys every routine frame (engine shutdown).
    void Shutdown();
    size_t RunningCount() const { return routines_.size(); }

  private:
    bool WaitIsOver(const Routine::promise_type& promise) const;
    void Resume(const std::shared_ptr<RoutineState>& state);
    void Finish(const std::shared_ptr<RoutineState>& state);

    Engine& engine_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace engine
