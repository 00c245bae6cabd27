// Two real game programs (`tictactics --autoplay 1 --online`) and a real relay process; one game's
// network goes away in the middle of a match: by the client's seam in a chosen phase, or for real by a
// SIGSTOP. Shorter than the relay's grace (10 s), the match goes on to a result of the rules that the two
// devices mirror; longer, it ends as a departure: the one that went loses, the other wins.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "../relay/RelayTestSupport.h"
#include "GameHarness.h"

namespace game::test {
namespace {

using Clock = std::chrono::steady_clock;

// The "end" line of a game's match log; none until it is written.
std::optional<nlohmann::json> EndOf(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (!parsed.is_discarded() && parsed.value("event", "") == "end") {
            return parsed;
        }
    }
    return std::nullopt;
}

struct Cut {
    const char* name;
    std::string seam;      // --cut-connection of game 1; empty: a SIGSTOP instead
    int stopMs = 0;        // with a SIGSTOP: how long game 1 stays stopped
    bool survives = true;  // shorter than the grace: the match goes on
    int seed = 11;         // of game 0 (game 1 has the next): set-ups in which the phase comes
};

class OnlineResumeProcesses : public ::testing::TestWithParam<Cut> {};

TEST_P(OnlineResumeProcesses, TheMatchEndsMirroredOnBothDevices) {
    const Cut& cut = GetParam();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SaveDir dir;
    const uint16_t port = relaytest::FreeUdpPort();
    // A quick peer time-out, so the relay sees each cut break the connection and holds the session.
    const std::string relayLog = (dir.path / "relay.log").string();
    relaytest::ChildProcess relay({RELAY_EXECUTABLE, "--port", std::to_string(port), "--peer-timeout-ms",
                                   "1500", "--log-level", "info"},
                                  relayLog);
    ASSERT_TRUE(relay.Running());
    std::vector<std::unique_ptr<relaytest::ChildProcess>> games;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> args{TICTACTICS_BINARY,
                                      "--data-dir",
                                      (dir.path / std::to_string(i)).string(),
                                      "--seed",
                                      std::to_string(cut.seed + i),
                                      "--autoplay",
                                      "1",
                                      "--online",
                                      "--matches",
                                      "1",
                                      "--match-log",
                                      (dir.path / ("log" + std::to_string(i))).string(),
                                      "--relay",
                                      "127.0.0.1:" + std::to_string(port)};
        if (i == 1 && !cut.seam.empty()) {
            args.insert(args.end(), {"--cut-connection", cut.seam});
        }
        games.push_back(std::make_unique<relaytest::ChildProcess>(args));
        ASSERT_TRUE(games.back()->Running());
    }
    if (cut.stopMs > 0) {
        // Once the match has begun on both (each wrote its start), and a few moves in.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline &&
               !(std::filesystem::exists(dir.path / "log0") && std::filesystem::exists(dir.path / "log1"))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::seconds(4));
        games[1]->Signal(SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(cut.stopMs));
        games[1]->Signal(SIGCONT);
    }
    EXPECT_EQ(games[0]->Wait(), 0);
    EXPECT_EQ(games[1]->Wait(), 0);
    // The relay's last line counts what it saw.
    relay.Signal(SIGTERM);
    EXPECT_EQ(relay.Wait(), 0);
    std::ifstream in(relayLog);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cut broke the connection: it came back (the relay may not have seen it break before the new
    // connection took over) or, past the grace, the session ended.
    EXPECT_NE(log.find(cut.survives ? "resumes=1 sessions_expired=0"
                                    : "sessions_held=1 resumes=0 sessions_expired=1"),
              std::string::npos)
        << log;
    const auto end0 = EndOf(dir.path / "log0");
    const auto end1 = EndOf(dir.path / "log1");
    ASSERT_TRUE(end0 && end1);
    const std::string how0 = end0->value("how", "");
    const std::string how1 = end1->value("how", "");
    const std::string result0 = end0->value("result", "");
    const std::string result1 = end1->value("result", "");
    // Mirrored, and booked so: one's win is the other's loss, a draw is a draw on both.
    EXPECT_EQ(result0 == "won", result1 == "lost") << result0 << " / " << result1;
    EXPECT_EQ(result0 == "lost", result1 == "won") << result0 << " / " << result1;
    EXPECT_EQ(end0->at("win"), end1->at("lose"));
    EXPECT_EQ(end0->at("lose"), end1->at("win"));
    if (cut.survives) {
        // A result of the rules on both: the blip was no departure.
        EXPECT_NE(how0, "other");
        EXPECT_EQ(how0, how1);
    } else {
        EXPECT_EQ(result0, "won");
        EXPECT_EQ(result1, "lost");
        EXPECT_EQ(how0, "other");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, OnlineResumeProcesses,
    ::testing::Values(Cut{"OwnTurn3s", "own:3000"}, Cut{"OwnTurn8s", "own:8000"},
                      Cut{"OthersTurn3s", "other:3000"}, Cut{"OthersTurn8s", "other:8000"},
                      Cut{"MidAttack3s", "attack:3000", 0, true, 21},
                      Cut{"MidAttack8s", "attack:8000", 0, true, 21}, Cut{"Sigstop5s", "", 5000},
                      Cut{"LongerThanTheGrace", "other:14000", 0, false}),
    [](const ::testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::test
