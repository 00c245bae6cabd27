// The stand-in scene's objects and their motion.
#include "StandInScene.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <fmt/core.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/OpacityGroup.h"
#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"

namespace bench {

namespace {

using namespace engine;

// A unit's model: body, head, eyes and a hat, about 400 triangles.
std::shared_ptr<const Mesh> UnitModel(glm::vec4 color) {
    Mesh m = Mesh::Capsule(0.28f, 0.8f, 12, 4, color);
    m.Append(Mesh::Sphere(0.22f, 12, 6, color), glm::translate(glm::mat4(1.0f), {0.0f, 0.55f, 0.0f}));
    // The eyes sit at the model's negative z side, which makes that side its face. Measured from
    // the head's centre at y 0.55, an eye is (0.08, 0.05, -0.2) away, about 0.22, which equals the
    // head's radius, so half of each eye sticks out.
    for (float x : {-0.08f, 0.08f}) {
        m.Append(Mesh::Sphere(0.05f, 6, 3, {1, 1, 1, 1}), glm::translate(glm::mat4(1.0f), {x, 0.6f, -0.2f}));
    }
    m.Append(Mesh::Cone(0.2f, 0.3f, 12, {0.2f, 0.2f, 0.3f, 1}),
             glm::translate(glm::mat4(1.0f), {0.0f, 0.85f, 0.0f}));
    return std::make_shared<const Mesh>(std::move(m));
}

// Bobs and turns a unit, glows it now and then, and keeps its bar (a canvas in the scene) over its
// head, turned like the camera as the game's are.
class UnitMotion : public BehaviourOf<UnitMotion> {
  public:
    glm::vec3 home{0.0f};
    float phase = 0.0f;
    // Not owned, and set as a pair: Update tests only bar before it uses fill as well, so whoever
    // sets one must set the other.
    SceneObject* bar = nullptr;
    RectTransform* fill = nullptr;
    void Update() override {
        // The phase is in seconds and shifts all the motion below, so that the units do not move
        // in step.
        const float t = float(GetEngine().Clock().Time()) + phase;
        // Worked out from home each frame instead of added to the current position, so the bobbing
        // cannot drift.
        Object().SetPosition(home + glm::vec3(0.0f, 0.05f * std::sin(t * 4.0f), 0.0f));
        Object().SetRotation(glm::angleAxis(0.3f * std::sin(t * 2.0f), glm::vec3(0, 1, 0)));
        // Bright for the first 0.3 s of every 3 s. The phases are the whole numbers 0 to 11, so
        // units 0, 3, 6 and 9 glow together and the next group of four follows a second apart.
        if (auto* r = Object().GetBehaviour<MeshRenderer>()) {
            r->material.SetFloat(Material::BRIGHTNESS, std::fmod(t, 3.0f) < 0.3f ? 2.0f : 1.0f);
        }
        if (bar != nullptr) {
            // The bar is a child of the root, not of the unit, so it takes neither the unit's
            // turning nor its scale and has to be moved by hand. This comes after the unit's own
            // SetPosition, so the bar follows the same frame's bob.
            bar->SetPosition(Object().Position() + glm::vec3(0, 1.0f, 0));
            bar->SetRotation(GetEngine().MainCamera()->Object().Rotation());
            // Swings between 0 (empty) and 1 (full). The left anchor stays at 0 and sizeDelta is
            // zero, so this anchor alone sets the width.
            fill->anchorMax.x = 0.5f + 0.5f * std::sin(t * 0.7f);
        }
    }
};
// The timer text ticks once a second, as in a match.
class Ticker : public BehaviourOf<Ticker> {
  public:
    Text* text = nullptr;
    void Update() override {
        // The remainder by 21 gives 21 values, so 0 is shown too: second 20 gives 0 and second 21
        // starts again at 20.
        const int left = 20 - int(GetEngine().Clock().Time()) % 21;
        text->text = fmt::format("残り {} 秒", left);
    }
};

// Both anchors are set to one point, so the size is `size` itself and does not stretch with the
// parent.
RectTransform& Place(SceneObject& o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    auto* rt = o.AddBehaviour<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return *rt;
}

}  // namespace

// The tree is built under an inactive root and switched on by the last line, so that pointers such
// as the units' bars and the ticker's text are in place before anything runs.
void BuildStandInScene(Engine& engine, const StandInParts& parts) {
    SceneObject& root = engine.CreateObject("Bench");
    root.SetActive(false);
    SceneObject& cam = root.CreateChild("Main Camera");
    cam.SetPosition({0.0f, 5.5f, -5.0f});
    // From (0, 5.5, -5) this direction meets the ground at z 0.3, just beyond the board's centre.
    cam.SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.0f, -5.5f, 5.3f)), glm::vec3(0, 1, 0)));
    cam.AddBehaviour<Camera>()->fieldOfView = 50.0f;

    SceneObject& canvasObject = root.CreateChild("Canvas");
    canvasObject.AddBehaviour<Canvas>();
    if (parts.meshes) {
        const auto tile =
            std::make_shared<const Mesh>(Mesh::Box({0.95f, 0.1f, 0.95f}, {0.55f, 0.6f, 0.5f, 1.0f}));
        for (int i = 0; i < 9; ++i) {
            SceneObject& t = root.CreateChild("Tile");
            // The index is split into column and row around the centre: tile 5 gives 5 % 3 - 1 = 1
            // and 5 / 3 - 1 = 0, so it lies at x 1, z 0.
            t.SetPosition({float(i % 3 - 1), -0.05f, float(i / 3 - 1)});
            t.AddBehaviour<MeshRenderer>(tile);
        }
        // Two meshes serve all twelve units, six each; only position, phase and material values
        // differ between them.
        const auto friendUnit = UnitModel({0.3f, 0.5f, 0.9f, 1.0f});
        const auto enemyUnit = UnitModel({0.9f, 0.35f, 0.3f, 1.0f});
        for (int i = 0; i < 12; ++i) {
            // Six on the board, six in the hand rows.
            SceneObject& u = root.CreateChild("Unit");
            u.AddBehaviour<MeshRenderer>(i % 2 == 0 ? friendUnit : enemyUnit);
            auto* motion = u.AddBehaviour<UnitMotion>();
            // Unit 4 stands on the board at x 0, z 1, since only the rows at z -1 and 1 are used.
            // Unit 6 is the first in the hand rows, at x -1.8, z -2.2; even and odd units go to
            // opposite sides.
            motion->home = i < 6 ? glm::vec3(float(i % 3 - 1), 0.4f, float(i / 3) * 2.0f - 1.0f)
                                 : glm::vec3(float(i - 9) * 0.6f, 0.4f, i % 2 == 0 ? -2.2f : 2.2f);
            motion->phase = float(i);
            u.SetLocalScale(glm::vec3(0.8f));
            // The bars need both parts: without meshes there are no units to carry them, even when
            // the overlay is on.
            if (parts.overlay) {
                SceneObject& bar = root.CreateChild("Bar");
                auto* barCanvas = bar.AddBehaviour<Canvas>();
                barCanvas->renderMode = Canvas::RenderMode::WorldSpace;
                // At 0.012 world units per canvas unit this makes a bar of 0.72 by 0.096 in the
                // world.
                barCanvas->worldSize = {60.0f, 8.0f};
                barCanvas->worldUnitsPerUnit = 0.012f;
                motion->bar = &bar;
                bar.AddBehaviour<RectTransform>()->Stretch();
                auto* back = bar.AddBehaviour<Image>();
                back->color = {0.1f, 0.1f, 0.1f, 0.9f};
                back->cornerRadius = 3.0f;
                SceneObject& fill = bar.CreateChild("Fill");
                motion->fill = fill.AddBehaviour<RectTransform>();
                motion->fill->anchorMin = {0, 0};
                motion->fill->sizeDelta = {0, 0};
                auto* f = fill.AddBehaviour<Image>();
                f->color = {0.3f, 0.9f, 0.3f, 1.0f};
                f->cornerRadius = 3.0f;
            }
        }
    }
    if (parts.particles) {
        SceneObject& fx = root.CreateChild("Effect");
        fx.SetPosition({0.0f, 0.3f, 0.0f});
        auto* ps = fx.AddBehaviour<ParticleSystem>();
        ps->maxParticles = 500;
        // The burst fills the system to its limit at once. After that, 400 a second living 2 s on
        // average would come to 800, so the limit of 500 keeps being reached and the load stays
        // about even.
        ps->burstCount = 500;
        ps->emissionRate = 400.0f;
        ps->lifetime = {1.5f, 2.5f};
        ps->startSpeed = {0.5f, 1.5f};
        ps->startSize = {0.05f, 0.1f};
        ps->startColor = {1.0f, 0.85f, 0.3f, 0.9f};
        ps->endColor = glm::vec4(1.0f, 0.4f, 0.2f, 0.2f);
        ps->shapeSize = {2.5f, 0.1f, 2.5f};
        ps->spreadAngle = 60.0f;
        ps->gravity = {0.0f, -0.3f, 0.0f};
    }
    if (parts.overlay) {
        // The y offset also tells the two panels apart below: above -100 is the top one, under it
        // the bottom one.
        for (float y : {-10.0f, -740.0f}) {
            SceneObject& panel = canvasObject.CreateChild("Panel");
            Place(panel, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, y}, {520.0f, y < -100.0f ? 210.0f : 165.0f});
            auto* image = panel.AddBehaviour<Image>();
            image->color = {0.05f, 0.08f, 0.15f, 0.8f};
            image->cornerRadius = 12.0f;
            for (int i = 0; i < 15; ++i) {
                SceneObject& label = panel.CreateChild("Label");
                const bool top = y > -100.0f;
                // Two columns, 260 apart, and eight rows. The last row of the top panel starts at
                // -10 - 7 * 18 = -136 and ends at -160, within the height of 165; in the bottom
                // panel it ends at -209 of 210. More labels or taller rows would run over the
                // edge.
                Place(label, {0.0f, 1.0f}, {0.0f, 1.0f},
                      {10.0f + float(i % 2) * 260.0f, -10.0f - float(i / 2) * (top ? 18.0f : 25.0f)},
                      {250.0f, 24.0f});
                auto* text = label.AddBehaviour<Text>();
                text->fontSize = top ? 16.0f : 20.0f;
                text->alignment = TextAlignment::MiddleLeft;
                text->text = i % 3 == 0 ? fmt::format("ターン {} — 相手の番です", i)
                                        : fmt::format("Label {} of the overlay", i);
                // Only this label changes while the scene runs: the ticker replaces the text given
                // just above on each update.
                if (top && i == 0) {
                    root.AddBehaviour<Ticker>()->text = text;
                }
            }
            // Only the bottom panel gets a group opacity, so one frame holds a panel drawn with it
            // and one without.
            if (y < -100.0f) {
                panel.AddBehaviour<OpacityGroup>()->alpha = 0.9f;
            }
        }
    }
    root.SetActive(true);
}

}  // namespace bench
