// How online matches end, as a table: two honest games meet, one of them is brought to a phase of its
// match, and then one side quits, vanishes, loses its connection or runs out of time. Whatever the
// phase and the order, the two devices book mirror images (one WIN, one LOSE), each settled once with
// its Elo, soon, and both come back to a usable title. Then the cells only a modified or broken other
// device reaches, with a scripted peer: the honest device's booking is the sound one.
#include <gtest/gtest.h>

#include "OnlineFixture.h"
#include "game/DragDrop3D.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/Localization.h"
#include "records/EloRating.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;
using STATUS = rules::Player::STATUS;
using SCENE = MainSceneCtrl::SCENE;
using PHASE = Match::PHASE;

// Where the match is when the cause comes.
enum class Reach {
    MOVERS_TURN,        // the mover may act, the waiter waits
    MOVERS_ATTACK,      // the mover's attack is being shown on the mover's device
    WAITER_SEES_QUIET,  // the mover's attack (which decides nothing) is being shown on the waiter's device
    WAITER_SEES_WIN,    // the mover's winning move has reached the waiter's device
    DECIDED,            // both have the result, the boards still show it
    PANELS,             // both show the result panel
};
enum class Who { MOVER, WAITER };
enum class Cause { EXIT, VANISH, BREAK, TIME_OUT };

// The mover's board (the mover's view): its units at (0,0), (1,0), (2,1); the waiter's at (0,2),
// (1,1), (2,2). (2,1) to (2,0) completes the mover's row; (2,1) to (0,1) is quiet; (1,0) attacks (1,1).
std::list<rules::Player> MoversBoard() {
    return {
        rules::Player(TEAM::PLAYER, TYPE::SLIME, {0, 0}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::MAGE, {1, 0}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::SKELTON, {2, 1}, STATUS::ACTIVE),
        rules::Player(TEAM::PLAYER, TYPE::SLIME),
        rules::Player(TEAM::ENEMY, TYPE::MAGE, {0, 2}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::SKELTON, {1, 1}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::SLIME, {2, 2}, STATUS::ACTIVE),
        rules::Player(TEAM::ENEMY, TYPE::MAGE),
    };
}

// Puts `units` on the game's board (its match keeps running on them), the views on their cells.
void SetBoard(GameHarness& game, std::list<rules::Player> units, TEAM turn) {
    MainSceneCtrl& ctrl = game.Ctrl();
    game.Run([&] {
        ctrl.gameState = std::make_shared<rules::GameState>(std::move(units), turn);
        game.host.Scene().playerGroupCtrl->InitPlayers(ctrl.gameState->Players, &ctrl);
    });
    game.Step();
    game.Run([&] {
        for (const rules::Player& unit : ctrl.gameState->Players) {
            if (unit.Status != STATUS::HAND) {
                const glm::vec3 cell =
                    game.host.Scene().gridGroupCtrl->GetGridCtrl(unit.Pos())->Object().Position();
                game.ViewOf(unit)->SetPosition(cell + glm::vec3(0.0f, 0.5f, 0.0f));
                game.ViewOf(unit)->ShowHPBar(true);
            }
        }
        ctrl.SetAnimationsAndDD();
    });
}

// The same units as the other device sees them: teams swapped, the board turned, the Ids kept.
std::list<rules::Player> Mirrored(std::list<rules::Player> units) {
    for (rules::Player& unit : units) {
        unit.Team = rules::Player::OppositeTeam(unit.Team);
        unit.SetPos(MultiPlayAI::GetReversedPos(unit.Pos()));
    }
    return units;
}

PHASE PhaseOf(GameHarness& game) {
    return game.Ctrl().CurrentMatch()->Phase();
}

