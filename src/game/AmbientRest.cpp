// AmbientRest: what counts as somebody there or something happening, and the two rests it drives.
#include "game/AmbientRest.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Tween.h"
#include "game/MainSceneCtrl.h"

namespace game {

// Measures how long nothing has happened and puts particle effects and unit animators to rest
// after their own spans of quiet. Start sets the time of last activity, and each Watch renews it
// if Happened reports something, then passes the resulting state to the emitters and animators.
// The two AtRest queries ask those objects themselves, not the timer.
double AmbientRest::QuietSeconds() const {
    return GetEngine().Clock().RealtimeSinceStartup() - lastActivity;
}

// A held emitter counts as at rest only once its last particles are gone. No effects root, or one
// without emitters, also counts as at rest.
bool AmbientRest::EffectsAtRest() const {
    if (effects == nullptr) {
        return true;
    }
    const auto emitters = effects->GetBehavioursInChildren<engine::ParticleSystem>(true);
    return std::all_of(emitters.begin(), emitters.end(), [](const engine::ParticleSystem* emitter) {
        return (emitter->EmissionHeld() || !emitter->IsPlaying()) && emitter->Particles().empty();
    });
}

bool AmbientRest::UnitsAtRest() const {
    if (roster == nullptr) {
        return true;
    }
    const auto animators = roster->GetBehavioursInChildren<engine::Animator>();
    return std::all_of(animators.begin(), animators.end(),
                       [](const engine::Animator* animator) { return animator->Holding(); });
}

void AmbientRest::Start() {
    lastActivity = GetEngine().Clock().RealtimeSinceStartup();
}

// Stores the animator total and the screen it saw, so a second call in the same frame would miss
// those changes.
bool AmbientRest::Happened() {
    engine::Engine& engine = GetEngine();
    bool happened = engine.GetInput().EventsThisFrame() > 0 || engine.Tweens().ActiveCount() > 0;
    if (roster != nullptr) {
        // Units made or removed, a pose requested, an animation moving on to another state.
        uint64_t changes = 0;
        for (const engine::Animator* animator : roster->GetBehavioursInChildren<engine::Animator>()) {
            // The extra 1 makes a unit count even before its first change: animators at 3 and 0
            // give 5, and a new one at 0 makes it 6.
            changes += animator->Changes() + 1;
        }
        happened = happened || changes != animatorChanges;
        animatorChanges = changes;
    }
    if (mainSceneCtrl != nullptr) {
        const auto now = static_cast<int32_t>(mainSceneCtrl->scene);
        happened = happened || now != screen;
        screen = now;
    }
    return happened;
}

void AmbientRest::Watch() {
    // Comes first so that activity brings quiet back to about zero and the loops below lift both
    // rests in the same call.
    if (Happened()) {
        lastActivity = GetEngine().Clock().RealtimeSinceStartup();
    }
    const double quiet = QuietSeconds();
    if (effects != nullptr) {
        for (engine::ParticleSystem* emitter :
             effects->GetBehavioursInChildren<engine::ParticleSystem>(true)) {
            // Set on every call, so an emitter that appears during a quiet spell is held as well.
            emitter->HoldEmission(quiet >= EFFECT_REST_SECONDS);
        }
    }
    if (roster != nullptr) {
        for (engine::Animator* animator : roster->GetBehavioursInChildren<engine::Animator>()) {
            animator->SetResting(quiet >= UNIT_REST_SECONDS);
        }
    }
}

}  // namespace game
