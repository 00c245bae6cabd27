// Developer utilities: numbered screenshots on the space key, and the root-sized rectangle.
#include "game/ScreenShot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/RectTransformScaler.h"

namespace game {
namespace {

// Gives each test an empty temporary folder as HOME, so paths starting with a tilde resolve there
// and not in the real home, then puts the old value back and deletes the folder.
class HomeDir : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("HOME");
        oldHome = old != nullptr ? old : "";
        // The test name is part of the folder name, so tests of this fixture don't share a folder.
        home = std::filesystem::temp_directory_path() /
               ("tictactics_home_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left; an old Desktop folder would satisfy the
        // check that a screenshot creates it. A path that doesn't exist is no error here.
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", oldHome.c_str(), 1);
        std::filesystem::remove_all(home);
    }
    std::filesystem::path home;
    std::string oldHome;
};

TEST_F(HomeDir, ExpandsOnlyALeadingTilde) {
    EXPECT_EQ(ScreenShot::ExpandHome("~/Desktop/a.png"), home / "Desktop/a.png");
    // Appending an empty path adds a trailing separator, and path comparison counts it: a bare
    // tilde must give the home folder with the separator at its end.
    EXPECT_EQ(ScreenShot::ExpandHome("~"), home / "");
    EXPECT_EQ(ScreenShot::ExpandHome("/tmp/~/a.png"), std::filesystem::path("/tmp/~/a.png"));
    EXPECT_EQ(ScreenShot::ExpandHome("~other/a.png"), std::filesystem::path("~other/a.png"));
}

TEST_F(HomeDir, SpacePressesWriteNumberedFilesIntoACreatedFolder) {
    const auto name = [&](int n) {
        return (home / ("Desktop/screen_shot_" + std::to_string(n) + ".png")).string();
    };
    // Both runs share one home, so expecting 0, 1, 2 twice shows that numbering doesn't continue
    // from an earlier run. The engine is destroyed between them.
    for (int run = 0; run < 2; ++run) {  // a new run counts from 0 again
        engine::Engine engine(1);
        engine::HeadlessBackend backend(engine);
        engine.CreateObject("ScreenShot").AddBehaviour<ScreenShot>();
        backend.Step();
        backend.Step();  // no key: nothing
        for (int i = 0; i < 3; ++i) {
            backend.PressKey(engine::Key::Space);
            // One step per press, so the three presses fall in separate frames and give three
            // captures.
            backend.Step();
        }
        EXPECT_EQ(backend.Captures(), (std::vector<std::string>{name(0), name(1), name(2)}));
        EXPECT_TRUE(std::filesystem::is_directory(home / "Desktop"));
    }
}

TEST_F(HomeDir, ASpaceTypedIntoAFocusedTextFieldTakesNoScreenshot) {
    engine::Engine engine(1);
    engine::HeadlessBackend backend(engine);
    engine.CreateObject("ScreenShot").AddBehaviour<ScreenShot>();
    auto* field = engine.CreateObject("Field").AddBehaviour<engine::InputField>();
    backend.Step();
    field->Focus();
    backend.PressKey(engine::Key::Space);  // a backend sends the key and the text it types
    backend.TypeText(" ");
    backend.Step();
    EXPECT_TRUE(backend.Captures().empty());
    EXPECT_EQ(field->GetText(), " ");

    backend.PressKey(engine::Key::Return);  // the edit ends: space is the screenshot key again
    // The step lets Return end the edit before space arrives; otherwise both keys would land in
    // the same frame.
    backend.Step();
    backend.PressKey(engine::Key::Space);
    backend.Step();
    EXPECT_EQ(backend.Captures().size(), 1u);
}

TEST_F(HomeDir, ASecondScreenShotObjectDestroysItselfAndTheFirstKeepsCounting) {
    engine::Engine engine(1);
    engine::HeadlessBackend backend(engine);
    engine::SceneObject& first = engine.CreateObject("ScreenShot");
    auto* kept = first.AddBehaviour<ScreenShot>();
    backend.PressKey(engine::Key::Space);
    backend.Step();
    // A Ref tests false once its object is destroyed, so the check below can ask about it without
    // touching a dead object.
    engine::Ref<engine::SceneObject> second = &engine.CreateObject("ScreenShot (reloaded)");
    second->AddBehaviour<ScreenShot>();
    backend.PressKey(engine::Key::Space);
    backend.Step();
    EXPECT_FALSE(second);
    // The count goes from 0 to 1 on the first press and to 2 on the second. Two captures in total
    // mean the duplicate took none in the frame it shared with the first.
    EXPECT_EQ(kept->cnt, 2);
    EXPECT_EQ(backend.Captures().size(), 2u);
    EXPECT_EQ(ScreenShot::instance, &first);
}

TEST(RectTransformScalerTest, TakesTheRootSizeOnceAtStart) {
    engine::Engine engine(1);
    engine::HeadlessBackend backend(engine);
    engine::SceneObject& root = engine.CreateObject("Canvas");
    root.AddBehaviour<engine::Canvas>();
    auto* rootRect = root.AddBehaviour<engine::RectTransform>();
    engine::SceneObject& panel = root.CreateChild("Panel");
    auto* rect = panel.AddBehaviour<engine::RectTransform>();
    // Starts at a size unlike the root's, so the match after the first step must come from the
    // scaler.
    rect->sizeDelta = {10.0f, 10.0f};
    panel.AddBehaviour<RectTransformScaler>();
    const glm::vec2 rootSize = rootRect->Size();
    backend.Step();
    EXPECT_EQ(rect->Size(), rootSize);
    engine.GetScreen().SetSize(300, 400);
    backend.Step();
    // Proves the resize reached the root; without it, the unchanged panel size would show nothing.
    EXPECT_NE(rootRect->Size(), rootSize);
    EXPECT_EQ(rect->Size(), rootSize);
}

}  // namespace
}  // namespace game
