// EffectGroupCtrl: switches the scene-wide particle effects, children of the effects root, by name.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "engine/Behaviour.h"

namespace game {

class EffectGroupCtrl : public engine::BehaviourOf<EffectGroupCtrl> {
  public:
    static constexpr std::string_view EFFECT_SNOW = "FX_Blizzard_Snow_01";
    static constexpr std::string_view EFFECT_CONFETTI = "FX_Confetti_Falling_01";
    static constexpr std::string_view EFFECT_RAIN = "FX_Rain_Collision_01";
    static constexpr std::string_view EFFECT_BLOSSOM = "FX_Leaves_Blossom_01";
    static constexpr std::array<std::string_view, 4> EFFECT_ALL{EFFECT_SNOW, EFFECT_CONFETTI, EFFECT_RAIN,
                                                                EFFECT_BLOSSOM};

    // Activates the child named `name` (its particles start); the name must exist.
    void ShowEffect(std::string_view name);
    void HideEffect(std::span<const std::string_view> names);
    void HideEffect(std::string_view name);
};

}  // namespace game
