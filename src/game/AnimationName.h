// The unit views' animation requests; each name is also a trigger of the unit's animation controller.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace game {

enum class AnimationName : int32_t {
    IdleNormal = 0,  // waiting in hand
    IdleBattle = 1,  // on the board, or first in hand
    RunFWD = 2,      // dragged, or moving / running to attack
    Attack = 3,
    Dizzy = 4,
    GetHit = 5,  // hit and still alive
    Die = 6,
    Victory = 7,
};

inline constexpr std::array<AnimationName, 8> ALL_ANIMATION_NAMES{
    AnimationName::IdleNormal, AnimationName::IdleBattle, AnimationName::RunFWD, AnimationName::Attack,
    AnimationName::Dizzy,      AnimationName::GetHit,     AnimationName::Die,    AnimationName::Victory};

// The enumerator's own name ("IdleNormal" …), used as the trigger and state name.
constexpr std::string_view ToString(AnimationName name) {
    constexpr std::array<std::string_view, 8> names{"IdleNormal", "IdleBattle", "RunFWD", "Attack",
                                                    "Dizzy",      "GetHit",     "Die",    "Victory"};
    const auto index = static_cast<size_t>(name);
    return index < names.size() ? names[index] : std::string_view{};
}

}  // namespace game