// Brings the game to the title the way a person would: the dialog's button or the panel's home.
void BackToTitle(OnlineWorld& world, GameHarness& game) {
    const auto shown = [&](std::string_view group) {
        return game.Shown(group) && AutoPlayer::GroupShown(game.Overlay(), group);
    };
    world.Until(
        [&] {
            return game.Ctrl().scene == SCENE::TITLE ||
                   shown(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG) ||
                   shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
        },
        5.0);
    if (shown(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG)) {
        game.Press("1BtnDialog/Panel/Button1");
    } else if (shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END)) {
        game.Press(OverlayPaths::HOME);
    }
    world.Seconds(0.7);
}

// Two honest games that have met, on the board above, the mover to move.
struct TwoDevices {
    TwoDevices() {
        world.ReachTitles();
        for (GameHarness* game : {&a, &b}) {
            game->Run([&] { game->Ctrl().StartMultiPlay(); });
        }
        met = world.Until(
            [&] {
                return a.Ctrl().CurrentMatch()->Started() && b.Ctrl().CurrentMatch()->Started() &&
                       a.Ctrl().scene != SCENE::CONNECTING && b.Ctrl().scene != SCENE::CONNECTING;
            },
            3.0);
        if (!met) {
            return;
        }
        world.Seconds(0.5);
        mover = PhaseOf(a) == PHASE::MY_TURN ? &a : &b;
        waiter = mover == &a ? &b : &a;
        SetBoard(*mover, MoversBoard(), TEAM::PLAYER);
        SetBoard(*waiter, Mirrored(mover->Ctrl().gameState->Players), TEAM::ENEMY);
        world.Seconds(0.2);
    }
    std::string UnitAt(GameHarness& game, rules::Point at) {
        return game.Ctrl().gameState->GetPlayer(at)->Id;
    }
    InMemoryRelay::Client& LinkOf(GameHarness* game) { return world.LinkOf(game == &a ? 0 : 1); }
    GameHarness* Of(Who who) { return who == Who::MOVER ? mover : waiter; }

    OnlineWorld world;
    GameHarness& a = world.AddGame(41, 0.3, 0.3);
    GameHarness& b = world.AddGame(42, 0.3, 0.3);
    bool met = false;
    GameHarness* mover = nullptr;
    GameHarness* waiter = nullptr;
};

