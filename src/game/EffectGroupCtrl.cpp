// EffectGroupCtrl: effects shown and hidden by activating their objects.
#include "game/EffectGroupCtrl.h"

#include "engine/SceneObject.h"

namespace game {

void EffectGroupCtrl::ShowEffect(std::string_view name) {
    Object().FindChild(name)->SetActive(true);
}

void EffectGroupCtrl::HideEffect(std::span<const std::string_view> names) {
    for (std::string_view name : names) {
        HideEffect(name);
    }
}

void EffectGroupCtrl::HideEffect(std::string_view name) {
    Object().FindChild(name)->SetActive(false);
}

}  // namespace game
