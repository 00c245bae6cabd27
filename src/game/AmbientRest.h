// AmbientRest: the screen's ambient motion comes to rest when nobody touches the game, so that a
// screen that only waits costs next to nothing (a frame that shows what the screen shows already is
// not drawn). The ambient effects (the title's falling blossoms, a result's confetti, rain or snow) stop
// spawning after EFFECT_REST_SECONDS and what is falling finishes;
// the units' idle loops (and their rings' pulse, a dizzy marker's spin) settle into their first pose
// after UNIT_REST_SECONDS. Any input, or anything happening (a tween running: a move or a dialog; a
// unit's animation moving on; the screen's state changing, such as the other side's turn), wakes them
// in the same frame.
#pragma once

#include <cstdint>

#include "engine/Behaviour.h"

namespace engine {
class SceneObject;
}

namespace game {

class MainSceneCtrl;

class AmbientRest : public engine::BehaviourOf<AmbientRest> {
  public:
    static constexpr double EFFECT_REST_SECONDS = 8.0;
    static constexpr double UNIT_REST_SECONDS = 5.0;

    engine::SceneObject* effects = nullptr;        // the effects' root; their emitters below it
    engine::SceneObject* roster = nullptr;         // the unit views' parent
    const MainSceneCtrl* mainSceneCtrl = nullptr;  // optional: its screen state is watched

    // Seconds of real time since the last input or happening.
    double QuietSeconds() const;
    // No effect spawns nor falls any more (also when there are none).
    bool EffectsAtRest() const;
    // Every unit's animation holds still (also when there are no units).
    bool UnitsAtRest() const;

    void Start() override;
    // Both: input and what the last frame's end started are seen before this frame's animation, what
    // this frame's updates, routines and tasks start is seen before the next.
    void Update() override { Watch(); }
    void LateUpdate() override { Watch(); }

  private:
    // True when something happened since the last look.
    bool Happened();
    void Watch();

    double lastActivity = 0.0;
    uint64_t animatorChanges = 0;  // summed over the roster's animators
    int32_t screen = -1;           // the controller's state last seen
};

}  // namespace game
