// PlayerCtrl: unit view set-up, animation requests, tweens, the attack sequence and drag forwarding.
#include "game/PlayerCtrl.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"
#include "engine/Tween.h"
#include "game/PlayerGroupCtrl.h"
#include "rules/Const.h"

namespace game {

using namespace std::chrono_literals;
using TEAM = rules::Player::TEAM;

namespace {
// The scale a unit gets in Init. The `size` given to SetAnimation is an absolute scale that
// replaces this one, not a factor on top of it.
constexpr float VIEW_SCALE = 0.3f;
// A phone buzzes briefly as the blow lands.
constexpr int HIT_VIBRATION_MS = 40;
constexpr float SCALE_TWEEN_SECONDS = 0.5f;
// Measured in the unit's own space: at a view scale of 0.3 a height of 1.5 comes to 0.45 in the
// space of the unit's parent.
constexpr glm::vec3 DIZZY_POSITION{0.0f, 1.5f, 0.0f};
constexpr float BRIGHT = 2.0f;
constexpr float NOT_BRIGHT = 1.0f;
// An attacker turns to its victim before it strikes and back to its side's facing afterwards.
constexpr float TURN_SECONDS = 0.15f;

// The rotation about the vertical axis that turns a view's front (+Z) towards `direction`.
glm::quat Facing(glm::vec3 direction) {
    // The height difference is ignored, so a view stays upright. A direction along +Z gives angle
    // 0, +X gives a quarter turn and -Z a half turn, which is the enemy side's own facing.
    return glm::angleAxis(std::atan2(direction.x, direction.z), glm::vec3{0.0f, 1.0f, 0.0f});
}
}  // namespace

// Animations listed here would be set as lasting flags. The list is empty, so SetAnimation fires
// each of them as a trigger.
const std::vector<AnimationName>& PlayerCtrl::ANIMATION_BOOLS() {
    static const std::vector<AnimationName> bools;
    return bools;
}

const std::map<TEAM, glm::u8vec4>& PlayerCtrl::HP_BAR_COLORS() {
    // Red, green, blue and alpha as bytes. Init divides them by 255 for the image, so the alpha of
    // 192 becomes about 0.75.
    static const std::map<TEAM, glm::u8vec4> colors{
        {TEAM::PLAYER, {9, 162, 237, 192}},
        {TEAM::ENEMY, {245, 59, 81, 192}},
    };
    return colors;
}

const std::map<TEAM, glm::quat>& PlayerCtrl::UNIT_ROTATIONS() {
    // The first value of the quaternion is w, so PLAYER has the identity and faces +Z, while ENEMY
    // is turned by half a circle towards it. Init and the end of Attack both read this table with
    // at(), so each team needs an entry.
    static const std::map<TEAM, glm::quat> rotations{
        {TEAM::PLAYER, glm::quat{1.0f, 0.0f, 0.0f, 0.0f}},
        {TEAM::ENEMY, glm::angleAxis(glm::pi<float>(), glm::vec3{0.0f, 1.0f, 0.0f})},
    };
    return rotations;
}

// Finds this unit by Id in the group's current list and refreshes the local copy on the way, which
// is how a const call can change player_. The result may refer to the list's element or to the
// copy, so read it at once and do not keep it. Without a group or a list, the last copy is
// returned unchanged.
const rules::Player& PlayerCtrl::Player() const {
    if (playerGroupCtrl && playerGroupCtrl->Players()) {
        for (const rules::Player& unit : *playerGroupCtrl->Players()) {
            if (unit.Id == player_.Id) {
                player_ = unit;
                return unit;
            }
        }
        // The rules remove a unit from the match only when it is killed.
        player_.Hp = 0;
    }
    return player_;
}

void PlayerCtrl::Awake() {
    animator = Object().GetBehaviour<engine::Animator>();
}

void PlayerCtrl::OnCloned(const engine::CloneMap& map) {
    // The copied pointers still refer to the source's children. Without the remapping the copy
    // would move the bar and switch the effects of the unit it was cloned from.
    hpBarCanvas = map.Remap(hpBarCanvas);
    hpBarSlider = map.Remap(hpBarSlider);
    dizzyEffect = map.Remap(dizzyEffect);
    selectionEffect = map.Remap(selectionEffect);
    animator = nullptr;  // looked up again when the copy wakes
}

// The bar and the two effects are cloned from templates that are children of the group. Without a
// group, or with a template missing, the matching pointer is not set here, and the methods that
// use it check for null first.
void PlayerCtrl::Init(const rules::Player& player, PlayerGroupCtrl* group, glm::vec3 pos) {
    player_ = player;
    playerGroupCtrl = group;
    engine::SceneObject& self = Object();
    engine::Engine& engine = GetEngine();
    self.SetLocalScale(glm::vec3{VIEW_SCALE});
    self.SetLocalRotation(UNIT_ROTATIONS().at(player.Team));
    if (group) {
        self.SetParent(&group->Object(), false);
    }
    // A time of 0 places the unit directly. The call also records `pos` as the place
    // SetPositionToBeginDrag returns to, so a unit has a valid one from the start.
    SetPosition(pos, 0.0f);

    engine::SceneObject* roster = group ? &group->Object() : nullptr;
    if (const engine::SceneObject* bar = roster ? roster->FindChild("HPBarCanvas") : nullptr) {
        hpBarCanvas = &engine.Instantiate(*bar);
        if (engine::SceneObject* barObject = hpBarCanvas->Find("HPBar")) {
            hpBarSlider = barObject->GetBehaviour<engine::Slider>();
            if (hpBarSlider) {
                // The bar works in Hp units, with MAX_HP as its full length, so Attack can later
                // pass the unit's Hp as it is.
                hpBarSlider->SetMaxValue(static_cast<float>(rules::Const::MAX_HP));
                hpBarSlider->SetValue(static_cast<float>(player.Hp));
            }
            if (engine::SceneObject* fill = barObject->Find("Fill Area/Fill")) {
                if (auto* image = fill->GetBehaviour<engine::Image>()) {
                    image->color = glm::vec4(HP_BAR_COLORS().at(player.Team)) / 255.0f;
                }
            }
        }
        hpBarCanvas->SetParent(&self, false);
    }
    if (const engine::SceneObject* dizzy = roster ? roster->FindChild("Dizzy") : nullptr) {
        dizzyEffect = &engine.Instantiate(*dizzy);
        dizzyEffect->SetParent(&self, false);
        dizzyEffect->SetLocalPosition(DIZZY_POSITION);
        // Stays hidden until SetAnimation is called with Dizzy; the ring below waits for
        // SetSelection.
        dizzyEffect->SetActive(false);
    }
    if (const engine::SceneObject* ring = roster ? roster->FindChild("SimpleCircleCyber") : nullptr) {
        selectionEffect = &engine.Instantiate(*ring);
        selectionEffect->SetParent(&self, false);
        selectionEffect->SetActive(false);
    }
    // Comes last, so the unit is shown only once its place, bar and effects are ready.
    self.SetActive(true);
}

// Also sets the brightness and the dizzy effect on each call, so a new animation clears what the
// last one left behind. A unit about to be destroyed, or one without an animator, is left entirely
// as it is, including its scale and brightness.
void PlayerCtrl::SetAnimation(AnimationName animationName, std::optional<float> size, bool bright) {
    if (Object().IsPendingDestroy() || !animator) {
        return;
    }
    const std::string name{ToString(animationName)};
    const auto& bools = ANIMATION_BOOLS();
    if (std::find(bools.begin(), bools.end(), animationName) != bools.end()) {
        animator->SetBool(name, true);
    } else {
        // A trigger that has not been used yet stays set and could start the old animation after
        // the new one, so the last one sent is withdrawn first.
        if (previousAnimationTrigger) {
            animator->ResetTrigger(*previousAnimationTrigger);
        }
        animator->SetTrigger(name);
        previousAnimationTrigger = name;
    }
    if (size) {
        engine::DoScale(Object(), glm::vec3{*size}, SCALE_TWEEN_SECONDS);
    }
    for (engine::MeshRenderer* renderer : Object().GetBehavioursInChildren<engine::MeshRenderer>()) {
        // Materials without a brightness value are left alone, so attached parts that do not
        // support it are not given one.
        if (renderer->Enabled() && renderer->material.HasFloat(engine::Material::BRIGHTNESS)) {
            renderer->material.SetFloat(engine::Material::BRIGHTNESS, bright ? BRIGHT : NOT_BRIGHT);
        }
    }
    if (dizzyEffect) {
        dizzyEffect->SetActive(animationName == AnimationName::Dizzy);
    }
}

// Any earlier move is stopped first, so two tweens do not pull the unit to different places. The
// target is recorded at once, not on arrival: a unit picked up in mid-move and then sent back goes
// to where it was heading.
void PlayerCtrl::SetPosition(glm::vec3 pos, float time) {
    moveTween.value.Kill();
    moveTween.value = engine::DoMove(Object(), pos, time);
    previousPosition = pos;
}

void PlayerCtrl::SetPositionToBeginDrag(float time) {
    SetPosition(previousPosition, time);
}

void PlayerCtrl::ShowHPBar(bool value) {
    if (hpBarCanvas) {
        hpBarCanvas->SetActive(value);
    }
}

void PlayerCtrl::SetSelection(bool value) {
    if (selectionEffect) {
        selectionEffect->SetActive(value);
    }
}

// Asks the animator's layer 0; without an animator the answer is false.
bool PlayerCtrl::IsCurrentAnimatorStateName(AnimationName animationName) const {
    return animator && animator->GetCurrentAnimatorStateInfo(0).IsName(ToString(animationName));
}

// Runs as a timed sequence: the turn and swing start at 0 ms, the blow lands at 300 ms, and the
// victim's bar drops 500 ms later, or later still if it dies. The awaiting caller continues after
// the whole sequence, so the waits here set the pace of the turn.
engine::Task<> PlayerCtrl::Attack(PlayerCtrl& opponentPlayerCtrl) {
    // The victim may be destroyed meanwhile (a new match): every use checks it is still there.
    const engine::Ref<PlayerCtrl> victim{&opponentPlayerCtrl};
    const glm::vec3 towards = victim->Object().Position() - Object().Position();
    // Only the horizontal distance counts. With both units at the same spot there is no direction,
    // and Facing would turn the attacker to +Z for no reason, so it keeps its rotation.
    if (glm::length(glm::vec2(towards.x, towards.z)) > 1e-4f) {
        // Within the wind-up, so the blow still lands 300 ms after the start.
        engine::DoLocalRotate(Object(), Facing(towards), TURN_SECONDS);
    }
    SetAnimation(AnimationName::Attack);
    co_await engine::Delay{300ms};
    if (audioSource && attackAudioClip) {
        audioSource->PlayOneShot(attackAudioClip);
    }
    GetEngine().GetSystem<engine::AudioSystem>().Vibrate(HIT_VIBRATION_MS);
    if (engine::SceneObject* effect = attackEffect.Get(); effect && victim) {
        // The effect object serves as a template: each blow plays on a copy of its own, so the
        // template is neither moved nor used up.
        engine::SceneObject& copy = GetEngine().Instantiate(*effect);
        copy.SetPosition(victim->Object().Position());
        copy.SetActive(true);
        if (auto* particles = copy.GetBehaviour<engine::ParticleSystem>()) {
            particles->Play();
        }
    }
    // Player() reads the match as it is now, so the rules must have applied the blow by this point
    // for the right reaction to play.
    if (victim && victim->Player().Hp <= 0) {
        victim->SetAnimation(AnimationName::Die);
        // This polls the attacker's own animator, not the victim's: its current state must reach
        // the end, checked every 100 ms. Another second then follows, which leaves the death
        // visible before the sequence goes on.
        while (animator && animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1.0f) {
            co_await engine::Delay{100ms};
        }
        co_await engine::Delay{1000ms};
    } else if (victim) {
        victim->SetAnimation(AnimationName::GetHit);
    }
    co_await engine::Delay{500ms};
    // Checked again because the victim may have gone during the waits. The bar takes the Hp of
    // this moment, which is 0 for a unit no longer in the match.
    if (victim && victim->hpBarSlider) {
        victim->hpBarSlider->SetValue(static_cast<float>(victim->Player().Hp));
    }
    // Back to its side's facing while the turn passes on.
    engine::DoLocalRotate(Object(), UNIT_ROTATIONS().at(player_.Team), TURN_SECONDS);
}

void PlayerCtrl::Defeated() {
    Object().Destroy();
}

// Joins side and type, for example "ENEMY_MAGE". A type outside the listed cases falls back to
// SLIME, and any side other than PLAYER counts as ENEMY.
std::string PlayerCtrl::GetObjectName(const rules::Player& player) {
    const char* team = player.Team == TEAM::PLAYER ? "PLAYER" : "ENEMY";
    const char* type = "SLIME";
    switch (player.Type) {
        case rules::Player::TYPE::SLIME:
            type = "SLIME";
            break;
        case rules::Player::TYPE::SKELTON:
            type = "SKELTON";
            break;
        case rules::Player::TYPE::MAGE:
            type = "MAGE";
            break;
    }
    return std::string{team} + "_" + type;
}

void PlayerCtrl::OnClick() {
    spdlog::info("player_click");
}

void PlayerCtrl::OnPointerClick(engine::PointerEventData& eventData) {
    (void)eventData;
    OnClick();
}

void PlayerCtrl::OnBeginDrag3D(engine::PointerEventData& eventData, glm::vec3 position) {
    // A move still running would pull the unit away from the pointer. The recorded position is not
    // touched, so a drag that is called off can still return the unit with SetPositionToBeginDrag.
    moveTween.value.Kill();
    if (playerGroupCtrl) {
        playerGroupCtrl->OnBeginUnitDrag(eventData, position);
    }
}

void PlayerCtrl::OnDrag3D(engine::PointerEventData& eventData, glm::vec3 position) {
    if (playerGroupCtrl) {
        playerGroupCtrl->OnUnitDrag(eventData, position);
    }
}

void PlayerCtrl::OnEndDrag3D(engine::PointerEventData& eventData, glm::vec3 position) {
    // The unit does not decide where it lands: the group gets the end of the drag with its
    // position, and a unit without a group ignores it.
    if (playerGroupCtrl) {
        playerGroupCtrl->OnEndUnitDrag(eventData, position);
    }
}

}  // namespace game
