// Animator: parameter bookkeeping, transitions, and posing parts with a short blend after each
// transition so limbs do not jump.
#include "engine/Animator.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Runs a state machine over animation clips and writes the resulting poses to the child objects
// the clips name. Each `Tick` moves the state's time on, takes at most one transition, then poses
// the parts, blending from where they stood when the transition began. Parameters set between
// ticks are only stored, and take effect when the next tick looks for a transition. The rest
// poses, captured before a part is first posed, are the base of each state's pose. This constant
// stands in as the length of a state without a usable clip.
constexpr float EMPTY_STATE_LENGTH = 1.0f;

// The result is above zero in each case, which the divisions and `fmod` by it elsewhere depend on.
float ClipLength(const AnimatorController::State& state) {
    return state.clip && state.clip->length > 0.0f ? state.clip->length : EMPTY_STATE_LENGTH;
}

}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
    SetController(std::move(controller));
}

// The copy shares the controller but none of the progress: it starts in the first state with
// default parameters and captures rest poses from its own object's parts.
Animator::Animator(const Animator& other) : BehaviourOf<Animator>(other), controller_(other.controller_) {
    ResetRuntime();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    ResetRuntime();
}

// Clearing `rest_` means the parts' transforms at the next pose become the new rest. `changes_`
// and `resting_` are left as they are.
void Animator::ResetRuntime() {
    values_.clear();
    if (controller_) {
        for (const auto& p : controller_->Parameters()) {
            values_[p.name] = p.defaultValue;
        }
    }
    state_ = 0;
    stateTime_ = 0.0f;
    holding_ = false;
    rest_.clear();
    blendFrom_.clear();
    blendElapsed_ = blendDuration_ = 0.0f;
}

// The lookup in `values_` needs no check, because `ResetRuntime` entered each parameter the
// controller declares.
bool* Animator::Parameter(std::string_view name, AnimatorController::ParameterType type) {
    const auto* p = controller_ ? controller_->FindParameter(name) : nullptr;
    if (!p || p->type != type) {
        spdlog::warn("animator on \"{}\": no {} \"{}\"", Object().Name(),
                     type == AnimatorController::ParameterType::Trigger ? "trigger" : "boolean", name);
        return nullptr;
    }
    return &values_.find(name)->second;
}

void Animator::SetTrigger(std::string_view name) {
    if (bool* value = Parameter(name, AnimatorController::ParameterType::Trigger)) {
        *value = true;
        ++changes_;
    }
}

void Animator::ResetTrigger(std::string_view name) {
    if (bool* value = Parameter(name, AnimatorController::ParameterType::Trigger)) {
        *value = false;
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    if (bool* stored = Parameter(name, AnimatorController::ParameterType::Bool)) {
        // Counts only a real change, whereas `SetTrigger` counts each call.
        changes_ += *stored != value ? 1 : 0;
        *stored = value;
    }
}

// Reads triggers as well as booleans, which `ParameterHolds` relies on; an unknown name reads as
// false.
bool Animator::GetBool(std::string_view name) const {
    const auto it = values_.find(name);
    return it != values_.end() && it->second;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer != 0 || !controller_ || controller_->States().empty()) {
        return {};
    }
    const auto& state = controller_->States()[state_];
    const float length = ClipLength(state);
    // Normalized time is not wrapped: 5 seconds into a looping 2-second clip gives 2.5.
    return {state.name, stateTime_ / length, length, state.clip ? state.clip->loop : false};
}

bool Animator::Play(std::string_view stateName, float normalizedTime) {
    const auto index = controller_ ? controller_->FindState(stateName) : std::nullopt;
    if (!index) {
        return false;
    }
    // `Enter` zeroes the time, so it must come before the start time is set. A blend duration of
    // zero then makes the next tick show the pose at once.
    Enter(*index);
    blendDuration_ = 0.0f;
    stateTime_ = normalizedTime * ClipLength(controller_->States()[*index]);
    return true;
}

void Animator::OnEnable() {
    GetEngine().GetSystem<AnimationSystem>().Register(this);
}

void Animator::OnDisable() {
    if (auto* system = GetEngine().FindSystem<AnimationSystem>()) {
        system->Unregister(this);
    }
}

bool Animator::ParameterHolds(const AnimatorController::Condition& condition) const {
    const bool value = GetBool(condition.parameter);
    return condition.mode == AnimatorController::ConditionMode::IfFalse ? !value : value;
}

const AnimatorController::Transition* Animator::FindTransition() const {
    const auto& states = controller_->States();
    const std::string& current = states[state_].name;
    // Measured since the state was entered, not per loop: an exit time of 0.75 on a 2-second clip
    // is reached at 1.5 seconds and stays reached.
    const float normalized = stateTime_ / ClipLength(states[state_]);
    auto usable = [&](const AnimatorController::Transition& t) {
        if (t.conditions.empty() && !t.exitTime) {
            return false;  // would fire every step
        }
        if (t.exitTime && normalized < *t.exitTime) {
            return false;
        }
        // Without this, an any-state transition whose boolean stays true would restart its own
        // target on each tick. A transition that names the current state as its source is not held
        // back.
        if (t.to == current && t.from == AnimatorController::ANY_STATE && !t.canTransitionToSelf) {
            return false;
        }
        for (const auto& c : t.conditions) {
            if (!ParameterHolds(c)) {
                return false;
            }
        }
        // `Tick` dereferences the target's index unchecked, so a transition to an unknown state
        // must never be returned.
        return controller_->FindState(t.to).has_value();
    };
    // Any-state transitions go first, then those of the current state; within each pass the first
    // usable one in the controller's order wins.
    for (const bool anyState : {true, false}) {
        for (const auto& t : controller_->Transitions()) {
            const bool fromAny = t.from == AnimatorController::ANY_STATE;
            if (fromAny == anyState && (anyState || t.from == current) && usable(t)) {
                return &t;
            }
        }
    }
    return nullptr;
}

