// The desktop path under an X server (run by CTest inside xvfb-run): the demo scene in a real X11
// window, its piece dragged and its buttons pressed with mouse events through SDL, the frame captured.
#include <filesystem>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "EngineDemo.h"
#include "engine/AudioSystem.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/RectTransform.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/sdl/SdlBackend.h"

namespace {

using namespace engine;
using namespace engine::sdl;

TEST(DesktopTest, DemoSceneRunsInAnX11Window) {
    Engine engine;
    SdlBackend backend;
    ASSERT_TRUE(backend.Create(engine));
    // Guards the purpose of the test: with another video driver, such as SDL's dummy one, the rest
    // could pass without a real window.
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    // Casting the address gives null for another device type, where casting the reference would
    // throw.
    EXPECT_NE(dynamic_cast<SdlAudioDevice*>(&engine.GetSystem<AudioSystem>().Device()), nullptr);
    demo::BuildDemoScene(engine);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(engine.RunFrame(backend, 1.0f / 60.0f));
    }
    SceneObject* piece = engine.Find("Demo/Piece");
    ASSERT_NE(piece, nullptr);
    const glm::vec3 start = piece->Position();
    // Window size and drawable size can differ on a high-density display. SDL's mouse events use
    // the first, the engine's screen positions the second.
    const glm::vec2 window = backend.GetWindow()->Size();
    const glm::vec2 pixels = backend.GetWindow()->DrawableSize();
    // Turns an engine screen position into window coordinates, with y turned over and scaled by
    // window over pixels: at twice the density, screen x 200 is sent as 100. It then runs a frame,
    // so each event is handled in a frame of its own.
    const auto push = [&](Uint32 type, glm::vec2 screen) {
        SDL_Event e{};
        e.type = type;
        const int x = int(screen.x * window.x / pixels.x);
        const int y = int((pixels.y - screen.y) * window.y / pixels.y);
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
        engine.RunFrame(backend, 1.0f / 60.0f);
    };
    const glm::vec2 from(engine.MainCamera()->WorldToScreenPoint(start));
    const glm::vec2 to(engine.MainCamera()->WorldToScreenPoint({1.0f, 0.6f, -1.0f}));
    push(SDL_MOUSEBUTTONDOWN, from);
    for (int i = 1; i <= 6; ++i) {
        // Equal steps along the line; the sixth has the factor 1 and lands on the target, where
        // the button is released later.
        push(SDL_MOUSEMOTION, from + (to - from) * (float(i) / 6.0f));
    }
    // While dragged the piece glows: its material's "_Brightness" reaches the drawing.
    int glowing = 0;
    // Reads the list of the latest frame, so it has to run before the release below. Exactly one
    // mesh may be above the threshold.
    for (const auto& d : backend.LastDrawList().meshes) {
        glowing += d.brightness > 1.5f;
    }
    EXPECT_EQ(glowing, 1);
    // Written to the working directory and not removed, unlike the capture in the temporary
    // directory at the end.
    const std::filesystem::path dragShot = std::filesystem::current_path() / "desktop_test_drag.png";
    engine.RequestCapture(dragShot.string());
    engine.RunFrame(backend, 1.0f / 60.0f);
    EXPECT_TRUE(std::filesystem::exists(dragShot));
    push(SDL_MOUSEBUTTONUP, to);
    EXPECT_NEAR(piece->Position().x, 1.0f, 0.05f);
    EXPECT_NEAR(piece->Position().z, -1.0f, 0.05f);

    // The "Switch music" button plays the hit and starts the other loop.
    const Rect button = engine.Find("Demo/Canvas/Music")->GetBehaviour<RectTransform>()->ScreenRect();
    // Press and release at the same point, in two frames, make a click.
    push(SDL_MOUSEBUTTONDOWN, button.Center());
    push(SDL_MOUSEBUTTONUP, button.Center());

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tictactics_desktop_test.png";
    engine.RequestCapture(file.string());
    ASSERT_TRUE(engine.RunFrame(backend, 1.0f / 60.0f));
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    // A capture has the size of the drawable in pixels, not that of the window.
    EXPECT_EQ(glm::ivec2(png->w, png->h), glm::ivec2(pixels));
    SDL_FreeSurface(png);
    std::filesystem::remove(file);
    backend.Shutdown();
}

}  // namespace
