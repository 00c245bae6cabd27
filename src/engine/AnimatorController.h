// The definition an Animator runs: parameters (triggers and booleans), states each playing one
// clip, and the transitions between them. Built by code, then shared (immutable) by animators.
//
// Transitions are tried once per animation step, after the state's time has advanced: first the
// any-state ones (from == ANY_STATE), then those from the current state, each list in the order
// added; the first whose conditions all hold, and whose exit time (if any) has been reached, is
// taken. Taking it consumes (resets) the triggers among its conditions. A trigger that no
// transition takes stays set until one does or until it is reset.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationClip.h"

namespace engine {

class AnimatorController {
  public:
    static constexpr const char* ANY_STATE = "";

    enum class ParameterType { Trigger, Bool };
    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Trigger;
        bool defaultValue = false;
    };
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;  // null: an empty state of length 1 s
        float speed = 1.0f;
    };
    enum class ConditionMode { Trigger, IfTrue, IfFalse };
    struct Condition {
        std::string parameter;
        ConditionMode mode = ConditionMode::Trigger;
    };
    struct Transition {
        std::string from = ANY_STATE;
        std::string to;
        std::vector<Condition> conditions;
        // Normalized time of `from` at or after which the transition may fire (1 = at the end of
        // one play-through); none: at any time. A transition needs conditions or an exit time.
        std::optional<float> exitTime;
        float duration = 0.1f;             // seconds of blending from the previous pose
        bool canTransitionToSelf = false;  // an any-state transition may restart the current state
    };

    AnimatorController& AddTrigger(std::string name);
    AnimatorController& AddBool(std::string name, bool defaultValue = false);
    // The first state added is the default (entry) state.
    AnimatorController& AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                 float speed = 1.0f);
    AnimatorController& AddTransition(Transition transition);
    // Shorthands for the usual shapes; `from` may be ANY_STATE.
    // Taken when `trigger` is set (and consumes it).
    AnimatorController& AddTriggerTransition(std::string from, std::string to, std::string trigger,
                                             float duration = 0.1f);
    // Taken while the boolean `parameter` equals `value`.
    AnimatorController& AddBoolTransition(std::string from, std::string to, std::string parameter, bool value,
                                          float duration = 0.1f);
    // Taken once `from` has reached `exitTime` (normalized): a one-shot returning to a state.
    AnimatorController& AddExitTransition(std::string from, std::string to, float exitTime = 1.0f,
                                          float duration = 0.1f);

    const std::vector<Parameter>& Parameters() const { return parameters_; }
    const std::vector<State>& States() const { return states_; }
    const std::vector<Transition>& Transitions() const { return transitions_; }
    const Parameter* FindParameter(std::string_view name) const;
    // Index of the state named `name` in States(), or none.
    std::optional<std::size_t> FindState(std::string_view name) const;

  private:
    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    std::vector<Transition> transitions_;
};

}  // namespace engine
