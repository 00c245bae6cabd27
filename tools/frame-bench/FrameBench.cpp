// tictactics-frame-bench: runs a representative frame of the game through the engine and the desktop
// backend — a board of nine tiles, twelve animated units with hit-point bars over their heads
// (canvases in the scene), a 500-particle effect and a full overlay of 30 texts — for a fixed number
// of frames, and prints the median and 99th-percentile frame times (engine step, scene walk, drawing
// and presenting), with the mean split of a frame into those parts for all frames and for the slowest
// 5%. Uses Mesa's software renderer through SDL's offscreen driver unless SDL_VIDEODRIVER says
// otherwise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <CLI/CLI.hpp>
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
#include "engine/sdl/GlCheck.h"
#include "engine/sdl/SdlBackend.h"

namespace {

using namespace engine;

// Where one frame's time went, in milliseconds: the engine's step (input, behaviours, particles),
// the backend's scene walk and GL submission, presenting, and waiting for the renderer to finish.
struct FrameParts {
    double step = 0.0, draw = 0.0, present = 0.0, finish = 0.0;
};

struct Parts {
    bool meshes = true, particles = true, overlay = true;
};

// A unit's model: body, head, eyes and a hat, about 400 triangles.
std::shared_ptr<const Mesh> UnitModel(glm::vec4 color) {
    Mesh m = Mesh::Capsule(0.28f, 0.8f, 12, 4, color);
    m.Append(Mesh::Sphere(0.22f, 12, 6, color), glm::translate(glm::mat4(1.0f), {0.0f, 0.55f, 0.0f}));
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
    SceneObject* bar = nullptr;
    RectTransform* fill = nullptr;
    void Update() override {
        const float t = float(GetEngine().Clock().Time()) + phase;
        Object().SetPosition(home + glm::vec3(0.0f, 0.05f * std::sin(t * 4.0f), 0.0f));
        Object().SetRotation(glm::angleAxis(0.3f * std::sin(t * 2.0f), glm::vec3(0, 1, 0)));
        if (auto* r = Object().GetBehaviour<MeshRenderer>()) {
            r->material.SetFloat(Material::BRIGHTNESS, std::fmod(t, 3.0f) < 0.3f ? 2.0f : 1.0f);
        }
        if (bar != nullptr) {
            bar->SetPosition(Object().Position() + glm::vec3(0, 1.0f, 0));
            bar->SetRotation(GetEngine().MainCamera()->Object().Rotation());
            fill->anchorMax.x = 0.5f + 0.5f * std::sin(t * 0.7f);
        }
    }
};

// The timer text ticks once a second, as in a match.
class Ticker : public BehaviourOf<Ticker> {
  public:
    Text* text = nullptr;
    void Update() override {
        const int left = 20 - int(GetEngine().Clock().Time()) % 21;
        text->text = fmt::format("残り {} 秒", left);
    }
};

// Times the backend's share of each frame: drawing (scene walk and GL submission) and presenting.
class TimedBackend : public Backend {
  public:
    explicit TimedBackend(sdl::SdlBackend& inner) : inner(inner) {}
    bool Create(Engine& engine) override { return inner.Create(engine); }
    bool BeginFrame(Engine& engine) override { return inner.BeginFrame(engine); }
    void Draw(Engine& engine) override {
        const auto start = std::chrono::steady_clock::now();
        inner.Draw(engine);
        drawMs = Since(start);
    }
    void Present() override {
        const auto start = std::chrono::steady_clock::now();
        inner.Present();
        presentMs = Since(start);
    }
    bool Capture(const std::string& path) override { return inner.Capture(path); }
    void Shutdown() override { inner.Shutdown(); }
    glm::ivec2 ScreenSize() const override { return inner.ScreenSize(); }

    static double Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    double drawMs = 0.0, presentMs = 0.0;

