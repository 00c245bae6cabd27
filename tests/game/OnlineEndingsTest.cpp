// How online matches end, as a table: two honest games meet, one of them is brought to a phase of its
// match, and then one side quits, vanishes, loses its connection or runs out of time. Whatever the
// phase and the order, the two devices book mirror images (one WIN, one LOSE), each settled once with
// its Elo, soon, and both come back to a usable title. Then the cells only a modified or broken other
// device reaches, with a scripted peer: the honest device's booking is the sound one.
#include <gtest/gtest.h>

#include "OnlineFixture.h"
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
            return game.Ctrl().scene == SCENE::TITLE || shown(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG) ||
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
