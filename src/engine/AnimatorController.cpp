// AnimatorController: building and lookup.
#include "engine/AnimatorController.h"

namespace engine {

// Builds the state machine definition by appending parameters, states and transitions to three
// lists, and looks entries up by name. Each adder returns the controller so calls can be chained,
// and the transition shorthands all end in AddTransition. Names are not checked when added, so a
// transition may be added before its states. The order of adding matters: it decides the default
// state and which transition is tried first.
AnimatorController& AnimatorController::AddTrigger(std::string name) {
    parameters_.push_back({std::move(name), ParameterType::Trigger, false});
    return *this;
}

AnimatorController& AnimatorController::AddBool(std::string name, bool defaultValue) {
    parameters_.push_back({std::move(name), ParameterType::Bool, defaultValue});
    return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                                 float speed) {
    states_.push_back({std::move(name), std::move(clip), speed});
    return *this;
}

AnimatorController& AnimatorController::AddTransition(Transition transition) {
    transitions_.push_back(std::move(transition));
    return *this;
}

AnimatorController& AnimatorController::AddTriggerTransition(std::string from, std::string to,
                                                             std::string trigger, float duration) {
    Transition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions.push_back({std::move(trigger), ConditionMode::Trigger});
    t.duration = duration;
    return AddTransition(std::move(t));
}

// The boolean is not consumed when the transition is taken, so the condition keeps holding until
// SetBool changes it.
AnimatorController& AnimatorController::AddBoolTransition(std::string from, std::string to,
                                                          std::string parameter, bool value, float duration) {
    Transition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions.push_back({std::move(parameter), value ? ConditionMode::IfTrue : ConditionMode::IfFalse});
    t.duration = duration;
    return AddTransition(std::move(t));
}

// Leaves the conditions empty, so the exit time alone decides. At speed 1, an exitTime of 1 on a
// 0.5 s clip is reached after 0.5 s.
AnimatorController& AnimatorController::AddExitTransition(std::string from, std::string to, float exitTime,
                                                          float duration) {
    Transition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.exitTime = exitTime;
    t.duration = duration;
    return AddTransition(std::move(t));
}

// The pointer refers into parameters_, so adding another parameter may invalidate it. With
// duplicate names the first one is found.
const AnimatorController::Parameter* AnimatorController::FindParameter(std::string_view name) const {
    for (const auto& p : parameters_) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

// A linear search in which the first of several equal names wins. States are only appended, so an
// index already handed out stays correct.
std::optional<std::size_t> AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace engine