  private:
    sdl::SdlBackend& inner;
};

RectTransform& Place(SceneObject& o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    auto* rt = o.AddBehaviour<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return *rt;
}

void BuildScene(Engine& engine, const Parts& parts) {
    SceneObject& root = engine.CreateObject("Bench");
    root.SetActive(false);
    SceneObject& cam = root.CreateChild("Main Camera");
    cam.SetPosition({0.0f, 5.5f, -5.0f});
    cam.SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.0f, -5.5f, 5.3f)), glm::vec3(0, 1, 0)));
    cam.AddBehaviour<Camera>()->fieldOfView = 50.0f;

    SceneObject& canvasObject = root.CreateChild("Canvas");
    canvasObject.AddBehaviour<Canvas>();
    if (parts.meshes) {
        const auto tile =
            std::make_shared<const Mesh>(Mesh::Box({0.95f, 0.1f, 0.95f}, {0.55f, 0.6f, 0.5f, 1.0f}));
        for (int i = 0; i < 9; ++i) {
            SceneObject& t = root.CreateChild("Tile");
            t.SetPosition({float(i % 3 - 1), -0.05f, float(i / 3 - 1)});
            t.AddBehaviour<MeshRenderer>(tile);
        }
        const auto friendUnit = UnitModel({0.3f, 0.5f, 0.9f, 1.0f});
        const auto enemyUnit = UnitModel({0.9f, 0.35f, 0.3f, 1.0f});
        for (int i = 0; i < 12; ++i) {
            // Six on the board, six in the hand rows.
            SceneObject& u = root.CreateChild("Unit");
            u.AddBehaviour<MeshRenderer>(i % 2 == 0 ? friendUnit : enemyUnit);
            auto* motion = u.AddBehaviour<UnitMotion>();
            motion->home = i < 6 ? glm::vec3(float(i % 3 - 1), 0.4f, float(i / 3) * 2.0f - 1.0f)
                                 : glm::vec3(float(i - 9) * 0.6f, 0.4f, i % 2 == 0 ? -2.2f : 2.2f);
            motion->phase = float(i);
            u.SetLocalScale(glm::vec3(0.8f));
            if (parts.overlay) {
                SceneObject& bar = root.CreateChild("Bar");
                auto* barCanvas = bar.AddBehaviour<Canvas>();
                barCanvas->renderMode = Canvas::RenderMode::WorldSpace;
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
        for (float y : {-10.0f, -740.0f}) {
            SceneObject& panel = canvasObject.CreateChild("Panel");
            Place(panel, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, y}, {520.0f, y < -100.0f ? 210.0f : 165.0f});
            auto* image = panel.AddBehaviour<Image>();
            image->color = {0.05f, 0.08f, 0.15f, 0.8f};
            image->cornerRadius = 12.0f;
            for (int i = 0; i < 15; ++i) {
                SceneObject& label = panel.CreateChild("Label");
                const bool top = y > -100.0f;
                Place(label, {0.0f, 1.0f}, {0.0f, 1.0f},
                      {10.0f + float(i % 2) * 260.0f, -10.0f - float(i / 2) * (top ? 18.0f : 25.0f)},
                      {250.0f, 24.0f});
                auto* text = label.AddBehaviour<Text>();
                text->fontSize = top ? 16.0f : 20.0f;
                text->alignment = TextAlignment::MiddleLeft;
                text->text = i % 3 == 0 ? fmt::format("ターン {} — 相手の番です", i)
                                        : fmt::format("Label {} of the overlay", i);
                if (top && i == 0) {
                    root.AddBehaviour<Ticker>()->text = text;
                }
            }
            if (y < -100.0f) {
                panel.AddBehaviour<OpacityGroup>()->alpha = 0.9f;
            }
        }
    }
    root.SetActive(true);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs a representative game frame repeatedly through the engine and reports frame times"};
    int frames = 600;
    int width = 540;
    int height = 960;
    int samples = 0;
    std::string capture;
    Parts parts;
    bool noMeshes = false, noParticles = false, noOverlay = false;
    app.add_option("--frames", frames, "frames to render")->check(CLI::Range(1, 100000));
    app.add_option("--width", width, "window width")->check(CLI::Range(16, 8192));
    app.add_option("--height", height, "window height")->check(CLI::Range(16, 8192));
    app.add_option("--samples", samples, "multisampling samples (0: none)")->check(CLI::Range(0, 16));
    app.add_option("--capture", capture, "write the last frame to this PNG file");
    app.add_flag("--no-meshes", noMeshes, "leave the board and units out (to see what each part costs)");
    app.add_flag("--no-particles", noParticles, "leave the particles out");
    app.add_flag("--no-overlay", noOverlay, "leave the overlay out");
    CLI11_PARSE(app, argc, argv);
    parts = {!noMeshes, !noParticles, !noOverlay};

    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // keeps an explicit choice
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Engine engine;
    sdl::SdlBackend::Settings settings;
    settings.window.title = "tictactics-frame-bench";
    settings.window.width = width;
    settings.window.height = height;
    settings.window.vsync = false;
    settings.window.samples = samples;
    settings.window.hidden = true;
    settings.sound = false;
    sdl::SdlBackend backend(settings);
    if (!backend.Create(engine)) {
        fmt::print(stderr, "tictactics-frame-bench: no window could be opened\n");
        return 1;
    }
    BuildScene(engine, parts);
    TimedBackend timed(backend);
    std::vector<double> ms;
    std::vector<FrameParts> split;
    ms.reserve(size_t(frames));
    split.reserve(size_t(frames));
    for (int f = 0; f < frames; ++f) {
        if (f == frames - 1 && !capture.empty()) {
            engine.RequestCapture(capture);
        }
        const auto start = std::chrono::steady_clock::now();
        engine.RunFrame(timed, 1.0f / 60.0f);
        const auto submitted = std::chrono::steady_clock::now();
        // Count the software renderer's work in this frame: it queues frames without bound (with the
        // offscreen driver), so without waiting, later frames would seem free and the last very slow.
        glFinish();
        const double finish = TimedBackend::Since(submitted);
        ms.push_back(TimedBackend::Since(start));
        split.push_back(
            {ms.back() - timed.drawMs - timed.presentMs - finish, timed.drawMs, timed.presentMs, finish});
    }
    const DrawList& last = backend.LastDrawList();
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    };
    size_t texts = 0;
    for (const auto& item : last.overlay) {
        texts += item.kind == OverlayItem::Kind::Text;
    }
    fmt::print(
        "{}x{} pixels, {} samples; {} meshes, {} particles, {} canvases in the scene, {} overlay items ({} "
        "texts); first frame {:.2f} ms, p90 {:.2f} ms, max {:.2f} ms\n",
        backend.ScreenSize().x, backend.ScreenSize().y, backend.GetWindow()->Samples(), last.meshes.size(),
        last.particles.size(), last.worldCanvases.size(), last.overlay.size(), texts, ms.front(), at(0.9),
        sorted.back());
    // The mean split of the frames after the first (shader compilation, text) and of the slowest 5%
    // of them: what makes slow frames slow.
    std::vector<size_t> order;
    for (size_t i = ms.size() > 1 ? 1 : 0; i < ms.size(); ++i) {
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ms[a] < ms[b]; });
    const auto meanOf = [&](size_t from) {
        FrameParts m;
        for (size_t i = from; i < order.size(); ++i) {
            const FrameParts& p = split[order[i]];
            m.step += p.step, m.draw += p.draw, m.present += p.present, m.finish += p.finish;
        }
        const double n = double(order.size() - from);
        return FrameParts{m.step / n, m.draw / n, m.present / n, m.finish / n};
    };
    for (const auto& [name, from] :
         {std::pair{"frames after the first", size_t(0)},
          std::pair{"slowest 5%", order.size() - std::max<size_t>(1, order.size() / 20)}}) {
        const FrameParts m = meanOf(from);
        fmt::print("{}: step {:.2f} ms, draw {:.2f} ms, present {:.2f} ms, finish {:.2f} ms\n", name, m.step,
                   m.draw, m.present, m.finish);
    }
    fmt::print("frames={} median_ms={:.2f} p99_ms={:.2f}\n", frames, at(0.5), at(0.99));
    backend.Shutdown();
    return 0;
}
