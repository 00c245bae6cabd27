// The demo scene, made only of engine parts, and its run loop.
#include "EngineDemo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <spdlog/spdlog.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/OpacityGroup.h"
#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Synth.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SystemLocale.h"

namespace demo {

using namespace engine;
using namespace engine::sdl;

namespace {

// A short clip of notes, so the demo plays sound of its own.
AudioClip DemoClip(const char* name, const std::vector<synth::Note>& notes, float beatSeconds,
                   synth::Wave wave) {
    synth::Buffer buffer;
    synth::AddVoice(buffer, notes, beatSeconds, wave, 0.5f, 0.4f);
    return synth::ToClip(name, std::move(buffer), 0.5f);
}

// Follows the pointer on a horizontal plane while dragged, glowing brighter ("_Brightness").
class DemoDrag : public BehaviourOf<DemoDrag>,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  public:
    // The plane in which the object is dragged. It equals the starting height of the piece in
    // BuildDemoScene, so picking the piece up does not make it jump up or down.
    float height = 0.6f;

    void OnBeginDrag(PointerEventData&) override { SetBrightness(1.8f); }
    void OnDrag(PointerEventData& e) override {
        // Finds where the pointer's ray meets the plane y = height by solving origin.y + t *
        // direction.y = height. From the demo camera at y 6.5, looking along its axis with
        // direction.y about -0.68, t = (0.6 - 6.5) / -0.68, about 8.7, which lands near z = -0.15.
        const Ray ray = GetEngine().MainCamera()->ScreenPointToRay(e.position);
        // A ray almost parallel to the plane would give a huge or undefined t, so such an event
        // leaves the object where it is.
        if (std::abs(ray.direction.y) > 1e-4f) {
            glm::vec3 p = ray.GetPoint((height - ray.origin.y) / ray.direction.y);
            // The tiles reach 1.55 from the centre, so a limit of 2 lets the piece go just past
            // the edge but not out of sight.
            p.x = glm::clamp(p.x, -2.0f, 2.0f);
            p.z = glm::clamp(p.z, -2.0f, 2.0f);
            Object().SetPosition(p);
        }
    }
    void OnEndDrag(PointerEventData&) override { SetBrightness(1.0f); }

  private:
    // Begin and end of a drag must both come through here: the raised value stays on the materials
    // until OnEndDrag sets it back to 1.
    void SetBrightness(float b) {
        for (MeshRenderer* r : Object().GetBehavioursInChildren<MeshRenderer>()) {
            r->material.SetFloat(Material::BRIGHTNESS, b);
        }
    }
};

// Sways the bar's fill and turns the ring of crystals, so the frame visibly lives.
class DemoMotion : public BehaviourOf<DemoMotion> {
  public:
    // Both pointers are optional and not owned. BuildDemoScene sets them before the scene wakes,
    // to objects under the same root as this behaviour.
    RectTransform* fill = nullptr;
    SceneObject* spinner = nullptr;
    void Update() override {
        // Both motions are computed from the absolute time and not added up frame by frame, so
        // their speed does not depend on the frame rate and no error builds up.
        const float t = float(GetEngine().Clock().Time());
        if (fill != nullptr) {
            // Swings between 0.10 and 1.00 of the bar's width, about once in 4.8 seconds, so the
            // fill neither vanishes nor runs past the end.
            fill->anchorMax.x = 0.55f + 0.45f * std::sin(t * 1.3f);
        }
        if (spinner != nullptr) {
            spinner->SetLocalRotation(glm::angleAxis(t * 0.8f, glm::vec3(0, 1, 0)));
        }
    }
};

RectTransform& Place(SceneObject& o, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    auto* rt = o.AddBehaviour<RectTransform>();
    // With both anchors on one point the rectangle does not stretch with its parent, so sizeDelta
    // is its full size. The bar's fill is set up by hand because it needs the opposite.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return *rt;
}

Text& AddText(SceneObject& parent, const char* name, std::string text, glm::vec2 position, glm::vec2 size,
              float fontSize, TextAlignment alignment = TextAlignment::MiddleCenter) {
    SceneObject& o = parent.CreateChild(name);
    Place(o, {0.5f, 0.5f}, position, size);
    auto* t = o.AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = alignment;
    // The reference lets callers set what the parameters leave out, such as bold or the colour.
    return *t;
}

// Returns the object and not the Button; callers fetch the Button from it to add their listener.
// The label is a child with the same size as the face, so its text is centred on it.
SceneObject& AddButton(SceneObject& parent, const char* name, const char* label, glm::vec2 position) {
    SceneObject& o = parent.CreateChild(name);
    Place(o, {0.5f, 0.5f}, position, {200, 64});
    auto* image = o.AddBehaviour<Image>();
    image->color = {0.25f, 0.45f, 0.85f, 1.0f};
    image->cornerRadius = 14.0f;
    o.AddBehaviour<Button>();
    Text& t = AddText(o, "Label", label, {0, 0}, {200, 64}, 24);
    t.bold = true;
    return o;
}

// Colour can come from two places. Tiles, piece and crystals carry it in the mesh and leave the
// material white; the orb sets it on the material, together with the transparent flag that its
// alpha of 0.45 needs.
void AddMesh(SceneObject& o, Mesh mesh, glm::vec4 color = glm::vec4(1.0f), bool transparent = false) {
    Material m;
    m.color = color;
    m.transparent = transparent;
    o.AddBehaviour<MeshRenderer>(std::make_shared<const Mesh>(std::move(mesh)), m);
}

}  // namespace

