// The real program on a desktop: started under Xvfb with --autoplay, it finishes a match by itself,
// exits with status 0, and the screenshot it captured at the end shows a drawn frame, not a blank one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "GameHarness.h"
#include "engine/sdl/ImageFiles.h"

namespace game::test {
namespace {

TEST(DesktopAutoplay, FinishesAMatchAndCapturesADrawnFrame) {
    SaveDir dir;
    const std::filesystem::path shot = dir.path / "end.png";
    const std::string command =
        "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 240 xvfb-run -a -s '-screen 0 800x1000x24' '" +
        std::string(TICTACTICS_BINARY) + "' --data-dir '" + (dir.path / "data").string() +
        "' --seed 5 --autoplay 0 --matches 1 --capture '" + shot.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(std::filesystem::exists(shot));

    engine::sdl::ImageFiles files;
    const engine::sdl::ImageData* image = files.Get(shot.string());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 540);
    EXPECT_EQ(image->height, 960);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < image->rgba.size(); i += 4 * 7) {
        colours.insert(uint32_t(image->rgba[i]) << 16 | uint32_t(image->rgba[i + 1]) << 8 |
                       image->rgba[i + 2]);
    }
    EXPECT_GT(colours.size(), 200u) << "the captured frame looks blank";

    // The match it played was saved: one result in the "Normal" record.
    engine::SaveStore store(dir.path / "data");
    const auto record = store.Load(MainSceneCtrl::SAVE_KEY_APP);
    ASSERT_TRUE(record);
    const auto& veryHard = record->at("histories").at("histories").at("Normal");
    EXPECT_EQ(veryHard.at("win").get<int>() + veryHard.at("lose").get<int>(), 1);
    EXPECT_EQ(record->at("lv"), 0);
}

}  // namespace
}  // namespace game::test
