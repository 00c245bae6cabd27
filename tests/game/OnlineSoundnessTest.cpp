// What the other device sends is checked before it acts, and no timing of events can make the two
// devices disagree, settle a match twice or lose a record: a scripted peer plays the other device
// (honest where a case needs it, hostile where it tests a check), or two real games with injected faults.
#include <gtest/gtest.h>

#include "OnlineFixture.h"
#include "game/Localization.h"
#include "game/RemoteText.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;
using SCENE = MainSceneCtrl::SCENE;
using ActionType = rules::Player::Action::TYPE;
constexpr auto INIT = MultiPlayAI::EVENT_CODE_INIT;
constexpr auto START_TURN = MultiPlayAI::EVENT_CODE_START_TURN;
constexpr auto ACTION = MultiPlayAI::EVENT_CODE_ACTION;
constexpr auto TIME_OUT = MultiPlayAI::EVENT_CODE_TIME_OUT;

std::string TextOf(const char* key) {
    return Localization::GetLocalizedString("GameText", key).value_or(key);
}

// A set-up as the host's device deals it, with `first` (in the host's view) to move.
rules::GameState HostState(TEAM first) {
    for (uint64_t seed = 1;; ++seed) {
        rules::Random random(seed);
        rules::GameState state(random);
        if (state.Turn == first) {
            return state;
        }
    }
}

const rules::Player& FirstInHand(const rules::GameState& state, TEAM team) {
    for (const rules::Player& unit : state.Players) {
        if (unit.Team == team && state.IsFirstInHand(unit)) {
            return unit;
        }
    }
    throw std::logic_error("no unit in hand");
}

// The content of an ACTION the host sends: the unit as it stands after the action, in the host's view.
nlohmann::json ActionContent(ActionType type, rules::Player unit, rules::Point to, int32_t turn) {
    if (type == ActionType::MOVE) {
        unit.SetPos(to);
        unit.Status = rules::Player::STATUS::ACTIVE;
    }
    return nlohmann::json::array({rules::ToText(rules::Player::Action(type, unit, to)), turn});
}

// The game searches and joins the room of the scripted host, which waits there first.
void JoinScriptedHost(OnlineWorld& world, GameHarness& game, ScriptedPeer& host) {
    world.ReachTitles();
    ASSERT_TRUE(world.Until([&] { return host.ready; }, 1.0));
    host.Search(1500, 1500);
    ASSERT_TRUE(world.Until([&] { return host.roomsJoined == 1; }, 1.0));
    game.Run([&] { game.Ctrl().StartMultiPlay(); });
    ASSERT_TRUE(world.Until([&] { return game.Ctrl().relay->InRoom() && host.entered.size() == 1; }, 2.0));
}

// Game A searching for a match in the room of a scripted host P.
class PeerHostedMatch : public ::testing::Test {
  protected:
    void SetUp() override { JoinScriptedHost(world, a, peer); }
    // Sends a legal INIT and waits for the match to start on A.
    void StartMatch(TEAM hostFirst) {
        host = HostState(hostFirst);
        peer.Raise(INIT, nlohmann::json::array({rules::ToText(host)}));
        ASSERT_TRUE(world.Until(
            [&] { return a.Ctrl().scene == SCENE::PLAYER_TURN || a.Ctrl().scene == SCENE::OPPOSITE_TURN; },
            1.0));
    }
    void ExpectBrokenOffAndNothingBooked() {
        world.Seconds(0.7);
        EXPECT_EQ(a.Ctrl().scene, SCENE::GAME_END);
        EXPECT_TRUE(a.Shown(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG));
        EXPECT_EQ(a.TextOf("1BtnDialog/Text"), TextOf("CONNECTION_BROKEN"));
        const auto record = a.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
        EXPECT_EQ(record.Win(), 0);
        EXPECT_EQ(record.Lose(), 0);
        EXPECT_EQ(a.Ctrl().rating, 1500);
        EXPECT_EQ(a.Stored()->at("rating").get<int32_t>(), 1500);
        EXPECT_FALSE(a.Ctrl().relay->IsConnected());
    }

