// Two real game programs and a real relay process: `tictactics --autoplay 0 --online` on the offscreen
// video driver. One of them is killed (SIGKILL) or stopped (SIGSTOP) in the middle of a match: the other
// wins within the relay's drop time, and the one that went keeps the loss booked when the match began.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../relay/RelayTestSupport.h"
#include "GameHarness.h"

namespace game::test {
namespace {

using Clock = std::chrono::steady_clock;

// The online record in a game's save, read while the game may be writing it; none before it exists.
std::optional<records::HistorySet::History> OnlineRecord(const std::filesystem::path& dataDir) {
    if (!std::filesystem::exists(dataDir / "save.db")) {
        return std::nullopt;
    }
    engine::SaveStore store(dataDir);
    const auto record = store.Load(MainSceneCtrl::SAVE_KEY_APP);
    if (!record || !record->contains("histories")) {
        return std::nullopt;
    }
    const auto& histories = record->at("histories").at("histories");
    if (!histories.contains(MainSceneCtrl::MULTI_NAME)) {
        return std::nullopt;
    }
    const auto& online = histories.at(MainSceneCtrl::MULTI_NAME);
    records::HistorySet::History history;
    history.SetWin(online.at("win").get<int32_t>());
    history.SetLose(online.at("lose").get<int32_t>());
    return history;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class OnlineProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        port = relaytest::FreeUdpPort();
        relayProcess = std::make_unique<relaytest::ChildProcess>(
            std::vector<std::string>{RELAY_EXECUTABLE, "--port", std::to_string(port), "--peer-timeout-ms",
                                     "1500", "--log-level", "warn"});
        ASSERT_TRUE(relayProcess->Running());
        for (int i = 0; i < 2; ++i) {
            games.push_back(std::make_unique<relaytest::ChildProcess>(std::vector<std::string>{
                TICTACTICS_BINARY, "--data-dir", (dir.path / std::to_string(i)).string(), "--seed",
                std::to_string(7 + i), "--autoplay", "0", "--online", "--matches", "1", "--relay",
                "127.0.0.1:" + std::to_string(port)}));
            ASSERT_TRUE(games.back()->Running());
        }
        // Both booked the match's loss: it has begun on both.
        ASSERT_TRUE(WaitFor(
            [&] {
                for (int i = 0; i < 2; ++i) {
                    const auto record = OnlineRecord(dir.path / std::to_string(i));
                    if (!record || record->Lose() != 1) {
                        return false;
                    }
                }
                return true;
            },
            std::chrono::seconds(60)));
    }
    std::filesystem::path DataOf(int i) const { return dir.path / std::to_string(i); }

    SaveDir dir;
    uint16_t port = 0;
    std::unique_ptr<relaytest::ChildProcess> relayProcess;
    std::vector<std::unique_ptr<relaytest::ChildProcess>> games;
};

TEST_F(OnlineProcesses, AKilledPlayerLosesAndTheOtherWinsWithinTheDropTime) {
    games[1]->Signal(SIGKILL);
    const auto killedAt = Clock::now();
    EXPECT_EQ(games[0]->Wait(), 0);  // it won, counted its one match and ended
    // The relay notices after its peer time-out, then keeps the seat for its grace (10 s) before the room hears.
    EXPECT_LT(Clock::now() - killedAt, std::chrono::seconds(22));
    const auto winner = OnlineRecord(DataOf(0));
    ASSERT_TRUE(winner);
    EXPECT_EQ(winner->Win(), 1);
    EXPECT_EQ(winner->Lose(), 0);
    // The killed one, started again, still has the loss of the match it left.
    games[1]->Kill();
    const auto loser = OnlineRecord(DataOf(1));
    ASSERT_TRUE(loser);
    EXPECT_EQ(loser->Lose(), 1);
    EXPECT_EQ(loser->Win(), 0);
}

TEST_F(OnlineProcesses, AStoppedPlayerIsDroppedAndLosesWhenItWakes) {
    games[1]->Signal(SIGSTOP);
    EXPECT_EQ(games[0]->Wait(), 0);
    const auto winner = OnlineRecord(DataOf(0));
    ASSERT_TRUE(winner);
    EXPECT_EQ(winner->Win(), 1);
    games[1]->Signal(SIGCONT);
    // Awake past its turn and its connection: it loses, counts the match and ends.
    EXPECT_EQ(games[1]->Wait(), 0);
    const auto loser = OnlineRecord(DataOf(1));
    ASSERT_TRUE(loser);
    EXPECT_EQ(loser->Win(), 0);
    EXPECT_EQ(loser->Lose(), 1);
}

}  // namespace
}  // namespace game::test
