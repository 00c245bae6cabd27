// The same games against the real tictactics-relay server on loopback: matches end with one WIN and one
// LOSE (or a draw on both) booked once on each side. Timing is wall-clock here, so only outcomes count.
#include <gtest/gtest.h>

#include <thread>

#include "../relay/RelayTestSupport.h"
#include "GameHarness.h"
#include "game/MultiPlayAI.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;

TEST(OnlineRelayTest, TwoGamesFinishMatchesThroughTheRealServer) {
    relaytest::ServerThread server;
    ASSERT_TRUE(server.Started());
    net::RelayClient linkA(net::RelaySettings{server.Address(), 3000});
    net::RelayClient linkB(net::RelaySettings{server.Address(), 3000});
    SaveDir dirA, dirB;
    GameHarness a(dirA.path, 61, std::nullopt, &linkA);
    GameHarness b(dirB.path, 62, std::nullopt, &linkB);
    constexpr int MATCHES = 2;
    std::vector<AutoPlayer*> players;
    for (GameHarness* game : {&a, &b}) {
        const engine::Engine::CurrentScope current(game->engine);
        auto* player = game->engine.CreateObject("AutoPlayer").AddBehaviour<AutoPlayer>();
        player->mainSceneCtrl = &game->Ctrl();
        player->overlayRoot = &game->Overlay();
        player->online = true;
        player->matches = MATCHES;
        player->seed = game == &a ? 1 : 2;
        players.push_back(player);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (players[0]->MatchesPlayed() < MATCHES || players[1]->MatchesPlayed() < MATCHES) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the matches did not finish";
        a.Step();
        b.Step();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto ra = a.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
    const auto rb = b.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
    EXPECT_EQ(ra.Win(), rb.Lose());
    EXPECT_EQ(rb.Win(), ra.Lose());
    // The last match: the two devices saw the same result from their sides.
    const auto& resultA = a.Ctrl().gameState->Result;
    const auto& resultB = b.Ctrl().gameState->Result;
    ASSERT_TRUE(resultA && resultB);
    EXPECT_EQ(resultA->Team.has_value(), resultB->Team.has_value());
    if (resultA->Team && resultB->Team) {
        EXPECT_NE(*resultA->Team, *resultB->Team);
    }
}

}  // namespace
}  // namespace game::test
