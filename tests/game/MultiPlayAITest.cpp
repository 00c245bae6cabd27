// The remote opponent on its own: mirroring, the per-turn queue and its main-thread wait on the engine's
// clock, the checks of the initial state, the search filters and the fitting of remote texts.
#include <gtest/gtest.h>

#include "InMemoryRelay.h"
#include "engine/Engine.h"
#include "engine/Task.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/MainSceneCtrl.h"
#include "game/MultiPlayAI.h"
#include "game/RemoteText.h"
#include "rules/RecordJson.h"

namespace game::test {
namespace {

using TEAM = rules::Player::TEAM;
using ActionType = rules::Player::Action::TYPE;

// Checks how data from the other device is turned, queued, awaited and filtered before this side
// uses it. The other side sees the board rotated, so cells are mirrored as (2 - x, 2 - y) and
// teams swapped; (-1, -1), a unit in hand, stays as it is instead of becoming (3, 3). The tests of
// the wait send events through an in-memory relay, and these travel only when the frames are
// stepped, so each test sends, steps and then looks at the task. The last tests need no relay and
// call the search filters and the text fitting directly.
TEST(MultiPlayAITest, TheMirrorIsAHalfTurnThatKeepsTheHand) {
    const struct {
        rules::Point from, to;
    } cases[] = {
        {{-1, -1}, {-1, -1}}, {{0, 0}, {2, 2}}, {{2, 1}, {0, 1}}, {{1, 1}, {1, 1}}, {{0, 2}, {2, 0}}};
    for (const auto& k : cases) {
        EXPECT_EQ(MultiPlayAI::GetReversedPos(k.from), k.to);
        EXPECT_EQ(MultiPlayAI::GetReversedPos(k.to), k.from);
    }
}

TEST(MultiPlayAITest, TheInitialStateIsTurnedToThisSide) {
    // A fixed seed deals the same state on each run, so a failure can be repeated.
    rules::Random random(5);
    const rules::GameState host(random);
    const auto read = MultiPlayAI::ReadInitialState(rules::ToText(host));
    ASSERT_TRUE(read) << read.Error();
    const rules::GameState& mine = read.Value();
    EXPECT_EQ(mine.Turn, rules::Player::OppositeTeam(host.Turn));
    for (const rules::Player& unit : host.Players) {
        // Units are matched by Id, which both sides share, because the team is swapped and the
        // order of the list is not relied on.
        const rules::Player* seen = mine.FindPlayer(unit.Id);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->Team, rules::Player::OppositeTeam(unit.Team));
        EXPECT_EQ(seen->Hp, unit.Hp);
        EXPECT_EQ(seen->Pos(), rules::Player::UNDEFINED_POINT);
    }
}

// A world of one engine whose clock the test steps, with a relay whose peer can send to the AI.
struct WaitWorld {
    // The order matters: both clients connect, the opponent creates a room, and only then can this
    // side join a random one. Each request needs frames before the next step builds on it, and the
    // opponent's actor number is read after the joining, since the AI accepts actions from that
    // sender alone.
    WaitWorld() {
        relay = std::make_unique<InMemoryRelay>([this] { return engine.Clock().RealtimeSinceStartup(); });
        mine = relay->NewClient(0.0, 0.0);
        theirs = relay->NewClient(0.0, 0.0);
        for (auto* c : {mine.get(), theirs.get()}) {
            c->SetGameVersion("test");
            c->Connect();
        }
        Steps(2);
        net::RoomOptions options;
        theirs->CreateRoom(options, {});
        Steps(2);
        mine->JoinRandomRoom({}, std::nullopt);
        Steps(2);
        // The limit is in milliseconds: 21000 lies between the 20 s at which the wait must still
        // run and the 22 s at which it must be over.
        ai = std::make_unique<MultiPlayAI>(*mine, 21000);
        ai->opponentActor = theirs->LocalActor();
        ai->onViolation = [this](const std::string& reason) { violations.push_back(reason); };
        state = std::make_unique<rules::GameState>(
            rules::GameState({rules::Player(TEAM::PLAYER, rules::Player::TYPE::SLIME),
                              rules::Player(TEAM::ENEMY, rules::Player::TYPE::MAGE)},
                             TEAM::ENEMY));
    }
    // The engine's frame runs before the clients are serviced, so what a Service call brings meets
    // code driven by the engine only in the next frame. One step is therefore not enough to see
    // the effect of an event.
    void Steps(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            backend.Step(dt);
            mine->Service();
            theirs->Service();
        }
    }
    // The opponent's move of its unit (the host's PLAYER unit, this side's ENEMY) to its (x, y).
    void SendMove(rules::Point hostTo, int32_t turn) {
        // Relies on the last unit of the state being this side's ENEMY unit. The copy keeps its
        // Id, by which the receiver recognises it, and takes the team it has in the sender's view.
        rules::Player unit = state->Players.back();
        unit.Team = TEAM::PLAYER;
        theirs->RaiseEvent(MultiPlayAI::EVENT_CODE_ACTION,
                           nlohmann::json::array(
                               {rules::ToText(rules::Player::Action(ActionType::MOVE, unit, hostTo)), turn}));
    }

    // Members are destroyed in reverse order, so the AI goes before the client it refers to, and
    // the relay before the engine whose clock it reads. Keep the engine first.
    engine::Engine engine{1};
    engine::HeadlessBackend backend{engine};  // real time counted from the stepped frames
    std::unique_ptr<InMemoryRelay> relay;
    std::unique_ptr<InMemoryRelay::Client> mine, theirs;
    std::unique_ptr<MultiPlayAI> ai;
    std::unique_ptr<rules::GameState> state;
    std::vector<std::string> violations;
};