TEST(OnlineEndingsTest, EveryPhaseAndCauseEndsAsMirrorImagesBookedOnce) {
    struct Case {
        const char* name;
        Reach reach;
        Who who;
        Cause cause;
        Who winner;
        double within = 4.0;  // seconds from the cause to both results
    };
    const Case cases[] = {
        {"my turn: the other quits", Reach::MOVERS_TURN, Who::WAITER, Cause::EXIT, Who::MOVER},
        {"my turn: the other vanishes", Reach::MOVERS_TURN, Who::WAITER, Cause::VANISH, Who::MOVER},
        {"my turn: the other's connection breaks", Reach::MOVERS_TURN, Who::WAITER, Cause::BREAK, Who::MOVER},
        {"my turn: I quit", Reach::MOVERS_TURN, Who::MOVER, Cause::EXIT, Who::WAITER},
        {"my turn: I vanish", Reach::MOVERS_TURN, Who::MOVER, Cause::VANISH, Who::WAITER},
        {"my turn: my connection breaks", Reach::MOVERS_TURN, Who::MOVER, Cause::BREAK, Who::WAITER},
        {"my turn: my time runs out", Reach::MOVERS_TURN, Who::MOVER, Cause::TIME_OUT, Who::WAITER, 24.0},
        {"my attack shown: the other quits with the ✕", Reach::MOVERS_ATTACK, Who::WAITER, Cause::EXIT,
         Who::MOVER},
        {"my attack shown: the other vanishes", Reach::MOVERS_ATTACK, Who::WAITER, Cause::VANISH, Who::MOVER},
        {"my attack shown: I quit", Reach::MOVERS_ATTACK, Who::MOVER, Cause::EXIT, Who::WAITER},
        {"my attack shown: my connection breaks", Reach::MOVERS_ATTACK, Who::MOVER, Cause::BREAK,
         Who::WAITER},
        {"its attack shown: it vanishes", Reach::WAITER_SEES_QUIET, Who::MOVER, Cause::VANISH, Who::WAITER},
        {"its attack shown: it quits", Reach::WAITER_SEES_QUIET, Who::MOVER, Cause::EXIT, Who::WAITER},
        {"its attack shown: I quit", Reach::WAITER_SEES_QUIET, Who::WAITER, Cause::EXIT, Who::MOVER},
        {"its attack shown: my connection breaks", Reach::WAITER_SEES_QUIET, Who::WAITER, Cause::BREAK,
         Who::MOVER},
        {"its winning move arrived: it vanishes (last message, then departure)", Reach::WAITER_SEES_WIN,
         Who::MOVER, Cause::VANISH, Who::MOVER},
        {"its winning move arrived: I quit", Reach::WAITER_SEES_WIN, Who::WAITER, Cause::EXIT, Who::MOVER},
        {"its winning move arrived: my connection breaks", Reach::WAITER_SEES_WIN, Who::WAITER, Cause::BREAK,
         Who::MOVER},
        {"decided: the loser vanishes", Reach::DECIDED, Who::WAITER, Cause::VANISH, Who::MOVER},
        {"decided: the winner vanishes", Reach::DECIDED, Who::MOVER, Cause::VANISH, Who::MOVER},
        {"result panels: a connection breaks", Reach::PANELS, Who::WAITER, Cause::BREAK, Who::MOVER},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TwoDevices pair;
        ASSERT_TRUE(pair.met);
        OnlineWorld& world = pair.world;
        GameHarness& mover = *pair.mover;
        GameHarness& waiter = *pair.waiter;
        const auto moverPlays = [&](rules::Point from, rules::Point to) {
            world.Drag(mover, pair.UnitAt(mover, from), to);
        };
        switch (k.reach) {
            case Reach::MOVERS_TURN:
                break;
            case Reach::MOVERS_ATTACK:
                moverPlays({1, 0}, {1, 1});
                ASSERT_EQ(PhaseOf(mover), PHASE::MY_ACTION);
                break;
            case Reach::WAITER_SEES_QUIET:
                moverPlays({1, 0}, {1, 1});
                ASSERT_TRUE(world.Until([&] { return PhaseOf(waiter) == PHASE::OTHERS_ACTION; }, 4.0));
                break;
            case Reach::WAITER_SEES_WIN:
                moverPlays({2, 1}, {2, 0});
                ASSERT_TRUE(world.Until([&] { return PhaseOf(waiter) != PHASE::OTHERS_TURN; }, 2.0));
                break;
            case Reach::DECIDED:
            case Reach::PANELS:
                moverPlays({2, 1}, {2, 0});
                ASSERT_TRUE(world.Until(
                    [&] {
                        return k.reach == Reach::DECIDED
                                   ? PhaseOf(waiter) == PHASE::DECIDING
                                   : mover.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END) &&
                                         waiter.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
                    },
                    5.0));
                break;
        }
        GameHarness* subject = pair.Of(k.who);
        switch (k.cause) {
            case Cause::EXIT:
                subject->Run([&] { subject->Ctrl().OnExitGame(); });
                break;
            case Cause::VANISH:
                pair.LinkOf(subject).Vanish();
                break;
            case Cause::BREAK:
                pair.LinkOf(subject).BreakConnection();
                break;
            case Cause::TIME_OUT:
                break;  // the clock runs on
        }
        const bool vanished = k.cause == Cause::VANISH;
        const auto over = [&](GameHarness& game) {
            return (vanished && &game == subject) || !game.Ctrl().CurrentMatch()->Running();
        };
        ASSERT_TRUE(world.Until([&] { return over(mover) && over(waiter); }, k.within));
        world.Seconds(0.5);
        for (GameHarness* game : {&mover, &waiter}) {
            const bool won = (game == pair.Of(k.winner));
            SCOPED_TRACE(game == &mover ? "the mover" : "the waiter");
            const auto record = game->Ctrl().histories[MainSceneCtrl::MULTI_NAME];
            EXPECT_EQ(record.Win(), won ? 1 : 0);
            EXPECT_EQ(record.Lose(), won ? 0 : 1);
            EXPECT_EQ(game->Ctrl().rating,
                      records::EloRating::GetRating(
                          1500, 1500,
                          won ? records::EloRating::GAME_RESULT::WIN : records::EloRating::GAME_RESULT::LOSE)
                          .first);
            if (vanished && game == subject) {
                continue;  // gone from the network: its loss was booked at the start
            }
            const std::optional<Ledger::SETTLEMENT> settled =
                game->Ctrl().CurrentMatch()->Booking()->Settlement();
            EXPECT_EQ(settled, won ? Ledger::SETTLEMENT::WIN : Ledger::SETTLEMENT::LOSE);
            BackToTitle(world, *game);
            EXPECT_EQ(game->Ctrl().scene, SCENE::TITLE);
            EXPECT_TRUE(game->InputOn());
            EXPECT_TRUE(game->Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
        }
        if (k.reach == Reach::WAITER_SEES_WIN || k.reach == Reach::DECIDED || k.reach == Reach::PANELS) {
            if (!(k.cause == Cause::EXIT && k.who == Who::WAITER)) {
                EXPECT_EQ(waiter.Ctrl().gameState->Result->Type, rules::GameResult::TYPE::THREE_MARKS);
            }
        }
    }
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// The host as a scripted peer: what a modified client, or one that breaks at a bad moment, sends.
struct PeerCase {
    const char* name;
    std::function<void(OnlineWorld&, ScriptedPeer&, GameHarness&)> act;
    std::optional<Ledger::SETTLEMENT> booked;  // none: the match never started, nothing is booked
    rules::GameResult::TYPE type = rules::GameResult::TYPE::UNDEFINED;
};

// A waits in the peer's room; with `start`, the peer's INIT has begun the match there, the peer to move,
// on the board of the table above (A is the waiter).
void MeetPeer(OnlineWorld& world, ScriptedPeer& peer, GameHarness& a, bool start) {
    world.ReachTitles();
    ASSERT_TRUE(world.Until([&] { return peer.ready; }, 1.0));
    peer.Search(1500, 1500);
    ASSERT_TRUE(world.Until([&] { return peer.roomsJoined == 1; }, 1.0));
    a.Run([&] { a.Ctrl().StartMultiPlay(); });
    ASSERT_TRUE(world.Until([&] { return a.Ctrl().relay->InRoom() && peer.entered.size() == 1; }, 2.0));
    if (!start) {
        return;
    }
    for (uint64_t seed = 1;; ++seed) {
        rules::Random random(seed);
        rules::GameState state(random);
        if (state.Turn == TEAM::PLAYER) {  // the host (the peer) moves first
            peer.Raise(MultiPlayAI::EVENT_CODE_INIT, nlohmann::json::array({rules::ToText(state)}));
            break;
        }
    }
    ASSERT_TRUE(world.Until([&] { return a.Ctrl().CurrentMatch()->Phase() == PHASE::OTHERS_TURN; }, 1.0));
    ASSERT_TRUE(world.Until([&] { return !peer.EventsOf(MultiPlayAI::EVENT_CODE_READY).empty(); }, 1.0));
    SetBoard(a, Mirrored(MoversBoard()), TEAM::ENEMY);
}

// The peer's move of its unit from `from` to `to` (both in the peer's view) on the board above.
nlohmann::json PeerMove(GameHarness& a, rules::Point from, rules::Point to) {
    rules::Player unit = *a.Ctrl().gameState->GetPlayer(MultiPlayAI::GetReversedPos(from));
    unit.Team = TEAM::PLAYER;
    unit.SetPos(to);
    return nlohmann::json::array(
        {rules::ToText(rules::Player::Action(rules::Player::Action::TYPE::MOVE, unit, to)), 0});
}

// A joiner that cancels as it enters the host's room, before the initial state reached it: the match
// never started, on either side, and the host searches on.
// The result panel says what the match did to each rating, under the record: the winner's gain and the
// loser's loss against equal ratings, with the new rating; no hint count online.
TEST(OnlineEndingsTest, TheResultPanelShowsEachSidesRatingChange) {
    TwoDevices pair;
    ASSERT_TRUE(pair.met);
    GameHarness& mover = *pair.mover;
    GameHarness& waiter = *pair.waiter;
    pair.world.Drag(mover, pair.UnitAt(mover, {2, 1}), {2, 0});  // the mover's row
    ASSERT_TRUE(pair.world.Until(
        [&] {
            return mover.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END) &&
                   waiter.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
        },
        6.0));
    EXPECT_EQ(mover.TextOf("GameEnd/RatingChange"), "Rating 1500 → 1516 (+16)");
    EXPECT_EQ(waiter.TextOf("GameEnd/RatingChange"), "Rating 1500 → 1484 (\u221216)");
    EXPECT_EQ(mover.Ctrl().rating, 1516);
    EXPECT_EQ(waiter.Ctrl().rating, 1484);
    for (GameHarness* game : {&mover, &waiter}) {
        EXPECT_EQ(game->TextOf("GameEnd/Hints"), "");
    }
}

