// The desktop backend leaves out frames that would show what the screen shows already, and draws any
// frame that changes something, in the frame of the change.
#include <filesystem>
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "engine/sdl/SdlBackend.h"

namespace {

using namespace engine;
using namespace engine::sdl;

constexpr float DT = 1.0f / 60.0f;

class RedrawTest : public ::testing::Test {
  protected:
    void Open(bool drawEveryFrame) {
        SdlBackend::Settings s;
        s.window.hidden = true;
        s.window.samples = 0;
        s.sound = false;
        s.drawEveryFrame = drawEveryFrame;
        backend = std::make_unique<SdlBackend>(s);
        ASSERT_TRUE(backend->Create(engine));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        SceneObject& cam = engine.CreateObject("Main Camera");
        cam.SetPosition({0.0f, 0.0f, -6.0f});
        cam.AddBehaviour<Camera>();
        box = &engine.CreateObject("Box");
        box->AddBehaviour<MeshRenderer>(std::make_shared<const Mesh>(Mesh::Box(glm::vec3(1.0f))));
        SceneObject& canvas = engine.CreateObject("Canvas");
        canvas.AddBehaviour<Canvas>();
        canvas.AddBehaviour<RectTransform>();
        SceneObject& label = canvas.CreateChild("Label");
        label.AddBehaviour<RectTransform>()->sizeDelta = {300.0f, 60.0f};
        text = label.AddBehaviour<Text>();
        text->SetText("still");
    }
    void TearDown() override {
        if (backend) {
            backend->Shutdown();
        }
    }
    // Frames drawn over `frames` more frames.
    uint64_t Drawn(int frames) {
        const uint64_t before = engine.FramesDrawn();
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(engine.RunFrame(*backend, DT));
        }
        return engine.FramesDrawn() - before;
    }

    Engine engine;
    std::unique_ptr<SdlBackend> backend;
    SceneObject* box = nullptr;
    Text* text = nullptr;
};

TEST_F(RedrawTest, AStillSceneIsDrawnOnceAndEveryChangeAtOnce) {
    Open(false);
    EXPECT_EQ(Drawn(1), 1u);
    EXPECT_EQ(Drawn(30), 0u) << "nothing changed";

    // A change made between frames shows in the next frame, not later.
    text->SetText("changed");
    EXPECT_EQ(Drawn(1), 1u);
    EXPECT_EQ(Drawn(10), 0u);
    box->SetPosition({0.5f, 0.0f, 0.0f});
    EXPECT_EQ(Drawn(1), 1u);

    // A capture is written from a drawn frame, also when the screen is still.
    engine.RequestCapture((std::filesystem::path(::testing::TempDir()) / "redraw.png").string());
    EXPECT_EQ(Drawn(1), 1u);

    // A resized window is drawn in full.
    SDL_SetWindowSize(backend->GetWindow()->Handle(), 300, 500);
    EXPECT_EQ(Drawn(1), 1u);
    EXPECT_EQ(Drawn(5), 0u);
    EXPECT_EQ(engine.Clock().FrameCount(), 50u) << "the clock goes on in frames left out";
}

TEST_F(RedrawTest, MotionIsDrawnEveryFrameUntilItEnds) {
    Open(false);
    Drawn(1);
    DoMove(*box, {1.0f, 0.0f, 0.0f}, 0.5f);  // 30 frames
    EXPECT_EQ(Drawn(20), 20u);
    Drawn(20);
    EXPECT_EQ(Drawn(10), 0u) << "the tween is over";

    auto* snow = engine.CreateObject("Snow").AddBehaviour<ParticleSystem>();
    snow->emissionRate = 60.0f;
    snow->lifetime = {5.0f, 5.0f};
    Drawn(2);
    EXPECT_EQ(Drawn(30), 30u) << "falling particles";
}

TEST_F(RedrawTest, DrawEveryFrameDrawsStillFramesToo) {
    Open(true);
    EXPECT_EQ(Drawn(10), 10u);
}

}  // namespace
