// Animator: plays an AnimatorController on its object, moving the object's parts (child objects
// named by the clips' track paths). Ticked in the frame's animation slot with game time, after
// tweens; parameters set during updates, routines or tweens take effect in the same frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/AnimatorController.h"
#include "engine/Behaviour.h"
#include "engine/BehaviourTicker.h"

namespace engine {

// The current state on a layer (one layer here, index 0).
struct AnimatorStateInfo {
    std::string name;
    // Seconds in the state × speed, divided by the clip's length: 1 = played through once; it
    // keeps growing (a looping state at 2.5 is halfway through its third loop).
    float normalizedTime = 0.0f;
    float length = 0.0f;  // the clip's length in seconds
    bool loop = false;
    bool IsName(std::string_view stateName) const { return name == stateName; }
};

class Animator : public BehaviourOf<Animator> {
  public:
    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller);
    // Copies share the controller and start afresh: default parameters, default state at time 0.
    Animator(const Animator& other);

    // Replaces the controller: parameters to their defaults, the default state from time 0.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }

    // Parameters; a name the controller does not have (or of the other type) is logged and ignored.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    // A boolean's value, or whether a trigger is set; false for unknown names.
    bool GetBool(std::string_view name) const;

    // Only layer 0 exists; other layers give an empty info.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // Jumps to a state at once (no transition, no blend); false when there is no such state.
    bool Play(std::string_view stateName, float normalizedTime = 0.0f);

    // While resting, a looping state plays on to the end of its current loop and holds the pose it
    // has there (its first one, so the loop goes on seamlessly once rest ends): an idle model comes to
    // a stop. Other states play as ever, and transitions fire as ever.
    void SetResting(bool resting);
    bool Resting() const { return resting_; }
    // True while resting holds a loop still.
    bool Holding() const { return holding_; }
    // Requests (parameters set) and states entered so far (transitions, Play): a change of it tells
    // that the animation was asked for something or moved on.
    uint64_t Changes() const { return changes_; }

    // Advances the state by `dt` seconds, takes at most one transition and poses the parts
    // (called by the engine's animation step).
    void Tick(float dt);

    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    using System = BehaviourTicker<Animator, SystemSlot::Animation>;

    void ResetRuntime();
    // The stored value of a parameter of that name and type; null (and logged) when there is none.
    bool* Parameter(std::string_view name, AnimatorController::ParameterType type);
    bool ParameterHolds(const AnimatorController::Condition& condition) const;
    const AnimatorController::Transition* FindTransition() const;
    void Enter(std::size_t state);
    // Moves the state's time on by `dt`, held at a loop's end while resting.
    void Advance(float dt);
    // The pose the current state gives each part touched so far (rest pose where it has no track).
    std::map<std::string, Pose> TargetPoses();
    void ApplyPoses();

    std::shared_ptr<const AnimatorController> controller_;
    std::map<std::string, bool, std::less<>> values_;  // by parameter name
    std::size_t state_ = 0;
    float stateTime_ = 0.0f;            // seconds × speed
    std::map<std::string, Pose> rest_;  // each animated part's pose before the first clip touched it
    std::map<std::string, Pose> blendFrom_;
    float blendElapsed_ = 0.0f;
    float blendDuration_ = 0.0f;
    bool resting_ = false;
    bool holding_ = false;
    uint64_t changes_ = 0;
};

using AnimationSystem = BehaviourTicker<Animator, SystemSlot::Animation>;

}  // namespace engine
