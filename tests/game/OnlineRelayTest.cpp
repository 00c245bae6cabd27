// The same games against the real tictactics-relay server on loopback: matches end with one WIN and one
// LOSE (or a draw on both) booked once on each side. Timing is wall-clock here, so only outcomes count.
#include <gtest/gtest.h>

#include <thread>

#include "../relay/RelayTestSupport.h"
#include "GameHarness.h"
#include "game/Localization.h"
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
    std::vector<const AutoPlayer*> players;
    for (GameHarness* game : {&a, &b}) {
        players.push_back(&game->host.StartAutoplay({.level = 0,
                                                     .matches = MATCHES,
                                                     .online = true,
                                                     .seed = game == &a ? 1u : 2u,
                                                     .joinCode = {},
                                                     .capture = {},
                                                     .onFinished = [] {}}));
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

// No server at the address: the connection-failed dialog comes within the client's time-out, and its
// button leads back to the title.
TEST(OnlineRelayTest, AnUnreachableRelayShowsTheConnectionFailure) {
    net::RelayClient link(net::RelaySettings{"127.0.0.1:" + std::to_string(relaytest::FreeUdpPort()), 1000});
    SaveDir dir;
    GameHarness game(dir.path, 63, std::nullopt, &link);
    game.ReachTitle();
    game.Run([&] { game.Ctrl().StartMultiPlay(); });
    const auto started = std::chrono::steady_clock::now();
    const std::string failed =
        game.Run([] { return Localization::GetLocalizedString("GameText", "FAILED_TO_CONNECT"); })
            .value_or("?");
    while (game.TextOf("1BtnDialog/Text") != failed) {
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        game.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    game.StepSeconds(0.6);
    game.Press("1BtnDialog/Panel/Button1");
    game.StepSeconds(0.6);
    EXPECT_EQ(game.Ctrl().scene, MainSceneCtrl::SCENE::TITLE);
    EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
}

}  // namespace
}  // namespace game::test
