// tictactics-frame-bench: renders a representative frame of the game — a board of nine tiles, twelve
// animated units with their hit-point bars, a 500-particle effect and a full overlay of 30 texts — for
// a fixed number of frames with the desktop renderer, and prints the median and 99th-percentile frame
// times. Uses Mesa's software renderer through SDL's offscreen driver unless SDL_VIDEODRIVER says else.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/core.h>
#include <CLI/CLI.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Mesh.h"
#include "engine/sdl/Capture.h"
#include "engine/sdl/DrawList.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/Window.h"

namespace {

using namespace engine;
using namespace engine::sdl;

// A unit's model: body, head, eyes and a hat, about 400 triangles.
Mesh UnitModel(glm::vec4 color) {
    Mesh m = Mesh::Capsule(0.28f, 0.8f, 12, 4, color);
    m.Append(Mesh::Sphere(0.22f, 12, 6, color), glm::translate(glm::mat4(1.0f), {0.0f, 0.55f, 0.0f}));
    for (float x : {-0.08f, 0.08f}) {
        m.Append(Mesh::Sphere(0.05f, 6, 3, {1, 1, 1, 1}), glm::translate(glm::mat4(1.0f), {x, 0.6f, 0.2f}));
    }
    m.Append(Mesh::Cone(0.2f, 0.3f, 12, {0.2f, 0.2f, 0.3f, 1}),
             glm::translate(glm::mat4(1.0f), {0.0f, 0.85f, 0.0f}));
    return m;
}

struct BenchScene {
    Mesh tile = Mesh::Box({0.95f, 0.1f, 0.95f}, {0.55f, 0.6f, 0.5f, 1.0f});
    Mesh friendUnit = UnitModel({0.3f, 0.5f, 0.9f, 1.0f});
    Mesh enemyUnit = UnitModel({0.9f, 0.35f, 0.3f, 1.0f});
    DrawList list;
    std::vector<std::string> labels;

    explicit BenchScene(glm::ivec2 size) {
        list.view =
            glm::lookAtLH(glm::vec3(0.0f, 5.5f, -5.0f), glm::vec3(0.0f, 0.0f, 0.3f), glm::vec3(0, 1, 0));
        list.projection =
            glm::perspectiveLH_NO(glm::radians(50.0f), float(size.x) / float(size.y), 0.3f, 100.0f);
        list.leftHanded = true;
        for (int i = 0; i < 30; ++i) {
            labels.push_back(i % 3 == 0 ? fmt::format("ターン {} — 相手の番です", i)
                                        : fmt::format("Label {} of the overlay", i));
        }
    }

