// Whole online matches between two games in one process, on virtual time through the in-memory relay:
// the computer plays both people's sides through the real controls.
#include <gtest/gtest.h>

#include "OnlineFixture.h"
#include "game/Localization.h"
#include "records/EloRating.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;

// What one device holds once a match is over. Both sides call themselves PLAYER, so the two
// devices' values have to be compared crosswise, not for equality.
struct Outcome {
    std::optional<TEAM> winner;  // as the device saw it
    records::HistorySet::History record;
    int32_t rating = 0;
};

// Copies the values, so later steps of the world don't change an Outcome already taken. An empty
// winner stands for a draw, but also for a match with no result yet, so call it only after the
// match has ended.
Outcome OutcomeOf(GameHarness& game) {
    return {game.Ctrl().gameState->Result ? game.Ctrl().gameState->Result->Team : std::nullopt,
            game.Ctrl().histories[MainSceneCtrl::MULTI_NAME], game.Ctrl().rating};
}

// Plays `matches` matches and checks after every turn that the two boards are mirror images.
void PlayAndCompareBoards(OnlineWorld& world, int32_t matches, int32_t level = 0) {
    AutoPlayer& first = world.AutoPlay(0, matches, level);
    AutoPlayer& second = world.AutoPlay(1, matches, level);
    GameHarness& a = *world.games[0];
    GameHarness& b = *world.games[1];
    // The board each side showed when each turn began, by match (in the order seen) and turn.
    std::map<std::pair<int, int32_t>, std::string> boards[2];
    // Numbers the matches by the address of their game state, because the two devices hold
    // separate states and need a common key.
    std::map<const void*, int> matchOf[2];
    const auto record = [&] {
        for (int side = 0; side < 2; ++side) {
            const MainSceneCtrl& ctrl = (side == 0 ? a : b).Ctrl();
            // Before the first online match there is no board to record, and a game in another
            // mode would add boards the other side never had.
            if (ctrl.gameState == nullptr || ctrl.mode != MainSceneCtrl::MODE::Multi) {
                continue;
            }
            // The size is read before the insertion, so the first state seen gets 0 and the next
            // 1; a state already known keeps its number.
            const int match = matchOf[side]
                                  .try_emplace(ctrl.gameState.get(), static_cast<int>(matchOf[side].size()))
                                  .first->second;
            // Runs many times per turn, but try_emplace keeps only the first board. Side 1's board
            // is turned round to side 0's view, so equal strings mean mirrored boards: a unit on
            // (0, 0) for one is on (2, 2) for the other.
            boards[side].try_emplace({match, MultiPlayAI::TurnNumber(*ctrl.gameState)},
                                     BoardSeenFrom(*ctrl.gameState, side == 1));
        }
    };
    // Both players must have finished, or the last turns could be missing on one side. The limit
    // is virtual time: 1200 s for three matches.
    ASSERT_TRUE(
        world.Until([&] { return first.MatchesPlayed() == matches && second.MatchesPlayed() == matches; },
                    400.0 * matches, record));
    ASSERT_FALSE(boards[1].empty());
    int compared = 0;
    // Goes one way only: each turn side 1 recorded must exist on side 0, while a turn that only
    // side 0 recorded is not reported.
    for (const auto& [key, board] : boards[1]) {
        auto it = boards[0].find(key);
        ASSERT_NE(it, boards[0].end()) << "match " << key.first << " turn " << key.second;
        EXPECT_EQ(it->second, board) << "match " << key.first << " turn " << key.second;
        ++compared;
    }
    // Keeps the comparison from passing on a handful of boards: three matches need at least 15
    // compared turns.
    EXPECT_GE(compared, 5 * matches);
}

