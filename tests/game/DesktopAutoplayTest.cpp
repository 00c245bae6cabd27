// The real program on a desktop: started under Xvfb with --autoplay, it finishes a match by itself,
// exits with status 0, and the screenshot it captured at the end shows a drawn frame, not a blank one.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../relay/FreePorts.h"
#include "GameHarness.h"
#include "engine/sdl/ImageFiles.h"

namespace game::test {
namespace {

TEST(DesktopAutoplay, FinishesAMatchAndCapturesADrawnFrame) {
    SaveDir dir;
    const std::filesystem::path shot = dir.path / "end.png";
    const std::string command =
        // A screen with room for the 540 x 960 window and a title bar (a smaller one gets a smaller window).
        "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 240 xvfb-run -a -s '-screen 0 800x1080x24' '" +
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

// Two game windows on one display meet through a local relay and each finish the match they play.
TEST(DesktopAutoplay, TwoWindowsPlayAnOnlineMatchThroughALocalRelay) {
    SaveDir dir;
    const uint16_t freePort = relaytest::FreeUdpPort();
    ASSERT_NE(freePort, 0);
    const std::string port = std::to_string(freePort);
    const auto game = [&](int i) {
        return "'" + std::string(TICTACTICS_BINARY) + "' --data-dir '" +
               (dir.path / std::to_string(i)).string() + "' --seed " + std::to_string(i) +
               " --autoplay 0 --online --matches 1 --relay 127.0.0.1:" + port + " --capture '" +
               (dir.path / ("online" + std::to_string(i) + ".png")).string() + "'";
    };
    // The outer shell must leave the inner one's $ alone.
    const std::string script = "'" + std::string(RELAY_BINARY) + "' --port " + port +
                               " --log-level warn & relay=\\$!; " + game(1) + " & a=\\$!; " + game(2) +
                               " & b=\\$!; wait \\$a; ra=\\$?; wait \\$b; rb=\\$?; kill \\$relay; "
                               "exit \\$((ra + rb))";
    const std::string command =
        "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 240 xvfb-run -a -s '-screen 0 1200x1000x24' sh -c "
        "\"" +
        script + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int wins = 0;
    for (int i : {1, 2}) {
        ASSERT_TRUE(std::filesystem::exists(dir.path / ("online" + std::to_string(i) + ".png")));
        engine::SaveStore store(dir.path / std::to_string(i));
        const auto record = store.Load(MainSceneCtrl::SAVE_KEY_APP);
        ASSERT_TRUE(record);
        const auto& online = record->at("histories").at("histories").at(MainSceneCtrl::MULTI_NAME);
        EXPECT_EQ(online.at("win").get<int>() + online.at("lose").get<int>(), 1);
        wins += online.at("win").get<int>();
    }
    EXPECT_EQ(wins, 1);
}

// --msaa chooses the window's samples and keeps the choice for the next starts; "auto" gives the
// choice back to the game (none on this software renderer); the log tells what the driver gave.
// --no-vsync runs the same game unsynchronised.
TEST(DesktopAutoplay, ChosenSamplesAreKeptAndReported) {
    SaveDir dir;
    const auto run = [&](const std::string& options) {
        const std::filesystem::path log = dir.path / "log.txt";
        const std::string command =
            "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 240 xvfb-run -a -s '-screen 0 "
            "800x1000x24' '" +
            std::string(TICTACTICS_BINARY) + "' --data-dir '" + (dir.path / "data").string() +
            "' --seed 5 --autoplay 0 --matches 1 " + options + " > '" + log.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto stored = [&]() {
        engine::SaveStore store(dir.path / "data");
        return store.Load(MainSceneCtrl::SAVE_KEY_APP).value_or(nlohmann::ordered_json::object());
    };
    EXPECT_NE(run("--msaa 4 --no-vsync").find(", 4 samples"), std::string::npos);
    EXPECT_EQ(stored().value("msaa", -1), 4);  // kept through the match's own saves
    EXPECT_NE(run("").find(", 4 samples"), std::string::npos);
    EXPECT_NE(run("--msaa auto").find(", 0 samples"), std::string::npos);
    EXPECT_FALSE(stored().contains("msaa"));
}

}  // namespace
}  // namespace game::test