    DrawList& Frame(int frame, glm::ivec2 size) {
        list.Clear();
        const float t = float(frame) / 60.0f;
        for (int x = 0; x < 3; ++x) {
            for (int z = 0; z < 3; ++z) {
                list.meshes.push_back(
                    {&tile, glm::translate(glm::mat4(1.0f), {float(x - 1), -0.05f, float(z - 1)})});
            }
        }
        std::vector<glm::vec3> heads;
        for (int i = 0; i < 12; ++i) {
            // Six on the board, six in the hand rows; each bobs and turns.
            const bool onBoard = i < 6;
            const glm::vec3 at = onBoard ? glm::vec3(float(i % 3 - 1), 0.4f, float(i / 3 - 1) * 2.0f - 0.0f)
                                         : glm::vec3(float(i - 9) * 0.6f, 0.4f, i % 2 == 0 ? -2.2f : 2.2f);
            const float bob = 0.05f * std::sin(t * 4.0f + float(i));
            glm::mat4 model = glm::translate(glm::mat4(1.0f), at + glm::vec3(0.0f, bob, 0.0f));
            model = glm::rotate(model, 0.3f * std::sin(t * 2.0f + float(i)), {0, 1, 0});
            model = glm::scale(model, glm::vec3(0.8f));
            list.meshes.push_back({i % 2 == 0 ? &friendUnit : &enemyUnit, model, glm::vec4(1.0f),
                                   i == frame / 60 % 12 ? 2.0f : 1.0f});
            heads.push_back(at + glm::vec3(0.0f, 1.0f, 0.0f));
        }
        // A swirl of 500 particles above the board.
        for (int p = 0; p < 500; ++p) {
            const float a = float(p) * 0.37f + t;
            const float r = 0.3f + float(p % 50) * 0.04f;
            list.particles.push_back(
                {{r * std::cos(a), 0.5f + float(p % 20) * 0.1f + 0.3f * std::sin(t + float(p)),
                  r * std::sin(a)},
                 0.08f,
                 {1.0f, 0.85f - float(p % 7) * 0.05f, 0.3f, 0.8f},
                 p % 3 != 0});
        }
        // Hit-point bars over the units' heads.
        const glm::mat4 vp = list.projection * list.view;
        for (const glm::vec3& head : heads) {
            const glm::vec4 clip = vp * glm::vec4(head, 1.0f);
            const glm::vec2 px{(clip.x / clip.w * 0.5f + 0.5f) * float(size.x),
                               (0.5f - clip.y / clip.w * 0.5f) * float(size.y)};
            OverlayItem bar{.kind = OverlayItem::Kind::Bar,
                            .rect = {px.x - 30, px.y - 6, 60, 8},
                            .color = {0.1f, 0.1f, 0.1f, 0.9f}};
            bar.fill = 0.5f + 0.5f * std::sin(t + head.x);
            bar.fillColor = {0.3f, 0.9f, 0.3f, 1.0f};
            bar.cornerRadius = 3.0f;
            list.overlay.push_back(bar);
        }
        // The overlay: panels, 30 texts (one of them a ticking timer), a fading banner.
        OverlayItem panel{.kind = OverlayItem::Kind::Rect,
                          .rect = {10, 10, float(size.x) - 20, 150},
                          .color = {0.05f, 0.08f, 0.15f, 0.8f}};
        panel.cornerRadius = 12.0f;
        list.overlay.push_back(panel);
        panel.rect = {10, float(size.y) - 220, float(size.x) - 20, 210};
        list.overlay.push_back(panel);
        for (int i = 0; i < 30; ++i) {
            OverlayItem text{.kind = OverlayItem::Kind::Text};
            const bool top = i < 10;
            const int row = top ? i : i - 10;
            text.rect =
                top ? PixelRect{20.0f + float(row % 2) * 260.0f, 20.0f + float(row / 2) * 26.0f, 250, 26}
                    : PixelRect{20.0f + float(row % 2) * 260.0f,
                                float(size.y) - 210.0f + float(row / 2) * 20.0f, 250, 20};
            text.text = i == 0 ? fmt::format("残り {} 秒", 20 - frame / 60 % 21) : labels[size_t(i)];
            text.fontSize = top ? 20 : 16;
            text.alpha = i == 29 ? 0.5f + 0.5f * std::sin(t) : 1.0f;
            list.overlay.push_back(text);
        }
        return list;
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Renders a representative game frame repeatedly and reports frame times"};
    int frames = 600;
    int width = 540;
    int height = 960;
    int samples = 0;
    std::string capture;
    bool noMeshes = false, noParticles = false, noOverlay = false;
    app.add_option("--frames", frames, "frames to render")->check(CLI::Range(1, 100000));
    app.add_option("--width", width, "drawable width in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--height", height, "drawable height in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--samples", samples, "multisampling samples (0: none)")->check(CLI::Range(0, 16));
    app.add_option("--capture", capture, "write the last frame to this PNG file");
    app.add_flag("--no-meshes", noMeshes, "leave the meshes out (to see what each part costs)");
    app.add_flag("--no-particles", noParticles, "leave the particles out");
    app.add_flag("--no-overlay", noOverlay, "leave the overlay out");
    CLI11_PARSE(app, argc, argv);

    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // keeps an explicit choice
    try {
        WindowOptions options;
        options.title = "tictactics-frame-bench";
        options.width = width;
        options.height = height;
        options.vsync = false;
        options.samples = samples;
        options.hidden = true;
        Window window(options);
        Renderer renderer(window.Dialect());
        const glm::ivec2 size = window.DrawableSize();
        BenchScene scene(size);
        std::vector<double> ms;
        ms.reserve(size_t(frames));
        for (int f = 0; f < frames; ++f) {
            const auto start = std::chrono::steady_clock::now();
            DrawList& list = scene.Frame(f, size);
            if (noMeshes) {
                list.meshes.clear();
            }
            if (noParticles) {
                list.particles.clear();
            }
            if (noOverlay) {
                list.overlay.clear();
            }
            renderer.Draw(list, size);
            if (f == frames - 1 && !capture.empty()) {
                if (auto error = SavePng(ReadFramebuffer(size), capture)) {
                    throw std::runtime_error(*error);
                }
            }
            window.Swap();
            glFinish();  // count the software renderer's work in this frame, not the next
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double q) {
            return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
        };
        fmt::print("{}x{} pixels, {} samples, first frame {:.2f} ms, max {:.2f} ms\n", size.x, size.y,
                   window.Samples(), ms.front(), sorted.back());
        fmt::print("frames={} median_ms={:.2f} p99_ms={:.2f}\n", frames, at(0.5), at(0.99));
    } catch (const std::exception& e) {
        fmt::print(stderr, "tictactics-frame-bench: {}\n", e.what());
        return 1;
    }
    return 0;
}
