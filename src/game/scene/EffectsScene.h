// The effects' scene content: "EffectGroup" with EffectGroupCtrl and the four scene-wide particle
// effects (all inactive), and the attack hit effect template "FX_Hit_01" that unit views copy.
#pragma once

#include "engine/Engine.h"
#include "game/EffectGroupCtrl.h"

namespace game::scene {

struct EffectsContent {
    EffectGroupCtrl* effectGroupCtrl = nullptr;
    engine::SceneObject* attackEffect = nullptr;  // inactive template below the effects root
};

EffectsContent BuildEffects(engine::Engine& engine);

}  // namespace game::scene
