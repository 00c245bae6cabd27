// Whole online matches between two games in one process, on virtual time through the in-memory relay:
// the computer plays both people's sides through the real controls.
#include <gtest/gtest.h>

#include "OnlineFixture.h"
#include "records/EloRating.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;

struct Outcome {
    std::optional<TEAM> winner;  // as the device saw it
    records::HistorySet::History record;
    int32_t rating = 0;
};

Outcome OutcomeOf(GameHarness& game) {
    return {game.Ctrl().gameState->Result ? game.Ctrl().gameState->Result->Team : std::nullopt,
            game.Ctrl().histories[MainSceneCtrl::MULTI_NAME], game.Ctrl().rating};
}

// Plays `matches` matches and checks after every turn that the two boards are mirror images.
void PlayAndCompareBoards(OnlineWorld& world, int32_t matches) {
    AutoPlayer& first = world.AutoPlay(0, matches);
    AutoPlayer& second = world.AutoPlay(1, matches);
    GameHarness& a = *world.games[0];
    GameHarness& b = *world.games[1];
    // The board each side showed when each turn began, by match (in the order seen) and turn.
    std::map<std::pair<int, int32_t>, std::string> boards[2];
    std::map<const void*, int> matchOf[2];
    const auto record = [&] {
        for (int side = 0; side < 2; ++side) {
            const MainSceneCtrl& ctrl = (side == 0 ? a : b).Ctrl();
            if (ctrl.gameState == nullptr || ctrl.mode != MainSceneCtrl::MODE::Multi) {
                continue;
            }
            const int match = matchOf[side]
                                  .try_emplace(ctrl.gameState.get(), static_cast<int>(matchOf[side].size()))
                                  .first->second;
            boards[side].try_emplace({match, MultiPlayAI::TurnNumber(*ctrl.gameState)},
                                     BoardSeenFrom(*ctrl.gameState, side == 1));
        }
    };
    ASSERT_TRUE(
        world.Until([&] { return first.MatchesPlayed() == matches && second.MatchesPlayed() == matches; },
                    400.0 * matches, record));
    ASSERT_FALSE(boards[1].empty());
    int compared = 0;
    for (const auto& [key, board] : boards[1]) {
        auto it = boards[0].find(key);
        ASSERT_NE(it, boards[0].end()) << "match " << key.first << " turn " << key.second;
        EXPECT_EQ(it->second, board) << "match " << key.first << " turn " << key.second;
        ++compared;
    }
    EXPECT_GE(compared, 5 * matches);
}

TEST(OnlineMatchTest, TwoGamesPlayAWholeMatchAndAgreeOnEverything) {
    OnlineWorld world;
    GameHarness& a = world.AddGame(11, 0.03, 0.07);
    GameHarness& b = world.AddGame(12, 0.09, 0.02);
    world.ReachTitles();
    PlayAndCompareBoards(world, 1);

    const Outcome seenByA = OutcomeOf(a);
    const Outcome seenByB = OutcomeOf(b);
    // One WIN and one LOSE (or a draw on both), each booked once.
    if (seenByA.winner) {
        ASSERT_TRUE(seenByB.winner);
        EXPECT_NE(*seenByA.winner, *seenByB.winner);
    } else {
        EXPECT_FALSE(seenByB.winner);
    }
    EXPECT_EQ(seenByA.record.Win() + seenByA.record.Lose() + seenByB.record.Win() + seenByB.record.Lose(),
              seenByA.winner ? 2 : 0);
    EXPECT_EQ(seenByA.record.Win(), seenByB.record.Lose());
    EXPECT_EQ(seenByB.record.Win(), seenByA.record.Lose());
    // Elo from both ratings at the start, settled once.
    using R = records::EloRating::GAME_RESULT;
    const R resultA = !seenByA.winner ? R::DRAW : *seenByA.winner == TEAM::PLAYER ? R::WIN : R::LOSE;
    EXPECT_EQ(seenByA.rating, records::EloRating::GetRating(1500, 1500, resultA).first);
    const R resultB = !seenByB.winner ? R::DRAW : *seenByB.winner == TEAM::PLAYER ? R::WIN : R::LOSE;
    EXPECT_EQ(seenByB.rating, records::EloRating::GetRating(1500, 1500, resultB).first);
    // Saved as settled.
    EXPECT_EQ(a.Stored()->at("rating").get<int32_t>(), seenByA.rating);
    // Both left the relay.
    world.Seconds(1.0);
    EXPECT_FALSE(world.LinkOf(0).IsConnected());
    EXPECT_FALSE(world.LinkOf(1).IsConnected());
    EXPECT_EQ(world.relay.RoomCount(), 0u);
}

TEST(OnlineMatchTest, NextGameMeetsAgainAndEveryMatchIsBookedOnce) {
    OnlineWorld world;
    GameHarness& a = world.AddGame(21);
    GameHarness& b = world.AddGame(22, 0.1, 0.1);
    world.ReachTitles();
    PlayAndCompareBoards(world, 3);
    const auto ra = a.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
    const auto rb = b.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
    EXPECT_EQ(ra.Win(), rb.Lose());
    EXPECT_EQ(rb.Win(), ra.Lose());
    EXPECT_LE(ra.Win() + ra.Lose(), 3);
}

}  // namespace
}  // namespace game::test
