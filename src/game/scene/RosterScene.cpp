// Roster content: unit templates built from the procedural models and clips, and the part templates.
#include "game/scene/RosterScene.h"

#include <glm/gtc/constants.hpp>

#include "engine/Animator.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/Image.h"
#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"
#include "engine/RectTransform.h"
#include "engine/Slider.h"
#include "game/DragDrop3D.h"
#include "game/LookAtCamera.h"
#include "game/PlayerCtrl.h"
#include "game/scene/BoardScene.h"
#include "game/scene/SceneParts.h"
#include "game/scene/UnitAnimations.h"
#include "game/scene/UnitModels.h"
#include "rules/Const.h"

namespace game::scene {

using engine::Mesh;
using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;

namespace {

constexpr glm::vec2 BAR_SIZE{100.0f, 15.0f};  // canvas units
constexpr float BAR_FRAME = 5.0f;
constexpr float NOTCH_WIDTH = 3.5f;
// Above the floor, in a unit's own units: a hand unit (scale 0.3 or 0.45) stands at y 0 with the
// hand mat's top at HAND_MAT_TOP, so its shadow and ring must rise above that.
constexpr float SHADOW_HEIGHT = 0.11f;
constexpr float RING_HEIGHT = 0.14f;
constexpr float HP_BAR_HEIGHT = 1.2f;
static_assert(SHADOW_HEIGHT * 0.3f > HAND_MAT_TOP && RING_HEIGHT > SHADOW_HEIGHT);

void AddUnitTemplate(engine::SceneObject& roster, TEAM team, TYPE type, const RosterContent& content) {
    const rules::Player sample{team, type};
    engine::SceneObject& unit = roster.CreateChild(PlayerCtrl::GetObjectName(sample));
    unit.SetActive(false);
    // A soft shadow under the unit, outside "Model" so the clips leave it on the ground.
    auto& shadow =
        AddPart(unit, "Shadow", Mesh::Cylinder(0.62f, 0.01f, 20, glm::vec4{0.0f, 0.0f, 0.0f, 1.0f}),
                {0.0f, SHADOW_HEIGHT, 0.0f});
    shadow.GetBehaviour<engine::MeshRenderer>()->material.transparent = true;
    shadow.GetBehaviour<engine::MeshRenderer>()->material.color.a = 0.3f;
    engine::SceneObject& model = unit.CreateChild("Model");
    BuildUnitModel(model, type, team);
    unit.AddBehaviour<engine::Animator>(BuildUnitController(type, team));
    auto collider = std::make_unique<engine::BoxCollider>();
    collider->center = {0.0f, 0.7f, 0.0f};
    collider->size = {1.4f, 1.5f, 1.4f};
    unit.AddBehaviour(std::move(collider));
    auto view = std::make_unique<PlayerCtrl>();
    view->attackEffect = content.attackEffect;
    view->audioSource = content.audioSource;
    view->attackAudioClip = content.attackAudioClip;
    unit.AddBehaviour(std::move(view));
    if (team == TEAM::PLAYER) {
        // Only the player's own units can ever be picked up.
        auto drag = std::make_unique<DragDrop3D>();
        drag->useFixedYAxis = true;
        drag->FixedY = DRAG_PLANE_HEIGHT;
        drag->lift = DRAG_LIFT;
        unit.AddBehaviour(std::move(drag));
    }
}

// A canvas in the scene over the unit's head: a dark frame, the bar's background, the fill the slider
// sizes (coloured per team by the unit's view) and notches between the hit points. Canvas units are
// hundredths of the unit's own.
void AddHPBarTemplate(engine::SceneObject& roster) {
    engine::SceneObject& canvasObject = roster.CreateChild("HPBarCanvas");
    canvasObject.SetActive(false);
    // Just over the head of a placed unit (scale 0.45) once LookAtCamera has pushed it towards the
    // camera: higher, a back-row unit's bar would lie on the far hand row.
    canvasObject.SetLocalPosition({0.0f, HP_BAR_HEIGHT, 0.0f});
    canvasObject.AddBehaviour<LookAtCamera>();
    auto* canvas = canvasObject.AddBehaviour<engine::Canvas>();
    canvas->renderMode = engine::Canvas::RenderMode::WorldSpace;
    canvas->worldUnitsPerUnit = 0.01f;
    canvas->worldSize = {BAR_SIZE.x + 2.0f * BAR_FRAME, BAR_SIZE.y + 2.0f * BAR_FRAME};
    canvasObject.AddBehaviour<engine::RectTransform>()->Stretch();
    canvasObject.AddBehaviour<engine::Image>()->color = Rgb(20, 22, 30);

    engine::SceneObject& bar = canvasObject.CreateChild("HPBar");
    bar.AddBehaviour<engine::RectTransform>()->sizeDelta = BAR_SIZE;
    bar.AddBehaviour<engine::Image>()->color = Rgb(70, 70, 80);
    engine::SceneObject& area = bar.CreateChild("Fill Area");
    area.AddBehaviour<engine::RectTransform>()->Stretch();
    engine::SceneObject& fill = area.CreateChild("Fill");
    fill.AddBehaviour<engine::RectTransform>()->Stretch();
    fill.AddBehaviour<engine::Image>();
    for (int i = 1; i < rules::Const::MAX_HP; ++i) {
        engine::SceneObject& notch = bar.CreateChild("Notch");
        auto* rect = notch.AddBehaviour<engine::RectTransform>();
        rect->anchorMin = rect->anchorMax = {static_cast<float>(i) / rules::Const::MAX_HP, 0.5f};
        rect->sizeDelta = {NOTCH_WIDTH, BAR_SIZE.y};
        notch.AddBehaviour<engine::Image>()->color = Rgb(20, 22, 30);
    }
    auto slider = std::make_unique<engine::Slider>();
    slider->interactable = false;
    slider->wholeNumbers = true;
    bar.AddBehaviour(std::move(slider));
}

void AddDizzyTemplate(engine::SceneObject& roster) {
    engine::SceneObject& dizzy = roster.CreateChild("Dizzy");
    dizzy.SetActive(false);
    // The tilt of 8 degrees is repeated in both spin keys, since the track sets the whole
    // rotation.
    engine::SceneObject& stars = AddPivot(dizzy, "Stars", glm::vec3{0.0f}, {8.0f, 0.0f, 0.0f});
    for (int i = 0; i < 3; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / 3.0f;
        // Stars stand 120 degrees apart at radius 0.6; the second is at about (-0.3, 0, 0.52). The
        // yaw of -a points a star's local +X outwards along its radius.
        AddPart(stars, "Star", Star(0.3f, 0.13f, 0.06f, Rgb(255, 222, 60)),
                {0.6f * std::cos(a), 0.0f, 0.6f * std::sin(a)}, {0.0f, -glm::degrees(a), 0.0f});
    }
    engine::AnimationClip spin;
    spin.name = "Spin";
    spin.length = 1.0f;
    // 0 and 360 degrees are the same pose, so a repeat starts where the last turn ended.
    spin.tracks.push_back({"Stars",
                           engine::AnimationTrack::Property::Rotation,
                           {{0.0f, glm::vec3{8.0f, 0.0f, 0.0f}}, {1.0f, glm::vec3{8.0f, 360.0f, 0.0f}}}});
    dizzy.AddBehaviour<engine::Animator>(BuildLoopController(std::move(spin)));
}

void AddSelectionTemplate(engine::SceneObject& roster) {
    engine::SceneObject& selection = roster.CreateChild("SimpleCircleCyber");
    selection.SetActive(false);
    // High enough in the unit's own units to clear the hand mat at the smallest hand size (0.3).
    engine::SceneObject& ring = AddPivot(selection, "Ring", {0.0f, RING_HEIGHT, 0.0f});
    const glm::vec4 cyber = Rgb(255, 80, 200);
    AddPart(ring, "Inner", Ring(0.62f, 0.74f, 48, cyber), glm::vec3{0.0f});
    auto& glow = AddPart(ring, "Glow", Ring(0.74f, 0.9f, 48, cyber), {0.0f, -0.005f, 0.0f});
    auto* renderer = glow.GetBehaviour<engine::MeshRenderer>();
    renderer->material.transparent = true;
    renderer->material.color.a = 0.35f;
    engine::AnimationClip pulse;
    pulse.name = "Pulse";
    pulse.length = 1.0f;
    pulse.tracks.push_back(
        {"Ring",
         engine::AnimationTrack::Property::Scale,
         {{0.0f, glm::vec3{1.0f}}, {0.5f, glm::vec3{1.1f, 1.0f, 1.1f}}, {1.0f, glm::vec3{1.0f}}}});
    selection.AddBehaviour<engine::Animator>(BuildLoopController(std::move(pulse)));
}

}  // namespace

// The returned reference belongs to the root object in the engine and must not be used after that
// object is gone. The controller is added while the root has no children yet, so the templates
// cannot be found at that moment.
PlayerGroupCtrl& BuildRoster(engine::Engine& engine, const RosterContent& content) {
    engine::SceneObject& roster = engine.CreateObject("Players");
    auto* group = roster.AddBehaviour<PlayerGroupCtrl>();
    for (const TEAM team : {TEAM::PLAYER, TEAM::ENEMY}) {
        for (const TYPE type : {TYPE::SLIME, TYPE::SKELTON, TYPE::MAGE}) {
            AddUnitTemplate(roster, team, type, content);
        }
    }
    AddHPBarTemplate(roster);
    AddDizzyTemplate(roster);
    AddSelectionTemplate(roster);
    return *group;
}

}  // namespace game::scene