TEST(OnlineEndingsTest, AJoinerCancellingAsItEntersBooksNothingOnEitherSide) {
    OnlineWorld world;
    GameHarness& host = world.AddGame(81, 0.3, 0.3);
    GameHarness& joiner = world.AddGame(82, 0.3, 0.3);
    world.ReachTitles();
    host.Run([&] { host.Ctrl().StartMultiPlay(); });
    ASSERT_TRUE(world.Until([&] { return host.Ctrl().relay->IsMasterClient(); }, 2.0));
    joiner.Run([&] { joiner.Ctrl().StartMultiPlay(); });
    ASSERT_TRUE(world.Until([&] { return joiner.Ctrl().relay->InRoom(); }, 2.0));
    joiner.Run([&] { joiner.Ctrl().OnCancelConnecting(); });
    world.Seconds(3.0);
    for (GameHarness* game : {&host, &joiner}) {
        const auto record = game->Ctrl().histories[MainSceneCtrl::MULTI_NAME];
        EXPECT_EQ(record.Win() + record.Lose(), 0);
        EXPECT_EQ(game->Ctrl().rating, 1500);
    }
    EXPECT_EQ(joiner.Ctrl().scene, SCENE::TITLE);
    EXPECT_EQ(host.Ctrl().scene, SCENE::CONNECTING);
    EXPECT_TRUE(host.Ctrl().relay->IsMasterClient()) << "waits for another opponent";
}

