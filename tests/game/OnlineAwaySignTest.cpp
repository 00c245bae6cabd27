// The sign of an opponent whose connection broke: its panel says so with the seconds its seat is kept,
// in the player's language, and the name is back once it is; the match goes on meanwhile.
#include <gtest/gtest.h>

#include "OnlineFixture.h"

namespace game::test {
namespace {

constexpr const char* AWAY = "BattleInfo/Player2/Info/NameAndRating/Away";
constexpr const char* NAME = "BattleInfo/Player2/Info/NameAndRating/Name";

TEST(OnlineAwaySignTest, TheOpponentsPanelCountsItsGraceDownAndClearsWhenItIsBack) {
    const struct {
        const char* lang;
        const char* at10;
        const char* at7;
    } cases[] = {
        {"en", "Connection lost — waiting 10 s", "Connection lost — waiting 7 s"},
        {"ja", "接続が切れました — 待機中 10 秒", "接続が切れました — 待機中 7 秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        OnlineWorld world;
        GameHarness& a = world.AddGame(11, 0.03, 0.05, c.lang);
        GameHarness& b = world.AddGame(12);
        world.ReachTitles();
        world.AutoPlay(0);
        world.AutoPlay(1);
        const auto turn = [&] {
            const Match* match = a.Ctrl().CurrentMatch();
            return match != nullptr && match->Running() ? match->TurnNumber() : -1;
        };
        ASSERT_TRUE(world.Until([&] { return turn() >= 2; }, 120.0));
        const engine::SceneObject* away = a.Overlay().Find(AWAY);
        const engine::SceneObject* name = a.Overlay().Find(NAME);
        ASSERT_TRUE(away && name);
        EXPECT_FALSE(away->ActiveSelf());

        const uint32_t other = world.LinkOf(1).LocalActor();
        world.LinkOf(0).ReportAway(other, 10000);
        world.Frame();
        EXPECT_TRUE(away->ActiveSelf());
        EXPECT_FALSE(name->ActiveSelf());
        EXPECT_EQ(a.TextOf(AWAY), c.at10);
        const int32_t turnWhenAway = turn();
        world.Seconds(3.0);
        EXPECT_EQ(a.TextOf(AWAY), c.at7);
        EXPECT_TRUE(a.Ctrl().Session()->OpponentAway());

        world.LinkOf(0).ReportBack(other);
        world.Frame();
        EXPECT_FALSE(away->ActiveSelf());
        EXPECT_TRUE(name->ActiveSelf());
        // Only a sign: the match went on under it and goes on to its end.
        EXPECT_TRUE(world.Until([&] { return turn() > turnWhenAway + 1 || turn() < 0; }, 60.0));
        (void)b;
    }
}

}  // namespace
}  // namespace game::test
