// Effects: snow, confetti, rain with splashes, drifting blossoms, and the sparks of a hit.
#include "game/scene/EffectsScene.h"

#include "engine/ParticleSystem.h"
#include "game/scene/SceneParts.h"

namespace game::scene {

namespace {

// Builds the particle effects as inactive children of one root, each holding one or more emitters
// that are fully set up here. The weather and celebration effects take their names from the
// controller on that root, so both sides agree on them. The hit is different: it is a short
// one-shot pattern, handed back by pointer beside the controller. Emitters in the ambient effects
// get fixed, distinct seeds, so that layers sharing the same settings do not move in step.
engine::SceneObject& Effect(engine::SceneObject& parent, std::string_view name) {
    engine::SceneObject& effect = parent.CreateChild(std::string{name});
    effect.SetActive(false);
    return effect;
}

// The emitter sits on its own child object, so its position is relative to the effect. Whatever
// the caller leaves unset on the returned system keeps the engine's default.
engine::ParticleSystem& Emitter(engine::SceneObject& parent, const char* name, glm::vec3 position) {
    engine::SceneObject& object = parent.CreateChild(name);
    object.SetLocalPosition(position);
    return *object.AddBehaviour<engine::ParticleSystem>();
}

void BuildSnow(engine::SceneObject& root) {
    engine::SceneObject& fx = Effect(root, EffectGroupCtrl::EFFECT_SNOW);
    auto& snow = Emitter(fx, "Flakes", {0.0f, 6.0f, 0.5f});
    // At 70 flakes a second living at most 9 seconds, about 630 are alive at once, which fits
    // under the limit of 900. Raising the rate or the lifetime needs that limit checked again.
    snow.emissionRate = 70.0f;
    snow.maxParticles = 900;
    snow.lifetime = {7.0f, 9.0f};
    snow.startSpeed = {0.5f, 1.0f};
    snow.startSize = {0.05f, 0.1f};
    snow.shapeSize = {9.0f, 0.2f, 10.0f};
    snow.direction = {0.0f, -1.0f, 0.0f};
    snow.spreadAngle = 25.0f;
    snow.gravity = {0.08f, -0.05f, 0.0f};
    snow.startColor = {1.0f, 1.0f, 1.0f, 0.95f};
    snow.seed = 11;
}

void BuildConfetti(engine::SceneObject& root) {
    engine::SceneObject& fx = Effect(root, EffectGroupCtrl::EFFECT_CONFETTI);
    const glm::vec4 colors[] = {Rgb(255, 80, 90), Rgb(255, 210, 60), Rgb(80, 200, 255), Rgb(120, 230, 110),
                                Rgb(220, 110, 255)};
    uint32_t seed = 21;
    // An emitter is given one start colour, so each colour has its own. Together the five give 110
    // pieces a second plus bursts of 125, and the seeds run from 21 to 25.
    for (const glm::vec4& color : colors) {
        auto& paper = Emitter(fx, "Paper", {0.0f, 5.0f, 0.2f});
        paper.emissionRate = 22.0f;
        paper.burstCount = 25;
        paper.lifetime = {4.0f, 5.5f};
        paper.startSpeed = {0.5f, 1.8f};
        paper.startSize = {0.07f, 0.12f};
        paper.shapeSize = {6.0f, 0.5f, 6.0f};
        paper.direction = {0.0f, -1.0f, 0.0f};
        paper.spreadAngle = 60.0f;
        paper.gravity = {0.0f, -0.6f, 0.0f};
        paper.startColor = color;
        paper.seed = seed++;
    }
}

void BuildRain(engine::SceneObject& root) {
    engine::SceneObject& fx = Effect(root, EffectGroupCtrl::EFFECT_RAIN);
    auto& drops = Emitter(fx, "Drops", {0.0f, 6.0f, 0.5f});
    drops.emissionRate = 700.0f;
    drops.maxParticles = 2000;
    // The lifetime follows from the fall: 6 units at a speed of 10 to 11 take about 0.55 to 0.6
    // seconds. Changing the height or the speed without it would end the drops in the air or carry
    // them through the ground.
    drops.lifetime = {0.55f, 0.6f};
    drops.startSpeed = {10.0f, 11.0f};
    drops.startSize = {0.018f, 0.028f};
    drops.shapeSize = {9.0f, 0.2f, 10.0f};
    drops.direction = {0.0f, -1.0f, 0.0f};
    drops.startColor = {0.7f, 0.8f, 1.0f, 0.7f};
    drops.seed = 31;
    // Where the drops meet the ground they splash.
    auto& splash = Emitter(fx, "Splashes", {0.0f, 0.05f, 0.5f});
    splash.emissionRate = 200.0f;
    splash.lifetime = {0.2f, 0.35f};
    splash.startSpeed = {0.6f, 1.2f};
    splash.startSize = {0.03f, 0.05f};
    splash.shapeSize = {7.0f, 0.0f, 8.0f};
    splash.direction = {0.0f, 1.0f, 0.0f};
    splash.spreadAngle = 50.0f;
    splash.gravity = {0.0f, -6.0f, 0.0f};
    splash.startColor = {0.8f, 0.88f, 1.0f, 0.8f};
    // The end colour repeats the start colour with zero alpha, so a splash fades out without
    // changing its tint.
    splash.endColor = glm::vec4{0.8f, 0.88f, 1.0f, 0.0f};
    splash.seed = 32;
}

void BuildBlossom(engine::SceneObject& root) {
    engine::SceneObject& fx = Effect(root, EffectGroupCtrl::EFFECT_BLOSSOM);
    uint32_t seed = 41;
    // As with the confetti, there is one emitter per tint, here with seeds 41 to 43. Three times 9
    // petals a second for up to 10 seconds makes at most about 270 alive.
    for (const glm::vec4& color : {Rgb(255, 183, 206), Rgb(255, 222, 232), Rgb(246, 150, 186)}) {
        // Born beyond the top edge of the view (high and far), so the petals drift down and towards
        // the camera into sight rather than appearing in mid-air.
        auto& petals = Emitter(fx, "Petals", {-1.0f, 6.8f, 5.0f});
        petals.emissionRate = 9.0f;
        petals.lifetime = {8.0f, 10.0f};
        petals.startSpeed = {0.2f, 0.5f};
        petals.startSize = {0.07f, 0.11f};
        petals.shapeSize = {9.0f, 0.5f, 9.0f};
        petals.direction = {0.0f, -1.0f, 0.0f};
        petals.spreadAngle = 70.0f;
        // The pull along negative z brings the petals forward from their start at z 5: after 9
        // seconds it alone accounts for about 4 units.
        petals.gravity = {0.06f, -0.06f, -0.1f};
        petals.startColor = color;
        petals.endColor = glm::vec4{color.r, color.g, color.b, 0.0f};
        petals.seed = seed++;
    }
}

engine::SceneObject& BuildHit(engine::SceneObject& root) {
    engine::SceneObject& fx = Effect(root, "FX_Hit_01");
    // Emits nothing itself: it removes each copy once the sparks and the flash below have played out.
    auto* hit = fx.AddBehaviour<engine::ParticleSystem>();
    hit->looping = false;
    hit->duration = 0.0f;
    hit->emissionRate = 0.0f;
    hit->destroyWhenFinished = true;
    auto& sparks = Emitter(fx, "Sparks", {0.0f, 0.3f, 0.0f});
    sparks.looping = false;
    sparks.duration = 0.1f;
    sparks.emissionRate = 0.0f;
    // With a rate of zero the burst is the only source, so the 36 sparks appear together. The 180
    // degree spread below sends them in all directions.
    sparks.burstCount = 36;
    sparks.lifetime = {0.3f, 0.6f};
    sparks.startSpeed = {1.5f, 3.5f};
    sparks.startSize = {0.04f, 0.08f};
    sparks.spreadAngle = 180.0f;
    sparks.gravity = {0.0f, -5.0f, 0.0f};
    sparks.startColor = Rgb(255, 230, 120);
    sparks.endColor = glm::vec4{1.0f, 0.35f, 0.1f, 0.0f};
    auto& flash = Emitter(fx, "Flash", {0.0f, 0.3f, 0.0f});
    flash.looping = false;
    flash.duration = 0.05f;
    flash.emissionRate = 0.0f;
    flash.burstCount = 1;
    // Equal ends in the ranges leave nothing to chance: the flash is one still particle of size
    // 0.7 that lasts 0.15 seconds, gone before the first spark can expire at 0.3.
    flash.lifetime = {0.15f, 0.15f};
    flash.startSpeed = {0.0f, 0.0f};
    flash.startSize = {0.7f, 0.7f};
    flash.startColor = {1.0f, 1.0f, 0.9f, 0.9f};
    flash.endColor = glm::vec4{1.0f, 0.8f, 0.5f, 0.0f};
    return fx;
}

}  // namespace

EffectsContent BuildEffects(engine::Engine& engine) {
    engine::SceneObject& root = engine.CreateObject("EffectGroup");
    EffectsContent content;
    content.effectGroupCtrl = root.AddBehaviour<EffectGroupCtrl>();
    BuildSnow(root);
    BuildConfetti(root);
    BuildRain(root);
    BuildBlossom(root);
    // This points at the inactive pattern inside the scene and not at a copy, so the pattern must
    // stay alive as long as hits are made from it.
    content.attackEffect = &BuildHit(root);
    return content;
}

}  // namespace game::scene