TEST(MultiPlayAITest, AnActionThatArrivesBeforeTheWaitIsKeptForItsTurn) {
    WaitWorld world;
    world.SendMove({0, 0}, 0);
    world.Steps(3);
    ASSERT_TRUE(world.ai->Proc(*world.state).has_value());  // arrived, nobody waits yet
    // The token's source is a temporary that is gone after this statement, so a stop can never be
    // requested and only an action or the time limit can end the wait.
    engine::Task<std::optional<rules::ActionRecord>> wait =
        world.ai->Wait(*world.state, std::stop_source().get_token());
    world.Steps(2);
    ASSERT_TRUE(wait.IsDone());
    const auto action = wait.Result();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->Unit.Id, world.state->Players.back().Id);
    // Sent as (0, 0) in the opponent's view, the target arrives as (2 - 0, 2 - 0).
    EXPECT_EQ((rules::Point{action->X, action->Y}), (rules::Point{2, 2}));  // mirrored
    EXPECT_TRUE(world.violations.empty());
}

TEST(MultiPlayAITest, TheWaitEndsOnTheEnginesClockOrWhenCancelled) {
    WaitWorld world;
    std::stop_source never;
    auto wait = world.ai->Wait(*world.state, never.get_token());
    // Large steps make the 20 s pass in 20 frames, which shows that the limit follows the engine's
    // clock and not the time the test takes.
    world.Steps(20, 1.0f);  // 20 s of real time on the engine's clock, in 20 frames
    EXPECT_FALSE(wait.IsDone());
    world.Steps(2, 1.0f);
    ASSERT_TRUE(wait.IsDone());
    EXPECT_FALSE(wait.Result());

    std::stop_source cancel;
    auto cancelled = world.ai->Wait(*world.state, cancel.get_token());
    world.Steps(2);
    // Only a few frames of 1/60 s have passed, far below the limit, so the task can end here only
    // through the stop request. Like the time-out, it gives an empty result and reports no
    // violation.
    cancel.request_stop();
    world.Steps(2);
    ASSERT_TRUE(cancelled.IsDone());
    EXPECT_FALSE(cancelled.Result());
    EXPECT_TRUE(world.violations.empty());
}

TEST(MultiPlayAITest, AnActionOfAnotherSenderIsIgnoredAndOneOfAnotherTurnRefused) {
    WaitWorld world;
    // Sender 999 is not the opponent. Its text is no valid action either, so if it were read it
    // would add a violation, and the count of exactly one below would fail.
    world.mine->Inject(MultiPlayAI::EVENT_CODE_ACTION, nlohmann::json::array({"{}", 0}), 999);
    world.SendMove({0, 0}, 1);
    auto wait = world.ai->Wait(*world.state, std::stop_source().get_token());
    world.Steps(3);
    // Three short frames are far from the time limit: the wrong turn number, 1 where the wait is
    // for 0, ends the wait at once instead of letting it run out.
    ASSERT_TRUE(wait.IsDone());
    EXPECT_FALSE(wait.Result());
    ASSERT_EQ(world.violations.size(), 1u);
    EXPECT_NE(world.violations[0].find("turn 1"), std::string::npos);
}

// Entry i spans 50 * (i + 1) to each side, for i from 0 to 7, and the ninth has no bounds. Players
// 300 apart first match at entry 5, since BETWEEN includes its ends.
TEST(MultiPlayAITest, TheSearchFiltersWidenBy50To400ThenNone) {
    const auto filters = MainSceneCtrl::MatchFilters(1500);
    ASSERT_EQ(filters.size(), 9u);
    EXPECT_EQ(filters[0], "C0 BETWEEN 1450 AND 1550");
    EXPECT_EQ(filters[5], "C0 BETWEEN 1200 AND 1800");  // 300 apart meet here
    EXPECT_EQ(filters[7], "C0 BETWEEN 1100 AND 1900");
    EXPECT_FALSE(filters[8].has_value());  // 500 apart meet only here
    // The lower bound is not cut off at zero: 30 - 50 gives -20.
    EXPECT_EQ(MainSceneCtrl::MatchFilters(30)[0], "C0 BETWEEN -20 AND 80");
}

TEST(RemoteTextTest, ControlsAndBrokenBytesGoAndTheLengthIsCapped) {
    // Only the control bytes themselves go: after the escape byte is dropped, "[2J" stays as
    // ordinary text. An incomplete sequence is removed without taking the letter after it. The
    // literal of the direction override is split because "cd" would otherwise be read as further
    // hex digits.
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "Alice", "Alice"},
        {"escape sequence", "A\x1b[2Jb", "A[2Jb"},
        {"newlines and tabs", "a\r\nb\tc", "abc"},
        {"direction override",
         "ab\xe2\x80\xae"
         "cd",
         "abcd"},
        {"C1 control", "a\xc2\x85z", "az"},
        {"broken UTF-8", "a\xe3\x81z", "az"},
        {"Japanese kept", "\xe3\x81\x82\xe3\x81\x84", "\xe3\x81\x82\xe3\x81\x84"},
        {"capped", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(FitRemoteText(k.in), k.out) << k.name;
    }
    // The 4 limits bytes: each of the two characters takes 3, so the second would end at byte 6
    // and is dropped whole, leaving 3 bytes.
    EXPECT_EQ(FitRemoteText("\xe3\x81\x82\xe3\x81\x84", 10, 4), "\xe3\x81\x82");  // never a cut character
}

}  // namespace
}  // namespace game::test
