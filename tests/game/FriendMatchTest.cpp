// Two games meet by a room code on the in-memory relay, play, ask for rematches three times over (each
// a new set-up, booked and rated on its own), and then one leaves at the rematch prompt.
#include <gtest/gtest.h>

#include <cctype>

#include "OnlineFixture.h"
#include "engine/Button.h"
#include "engine/InputField.h"
#include "game/FriendDialog.h"
#include "game/Localization.h"
#include "game/OnlineSession.h"
#include "game/scene/OverlayScene.h"
#include "net/RoomCode.h"
#include "records/EloRating.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;
using SCENE = MainSceneCtrl::SCENE;

struct MatchSeen {
    const Match* match = nullptr;
    bool aMovesFirst = false;
    bool bMovesFirst = false;
    int32_t aRating = 0;
    int32_t bRating = 0;
    std::optional<TEAM> aWinner;  // as a saw it
    bool decided = false;
};

bool Playing(GameHarness& game) {
    return game.Ctrl().scene == SCENE::PLAYER_TURN || game.Ctrl().scene == SCENE::OPPOSITE_TURN;
}

// Types into the focused field as the keyboard would.
void Type(GameHarness& game, const std::string& text) {
    engine::InputEvent event;
    event.type = engine::InputEvent::Type::Text;
    event.text = text;
    game.engine.GetInput().PushEvent(event);
}

