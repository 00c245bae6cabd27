// PlayerCtrl: the view of one unit: plays its animations, moves it with tweens, shows its bar, dizzy
// marker and selection ring, runs the attack sequence and forwards the player's 3D drags to the roster.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/AudioClip.h"
#include "engine/Behaviour.h"
#include "engine/FreshOnCopy.h"
#include "engine/PointerHandlers.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "engine/Tween.h"
#include "game/AnimationName.h"
#include "game/DragHandler3D.h"
#include "rules/Player.h"

namespace engine {
class Animator;
class AudioSource;
class SceneObject;
class Slider;
}  // namespace engine

namespace game {

class PlayerGroupCtrl;

class PlayerCtrl : public engine::BehaviourOf<PlayerCtrl>,
                   public IBeginDragHandler3D,
                   public IDragHandler3D,
                   public IEndDragHandler3D,
                   public engine::IPointerClickHandler {
  public:
    using AnimationName = game::AnimationName;

    // Requests driven as a boolean parameter (set true) instead of a trigger: none.
    static const std::vector<AnimationName>& ANIMATION_BOOLS();
    // Team → bar fill colour, 8-bit RGBA.
    static const std::map<rules::Player::TEAM, glm::u8vec4>& HP_BAR_COLORS();
    // Team → the view's local rotation under the roster (the teams face each other).
    static const std::map<rules::Player::TEAM, glm::quat>& UNIT_ROTATIONS();

    // Set in the scene.
    engine::Ref<engine::SceneObject> attackEffect;  // particle effect template played at the victim
    PlayerGroupCtrl* playerGroupCtrl = nullptr;
    glm::vec3 previousPosition{0.0f};
    engine::SceneObject* hpBarCanvas = nullptr;
    engine::Slider* hpBarSlider = nullptr;
    engine::SceneObject* dizzyEffect = nullptr;
    engine::SceneObject* selectionEffect = nullptr;
    engine::Animator* animator = nullptr;
    std::optional<std::string> previousAnimationTrigger;
    engine::Ref<engine::AudioSource> audioSource;              // set in the scene
    std::shared_ptr<const engine::AudioClip> attackAudioClip;  // set in the scene

    // The unit shown: the roster's live unit with this view's Id while it is in the match, else the
    // last state seen (a unit removed from the game state keeps its last values, Hp 0 for the killed).
    const rules::Player& Player() const;

    // Prepares a fresh copy of a unit template for `player`, standing at the world position `pos`.
    void Init(const rules::Player& player, PlayerGroupCtrl* playerGroupCtrl, glm::vec3 pos);
    // Requests an animation (resetting the previous trigger), tweens the scale to `size` over 0.5 s
    // when given, sets the model's brightness, shows the dizzy marker exactly for Dizzy.
    void SetAnimation(AnimationName animationName, std::optional<float> size = std::nullopt,
                      bool bright = true);
    // Tweens the world position to `pos` over `time` s (0: at once) and records it as previousPosition.
    // A drag that begins meanwhile stops the tween where the unit is.
    void SetPosition(glm::vec3 pos, float time = 0.0f);
    void SetPositionToBeginDrag(float time);
    void ShowHPBar(bool value);
    void SetSelection(bool value);
    // True when the controller's current state (first layer) is named after `animationName`.
    bool IsCurrentAnimatorStateName(AnimationName animationName) const;
    // The attack on the victim's view; the game state already holds the victim's new Hp.
    engine::Task<> Attack(PlayerCtrl& opponentPlayerCtrl);
    // Destroys the view's object, with its bar, marker and ring.
    void Defeated();
    // "PLAYER_SLIME" … "ENEMY_MAGE": the template name for the unit's team and type.
    static std::string GetObjectName(const rules::Player& player);
    // Writes "player_click" to the debug log.
    void OnClick();

    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;
    void OnBeginDrag3D(engine::PointerEventData& eventData, glm::vec3 position) override;
    void OnDrag3D(engine::PointerEventData& eventData, glm::vec3 position) override;
    void OnEndDrag3D(engine::PointerEventData& eventData, glm::vec3 position) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

  private:
    mutable rules::Player player_{rules::Player::TEAM::PLAYER, rules::Player::TYPE::SLIME};
    // The glide of the last SetPosition: a grab stops it, or it would keep pulling the unit away
    // from the pointer until it ends.
    engine::FreshOnCopy<engine::TweenHandle> moveTween;
};

}  // namespace game