// The host books the match only once the joiner said it took the initial state; a joiner that never
// says so is left, and the host waits for another.
TEST(OnlineEndingsTest, TheHostBeginsOnlyOnTheJoinersReady) {
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "READY sent" : "no READY");
        OnlineWorld world;
        GameHarness& host = world.AddGame(83, 0.1, 0.1);
        ScriptedPeer joiner(world, "joiner", 1500);
        world.ReachTitles();
        host.Run([&] { host.Ctrl().StartMultiPlay(); });
        ASSERT_TRUE(world.Until([&] { return host.Ctrl().relay->IsMasterClient() && joiner.ready; }, 2.0));
        joiner.Search(1500, 1500);
        ASSERT_TRUE(world.Until([&] { return !joiner.EventsOf(MultiPlayAI::EVENT_CODE_INIT).empty(); }, 2.0));
        world.Seconds(1.0);
        EXPECT_EQ(host.Ctrl().scene, SCENE::CONNECTING);
        EXPECT_EQ(host.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);
        if (ready) {
            joiner.Raise(MultiPlayAI::EVENT_CODE_READY, nullptr);
            ASSERT_TRUE(world.Until([&] { return host.Ctrl().CurrentMatch()->Running(); }, 1.0));
            EXPECT_EQ(host.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);
        } else {
            world.Seconds(OnlineSession::READY_TIMEOUT_SECONDS);
            EXPECT_EQ(host.Ctrl().scene, SCENE::CONNECTING);
            EXPECT_FALSE(host.Ctrl().CurrentMatch()->Started());
            EXPECT_EQ(host.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);
            ASSERT_TRUE(world.Until([&] { return joiner.left.size() == 1; }, 1.0))
                << "the host left its room";
            EXPECT_TRUE(host.Ctrl().relay->IsMasterClient()) << "and waits in a new one";
        }
    }
}