// Builds the whole tree under one inactive root, connects the parts and wakes them together at the
// end. The returned reference is to that root, which was created by the engine, so the caller does
// not delete it.
SceneObject& BuildDemoScene(Engine& engine) {
    SceneObject& root = engine.CreateObject("Demo");
    root.SetActive(false);  // wired first, then woken

    SceneObject& cam = root.CreateChild("Main Camera");
    cam.SetPosition({0.0f, 6.5f, -6.5f});
    // The view direction must be normalised for quatLookAtLH. From (0, 6.5, -6.5) the line along
    // (0, -6.5, 7) meets the ground at (0, 0, 0.5), a little beyond the centre of the board.
    cam.SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.0f, -6.5f, 7.0f)), glm::vec3(0, 1, 0)));
    auto* camera = cam.AddBehaviour<Camera>();
    camera->fieldOfView = 55.0f;
    camera->backgroundColor = {0.09f, 0.11f, 0.17f, 1.0f};

    SceneObject& board = root.CreateChild("Board");
    for (int x = 0; x < 3; ++x) {
        for (int z = 0; z < 3; ++z) {
            SceneObject& tile = board.CreateChild("Tile");
            // Subtracting 1 centres the grid on the origin: the tile centres lie at -1.05, 0 and
            // 1.05, which leaves gaps of 0.05 between tiles one unit wide.
            tile.SetPosition({float(x - 1) * 1.05f, 0.0f, float(z - 1) * 1.05f});
            // Even sums give the four corners and the centre the light colour, and the other four
            // tiles the dark one.
            const bool light = (x + z) % 2 == 0;
            AddMesh(tile, Mesh::Box({1.0f, 0.12f, 1.0f}, light ? glm::vec4(0.78f, 0.74f, 0.62f, 1)
                                                               : glm::vec4(0.5f, 0.56f, 0.45f, 1)));
        }
    }

    // The piece: body and head of one mesh, a hat; dragged by its collider.
    SceneObject& piece = root.CreateChild("Piece");
    piece.SetPosition({-1.05f, 0.6f, -1.05f});
    Mesh body = Mesh::Capsule(0.3f, 0.9f, 24, 8, {0.35f, 0.55f, 0.95f, 1.0f});
    // The eyes sit on the negative z side, which faces the camera. Being appended to the body's
    // mesh, they and the hat need no objects of their own and brighten with it during a drag.
    body.Append(Mesh::Sphere(0.06f, 10, 6, {1, 1, 1, 1}),
                glm::translate(glm::mat4(1.0f), {-0.1f, 0.2f, -0.27f}));
    body.Append(Mesh::Sphere(0.06f, 10, 6, {1, 1, 1, 1}),
                glm::translate(glm::mat4(1.0f), {0.1f, 0.2f, -0.27f}));
    body.Append(Mesh::Cone(0.26f, 0.4f, 24, {0.95f, 0.8f, 0.3f, 1.0f}),
                glm::translate(glm::mat4(1.0f), {0, 0.62f, 0}));
    AddMesh(piece, std::move(body));
    auto* collider = piece.AddBehaviour<BoxCollider>();
    // Together with the centre below, the box spans y from -0.5 to 0.8 around the piece's origin,
    // so the hat can be grabbed as well as the body.
    collider->size = {0.7f, 1.3f, 0.7f};
    collider->center = {0.0f, 0.15f, 0.0f};
    piece.AddBehaviour<DemoDrag>();

    // A glass orb (transparent) with crystals turning around it, and sparks rising from it.
    SceneObject& orb = root.CreateChild("Orb");
    orb.SetPosition({1.05f, 0.7f, 1.05f});
    AddMesh(orb, Mesh::Sphere(0.35f, 24, 12), {0.6f, 0.9f, 1.0f, 0.45f}, true);
    // An object without a mesh that serves as the axis: DemoMotion turns it and the crystals
    // follow as its children. The sparks hang on the orb instead, so they do not turn with it.
    SceneObject& spinner = orb.CreateChild("Crystals");
    for (int i = 0; i < 4; ++i) {
        SceneObject& c = spinner.CreateChild("Crystal");
        // 1.5708 is a quarter turn in radians, so the four crystals stand evenly on a circle of
        // radius 0.6.
        const float a = float(i) * 1.5708f;
        c.SetLocalPosition({0.6f * std::cos(a), 0.0f, 0.6f * std::sin(a)});
        AddMesh(c, Mesh::Cylinder(0.07f, 0.3f, 6, {0.8f, 0.4f, 0.95f, 1.0f}));
    }
    SceneObject& sparks = orb.CreateChild("Sparks");
    auto* ps = sparks.AddBehaviour<ParticleSystem>();
    ps->emissionRate = 60.0f;
    // The cap leaves ample room: 60 sparks a second living at most 1.8 seconds make about 108 at a
    // time.
    ps->maxParticles = 300;
    ps->lifetime = {1.0f, 1.8f};
    ps->startSpeed = {0.6f, 1.2f};
    ps->startSize = {0.06f, 0.14f};
    ps->startColor = {1.0f, 0.85f, 0.35f, 1.0f};
    // The end colour has alpha 0, so a spark fades out instead of vanishing suddenly at the end of
    // its life.
    ps->endColor = glm::vec4(1.0f, 0.3f, 0.2f, 0.0f);
    ps->spreadAngle = 35.0f;
    ps->gravity = {0.0f, -0.6f, 0.0f};

    // Sound: the title music loops; buttons play a click and switch the music.
    auto title = std::make_shared<const AudioClip>(
        DemoClip("Calm", {{60, 1}, {64, 1}, {67, 1}, {72, 1}, {67, 1}, {64, 1}, {60, 2}}, 0.35f,
                 synth::Wave::Triangle));
    auto match = std::make_shared<const AudioClip>(DemoClip(
        "Brisk", {{57, 1}, {60, 1}, {64, 1}, {69, 1}, {64, 1}, {60, 1}, {57, 2}}, 0.2f, synth::Wave::Square));
    auto click = std::make_shared<const AudioClip>(DemoClip("Click", {{96, 1}}, 0.04f, synth::Wave::Sine));
    auto attack = std::make_shared<const AudioClip>(DemoClip("Thud", {{40, 1}}, 0.25f, synth::Wave::Noise));
    SceneObject& audio = root.CreateChild("Audio");
    auto* music = audio.AddBehaviour<AudioSource>();
    music->loop = true;
    // Takes effect when the root is woken, by which time the clip and the volume have been set.
    music->playOnAwake = true;
    music->SetVolume(0.6f);
    music->SetClip(title);
    // A second source for one-shot sounds, so a click leaves the looping music and its clip alone.
    auto* effects = audio.AddBehaviour<AudioSource>();

    // The overlay: a panel fading in with both scripts, a bar, two buttons.
    SceneObject& canvasObject = root.CreateChild("Canvas");
    auto* canvas = canvasObject.AddBehaviour<Canvas>();
    // Sizes and positions in the overlay are meant for a 540 by 960 screen: the panel, 500 wide,
    // leaves 20 on either side, and the two buttons stand 30 apart.
    canvas->referenceResolution = glm::vec2(540.0f, 960.0f);
    SceneObject& panel = canvasObject.CreateChild("Panel");
    Place(panel, {0.5f, 1.0f}, {0.0f, -150.0f}, {500.0f, 250.0f});
    auto* panelImage = panel.AddBehaviour<Image>();
    panelImage->color = {0.05f, 0.07f, 0.12f, 0.85f};
    panelImage->cornerRadius = 18.0f;
    auto* fade = panel.AddBehaviour<OpacityGroup>();
    // Starts invisible; the DoFade at the end of this function brings the whole panel in, texts
    // included.
    fade->alpha = 0.0f;
    Text& heading = AddText(panel, "Title", "Engine demo", {0, 85}, {460, 50}, 34);
    heading.bold = true;
    heading.color = {1.0f, 0.88f, 0.4f, 1.0f};
    AddText(panel, "English", "Drag the blue piece across the board. Press the buttons to hear the sounds.",
            {0, 20}, {460, 70}, 20);
    AddText(panel, "Japanese", "青いコマをドラッグして動かせます。ボタンを押すと音が鳴ります。", {0, -45},
            {460, 60}, 20);
    // The system may report no language, in which case the word none is shown.
    const std::string language = SystemLanguage().value_or("none");
    AddText(panel, "Language", "System language: " + language, {0, -100}, {460, 30}, 16).color = {0.7f, 0.75f,
                                                                                                  0.85f, 1};

    SceneObject& bar = canvasObject.CreateChild("Bar");
    Place(bar, {0.5f, 0.0f}, {0.0f, 190.0f}, {440.0f, 22.0f});
    auto* barImage = bar.AddBehaviour<Image>();
    barImage->color = {0.15f, 0.15f, 0.2f, 1.0f};
    barImage->cornerRadius = 11.0f;
    SceneObject& fill = bar.CreateChild("Fill");
    auto* fillRect = fill.AddBehaviour<RectTransform>();
    fillRect->anchorMin = {0.0f, 0.0f};
    // The fill stretches between its anchors, so anchorMax.x is the share of the bar it covers:
    // 0.7 of 440 is 308. This is only the starting value, as DemoMotion sets it anew on each
    // update.
    fillRect->anchorMax = {0.7f, 1.0f};
    fillRect->sizeDelta = {0.0f, 0.0f};
    auto* fillImage = fill.AddBehaviour<Image>();
    fillImage->color = {0.3f, 0.85f, 0.45f, 1.0f};
    fillImage->cornerRadius = 11.0f;

    SceneObject& sound = AddButton(canvasObject, "Sound", "Play sound", {-115.0f, -380.0f});
    sound.GetBehaviour<Button>()->onClick.AddPersistentListener(
        [effects, click] { effects->PlayOneShot(click); });
    SceneObject& swap = AddButton(canvasObject, "Music", "Switch music", {115.0f, -380.0f});
    swap.GetBehaviour<Button>()->onClick.AddPersistentListener([music, effects, title, match, attack] {
        effects->PlayOneShot(attack);
        // Compares which clip object is set, not its contents. The music starts with title, so the
        // first press changes to match and the next one back.
        music->SetClip(music->Clip() == title ? match : title);
        music->Play();  // the new music starts from its beginning
    });

    auto* motion = root.AddBehaviour<DemoMotion>();
    motion->fill = fillRect;
    motion->spinner = &spinner;

    // Must stay after all the wiring: waking earlier would start the music source without its clip
    // and settings, and DemoMotion without its targets.
    root.SetActive(true);
    DoFade(*fade, 1.0f, 1.5f);
    return root;
}

