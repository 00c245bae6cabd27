// The window's multisampling: chosen for the renderer unless the program chose, and reported as the
// driver gave it; and the frame loop kept within a frame of the renderer, so memory stays flat.
#include "engine/sdl/Window.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"
#include "engine/sdl/SdlBackend.h"

namespace {

using namespace engine;
using namespace engine::sdl;

TEST(WindowTest, SoftwareRenderersAreToldApart) {
    struct Case {
        const char* renderer;
        bool software;
    };
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                          Case{"Mesa X11 swrast", true}, Case{"Google SwiftShader", true},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                          Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false}}) {
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
    }
}

// A 540 x 960 window on a 1366 x 768 laptop (less a 32 px panel) comes out in its portrait shape with
// its frame on the screen; a display with room keeps the size asked for, never larger.
TEST(WindowTest, TheOpeningSizeFitsTheDisplaysUsableArea) {
    struct Case {
        glm::ivec2 wanted, area, expected;
    };
    for (const Case& c :
         {Case{{540, 960}, {1366, 736}, {387, 688}}, Case{{540, 960}, {1920, 1040}, {540, 960}},
          Case{{540, 960}, {2560, 1400}, {540, 960}}, Case{{540, 960}, {300, 2000}, {300, 533}},
          Case{{960, 540}, {1366, 736}, {960, 540}}}) {
        const glm::ivec2 size = FitWindowSize(c.wanted, c.area, 48);
        EXPECT_EQ(size, c.expected) << c.area.x << "x" << c.area.y;
        EXPECT_LE(size.y + 48, std::max(c.area.y, c.wanted.y + 48));
    }
}

// The tests draw with Mesa's software renderer: no samples unless asked, and asked ones are given.
TEST(WindowTest, SamplesAreChosenForTheRendererUnlessAskedFor) {
    struct Case {
        std::optional<int> asked;
        int given;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{0, 0}, Case{4, 4}}) {
        WindowOptions options;
        options.hidden = true;
        options.samples = c.asked;
        Window window(options);
        EXPECT_EQ(window.Samples(), c.given) << c.asked.value_or(-1);
    }
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// With multisampling, SDL's offscreen driver returns from each swap before the frame is drawn; left
// alone the loop queued frames by the hundred (here some 150 MB in these 200 frames).
TEST(WindowTest, FramesInFlightStayBoundedAndMemoryFlat) {
    Engine engine;
    SdlBackend::Settings settings;
    settings.window.hidden = true;
    settings.window.samples = 4;
    settings.sound = false;
    SdlBackend backend(settings);
    ASSERT_TRUE(backend.Create(engine));
    SceneObject& cam = engine.CreateObject("Main Camera");
    cam.SetPosition({0.0f, 0.0f, -4.0f});
    cam.AddBehaviour<Camera>();
    // Some 60,000 triangles over the screen: a frame the software renderer takes a while to draw.
    const auto sphere = std::make_shared<const Mesh>(Mesh::Sphere(0.4f, 48, 32, {0.3f, 0.6f, 1.0f, 1.0f}));
    for (int i = 0; i < 40; ++i) {
        SceneObject& ball = engine.CreateObject("Ball");
        ball.SetPosition({float(i % 5) * 0.5f - 1.0f, float(i / 5) * 0.5f - 2.0f, float(i % 3)});
        ball.AddBehaviour<MeshRenderer>(sphere);
    }
    for (int f = 0; f < 30; ++f) {
        engine.RunFrame(backend, 1.0f / 60.0f);
    }
    const long before = ResidentKilobytes();
    for (int f = 0; f < 200; ++f) {
        engine.RunFrame(backend, 1.0f / 60.0f);
        ASSERT_LE(backend.FramesInFlight(), FrameFences::MAX_FRAMES_IN_FLIGHT) << "frame " << f;
    }
    EXPECT_LT(ResidentKilobytes() - before, 20 * 1024) << "kB before: " << before;
    backend.Shutdown();
}

}  // namespace