    OnlineWorld world;
    GameHarness& a = world.AddGame(31);
    ScriptedPeer peer{world, "host", 1500};
    rules::GameState host = HostState(TEAM::PLAYER);
};

TEST_F(PeerHostedMatch, AnInitialStateThatNoSetUpDealsIsRefused) {
    struct Case {
        const char* name;
        std::function<nlohmann::json(rules::GameState)> content;
    };
    const auto text = [](const rules::GameState& s) { return nlohmann::json::array({rules::ToText(s)}); };
    const Case cases[] = {
        {"a unit on the board",
         [&](rules::GameState s) {
             s.Players.front().SetPos({1, 1});
             s.Players.front().Status = rules::Player::STATUS::ACTIVE;
             return text(s);
         }},
        {"a weakened unit too many",
         [&](rules::GameState s) {
             s.Players.front().Hp = 2;
             return text(s);
         }},
        {"a dizzy unit",
         [&](rules::GameState s) {
             s.Players.back().DizzyCount = 1;
             return text(s);
         }},
        {"three slimes",
         [&](rules::GameState s) {
             for (auto& unit : s.Players) {
                 if (unit.Team == TEAM::ENEMY) {
                     unit.Type = rules::Player::TYPE::SLIME;
                 }
             }
             return text(s);
         }},
        {"not JSON", [&](rules::GameState) { return nlohmann::json::array({"{\"Players\":"}); }},
        {"not a text", [&](rules::GameState) { return nlohmann::json::array({5}); }},
        {"nothing", [&](rules::GameState) { return nlohmann::json(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OnlineWorld fresh;
        GameHarness& game = fresh.AddGame(32);
        ScriptedPeer hostile(fresh, "host", 1500);
        JoinScriptedHost(fresh, game, hostile);
        hostile.Raise(INIT, k.content(HostState(TEAM::PLAYER)));
        fresh.Seconds(0.7);
        EXPECT_EQ(game.Ctrl().scene, SCENE::GAME_END);
        EXPECT_EQ(game.TextOf("1BtnDialog/Text"), TextOf("CONNECTION_BROKEN"));
        EXPECT_EQ(game.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);
        EXPECT_EQ(game.Ctrl().rating, 1500);
    }
}

TEST_F(PeerHostedMatch, ALegalRemoteMoveIsPlayedMirrored) {
    StartMatch(TEAM::PLAYER);  // the host moves first: A waits
    ASSERT_EQ(a.Ctrl().scene, SCENE::OPPOSITE_TURN);
    const rules::Player& unit = FirstInHand(host, TEAM::PLAYER);
    peer.Raise(ACTION, ActionContent(ActionType::MOVE, unit, {0, 0}, 0));
    ASSERT_TRUE(world.Until([&] { return a.Ctrl().scene == SCENE::PLAYER_TURN; }, 2.0));
    const rules::Player* seen = a.Ctrl().gameState->FindPlayer(unit.Id);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->Team, TEAM::ENEMY);
    EXPECT_EQ(seen->Pos(), (rules::Point{2, 2}));
    // A's turn began: the host was told, with the turn's number.
    ASSERT_TRUE(world.Until([&] { return !peer.EventsOf(START_TURN).empty(); }, 1.0));
    EXPECT_EQ(peer.EventsOf(START_TURN)[0].content, nlohmann::json::array({1}));
}

TEST_F(PeerHostedMatch, AnyRemoteActionTheRulesOrTheTurnDoNotAllowBreaksTheMatchOff) {
    struct Case {
        const char* name;
        std::function<nlohmann::json(const rules::GameState&)> content;
    };
    const auto firstOf = [](const rules::GameState& s) { return FirstInHand(s, TEAM::PLAYER); };
    const Case cases[] = {
        {"a unit that is not first in hand",
         [&](const rules::GameState& s) {
             for (const auto& unit : s.Players) {
                 if (unit.Team == TEAM::PLAYER && !s.IsFirstInHand(unit)) {
                     return ActionContent(ActionType::MOVE, unit, {0, 0}, 0);
                 }
             }
             return nlohmann::json();
         }},
        {"an attack from the hand",
         [&](const rules::GameState& s) {
             return ActionContent(ActionType::ATTACK, firstOf(s), {0, 0}, 0);
         }},
        {"a unit of the other side",
         [&](const rules::GameState& s) {
             return ActionContent(ActionType::MOVE, FirstInHand(s, TEAM::ENEMY), {0, 0}, 0);
         }},
        {"an unknown unit",
         [&](const rules::GameState&) {
             return ActionContent(ActionType::MOVE, rules::Player(TEAM::PLAYER, rules::Player::TYPE::MAGE),
                                  {0, 0}, 0);
         }},
        {"the wrong turn",
         [&](const rules::GameState& s) {
             return ActionContent(ActionType::MOVE, firstOf(s), {0, 0}, 3);
         }},
        {"off the board",
         [&](const rules::GameState& s) {
             return ActionContent(ActionType::MOVE, firstOf(s), {3, 0}, 0);
         }},
        {"no turn number",
         [&](const rules::GameState& s) {
             return nlohmann::json::array(
                 {rules::ToText(rules::Player::Action(ActionType::MOVE, firstOf(s), {0, 0}))});
         }},
        {"not JSON",
         [&](const rules::GameState&) {
             return nlohmann::json::array({"{", 0});
         }},
        {"a number",
         [&](const rules::GameState&) {
             return nlohmann::json::array({7, 0});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OnlineWorld fresh;
        GameHarness& game = fresh.AddGame(33);
        ScriptedPeer hostile(fresh, "host", 1500);
        JoinScriptedHost(fresh, game, hostile);
        const rules::GameState state = HostState(TEAM::PLAYER);
        hostile.Raise(INIT, nlohmann::json::array({rules::ToText(state)}));
        ASSERT_TRUE(fresh.Until([&] { return game.Ctrl().scene == SCENE::OPPOSITE_TURN; }, 1.0));
        EXPECT_EQ(game.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);  // booked at the start
        const std::string before = BoardSeenFrom(*game.Ctrl().gameState, false);
        hostile.Raise(ACTION, k.content(state));
        fresh.Seconds(0.7);
        EXPECT_EQ(BoardSeenFrom(*game.Ctrl().gameState, false), before);  // nothing was applied
        EXPECT_EQ(game.Ctrl().scene, SCENE::GAME_END);
        EXPECT_EQ(game.TextOf("1BtnDialog/Text"), TextOf("CONNECTION_BROKEN"));
        EXPECT_EQ(game.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);  // and taken back
        EXPECT_EQ(game.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 0);
        EXPECT_EQ(game.Ctrl().rating, 1500);
        EXPECT_EQ(game.Stored()->at("rating").get<int32_t>(), 1500);
    }
}

TEST_F(PeerHostedMatch, TurnEventsOutOfPlaceOrFromOthersChangeNothing) {
    StartMatch(TEAM::ENEMY);  // A moves first
    ASSERT_EQ(a.Ctrl().scene, SCENE::PLAYER_TURN);
    world.Seconds(1.0);
    // During A's own turn: a turn start would orphan A's timer, a time-out would hand A a win.
    peer.Raise(START_TURN, nlohmann::json::array({0}));
    peer.Raise(TIME_OUT, nlohmann::json::array({0}));
    // From somebody who is not the opponent.
    world.LinkOf(0).Inject(TIME_OUT, nlohmann::json::array({0}), 999);
    world.Seconds(0.5);
    EXPECT_EQ(a.Ctrl().scene, SCENE::PLAYER_TURN);
    EXPECT_TRUE(a.Ctrl().Session()->ClockRunning());
    EXPECT_FALSE(a.Ctrl().gameState->Result);
    // A's own timer still decides A's turn: at 21 s A loses on time and tells the host.
    ASSERT_TRUE(world.Until([&] { return a.Ctrl().scene == SCENE::GAME_END; }, 21.0));
    EXPECT_EQ(a.Ctrl().gameState->Result->Team, TEAM::ENEMY);
    ASSERT_TRUE(world.Until([&] { return !peer.EventsOf(TIME_OUT).empty(); }, 1.0));
    EXPECT_EQ(peer.EventsOf(TIME_OUT)[0].content, nlohmann::json::array({0}));
    EXPECT_EQ(a.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);
}

TEST_F(PeerHostedMatch, ATimeOutForAnotherTurnDoesNotEndTheOpponentsTurn) {
    StartMatch(TEAM::PLAYER);
    ASSERT_EQ(a.Ctrl().scene, SCENE::OPPOSITE_TURN);
    peer.Raise(TIME_OUT, nlohmann::json::array({4}));
    peer.Raise(TIME_OUT, nlohmann::json::array({"0"}));
    world.Seconds(0.5);
    EXPECT_EQ(a.Ctrl().scene, SCENE::OPPOSITE_TURN);
    peer.Raise(TIME_OUT, nlohmann::json::array({0}));  // the real one
    ASSERT_TRUE(world.Until([&] { return a.Ctrl().scene == SCENE::GAME_END; }, 1.0));
    EXPECT_EQ(a.Ctrl().gameState->Result->Team, TEAM::PLAYER);
    EXPECT_EQ(a.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 1);
}

TEST_F(PeerHostedMatch, TheHostsNicknameIsShownFittedAndClean) {
    OnlineWorld fresh;
    GameHarness& game = fresh.AddGame(34);
    ScriptedPeer hostile(fresh, "Evil\x1b[31m\xe2\x80\xae\r\nName that goes on and on", 1500);
    JoinScriptedHost(fresh, game, hostile);
    hostile.Raise(INIT, nlohmann::json::array({rules::ToText(HostState(TEAM::PLAYER))}));
    ASSERT_TRUE(fresh.Until([&] { return game.Ctrl().scene == SCENE::OPPOSITE_TURN; }, 1.0));
    EXPECT_EQ(game.TextOf("BattleInfo/Player2/Info/NameAndRating/Name/Text"), "Evil[31mName tha");
}

// Sixteen characters of any script go over the wire whole (48 bytes here); a longer name is cut at 16.
TEST(OnlineNicknameTest, SixteenCharactersOfAnyScriptReachTheOpponent) {
    std::string sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen += "\xe3\x81\xaa";  // な
    }
    for (const std::string& typed : {sixteen, sixteen + "\xe3\x81\xaa\xe3\x81\xaa"}) {
        OnlineWorld world;
        GameHarness& game = world.AddGame(37);
        ScriptedPeer host(world, "host", 1500);
        game.Ctrl().nickname = typed;
        JoinScriptedHost(world, game, host);
        EXPECT_EQ(host.entered[0].nickname, sixteen);
    }
}

TEST_F(PeerHostedMatch, NobodyEnteringRestartsARunningMatchAndASecondInitialStateBreaksItOff) {
    StartMatch(TEAM::PLAYER);
    const rules::GameState* match = a.Ctrl().gameState.get();
    a.Run([&] { a.Ctrl().OnOpponentEntered(net::PlayerInfo{777, "stranger", {{"rating", 1500}}}); });
    world.Seconds(0.5);
    EXPECT_EQ(a.Ctrl().gameState.get(), match);
    EXPECT_EQ(a.Ctrl().scene, SCENE::OPPOSITE_TURN);
    EXPECT_EQ(a.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);  // booked once
    // No honest host sends a second initial state: refused input, as any other.
    peer.Raise(INIT, nlohmann::json::array({rules::ToText(HostState(TEAM::ENEMY))}));
    ExpectBrokenOffAndNothingBooked();
    EXPECT_EQ(a.Ctrl().gameState.get(), match);
}

TEST_F(PeerHostedMatch, TheHostLeavingBeforeItsInitialStateSendsTheJoinerSearchingAgain) {
    peer.client->LeaveRoom();
    ASSERT_TRUE(world.Until([&] { return a.Ctrl().relay->IsMasterClient(); }, 2.0));
    EXPECT_EQ(a.Ctrl().scene, SCENE::CONNECTING);
    EXPECT_EQ(world.relay.RoomCount(), 1u);  // A waits in a room of its own
}

// A room whose C0 is not its creator's rating (to draw players of another strength), or a rating no
// player can have: the game does not play there.
TEST(OnlineRatingTest, ALyingOrImpossibleRatingIsNotPlayedAgainst) {
    struct Case {
        const char* name;
        int32_t rating;
        int32_t roomRating;
    };
    for (const Case& k :
         {Case{"C0 is not the creator's rating", 3000, 1500}, Case{"an impossible rating", 99999, 1500},
          Case{"an impossible rating in C0 too", -5000, -5000}}) {
        SCOPED_TRACE(k.name);
        OnlineWorld world;
        GameHarness& a = world.AddGame(35);
        ScriptedPeer hostile(world, "liar", k.rating);
        world.ReachTitles();
        hostile.Search(k.roomRating, k.roomRating);
        ASSERT_TRUE(world.Until([&] { return hostile.roomsJoined == 1; }, 1.0));
        a.Run([&] { a.Ctrl().StartMultiPlay(); });
        world.Seconds(2.0);
        EXPECT_EQ(a.Ctrl().scene, SCENE::CONNECTING);
        EXPECT_TRUE(a.Ctrl().relay->IsMasterClient()) << "waits in its own room";
        EXPECT_EQ(a.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);
    }
    // The other way round: a joiner with an impossible rating is not played either.
    OnlineWorld world;
    GameHarness& a = world.AddGame(36);
    world.ReachTitles();
    a.Run([&] { a.Ctrl().StartMultiPlay(); });
    ASSERT_TRUE(world.Until([&] { return a.Ctrl().relay->IsMasterClient(); }, 2.0));
    ScriptedPeer hostile(world, "liar", 50000);
    ASSERT_TRUE(world.Until([&] { return hostile.ready; }, 1.0));
    hostile.Search(1500, 1500);
    world.Seconds(2.0);
    EXPECT_EQ(a.Ctrl().scene, SCENE::CONNECTING);
    EXPECT_EQ(a.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);
    EXPECT_TRUE(hostile.EventsOf(INIT).empty());
}

// --- Two real games ---

class TwoGames : public ::testing::Test {
  protected:
    // Both search; the match starts; returns once somebody's own turn has begun.
    void Meet() {
        world.ReachTitles();
        for (GameHarness* game : {&a, &b}) {
            game->Run([&] { game->Ctrl().StartMultiPlay(); });
        }
        const auto inTurn = [](GameHarness& g) {
            return g.Ctrl().scene == SCENE::PLAYER_TURN || g.Ctrl().scene == SCENE::OPPOSITE_TURN;
        };
        ASSERT_TRUE(world.Until([&] { return inTurn(a) && inTurn(b); }, 3.0,
                                [&] {
                                    if (!turnStart && (a.Ctrl().scene == SCENE::PLAYER_TURN ||
                                                       b.Ctrl().scene == SCENE::PLAYER_TURN)) {
                                        turnStart = world.now;
                                    }
                                }));
        world.Seconds(0.5);
        mover = a.Ctrl().scene == SCENE::PLAYER_TURN ? &a : &b;
        waiter = mover == &a ? &b : &a;
    }
    // The first unit in hand of the mover, dragged to an empty cell.
    void MoverPlaces(rules::Point to) {
        const rules::Player& unit = FirstInHand(*mover->Ctrl().gameState, TEAM::PLAYER);
        world.Drag(*mover, unit.Id, to);
    }
    InMemoryRelay::Client& LinkOf(GameHarness* game) { return world.LinkOf(game == &a ? 0 : 1); }

    OnlineWorld world;
    GameHarness& a = world.AddGame(41, 0.3, 0.3);
    GameHarness& b = world.AddGame(42, 0.3, 0.3);
    GameHarness* mover = nullptr;
    GameHarness* waiter = nullptr;
    std::optional<double> turnStart;  // when the first turn began on the mover's clock
};

// The joiner's turn begins when the host's state reaches it, later than the host's wait began; a move
// made at 20.5 s then reaches the host after 21 s of its wait. It must still count on both devices.
TEST(OnlineTimeOutTest, AMoveMadeAt20_5SecondsThatArrivesPast21SecondsCountsOnBothSides) {
    for (uint64_t seed = 41;; ++seed) {
        ASSERT_LT(seed, 80u) << "no set-up where the joiner moves first";
        OnlineWorld world;
        GameHarness& host = world.AddGame(seed, 0.3, 0.3);
        GameHarness& joiner = world.AddGame(seed + 1000, 0.3, 0.3);
        world.ReachTitles();
        host.Run([&] { host.Ctrl().StartMultiPlay(); });
        world.Seconds(1.0);
        joiner.Run([&] { joiner.Ctrl().StartMultiPlay(); });
        std::optional<double> waitStart;
        std::optional<double> turnStart;
        ASSERT_TRUE(world.Until([&] { return turnStart.has_value(); }, 5.0,
                                [&] {
                                    if (!waitStart && host.Ctrl().scene == SCENE::OPPOSITE_TURN) {
                                        waitStart = world.now;
                                    }
                                    if (!turnStart && joiner.Ctrl().scene == SCENE::PLAYER_TURN) {
                                        turnStart = world.now;
                                    }
                                    if (host.Ctrl().scene == SCENE::PLAYER_TURN) {
                                        turnStart = -1.0;  // the host moves first: another set-up
                                    }
                                }));
        if (*turnStart < 0.0) {
            continue;
        }
        world.Until([&] { return world.now >= *turnStart + 20.5; }, 25.0);
        const rules::Player& unit = FirstInHand(*joiner.Ctrl().gameState, TEAM::PLAYER);
        world.Drag(joiner, unit.Id, {1, 1});
        EXPECT_LT(world.now - *turnStart, 21.0);
        ASSERT_TRUE(world.Until([&] { return host.Ctrl().scene == SCENE::PLAYER_TURN; }, 3.0));
        EXPECT_GT(world.now - *waitStart, 21.0);  // a plain 21 s wait would have ended it
        EXPECT_FALSE(host.Ctrl().gameState->Result);
        EXPECT_FALSE(joiner.Ctrl().gameState->Result);
        EXPECT_EQ(joiner.Ctrl().scene, SCENE::OPPOSITE_TURN);
        EXPECT_EQ(BoardSeenFrom(*joiner.Ctrl().gameState, false),
                  BoardSeenFrom(*host.Ctrl().gameState, true));
        return;
    }
}

TEST_F(TwoGames, AnExpiredTurnIsLostOnTheMoversClockAndWonOnTheOther) {
    Meet();
    ASSERT_TRUE(world.Until([&] { return mover->Ctrl().scene == SCENE::GAME_END; }, 22.0));
    ASSERT_TRUE(world.Until([&] { return waiter->Ctrl().scene == SCENE::GAME_END; }, 2.0));
    EXPECT_EQ(mover->Ctrl().gameState->Result->Team, TEAM::ENEMY);
    EXPECT_EQ(waiter->Ctrl().gameState->Result->Team, TEAM::PLAYER);
    EXPECT_EQ(mover->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);
    EXPECT_EQ(waiter->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 1);
    EXPECT_EQ(waiter->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);
}

TEST_F(TwoGames, TheOpponentVanishingDuringMyTurnWinsAtOnceWithANotice) {
    Meet();
    LinkOf(waiter).Vanish();
    // The relay notices after 1.5 s; nothing waits for the 21 s of the turn.
    ASSERT_TRUE(world.Until([&] { return mover->Ctrl().scene == SCENE::GAME_END; }, 3.0));
    EXPECT_EQ(mover->Ctrl().gameState->Result->Team, TEAM::PLAYER);
    world.Seconds(0.7);
    EXPECT_EQ(mover->TextOf("GameEnd/Detail"), TextOf("OPPONENT_LEFT"));
    EXPECT_EQ(mover->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 1);
    EXPECT_EQ(mover->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);
    // The one that vanished keeps the loss booked at the start.
    EXPECT_EQ(waiter->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);
    EXPECT_EQ(waiter->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 0);
}

TEST_F(TwoGames, TheOpponentLeavingWhileIWaitWinsAtOnce) {
    Meet();
    LinkOf(mover).Vanish();
    ASSERT_TRUE(world.Until([&] { return waiter->Ctrl().scene == SCENE::GAME_END; }, 3.0));
    EXPECT_EQ(waiter->Ctrl().gameState->Result->Team, TEAM::PLAYER);
    EXPECT_EQ(waiter->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 1);
}

TEST_F(TwoGames, MyConnectionBreakingLosesOnceAndTheOtherWins) {
    Meet();
    LinkOf(mover).BreakConnection();
    ASSERT_TRUE(world.Until([&] { return mover->Ctrl().scene == SCENE::GAME_END; }, 1.0));
    ASSERT_TRUE(world.Until([&] { return waiter->Ctrl().scene == SCENE::GAME_END; }, 3.0));
    EXPECT_EQ(mover->Ctrl().gameState->Result->Team, TEAM::ENEMY);
    EXPECT_EQ(waiter->Ctrl().gameState->Result->Team, TEAM::PLAYER);
    world.Seconds(2.0);
    EXPECT_EQ(mover->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);
    EXPECT_EQ(mover->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 0);
}

TEST_F(TwoGames, AFailedSendIsALostConnectionNotAMoveMade) {
    Meet();
    LinkOf(mover).failSends = true;
    MoverPlaces({1, 1});
    ASSERT_TRUE(world.Until([&] { return mover->Ctrl().scene == SCENE::GAME_END; }, 1.0));
    EXPECT_EQ(mover->Ctrl().gameState->Result->Team, TEAM::ENEMY);
    EXPECT_EQ(waiter->Ctrl().scene, SCENE::OPPOSITE_TURN);  // the move never reached it
}

// The opponent's turn during my attack: a time-out or a lost connection while the attack is shown must
// not end the turn a second time, and the match is settled once.
TEST_F(TwoGames, ATurnEndsOnceWhenTheConnectionGoesDuringAnAttack) {
    Meet();
    // Place units until the mover can attack.
    GameHarness* first = mover;
    const auto place = [&](GameHarness* side, rules::Point to) {
        const rules::Player& unit = FirstInHand(*side->Ctrl().gameState, TEAM::PLAYER);
        world.Drag(*side, unit.Id, to);
        ASSERT_TRUE(world.Until([&] { return side->Ctrl().scene == SCENE::OPPOSITE_TURN; }, 2.0));
        GameHarness* other = side == &a ? &b : &a;
        ASSERT_TRUE(world.Until([&] { return other->Ctrl().scene == SCENE::PLAYER_TURN; }, 3.0));
        world.Seconds(0.6);
    };
    place(first, {1, 1});
    GameHarness* second = first == &a ? &b : &a;
    place(second, {1, 0});  // (1, 2) on the first device: next to its unit at the centre
    ASSERT_EQ(first->Ctrl().scene, SCENE::PLAYER_TURN);
    const rules::Player* attacker = first->Ctrl().gameState->GetPlayer({1, 1});
    ASSERT_NE(attacker, nullptr);
    ASSERT_TRUE(first->Ctrl().gameState->CanAttack(*attacker, {1, 2}));
    world.Drag(*first, attacker->Id, {1, 2});
    ASSERT_EQ(first->Ctrl().scene, SCENE::PLAYER_TURN);  // the attack is being shown
    LinkOf(first).BreakConnection();
    world.Seconds(3.0);
    EXPECT_EQ(first->Ctrl().scene, SCENE::GAME_END);
    EXPECT_EQ(first->Ctrl().gameState->Result->Team, TEAM::ENEMY);
    const auto record = first->Ctrl().histories[MainSceneCtrl::MULTI_NAME];
    EXPECT_EQ(record.Lose(), 1);
    EXPECT_EQ(record.Win(), 0);
    EXPECT_EQ(second->Ctrl().gameState->Result->Team, TEAM::PLAYER);
}

// Both sides move one unit back and forth: the position comes round a third time, a draw on both
// devices, with nothing booked and the ratings as they were.
TEST_F(TwoGames, ARepeatedPositionIsADrawOnBothSides) {
    Meet();
    GameHarness* sides[2] = {mover, waiter};
    std::string unitOf[2];
    const auto play = [&](int turn, rules::Point to) {
        GameHarness* side = sides[turn % 2];
        GameHarness* other = sides[(turn + 1) % 2];
        ASSERT_EQ(side->Ctrl().scene, SCENE::PLAYER_TURN) << "turn " << turn;
        if (unitOf[turn % 2].empty()) {
            unitOf[turn % 2] = FirstInHand(*side->Ctrl().gameState, TEAM::PLAYER).Id;
        }
        world.Drag(*side, unitOf[turn % 2], to);
        ASSERT_TRUE(world.Until(
            [&] {
                return other->Ctrl().scene == SCENE::PLAYER_TURN || other->Ctrl().scene == SCENE::GAME_END;
            },
            3.0));
        world.Seconds(0.7);
    };
    for (int turn = 0; turn < 10 && mover->Ctrl().scene != SCENE::GAME_END; ++turn) {
        // Each side: (0, 0) on its own view, then to (0, 1) and back.
        play(turn, turn < 2              ? rules::Point{0, 0}
                   : (turn / 2) % 2 == 1 ? rules::Point{0, 1}
                                         : rules::Point{0, 0});
    }
    ASSERT_TRUE(world.Until(
        [&] { return waiter->Ctrl().scene == SCENE::GAME_END && mover->Ctrl().scene == SCENE::GAME_END; },
        2.0));
    for (GameHarness* side : sides) {
        ASSERT_TRUE(side->Ctrl().gameState->Result);
        EXPECT_FALSE(side->Ctrl().gameState->Result->Team);
        EXPECT_EQ(side->Ctrl().gameState->Result->Type, rules::GameResult::TYPE::DRAW);
        const auto record = side->Ctrl().histories[MainSceneCtrl::MULTI_NAME];
        EXPECT_EQ(record.Win() + record.Lose(), 0);
        EXPECT_EQ(side->Ctrl().rating, 1500);
    }
    // The last move lands and is held a moment before the panel.
    ASSERT_TRUE(world.Until([&] { return mover->Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 3.0));
    EXPECT_EQ(mover->TextOf("GameEnd/Result"), TextOf("DRAW"));
}

TEST_F(TwoGames, QuittingSendsNoGameEndAndTheOtherWinsAtOnce) {
    Meet();
    mover->Run([&] { mover->Ctrl().OnExitGame(); });
    ASSERT_TRUE(world.Until([&] { return waiter->Ctrl().scene == SCENE::GAME_END; }, 2.0));
    EXPECT_EQ(waiter->Ctrl().gameState->Result->Team, TEAM::PLAYER);
    EXPECT_EQ(mover->Ctrl().scene, SCENE::TITLE);
    EXPECT_EQ(mover->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);
}

}  // namespace
}  // namespace game::test