// Runs until the engine is asked to quit, a frame reports false or the frame limit is reached; all
// three return 0. Only a backend that cannot be created gives 1, and then no scene is built.
int RunEngineDemo(const DemoOptions& options) {
    Engine engine;
    SdlBackend::Settings settings;
    settings.window.title = "tictactics engine demo";
    settings.window.vsync = options.vsync;
    settings.drawEveryFrame = true;  // a demo shows the drawing
    SdlBackend backend(settings);
    if (!backend.Create(engine)) {
        return 1;
    }
    BuildDemoScene(engine);
    int frame = 0;
    auto last = std::chrono::steady_clock::now();
    while (!engine.QuitRequested()) {
        const auto now = std::chrono::steady_clock::now();
        // Capped so that a stall, say two seconds while the window is dragged, advances the scene
        // by 0.1 seconds instead of making it jump.
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
        ++frame;
        // A limit of 0 or less means no limit, and then no capture is taken either, since it
        // belongs to the last frame. With a limit of 3, the third frame is the last.
        const bool lastFrame = options.frames > 0 && frame >= options.frames;
        if (lastFrame && !options.capture.empty()) {
            // Requested before RunFrame so that the capture is of this very frame; afterwards the
            // loop ends.
            engine.RequestCapture(options.capture);
        }
        // The first frame has no predecessor to measure from, so it gets a nominal sixtieth of a
        // second. RunFrame stands on the left of the test because the last frame must still be run
        // before the loop ends.
        if (!engine.RunFrame(backend, frame == 1 ? 1.0f / 60.0f : dt) || lastFrame) {
            break;
        }
        // Without vertical sync (or a headless display) the loop paces itself to about 60 frames.
        const auto spent = std::chrono::steady_clock::now() - now;
        // The time spent includes any wait for vertical sync. At 60 Hz that is about 16,667
        // microseconds, just over the limit, so no sleep is added; a frame done in 5 milliseconds
        // sleeps for the other 11.6.
        if (spent < std::chrono::microseconds(16600)) {
            std::this_thread::sleep_for(std::chrono::microseconds(16600) - spent);
        }
    }
    // Shut down explicitly while the engine, declared before the backend, still exists.
    backend.Shutdown();
    return 0;
}

}  // namespace demo
