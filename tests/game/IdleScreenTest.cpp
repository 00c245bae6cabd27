// An idle screen costs almost nothing: the game's title, in a window of a virtual X server and the
// real frame loop, with nothing moving on it (its falling blossoms, the one thing that moves there,
// taken away) uses under 5 % of a core for 10 s of real time and shows the same picture at the end
// as at the start. Where something moves (the blossoms; a match screen, whose units breathe while
// the person thinks) every frame is drawn. The CPU figures are printed (RecordProperty) for the notes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GameHarness.h"
#include "engine/sdl/SdlBackend.h"
#include "game/EffectGroupCtrl.h"
#include "game/scene/MainScene.h"

namespace game::test {
namespace {

// Ends the loop after `seconds` of real time.
class QuitAfter : public engine::BehaviourOf<QuitAfter> {
  public:
    double seconds = 0.0;
    void Update() override {
        if (GetEngine().Clock().RealtimeSinceStartup() >= until) {
            GetEngine().Quit();
        }
    }
    void Start() override { until = GetEngine().Clock().RealtimeSinceStartup() + seconds; }

  private:
    double until = 0.0;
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
        uint64_t frames;
        uint64_t drawn;
    };
    // The program's loop (GameHost::Run, 60 frames a second at most) for `seconds` of real time; once a
    // test, as the loop's end stays asked for.
    Run RunFor(double seconds) {
        engine::SceneObject& timer = engine.CreateObject("QuitAfter");
        timer.AddBehaviour<QuitAfter>()->seconds = seconds;
        const uint64_t frames = engine.Clock().FrameCount();
        const uint64_t drawn = engine.FramesDrawn();
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        host.Run(*backend);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return Run{(CpuSeconds() - cpu) / wall, engine.Clock().FrameCount() - frames,
                   engine.FramesDrawn() - drawn};
    }
    std::filesystem::path Capture(const char* name) {
        const std::filesystem::path file = dir.path / name;
        engine.RequestCapture(file.string());
        host.Step(*backend, 1.0f / 60.0f);  // after a run the loop's end is still asked for
        return file;
    }

    SaveDir dir;
    GameHost host{GameHarness::Options(dir.path, 3, std::string("en"))};
    engine::Engine& engine = host.GetEngine();
    std::unique_ptr<engine::sdl::SdlBackend> backend;
};

TEST_F(IdleScreenTest, AStillTitleCostsAlmostNothingAndStaysAsItWas) {
    host.Scene().effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_BLOSSOM);
    Frames(2);
    const std::filesystem::path before = Capture("before.png");
    const Run still = RunFor(10.0);
    const std::filesystem::path after = Capture("after.png");
    RecordProperty("cpu_percent", std::to_string(100.0 * still.cpuShare));
    EXPECT_LT(still.cpuShare, 0.05) << "frames " << still.frames << ", drawn " << still.drawn;
    EXPECT_GT(still.frames, 300u) << "the loop went on at its pace";
    EXPECT_LE(still.drawn, 2u);
    EXPECT_EQ(Bytes(before), Bytes(after)) << "the picture stayed as it was";
    EXPECT_GT(Bytes(before).size(), 20000u) << "a drawn title, not an empty frame (which packs small)";
}

TEST_F(IdleScreenTest, TheTitlesBlossomsAreDrawnEveryFrame) {
    const Run title = RunFor(2.0);
    EXPECT_EQ(title.drawn, title.frames);
    RecordProperty("title_cpu_percent", std::to_string(100.0 * title.cpuShare));
}

TEST_F(IdleScreenTest, AMatchScreenWhileThePersonThinksIsDrawnEveryFrame) {
    host.Ctrl()->StartSinglePlay(0);
    for (int i = 0; i < 1200 && host.Ctrl()->scene != MainSceneCtrl::SCENE::PLAYER_TURN; ++i) {
        Frames(1);
    }
    ASSERT_EQ(host.Ctrl()->scene, MainSceneCtrl::SCENE::PLAYER_TURN);
    Frames(120);  // the battle information faded in
    const Run match = RunFor(2.0);
    EXPECT_EQ(match.drawn, match.frames) << "its units breathe";
    RecordProperty("match_cpu_percent", std::to_string(100.0 * match.cpuShare));
}

}  // namespace
}  // namespace game::test
