// Tweens: values moved from where they are to a target over game time, with an easing curve.
//
// A tween captures the start value when it is made and advances in the frame's tweens step by the
// scaled delta time; at the end it sets the exact target, then calls its completion callbacks, once.
// A duration of 0 or less sets the target at once, in the call; its callbacks run in the next tweens
// step. A tween whose target object is destroyed stops silently (no callback). Several tweens on the
// same value all run; the one made last writes last.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Ref.h"

namespace engine {

class Engine;
class OpacityGroup;
class SceneObject;
class Text;
class Graphic;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, OutBack };
// Eased progress for t in [0, 1].
float Evaluate(Ease ease, float t);

struct TweenState;

// Names a tween; copies name the same tween. Empty handles are allowed and do nothing.
class TweenHandle {
  public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<TweenState> state) : state_(std::move(state)) {}
    // Running: made, not finished, not killed, target alive.
    bool IsActive() const;
    // Stops the tween where it is; with `complete` it first jumps to the end and runs its callbacks.
    void Kill(bool complete = false);
    // Adds a callback for the tween's end (run after the target value is set).
    TweenHandle& OnComplete(std::function<void()> callback);
    TweenHandle& SetEase(Ease ease);

  private:
    std::shared_ptr<TweenState> state_;
};

// The engine's running tweens (Engine::Tweens()).
class Tweener {
  public:
    Tweener();
    ~Tweener();
    // A tween of any float value; `alive` tells whether the target still exists.
    TweenHandle To(std::function<float()> get, std::function<void(float)> set, float to, float duration,
                   std::weak_ptr<const void> alive);
    TweenHandle To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 to,
                   float duration, std::weak_ptr<const void> alive);
    // Advances every tween by `dt` seconds (engine's tweens step).
    void Tick(float dt);
    // Kills every tween of the target with this life token.
    void KillTweensOf(const std::weak_ptr<const void>& alive, bool complete = false);
    size_t ActiveCount() const;

  private:
    TweenHandle Start(std::shared_ptr<TweenState> state);

    std::vector<std::shared_ptr<TweenState>> tweens_;
    std::vector<std::shared_ptr<TweenState>> finishing_;
};

// Default easing of these helpers: Ease::OutQuad.
TweenHandle DoMove(SceneObject& object, glm::vec3 worldTarget, float duration);
TweenHandle DoLocalMove(SceneObject& object, glm::vec3 localTarget, float duration);
TweenHandle DoScale(SceneObject& object, glm::vec3 localScaleTarget, float duration);
// Turns the object's local rotation to the target along the shortest arc.
TweenHandle DoLocalRotate(SceneObject& object, glm::quat localRotationTarget, float duration);
TweenHandle DoFade(OpacityGroup& group, float alpha, float duration);
// Tweens the alpha of a text's (or any graphic's) colour.
TweenHandle DoFade(Graphic& graphic, float alpha, float duration);
// Kills the object's transform tweens and those of its behaviours (opacity, colour).
void DoKill(SceneObject& object, bool complete = false);

}  // namespace engine
