// The eight clips of each unit type: idle bob, battle stance, run, attack lunge, dizzy wobble, hit
// recoil, collapse and victory jump, as keyframes on the model's parts.
#include "game/scene/UnitAnimations.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "game/AnimationName.h"

namespace game::scene {

using engine::AnimationClip;
using engine::AnimationTrack;
using engine::Keyframe;
using Property = engine::AnimationTrack::Property;
using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;

namespace {

// Turns keyframe tables into animator controllers. BuildUnitController calls Body once per
// animation name and registers the clip as a state, with a trigger and a transition under the same
// name, so firing a trigger by that name leads to its state. Body fills a ClipBuilder with tracks
// whose paths start at the object holding the Animator: "Model" carries the whole unit, and the
// parts below it move on top of that. BuildLoopController wraps one finished clip in a controller
// with a single state and no triggers.
constexpr float TRANSITION_SECONDS = 0.12f;

// Collects the tracks of one clip, with the name taken from ToString, the same text that names its
// state and trigger.
struct ClipBuilder {
    AnimationClip clip;
    ClipBuilder(AnimationName name, float length, bool loop) {
        clip.name = std::string{ToString(name)};
        clip.length = length;
        clip.loop = loop;
    }
    // The keys are copied into a vector, since the array behind an initializer_list is gone once
    // the calling statement ends.
    ClipBuilder& Track(std::string path, Property property, std::initializer_list<Keyframe> keys) {
        clip.tracks.push_back(AnimationTrack{std::move(path), property, std::vector<Keyframe>(keys)});
        return *this;
    }
    ClipBuilder& Pos(std::string path, std::initializer_list<Keyframe> keys) {
        return Track(std::move(path), Property::Position, keys);
    }
    ClipBuilder& Rot(std::string path, std::initializer_list<Keyframe> keys) {
        return Track(std::move(path), Property::Rotation, keys);
    }
    ClipBuilder& Scale(std::string path, std::initializer_list<Keyframe> keys) {
        return Track(std::move(path), Property::Scale, keys);
    }
};

using V = glm::vec3;

// Rest poses of the parts the clips touch (where a clip leaves a part alone it returns to these).
const V SLIME_BODY{1.0f, 0.74f, 1.0f};
const V SLIME_BODY_POS{0.0f, 0.44f, 0.0f};
// The idle clip starts and ends here; the stance and attack keep the same 12 degrees about Z.
const V MAGE_ARM_R_ROT{0.0f, 0.0f, 12.0f};

// Whole-body motion shared by the three types; `yaw` turns the body about the vertical axis.
AnimationClip Body(AnimationName name, TYPE type, float yaw) {
    // A slime moves by squashing its body, the other two by turning head and limbs. The else
    // branches below therefore mean skeleton or mage, and a further type would land in them and
    // need Head, ArmL and ArmR parts.
    const bool slime = type == TYPE::SLIME;
    const bool skeleton = type == TYPE::SKELTON;
    const bool mage = type == TYPE::MAGE;
    // IdleNormal, IdleBattle, RunFWD and Dizzy end each track on its first pose, so they loop
    // without a jump. Key times run upwards and stay within the clip length.
    switch (name) {
        case AnimationName::IdleNormal: {
            ClipBuilder b(name, 1.6f, true);
            b.Pos("Model", {{0.0f, V{0.0f}}, {0.8f, V{0.0f, 0.05f, 0.0f}}, {1.6f, V{0.0f}}});
            // Two equal keys hold the yaw for the whole clip. The facing comes only from this
            // track, so without it a player's idle unit would not be turned towards the camera.
            b.Rot("Model", {{0.0f, V{0.0f, yaw, 0.0f}}, {1.6f, V{0.0f, yaw, 0.0f}}});
            if (slime) {
                // Wider as it gets flatter, so the volume looks constant: 1.07 × 1.07 × 0.66 is
                // about 0.76, against 0.74 at rest.
                b.Scale("Model/Body",
                        {{0.0f, SLIME_BODY}, {0.8f, V{1.07f, 0.66f, 1.07f}}, {1.6f, SLIME_BODY}});
            }
            if (skeleton || mage) {
                b.Rot("Model/Head", {{0.0f, V{0.0f}},
                                     {0.5f, V{0.0f, 14.0f, 0.0f}},
                                     {1.1f, V{0.0f, -14.0f, 0.0f}},
                                     {1.6f, V{0.0f}}});
            }
            if (mage) {
                b.Rot("Model/ArmR",
                      {{0.0f, MAGE_ARM_R_ROT}, {0.8f, V{-8.0f, 0.0f, 12.0f}}, {1.6f, MAGE_ARM_R_ROT}});
            }
            return b.clip;
        }
        case AnimationName::IdleBattle: {
            ClipBuilder b(name, 0.8f, true);
            b.Pos("Model", {{0.0f, V{0.0f}}, {0.4f, V{0.0f, 0.07f, 0.0f}}, {0.8f, V{0.0f}}});
            // X leans the body forward, from 6 degrees to 9 and back, in step with the rise; yaw
            // is repeated in each key because the track sets the whole rotation.
            b.Rot("Model",
                  {{0.0f, V{6.0f, yaw, 0.0f}}, {0.4f, V{9.0f, yaw, 0.0f}}, {0.8f, V{6.0f, yaw, 0.0f}}});
            if (slime) {
                b.Scale("Model/Body", {{0.0f, V{1.1f, 0.66f, 1.1f}},
                                       {0.4f, V{0.96f, 0.8f, 0.96f}},
                                       {0.8f, V{1.1f, 0.66f, 1.1f}}});
            }
            if (skeleton) {
                // The attack clip starts and ends at the same -55 degrees, so the arm hardly moves
                // in a blend between stance and attack.
                b.Rot("Model/ArmR", {{0.0f, V{-55.0f, 0.0f, 0.0f}},
                                     {0.4f, V{-62.0f, 0.0f, 0.0f}},
                                     {0.8f, V{-55.0f, 0.0f, 0.0f}}});
                b.Rot("Model/ArmL", {{0.0f, V{-35.0f, 0.0f, -10.0f}}, {0.8f, V{-35.0f, 0.0f, -10.0f}}});
                b.Rot("Model/LegL", {{0.0f, V{-12.0f, 0.0f, -6.0f}}, {0.8f, V{-12.0f, 0.0f, -6.0f}}});
                b.Rot("Model/LegR", {{0.0f, V{12.0f, 0.0f, 6.0f}}, {0.8f, V{12.0f, 0.0f, 6.0f}}});
            }
            if (mage) {
                b.Rot("Model/ArmR", {{0.0f, V{-40.0f, 0.0f, 12.0f}},
                                     {0.4f, V{-48.0f, 0.0f, 12.0f}},
                                     {0.8f, V{-40.0f, 0.0f, 12.0f}}});
                b.Rot("Model/ArmL", {{0.0f, V{-20.0f, 0.0f, -25.0f}}, {0.8f, V{-20.0f, 0.0f, -25.0f}}});
            }
            return b.clip;
        }
        case AnimationName::RunFWD: {
            ClipBuilder b(name, 0.4f, true);
            // Two hops per cycle, one for each step: the peaks at 0.1 and 0.3 fall where the legs
            // pass each other, halfway between -35 and 35 degrees.
            b.Pos("Model", {{0.0f, V{0.0f}},
                            {0.1f, V{0.0f, 0.16f, 0.0f}},
                            {0.2f, V{0.0f}},
                            {0.3f, V{0.0f, 0.16f, 0.0f}},
                            {0.4f, V{0.0f}}});
            b.Rot("Model", {{0.0f, V{16.0f, yaw, 0.0f}}, {0.4f, V{16.0f, yaw, 0.0f}}});
            if (slime) {
                b.Scale("Model/Body", {{0.0f, V{1.18f, 0.58f, 1.18f}},
                                       {0.1f, V{0.88f, 0.9f, 0.88f}},
                                       {0.2f, V{1.18f, 0.58f, 1.18f}},
                                       {0.3f, V{0.88f, 0.9f, 0.88f}},
                                       {0.4f, V{1.18f, 0.58f, 1.18f}}});
            } else {
                // Arms swing against each other and against the leg on their side: at 0 ArmL is at
                // 35 while the skeleton's LegL is at -35.
                b.Rot("Model/ArmL", {{0.0f, V{35.0f, 0.0f, -8.0f}},
                                     {0.2f, V{-35.0f, 0.0f, -8.0f}},
                                     {0.4f, V{35.0f, 0.0f, -8.0f}}});
                b.Rot("Model/ArmR", {{0.0f, V{-35.0f, 0.0f, 8.0f}},
                                     {0.2f, V{35.0f, 0.0f, 8.0f}},
                                     {0.4f, V{-35.0f, 0.0f, 8.0f}}});
            }
            if (skeleton) {
                b.Rot("Model/LegL", {{0.0f, V{-35.0f, 0.0f, 0.0f}},
                                     {0.2f, V{35.0f, 0.0f, 0.0f}},
                                     {0.4f, V{-35.0f, 0.0f, 0.0f}}});
                b.Rot("Model/LegR", {{0.0f, V{35.0f, 0.0f, 0.0f}},
                                     {0.2f, V{-35.0f, 0.0f, 0.0f}},
                                     {0.4f, V{35.0f, 0.0f, 0.0f}}});
            }
            if (mage) {
                // The mage has no leg tracks; its robe sways 5 degrees to each side once per two
                // hops.
                b.Rot("Model/Robe", {{0.0f, V{0.0f, 0.0f, -5.0f}},
                                     {0.2f, V{0.0f, 0.0f, 5.0f}},
                                     {0.4f, V{0.0f, 0.0f, -5.0f}}});
            }
            return b.clip;
        }
        case AnimationName::Attack: {
            ClipBuilder b(name, 0.9f, false);
            // Draw back until 0.25, strike at 0.4, stay forward until 0.55, return by 0.9. The
            // offset is in the unit's space and yaw does not turn it, so +Z matches the facing
            // only because BuildUnitController passes yaw 0 for this clip. The unit's own position
            // is untouched.
            b.Pos("Model", {{0.0f, V{0.0f}},
                            {0.25f, V{0.0f, 0.0f, -0.2f}},
                            {0.4f, V{0.0f, slime ? 0.35f : 0.08f, 0.75f}},
                            {0.55f, V{0.0f, 0.0f, 0.75f}},
                            {0.9f, V{0.0f}}});
            b.Rot("Model", {{0.0f, V{0.0f, yaw, 0.0f}},
                            {0.25f, V{-14.0f, yaw, 0.0f}},
                            {0.4f, V{24.0f, yaw, 0.0f}},
                            {0.6f, V{18.0f, yaw, 0.0f}},
                            {0.9f, V{0.0f, yaw, 0.0f}}});
            if (slime) {
                // Crouch in the wind-up, stretch in the leap, flatten on landing at 0.55, when the
                // height above is back at 0.
                b.Scale("Model/Body", {{0.0f, SLIME_BODY},
                                       {0.25f, V{1.25f, 0.5f, 1.25f}},
                                       {0.4f, V{0.82f, 0.98f, 0.82f}},
                                       {0.55f, V{1.2f, 0.6f, 1.2f}},
                                       {0.9f, SLIME_BODY}});
            }
            if (skeleton) {
                // Raised to -165 during the wind-up and swung down to 10 at 0.42, just after the
                // body arrives at 0.4.
                b.Rot("Model/ArmR", {{0.0f, V{-55.0f, 0.0f, 0.0f}},
                                     {0.25f, V{-165.0f, 0.0f, 0.0f}},
                                     {0.42f, V{10.0f, 0.0f, 0.0f}},
                                     {0.6f, V{0.0f, 0.0f, 0.0f}},
                                     {0.9f, V{-55.0f, 0.0f, 0.0f}}});
            }
            if (mage) {
                b.Rot("Model/ArmR", {{0.0f, V{-40.0f, 0.0f, 12.0f}},
                                     {0.25f, V{-150.0f, 0.0f, 12.0f}},
                                     {0.42f, V{-75.0f, 0.0f, 12.0f}},
                                     {0.65f, V{-80.0f, 0.0f, 12.0f}},
                                     {0.9f, V{-40.0f, 0.0f, 12.0f}}});
            }
            return b.clip;
        }
        case AnimationName::Dizzy: {
            ClipBuilder b(name, 1.2f, true);
            // Yaw and roll lean the same way at each extreme: 14 and 13 degrees at 0.3, -14 and
            // -13 at 0.9. The wobble is added to yaw, so it stays centred on the facing.
            b.Rot("Model", {{0.0f, V{0.0f, yaw, 0.0f}},
                            {0.3f, V{6.0f, yaw + 14.0f, 13.0f}},
                            {0.6f, V{0.0f, yaw, 0.0f}},
                            {0.9f, V{6.0f, yaw - 14.0f, -13.0f}},
                            {1.2f, V{0.0f, yaw, 0.0f}}});
            if (slime) {
                b.Scale("Model/Body", {{0.0f, SLIME_BODY},
                                       {0.3f, V{1.12f, 0.7f, 0.92f}},
                                       {0.6f, SLIME_BODY},
                                       {0.9f, V{0.92f, 0.7f, 1.12f}},
                                       {1.2f, SLIME_BODY}});
            } else {
                b.Rot("Model/Head", {{0.0f, V{10.0f, 0.0f, 0.0f}},
                                     {0.3f, V{10.0f, 0.0f, 18.0f}},
                                     {0.6f, V{10.0f, 0.0f, 0.0f}},
                                     {0.9f, V{10.0f, 0.0f, -18.0f}},
                                     {1.2f, V{10.0f, 0.0f, 0.0f}}});
                b.Rot("Model/ArmL", {{0.0f, V{0.0f, 0.0f, -25.0f}},
                                     {0.6f, V{0.0f, 0.0f, -10.0f}},
                                     {1.2f, V{0.0f, 0.0f, -25.0f}}});
                b.Rot("Model/ArmR", {{0.0f, V{0.0f, 0.0f, 10.0f}},
                                     {0.6f, V{0.0f, 0.0f, 25.0f}},
                                     {1.2f, V{0.0f, 0.0f, 10.0f}}});
            }
            return b.clip;
        }
        case AnimationName::GetHit: {
            ClipBuilder b(name, 0.5f, false);
            // Knocked back within 0.1 and brought home over the remaining 0.4. The tracks of this
            // clip end upright, which is where the timed transition to the stance picks up.
            b.Pos("Model", {{0.0f, V{0.0f}}, {0.1f, V{0.0f, 0.05f, -0.35f}}, {0.5f, V{0.0f}}});
            b.Rot("Model",
                  {{0.0f, V{0.0f, yaw, 0.0f}}, {0.1f, V{-28.0f, yaw, 0.0f}}, {0.5f, V{0.0f, yaw, 0.0f}}});
            if (slime) {
                // Rebounds past rest: height 0.5, then 0.85, then 0.74.
                b.Scale("Model/Body", {{0.0f, SLIME_BODY},
                                       {0.1f, V{1.3f, 0.5f, 1.3f}},
                                       {0.3f, V{0.9f, 0.85f, 0.9f}},
                                       {0.5f, SLIME_BODY}});
            } else {
                b.Rot("Model/Head", {{0.0f, V{0.0f}}, {0.1f, V{-25.0f, 0.0f, 0.0f}}, {0.5f, V{0.0f}}});
                b.Rot("Model/ArmL", {{0.0f, V{0.0f}}, {0.1f, V{0.0f, 0.0f, -45.0f}}, {0.5f, V{0.0f}}});
                b.Rot("Model/ArmR", {{0.0f, V{0.0f}}, {0.1f, V{0.0f, 0.0f, 45.0f}}, {0.5f, V{0.0f}}});
            }
            return b.clip;
        }
        // No timed transition leaves this state, so the last keys are the pose a fallen unit is
        // left in.
        case AnimationName::Die: {
            ClipBuilder b(name, 1.0f, false);
            if (slime) {
                b.Pos("Model", {{0.0f, V{0.0f}}, {0.2f, V{0.0f, 0.2f, 0.0f}}, {0.5f, V{0.0f}}});
                b.Scale("Model/Body", {{0.0f, SLIME_BODY},
                                       {0.2f, V{0.8f, 1.0f, 0.8f}},
                                       {0.55f, V{1.45f, 0.22f, 1.45f}},
                                       {1.0f, V{1.55f, 0.14f, 1.55f}}});
                // The body sinks as it flattens, keeping its underside near the ground: height
                // scale 0.74 at y 0.44, 0.22 at 0.12, 0.14 at 0.08, so y stays a bit under 0.6 of
                // the scale.
                b.Pos("Model/Body",
                      {{0.0f, SLIME_BODY_POS}, {0.55f, V{0.0f, 0.12f, 0.0f}}, {1.0f, V{0.0f, 0.08f, 0.0f}}});
                b.Rot("Model", {{0.0f, V{0.0f, yaw, 0.0f}}, {1.0f, V{0.0f, yaw, 0.0f}}});
            } else {
                // Toppling sideways reads as fallen from the camera for both teams.
                b.Pos("Model", {{0.0f, V{0.0f}},
                                {0.2f, V{0.0f, 0.15f, 0.0f}},
                                {0.7f, V{-0.1f, 0.1f, 0.0f}},
                                {1.0f, V{-0.1f, 0.1f, 0.0f}}});
                // Falls to 90 degrees at 0.7, bounces up to 82 and settles at 90.
                b.Rot("Model", {{0.0f, V{0.0f, yaw, 0.0f}},
                                {0.2f, V{-10.0f, yaw, -12.0f}},
                                {0.7f, V{0.0f, yaw, 90.0f}},
                                {0.8f, V{0.0f, yaw, 82.0f}},
                                {1.0f, V{0.0f, yaw, 90.0f}}});
                b.Rot("Model/ArmL",
                      {{0.0f, V{0.0f}}, {0.7f, V{-40.0f, 0.0f, -70.0f}}, {1.0f, V{-40.0f, 0.0f, -70.0f}}});
                b.Rot("Model/ArmR",
                      {{0.0f, V{0.0f}}, {0.7f, V{40.0f, 0.0f, 80.0f}}, {1.0f, V{40.0f, 0.0f, 80.0f}}});
                b.Rot("Model/Head",
                      {{0.0f, V{0.0f}}, {0.8f, V{20.0f, 0.0f, -25.0f}}, {1.0f, V{20.0f, 0.0f, -25.0f}}});
            }
            return b.clip;
        }
        case AnimationName::Victory: {
            ClipBuilder b(name, 0.9f, true);
            b.Pos("Model", {{0.0f, V{0.0f}}, {0.3f, V{0.0f, 0.5f, 0.0f}}, {0.55f, V{0.0f}}, {0.9f, V{0.0f}}});
            // A full turn ends with the landing at 0.55, then a pause until 0.9. yaw + 360 is the
            // same facing as yaw, so the repeat does not show a turn; for a player's unit it runs
            // from 180 to 540.
            b.Rot("Model", {{0.0f, V{0.0f, yaw, 0.0f}},
                            {0.55f, V{0.0f, yaw + 360.0f, 0.0f}},
                            {0.9f, V{0.0f, yaw + 360.0f, 0.0f}}});
            if (slime) {
                b.Scale("Model/Body", {{0.0f, V{1.2f, 0.58f, 1.2f}},
                                       {0.3f, V{0.85f, 0.95f, 0.85f}},
                                       {0.55f, V{1.25f, 0.55f, 1.25f}},
                                       {0.9f, SLIME_BODY}});
            } else {
                b.Rot("Model/ArmL", {{0.0f, V{0.0f, 0.0f, -150.0f}},
                                     {0.3f, V{0.0f, 0.0f, -165.0f}},
                                     {0.9f, V{0.0f, 0.0f, -150.0f}}});
                b.Rot("Model/ArmR", {{0.0f, V{0.0f, 0.0f, 150.0f}},
                                     {0.3f, V{0.0f, 0.0f, 165.0f}},
                                     {0.9f, V{0.0f, 0.0f, 150.0f}}});
            }
            return b.clip;
        }
    }
    // Reached only for a value outside the eight cases; the switch has no default, so a compiler
    // that checks enums can warn about a missing one.
    return AnimationClip{};
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> BuildUnitController(TYPE type, TEAM team) {
    auto controller = std::make_shared<engine::AnimatorController>();
    // A player's units wait in hand and celebrate facing the camera; the others face the enemy.
    const float towardsCamera = team == TEAM::PLAYER ? 180.0f : 0.0f;
    // Triggers and states are registered in full before the transitions that refer to them by
    // name.
    for (const AnimationName name : ALL_ANIMATION_NAMES) {
        controller->AddTrigger(std::string{ToString(name)});
    }
    for (const AnimationName name : ALL_ANIMATION_NAMES) {
        const bool faceCamera = name == AnimationName::IdleNormal || name == AnimationName::Victory;
        auto clip =
            std::make_shared<const AnimationClip>(Body(name, type, faceCamera ? towardsCamera : 0.0f));
        controller->AddState(std::string{ToString(name)}, std::move(clip));
    }
    for (const AnimationName name : ALL_ANIMATION_NAMES) {
        engine::AnimatorController::Transition t;
        t.from = engine::AnimatorController::ANY_STATE;
        t.to = std::string{ToString(name)};
        t.conditions = {{std::string{ToString(name)}, engine::AnimatorController::ConditionMode::Trigger}};
        t.duration = TRANSITION_SECONDS;
        // Only GetHit may restart itself, so a second hit during the recoil shows again; a
        // repeated trigger for another state does not start it over.
        t.canTransitionToSelf = name == AnimationName::GetHit;
        controller->AddTransition(std::move(t));
    }
    // A hit is a short recoil back into the battle stance.
    engine::AnimatorController::Transition back;
    // Carries no condition, so the stance returns by exit time alone, without a trigger from
    // outside.
    back.from = std::string{ToString(AnimationName::GetHit)};
    back.to = std::string{ToString(AnimationName::IdleBattle)};
    back.exitTime = 1.0f;
    back.duration = 0.15f;
    controller->AddTransition(std::move(back));
    return controller;
}

std::shared_ptr<const engine::AnimatorController> BuildLoopController(AnimationClip clip) {
    auto controller = std::make_shared<engine::AnimatorController>();
    // The name is copied first because the next line moves the clip away.
    const std::string name = clip.name;
    controller->AddState(name, std::make_shared<const AnimationClip>(std::move(clip)));
    return controller;
}

}  // namespace game::scene
