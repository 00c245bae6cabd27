// An idle screen costs almost nothing: the game in a window of a virtual X server, run by its own
// loop (GameHost::Run, 60 frames a second at most). The title as it comes (its blossoms falling), and
// a single-play match screen while the person thinks (its units breathing), each come to rest when
// nobody touches the game; for 10 s of real time after that they use under 5 % of a core and show
// the same picture at the end as at the start. While something moves (the blossoms, the units before
// their rest) every frame is drawn. The CPU figures are printed (RecordProperty) for the notes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "GameHarness.h"
#include "engine/sdl/SdlBackend.h"
#include "game/AmbientRest.h"
#include "game/EffectGroupCtrl.h"
#include "game/scene/MainScene.h"
#include "game/scene/OverlayScene.h"

namespace game::test {
namespace {

// Ends the loop once `done` holds.
class StopWhen : public engine::BehaviourOf<StopWhen> {
  public:
    std::function<bool()> done;
    void Update() override {
        if (done()) {
            GetEngine().Quit();
        }
    }
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);  // every thread of the process, the software renderer's too
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IdleScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::sdl::SdlBackend::Settings settings;
        settings.window.samples = 0;
        settings.sound = false;
        backend = std::make_unique<engine::sdl::SdlBackend>(settings);
        ASSERT_TRUE(backend->Create(engine));
        // The title's start-up: the menu shown, its texts faded in.
        Frames(150);
        ASSERT_EQ(host.Ctrl()->scene, MainSceneCtrl::SCENE::TITLE);
    }
    void TearDown() override { backend->Shutdown(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(host.Step(*backend, 1.0f / 60.0f));
        }
    }
    struct Run {
        double cpuShare;  // of one core
        double seconds;
        uint64_t frames;
        uint64_t drawn;
    };
    // The game's own loop until `done` holds.
    Run RunUntil(const std::function<bool()>& done) {
        engine::SceneObject& stop = engine.CreateObject("StopWhen");
        stop.AddBehaviour<StopWhen>()->done = done;
        const uint64_t frames = engine.Clock().FrameCount();
        const uint64_t drawn = engine.FramesDrawn();
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        engine.ClearQuit();
        host.Run(*backend);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stop.Destroy();
        engine.ClearQuit();
        return Run{(CpuSeconds() - cpu) / wall, wall, engine.Clock().FrameCount() - frames,
                   engine.FramesDrawn() - drawn};
    }
    Run RunFor(double seconds) {
        const double end = engine.Clock().RealtimeSinceStartup() + seconds;
        return RunUntil([this, end] { return engine.Clock().RealtimeSinceStartup() >= end; });
    }
    std::filesystem::path Capture(const char* name) {
        const std::filesystem::path file = dir.path / name;
        engine.RequestCapture(file.string());
        Frames(1);
        return file;
    }
    // Comes to rest (`atRest`, within `seconds`), then runs 10 s: a still picture for next to nothing.
    void ExpectRestingCostsAlmostNothing(const std::function<bool()>& atRest, double seconds,
                                         const std::string& figure) {
        const Run coming =
            RunUntil([&] { return atRest() || engine.Clock().RealtimeSinceStartup() > limit; });
        ASSERT_TRUE(atRest()) << "not at rest after " << coming.seconds << " s";
        EXPECT_LE(coming.seconds, seconds);
        const std::filesystem::path before = Capture((figure + "-before.png").c_str());
        const Run still = RunFor(10.0);
        const std::filesystem::path after = Capture((figure + "-after.png").c_str());
        RecordProperty(figure + "_cpu_percent", std::to_string(100.0 * still.cpuShare));
        EXPECT_LT(still.cpuShare, 0.05) << "frames " << still.frames << ", drawn " << still.drawn;
        EXPECT_GT(still.frames, 300u) << "the loop went on at its pace";
        EXPECT_LE(still.drawn, 2u);
        EXPECT_TRUE(Bytes(before) == Bytes(after)) << "the picture stayed as it was";
        EXPECT_GT(Bytes(before).size(), 20000u) << "a drawn screen, not an empty frame (which packs small)";
    }

    SaveDir dir;
    GameHost host{GameHarness::Options(dir.path, 3, std::string("en"))};
    engine::Engine& engine = host.GetEngine();
    std::unique_ptr<engine::sdl::SdlBackend> backend;
    double limit = 60.0;  // seconds since start-up: a stop for a screen that never rests
};

TEST_F(IdleScreenTest, TheTitleDrawsItsBlossomsEveryFrameThenComesToRestAndCostsAlmostNothing) {
    const Run falling = RunFor(2.0);
    EXPECT_EQ(falling.drawn, falling.frames) << "the blossoms fall";
    RecordProperty("title_falling_cpu_percent", std::to_string(100.0 * falling.cpuShare));
    // No new blossom after 8 quiet seconds, and the last ones fall for 10 s at most.
    ExpectRestingCostsAlmostNothing([&] { return host.Scene().ambientRest->EffectsAtRest(); },
                                    AmbientRest::EFFECT_REST_SECONDS + 10.5, "title");
}

TEST_F(IdleScreenTest, AMatchScreenDrawsItsBreathingUnitsEveryFrameThenRestsWhileThePersonThinks) {
    // As a person starts it (which clears the title's blossoms), with the first-play question answered.
    host.Ctrl()->histories["Multi Play"].SetWin(1);
    const std::optional<glm::vec2> button =
        AutoPlayer::ElementScreenPoint(*host.Scene().overlay.root, OverlayPaths::SINGLE_PLAY);
    ASSERT_TRUE(button);
    for (const auto type : {engine::InputEvent::Type::PointerMove, engine::InputEvent::Type::PointerDown,
                            engine::InputEvent::Type::PointerUp}) {
        engine.GetInput().PushEvent({.type = type, .position = *button, .key = {}, .text = {}});
    }
    for (int i = 0; i < 1200 && host.Ctrl()->scene != MainSceneCtrl::SCENE::PLAYER_TURN; ++i) {
        Frames(1);
    }
    ASSERT_EQ(host.Ctrl()->scene, MainSceneCtrl::SCENE::PLAYER_TURN);
    Frames(60);  // the battle information faded in
    const Run breathing = RunFor(2.0);
    EXPECT_EQ(breathing.drawn, breathing.frames) << "its units breathe";
    RecordProperty("match_breathing_cpu_percent", std::to_string(100.0 * breathing.cpuShare));
    // Five quiet seconds, then the idle loops play to their ends (1.6 s at most).
    ExpectRestingCostsAlmostNothing([&] { return host.Scene().ambientRest->UnitsAtRest(); },
                                    AmbientRest::UNIT_REST_SECONDS + 2.0, "match");
}

}  // namespace
}  // namespace game::test
