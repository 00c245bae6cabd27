// Behaviour state changes (enable, destroy), clone maps, and routines started from behaviours.
#include "engine/Behaviour.h"

#include "engine/Engine.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneObject.h"

namespace engine {

SceneObject* CloneMap::Remap(SceneObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? original : it->second;
}

Engine& Behaviour::GetEngine() const {
    return object_->GetEngine();
}

// A behaviour not yet attached has no object and counts as inactive.
bool Behaviour::IsActiveAndEnabled() const {
    return enabled_ && object_ && object_->ActiveInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!object_)
        return;
    // Before Awake, or while the object is inactive, only the flag changes and no callback runs.
    // `enabledState_` keeps OnEnable and OnDisable strictly paired.
    if (enabled && object_->ActiveInHierarchy() && awoken_ && !enabledState_ && !pendingDestroy_) {
        // Set before the callback, so a SetEnabled(false) made inside OnEnable still gets its
        // OnDisable.
        enabledState_ = true;
        OnEnable();
    } else if (!enabled && enabledState_) {
        enabledState_ = false;
        OnDisable();
    }
}

void Behaviour::Destroy() {
    if (pendingDestroy_ || !object_)
        return;
    // Makes repeated calls queue the behaviour only once.
    pendingDestroy_ = true;
    object_->GetEngine().QueueDestroy(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    // The life token marks this behaviour as the routine's owner; StopAllRoutines finds its
    // routines by the same token.
    auto state = GetEngine().Routines().Start(std::move(routine), LifeToken(), true);
    return RoutineHandle(state);
}

void Behaviour::StopAllRoutines() {
    GetEngine().Routines().StopAllOwnedBy(LifeToken());
}

}  // namespace engine