TEST(OnlineMatchTest, TwoGamesPlayAWholeMatchAndAgreeOnEverything) {
    OnlineWorld world;
    GameHarness& a = world.AddGame(11, 0.03, 0.07);
    GameHarness& b = world.AddGame(12, 0.09, 0.02);
    world.ReachTitles();
    PlayAndCompareBoards(world, 1, 1);

    const Outcome seenByA = OutcomeOf(a);
    const Outcome seenByB = OutcomeOf(b);
    // One WIN and one LOSE (or a draw on both), each booked once.
    if (seenByA.winner) {
        // Fatal, because the next line dereferences both optionals.
        ASSERT_TRUE(seenByB.winner);
        EXPECT_NE(*seenByA.winner, *seenByB.winner);
    } else {
        EXPECT_FALSE(seenByB.winner);
    }
    // A decided match adds one win and one loss, 2 in all. The loss booked when a match begins
    // must be gone from the winner's record, or the sum would be 3.
    EXPECT_EQ(seenByA.record.Win() + seenByA.record.Lose() + seenByB.record.Win() + seenByB.record.Lose(),
              seenByA.winner ? 2 : 0);
    // The sum alone would also accept a loss on both sides; these cross-checks rule that out.
    EXPECT_EQ(seenByA.record.Win(), seenByB.record.Lose());
    EXPECT_EQ(seenByB.record.Win(), seenByA.record.Lose());
    // Elo from both ratings at the start, settled once.
    using R = records::EloRating::GAME_RESULT;
    // Each device rates the match from its own side, so both take the first of the returned pair,
    // with their own result as the argument.
    const R resultA = !seenByA.winner ? R::DRAW : *seenByA.winner == TEAM::PLAYER ? R::WIN : R::LOSE;
    EXPECT_EQ(seenByA.rating, records::EloRating::GetRating(1500, 1500, resultA).first);
    const R resultB = !seenByB.winner ? R::DRAW : *seenByB.winner == TEAM::PLAYER ? R::WIN : R::LOSE;
    EXPECT_EQ(seenByB.rating, records::EloRating::GetRating(1500, 1500, resultB).first);
    // Saved as settled.
    EXPECT_EQ(a.Stored()->at("rating").get<int32_t>(), seenByA.rating);
    // Both stay in the room a while for a rematch, and leave the relay when neither asks for one.
    world.Seconds(1.0);
    // Has to be checked before the rematch time-out passes, since both links are gone afterwards.
    EXPECT_TRUE(world.LinkOf(0).InRoom());
    EXPECT_TRUE(a.Ctrl().Session()->RematchState().available);
    world.Seconds(OnlineSession::REMATCH_TIMEOUT_SECONDS);
    EXPECT_EQ(a.Ctrl().Session()->RematchState().noteKey, "REMATCH_NO_ANSWER");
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
    // An upper bound, as a draw books nothing: two decided matches and one draw give 2.
    EXPECT_LE(ra.Win() + ra.Lose(), 3);
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

using SCENE = MainSceneCtrl::SCENE;

// A key without a text comes back as the key itself, so a comparison fails visibly instead of
// throwing.
std::string GameText(const char* key, std::vector<engine::FormatArg> arguments = {}) {
    return Localization::GetLocalizedString("GameText", key, arguments).value_or(key);
}

TEST(OnlineMatchmakingTest, RatingsApartStillMeetThroughTheWiderWindows) {
    // Each gap gets its own world, so no room or rating is left over: 1500 meets 1800, then 2000.
    for (int32_t apart : {300, 500}) {
        SCOPED_TRACE(apart);
        OnlineWorld world;
        GameHarness& a = world.AddGame(51);
        GameHarness& b = world.AddGame(52);
        world.ReachTitles();
        a.Ctrl().rating = 1500;
        b.Ctrl().rating = 1500 + apart;
        for (GameHarness* game : {&a, &b}) {
            game->Run([&] { game->Ctrl().StartMultiPlay(); });
        }
        ASSERT_TRUE(world.Until(
            [&] { return a.Ctrl().scene != SCENE::CONNECTING && b.Ctrl().scene != SCENE::CONNECTING; }, 3.0));
        EXPECT_EQ(a.TextOf("BattleInfo/Player2/Info/NameAndRating/Rating/Text"),
                  std::to_string(1500 + apart));
        // One shared room; two searchers that had missed each other would each wait in their own.
        EXPECT_EQ(world.relay.RoomCount(), 1u);
    }
}

TEST(OnlineMatchmakingTest, CancellingTheSearchLeavesTheRelayAndBooksNothing) {
    OnlineWorld world;
    GameHarness& a = world.AddGame(53);
    world.ReachTitles();
    a.Press(OverlayPaths::MULTI_PLAY);
    // Gives the dialog time to open before its button is pressed.
    world.Seconds(0.6);
    a.Press("2BtnDialog/Panel/Button1");  // first match: "NO" to the tutorial
    world.Seconds(1.0);
    EXPECT_EQ(a.Ctrl().scene, SCENE::CONNECTING);
    EXPECT_EQ(a.TextOf("1BtnDialog/Text"), GameText("MATCHING_PLAYER"));
    EXPECT_EQ(world.relay.RoomCount(), 1u);  // waiting in its own room
    a.Press("1BtnDialog/Panel/Button1");
    world.Seconds(1.0);
    EXPECT_EQ(a.Ctrl().scene, SCENE::TITLE);
    EXPECT_TRUE(a.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
    EXPECT_FALSE(a.Ctrl().relay->IsConnected());
    EXPECT_EQ(world.relay.RoomCount(), 0u);
    EXPECT_EQ(a.Ctrl().histories.TotalLoses(), 0);  // the tutorial question is still asked next time
}

TEST(OnlineMatchmakingTest, ARoomThatCannotBeCreatedShowsTheConnectionFailure) {
    OnlineWorld world(0);  // a relay that holds no room
    GameHarness& a = world.AddGame(54);
    world.ReachTitles();
    // Starts the search directly instead of through the menu, so no tutorial question has to be
    // answered first.
    a.Run([&] { a.Ctrl().StartMultiPlay(); });
    world.Seconds(1.0);
    EXPECT_EQ(a.TextOf("1BtnDialog/Text"), GameText("FAILED_TO_CONNECT"));
    a.Press("1BtnDialog/Panel/Button1");
    world.Seconds(0.7);
    EXPECT_TRUE(a.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
    EXPECT_EQ(a.Ctrl().scene, SCENE::TITLE);
}

// While A plays the computer, the notice counts the others on the relay.
TEST(OnlineMatchmakingTest, TheSinglePlayNoticeCountsTheOthers) {
    // One situation on the relay and the notice it should bring; count fills the placeholder in
    // the text and is unused when key is null.
    struct Case {
        const char* name;
        int others;
        bool otherInRoom;
        const char* key;  // none: no notice
        int count;
    };
    const Case cases[] = {
        {"nobody else", 0, false, nullptr, 0},
        {"one other online", 1, false, "INVITE_OTHERS_TO_MULTI_PLAY", 1},
        {"one waiting in a room", 1, true, "JOIN_MULTI_PLAY", 1},
        {"two online", 2, false, "INVITE_OTHERS_TO_MULTI_PLAY", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OnlineWorld world;
        GameHarness& a = world.AddGame(55);
        // Declared after the world, so the peers are destroyed before the world they were built
        // with.
        std::vector<std::unique_ptr<ScriptedPeer>> others;
        for (int i = 0; i < k.others; ++i) {
            others.push_back(std::make_unique<ScriptedPeer>(world, "other", 1500));
        }
        world.ReachTitles();
        // Needs at least one peer in the case, since it is the first that opens the room.
        if (k.otherInRoom) {
            others[0]->Search(1500, 1500);
        }
        a.Run([&] { a.Ctrl().StartSinglePlay(std::nullopt); });
        // The case without a notice waits just as long, so its absence means something.
        world.Seconds(6.0);
        EXPECT_EQ(a.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG), k.key != nullptr);
        if (k.key != nullptr) {
            EXPECT_EQ(a.TextOf("2BtnDialog/Text"), GameText(k.key, {k.count}));
        }
        // Playing the computer must not drop the link, which the count of others depends on.
        EXPECT_TRUE(a.Ctrl().relay->IsConnectedAndReady());
    }
}

}  // namespace
}  // namespace game::test