// The notice during single play leads to online play: the single-play match is left and stays lost.
TEST(OnlineEndingsTest, ASinglePlayMatchLeftForOnlinePlayStaysLost) {
    OnlineWorld world;
    GameHarness& a = world.AddGame(84);
    ScriptedPeer other(world, "other", 1500);
    world.ReachTitles();
    other.Search(1500, 1500);
    a.Run([&] { a.Ctrl().StartSinglePlay(std::nullopt); });
    ASSERT_TRUE(world.Until([&] { return a.Shown(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG); }, 7.0));
    world.Seconds(0.6);
    a.Press("2BtnDialog/Panel/Button2");  // "MULTI_PLAY"
    ASSERT_TRUE(world.Until(
        [&] { return !other.EventsOf(MultiPlayAI::EVENT_CODE_READY).empty() || other.entered.size() == 1; },
        3.0));
    EXPECT_EQ(a.Ctrl().histories["Normal"].Lose(), 1);
    EXPECT_EQ(a.Ctrl().histories["Normal"].Win(), 0);
    EXPECT_EQ(a.Ctrl().scene, SCENE::CONNECTING);
    EXPECT_EQ(a.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 0);  // no INIT yet: nothing booked
}

// The ✕ and the exit question work while the other side thinks (online, that can last 20 s); the
// board takes no drag meanwhile.
TEST(OnlineEndingsTest, ThePersonCanQuitDuringTheOtherSidesTurn) {
    TwoDevices pair;
    ASSERT_TRUE(pair.met);
    GameHarness& waiter = *pair.waiter;
    EXPECT_TRUE(waiter.InputOn());
    for (PlayerCtrl* view : waiter.host.Scene().playerGroupCtrl->playerCtrlList) {
        const auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>();
        EXPECT_TRUE(dragDrop == nullptr || !dragDrop->Enabled());
    }
    waiter.Press(OverlayPaths::EXIT);
    pair.world.Seconds(0.6);
    waiter.Press("2BtnDialog/Panel/Button2");  // "EXIT"
    ASSERT_TRUE(pair.world.Until([&] { return pair.mover->Ctrl().scene == SCENE::GAME_END; }, 2.0));
    EXPECT_EQ(waiter.Ctrl().scene, SCENE::TITLE);
    EXPECT_EQ(waiter.Ctrl().histories[MainSceneCtrl::MULTI_NAME].Lose(), 1);
    EXPECT_EQ(pair.mover->Ctrl().histories[MainSceneCtrl::MULTI_NAME].Win(), 1);
}