void Animator::Enter(std::size_t state) {
    state_ = state;
    stateTime_ = 0.0f;
    holding_ = false;
    ++changes_;
}

// Resting does not stop the clip at once: `Advance` lets the loop finish and then holds. Ending
// the rest drops the hold, and time runs on from there.
void Animator::SetResting(bool resting) {
    resting_ = resting;
    holding_ = holding_ && resting;
}

void Animator::Advance(float dt) {
    const auto& state = controller_->States()[state_];
    const float next = stateTime_ + dt * state.speed;
    // One-shot clips and states without a clip keep running while resting, so their exit times are
    // still reached.
    if (!resting_ || !state.clip || !state.clip->loop) {
        stateTime_ = next;
        return;
    }
    if (holding_) {
        return;
    }
    // Held exactly at the end of the loop under way.
    const float length = ClipLength(state);
    // With a 2-second loop at 3 seconds the end is (1 + 1) * 2 = 4, so a step to 4.1 is held at 4.
    // There `fmod` gives 0, and the parts rest in the clip's opening pose.
    const float loopEnd = (std::floor(stateTime_ / length) + 1.0f) * length;
    holding_ = next >= loopEnd;
    stateTime_ = holding_ ? loopEnd : next;
}

void Animator::Tick(float dt) {
    if (!controller_ || controller_->States().empty()) {
        return;
    }
    Advance(dt);
    blendElapsed_ += dt;
    if (const auto* t = FindTransition()) {
        // Only the triggers of the transition taken are used up; others stay set for a later tick.
        for (const auto& c : t->conditions) {
            if (c.mode == AnimatorController::ConditionMode::Trigger) {
                values_[c.parameter] = false;
            }
        }
        // Blend from wherever the parts are now, mid-blend included.
        blendFrom_.clear();
        // Only the paths are used here; the transforms are read from the parts themselves. This
        // has to happen before `Enter`, while `TargetPoses` still works from the state being left.
        for (const auto& [path, rest] : TargetPoses()) {
            if (const SceneObject* part = Object().Find(path)) {
                blendFrom_[path] = {part->LocalPosition(), part->LocalRotation(), part->LocalScale()};
            }
        }
        Enter(*controller_->FindState(t->to));
        blendElapsed_ = 0.0f;
        blendDuration_ = t->duration;
    }
    ApplyPoses();
}

// Starts from the rest pose of each part animated so far, so a part that the current clip leaves
// alone returns to rest instead of keeping the last state's pose.
std::map<std::string, Animator::Pose> Animator::TargetPoses() {
    const auto& state = controller_->States()[state_];
    if (state.clip) {
        for (const auto& track : state.clip->tracks) {
            // Captured once, before `ApplyPoses` first writes to the part; a later capture would
            // take an animated pose for the rest.
            if (!rest_.contains(track.path)) {
                if (const SceneObject* part = Object().Find(track.path)) {
                    rest_[track.path] = {part->LocalPosition(), part->LocalRotation(), part->LocalScale()};
                }
            }
        }
    }
    std::map<std::string, Pose> poses = rest_;
    if (!state.clip) {
        return poses;
    }
    const float length = ClipLength(state);
    // At 5 seconds a 2-second clip is sampled at 1 if it loops, and at 2, its last pose, if it
    // does not.
    const float time = state.clip->loop ? std::fmod(stateTime_, length) : std::min(stateTime_, length);
    for (const auto& track : state.clip->tracks) {
        const auto it = poses.find(track.path);
        if (it == poses.end()) {
            continue;  // no such part
        }
        const glm::vec3 v = track.Sample(time);
        switch (track.property) {
            case AnimationTrack::Property::Position:
                it->second.position = v;
                break;
            case AnimationTrack::Property::Rotation:
                it->second.rotation = glm::quat(glm::radians(v));
                break;
            case AnimationTrack::Property::Scale:
                it->second.scale = v;
                break;
        }
    }
    return poses;
}

void Animator::ApplyPoses() {
    // A duration of zero is never blending, which also avoids dividing by it. At 0.1 seconds into
    // a blend of 0.25 the weight is 0.4, so parts are 40 percent of the way to the target.
    const bool blending = blendElapsed_ < blendDuration_;
    const float w = blending ? blendElapsed_ / blendDuration_ : 1.0f;
    for (const auto& [path, target] : TargetPoses()) {
        SceneObject* part = Object().Find(path);
        if (!part) {
            continue;
        }
        Pose pose = target;
        if (const auto from = blendFrom_.find(path); blending && from != blendFrom_.end()) {
            pose.position = glm::mix(from->second.position, target.position, w);
            pose.rotation = glm::slerp(from->second.rotation, target.rotation, w);
            pose.scale = glm::mix(from->second.scale, target.scale, w);
        }
        part->SetLocalPosition(pose.position);
        part->SetLocalRotation(pose.rotation);
        part->SetLocalScale(pose.scale);
    }
}

}  // namespace engine