TEST(FriendMatchTest, FriendsMeetByCodeRematchThreeTimesAndOneLeavesAtTheFourthPrompt) {
    OnlineWorld world;
    GameHarness& a = world.AddGame(41);
    GameHarness& b = world.AddGame(42, 0.08, 0.06);
    world.ReachTitles();

    // a makes a code; it is shown large, and the room is one no random search finds.
    a.Press(OverlayPaths::FRIEND_PLAY);
    ASSERT_TRUE(world.Until([&] { return a.Shown(OverlayCanasCtrl::CANVAS_GROUP_FRIEND_DIALOG); }, 2.0));
    a.Press(OverlayPaths::FRIEND_CREATE);
    std::string code;
    ASSERT_TRUE(world.Until(
        [&] {
            code = a.TextOf("FriendDialog/Code");
            return !code.empty();
        },
        5.0));
    ASSERT_TRUE(net::NormalizeRoomCode(code));
    ScriptedPeer stranger(world, "stranger", 1500);
    world.Until([&] { return stranger.ready; }, 2.0);
    stranger.Search(1500, 1500);
    world.Seconds(0.5);
    EXPECT_TRUE(stranger.entered.empty());  // waits alone in a room of its own

    // b types it in lower case, wrongly first: refused in the dialog, nothing sent.
    b.Press(OverlayPaths::FRIEND_PLAY);
    ASSERT_TRUE(world.Until([&] { return b.Shown(OverlayCanasCtrl::CANVAS_GROUP_FRIEND_DIALOG); }, 2.0));
    b.Press(OverlayPaths::FRIEND_ENTER);
    world.Seconds(0.6);
    Type(b, "0O1");
    world.Frame();
    b.Press(OverlayPaths::FRIEND_JOIN);
    world.Frame();
    EXPECT_EQ(b.Ctrl().scene, SCENE::TITLE);
    EXPECT_FALSE(world.LinkOf(1).IsConnected());
    auto* field = b.Overlay().Find(OverlayPaths::FRIEND_CODE_FIELD)->GetBehaviour<engine::InputField>();
    field->SetText("");
    std::string lower = code;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    field->Focus();
    Type(b, lower);
    world.Frame();
    b.Press(OverlayPaths::FRIEND_JOIN);
    ASSERT_TRUE(world.Until([&] { return Playing(a) && Playing(b); }, 10.0));
    EXPECT_EQ(a.Ctrl().CurrentMatch()->Booking().has_value(), true);

    world.AutoPlay(0, 4).rematch = true;
    world.AutoPlay(1, 4).rematch = true;
    std::vector<MatchSeen> seen;
    const auto watch = [&] {
        const Match* current = a.Ctrl().CurrentMatch();
        if (current != nullptr && current->Started() && (seen.empty() || seen.back().match != current) &&
            current->TurnNumber() == 0 && b.Ctrl().CurrentMatch()->Started() &&
            b.Ctrl().CurrentMatch()->TurnNumber() == 0 && Playing(a) && Playing(b)) {
            seen.push_back({current, current->Phase() == Match::PHASE::MY_TURN,
                            b.Ctrl().CurrentMatch()->Phase() == Match::PHASE::MY_TURN,
                            a.Ctrl().previousRating, b.Ctrl().previousRating, std::nullopt, false});
        }
        if (!seen.empty() && !seen.back().decided && a.Ctrl().gameState->Result &&
            b.Ctrl().gameState->Result && a.Ctrl().scene == SCENE::GAME_END &&
            b.Ctrl().scene == SCENE::GAME_END) {
            seen.back().decided = true;
            seen.back().aWinner = a.Ctrl().gameState->Result->Team;
        }
    };
    ASSERT_TRUE(world.Until(
        [&] { return seen.size() == 4 && seen.back().decided && a.Shown("GameEnd") && b.Shown("GameEnd"); },
        900.0, watch));

    // Four matches in the one room, each a new set-up whose first mover both devices agree on.
    int aFirst = 0;
    for (const MatchSeen& m : seen) {
        EXPECT_NE(m.aMovesFirst, m.bMovesFirst);
        aFirst += m.aMovesFirst ? 1 : 0;
    }
    EXPECT_GT(aFirst, 0);
    EXPECT_LT(aFirst, 4);
    EXPECT_EQ(world.relay.RoomCount(), 2u);  // theirs and the stranger's
    // Each match rated from the ratings at its start, and booked once.
    using R = records::EloRating::GAME_RESULT;
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        const R result = !seen[i].aWinner ? R::DRAW : *seen[i].aWinner == TEAM::PLAYER ? R::WIN : R::LOSE;
        EXPECT_EQ(seen[i + 1].aRating,
                  records::EloRating::GetRating(seen[i].aRating, seen[i].bRating, result).first)
            << "match " << i;
    }
    const auto& historyA = a.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
    const auto& historyB = b.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
    EXPECT_EQ(historyA.Win() + historyA.Lose() + historyB.Win() + historyB.Lose(),
              2 * static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                                 [](const MatchSeen& m) { return m.aWinner.has_value(); })));
    EXPECT_EQ(historyA.Win(), historyB.Lose());

    // At the fourth prompt b asks again, a sees the offer and goes to the title instead.
    ASSERT_TRUE(world.Until([&] { return b.Ctrl().Session()->RematchState().available; }, 2.0));
    b.Press(OverlayPaths::REMATCH);
    ASSERT_TRUE(
        world.Until([&] { return a.Ctrl().Session()->RematchState().noteKey == "REMATCH_OFFERED"; }, 3.0));
    EXPECT_EQ(a.TextOf(OverlayPaths::REMATCH_NOTE),
              *Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, "REMATCH_OFFERED", {}));
    a.Press(OverlayPaths::HOME);
    ASSERT_TRUE(
        world.Until([&] { return b.Ctrl().Session()->RematchState().noteKey == "REMATCH_LEFT"; }, 5.0));
    EXPECT_FALSE(b.Ctrl().Session()->RematchState().available);
    EXPECT_FALSE(b.Overlay().Find(OverlayPaths::REMATCH)->GetBehaviour<engine::Button>()->interactable);
    EXPECT_EQ(b.Ctrl().scene, SCENE::GAME_END);  // nothing else changed
    world.Seconds(1.0);
    EXPECT_FALSE(world.LinkOf(0).IsConnected());
    EXPECT_FALSE(world.LinkOf(1).IsConnected());
    EXPECT_EQ(world.relay.RoomCount(), 1u);  // the stranger's, still waiting
}

}  // namespace
}  // namespace game::test