TEST(OnlineEndingsTest, WhatAModifiedOrBrokenOtherDeviceDoesEndsSoundlyOnTheHonestOne) {
    using S = Ledger::SETTLEMENT;
    constexpr auto ACTION = MultiPlayAI::EVENT_CODE_ACTION;
    constexpr auto GAME_END = MultiPlayAI::EVENT_CODE_GAME_END;
    const PeerCase cases[] = {
        {"its winning move and its departure in one breath: my loss, on the board",
         [](OnlineWorld&, ScriptedPeer& peer, GameHarness& a) {
             peer.Raise(ACTION, PeerMove(a, {2, 1}, {2, 0}));
             peer.client->Disconnect();
         },
         S::LOSE, rules::GameResult::TYPE::THREE_MARKS},
        {"its quiet move and its departure in one breath: my win",
         [](OnlineWorld&, ScriptedPeer& peer, GameHarness& a) {
             peer.Raise(ACTION, PeerMove(a, {2, 1}, {0, 1}));
             peer.client->Disconnect();
         },
         S::WIN},
        {"an illegal move, then its departure: refused first, nothing counts",
         [](OnlineWorld&, ScriptedPeer& peer, GameHarness& a) {
             peer.Raise(ACTION, PeerMove(a, {2, 1}, {1, 1}));  // onto its own unit... of mine
             peer.client->Disconnect();
         },
         S::VOID},
        {"a GAME_END in the middle, then its departure: my win",
         [](OnlineWorld& world, ScriptedPeer& peer, GameHarness&) {
             peer.Raise(GAME_END, nullptr);
             world.Seconds(1.0);
             peer.client->Disconnect();
         },
         S::WIN},
        {"a GAME_END in the middle, then my connection breaks: my loss, not a stuck game",
         [](OnlineWorld& world, ScriptedPeer& peer, GameHarness&) {
             peer.Raise(GAME_END, nullptr);
             world.Seconds(1.0);
             world.LinkOf(0).BreakConnection();
         },
         S::LOSE},
        {"a host that never sends the initial state: searched on, nothing booked",
         [](OnlineWorld& world, ScriptedPeer&, GameHarness& a) {
             world.Seconds(OnlineSession::INIT_TIMEOUT_SECONDS + 1.0);
             EXPECT_TRUE(a.Ctrl().relay->IsMasterClient()) << "waits in a room of its own";
             EXPECT_EQ(a.Ctrl().scene, SCENE::CONNECTING);
             a.Run([&] { a.Ctrl().OnCancelConnecting(); });
         },
         std::nullopt},
    };
    for (const PeerCase& k : cases) {
        SCOPED_TRACE(k.name);
        OnlineWorld world;
        GameHarness& a = world.AddGame(71, 0.1, 0.1);
        ScriptedPeer peer(world, "host", 1500);
        MeetPeer(world, peer, a, k.booked.has_value());
        k.act(world, peer, a);
        world.Seconds(3.0);
        const auto record = a.Ctrl().histories[MainSceneCtrl::MULTI_NAME];
        const Match& match = *a.Ctrl().CurrentMatch();
        EXPECT_FALSE(match.Running());
        if (!k.booked) {
            EXPECT_FALSE(match.Booking());
            EXPECT_EQ(record.Win() + record.Lose(), 0);
        } else {
            ASSERT_TRUE(match.Booking());
            EXPECT_EQ(match.Booking()->Settlement(), k.booked);
            EXPECT_EQ(record.Win(), *k.booked == S::WIN ? 1 : 0);
            EXPECT_EQ(record.Lose(), *k.booked == S::LOSE ? 1 : 0);
            using R = records::EloRating::GAME_RESULT;
            EXPECT_EQ(a.Ctrl().rating,
                      *k.booked == S::VOID
                          ? 1500
                          : records::EloRating::GetRating(1500, 1500, *k.booked == S::WIN ? R::WIN : R::LOSE)
                                .first);
            if (*k.booked == S::WIN || *k.booked == S::LOSE) {
                EXPECT_EQ(a.Ctrl().gameState->Result->Type, k.type);
            }
        }
        BackToTitle(world, a);
        EXPECT_EQ(a.Ctrl().scene, SCENE::TITLE);
        EXPECT_TRUE(a.InputOn());
    }
}

}  // namespace
}  // namespace game::test
