// The review, headless, through the game's own controls: a shared match whose blunder is marked on the
// step bar with the computer's better move, stepped to its end; a bad code refused with its reason; and
// the result panel's Review of the match just played.
#include <gtest/gtest.h>

#include <list>

#include "GameHarness.h"
#include "engine/Canvas.h"
#include "game/AutoPlayer.h"
#include "game/Localization.h"
#include "game/OverlayCanasCtrl.h"
#include "game/Review.h"
#include "game/ReviewCtrl.h"
#include "game/scene/OverlayScene.h"
#include "rules/MatchCode.h"

namespace game::test {
namespace {

using rules::Player;
using rules::Point;
using SCENE = MainSceneCtrl::SCENE;
using TEAM = Player::TEAM;
// Exercises the review from its model up to its buttons. The model test feeds a match record
// straight to the game's Review class; the others run a whole headless game, open a review from a
// code or from the result panel, and press controls by their overlay path. Each action is followed
// by stepping until a condition holds or a time limit runs out, because panels, searches and moves
// take several frames. Expected texts come from the string table, and expected positions count the
// moves made, with 0 as the start.
constexpr Point HAND = Player::UNDEFINED_POINT;

// Looks the expected text up by key, so rewording a string does not break the tests; a key that is
// not found gives "?".
std::string Localized(const char* key, const std::vector<engine::FormatArg>& args = {}) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, args).value_or("?");
}

// PLAYER and ENEMY each place two units; ENEMY then threatens the diagonal (0,2)-(1,1)-(2,0), PLAYER
// places elsewhere instead of blocking (0,2) (the turning move, the fifth), and ENEMY completes it.
std::string BlunderCode() {
    std::list<Player> units;
    for (TEAM team : {TEAM::PLAYER, TEAM::ENEMY}) {
        for (auto type : {Player::TYPE::SLIME, Player::TYPE::SLIME, Player::TYPE::SKELTON,
                          Player::TYPE::SKELTON, Player::TYPE::MAGE, Player::TYPE::MAGE}) {
            units.emplace_back(team, type);
        }
    }
    // Counting from 0, unit 5 is PLAYER's second mage, as PLAYER's six units come first. It is
    // changed here because the list is moved into the game state below.
    std::next(units.begin(), 5)->Hp = 2;
    rules::MatchRecord match{
        rules::GameState(std::move(units), TEAM::PLAYER),
        {{HAND, {0, 0}}, {HAND, {1, 1}}, {HAND, {1, 0}}, {HAND, {2, 0}}, {HAND, {2, 2}}, {HAND, {0, 2}}},
        rules::MatchRecord::ENDING::BY_RULES};
    return rules::EncodeMatch(match).Value();
}

TEST(ReviewModel, AMatchWhoseStepsBreakTheRulesIsReviewedAsFarAsTheyAreLegal) {
    rules::MatchRecord match = rules::DecodeMatch(BlunderCode()).Value();
    // The first step already put a unit on (0,0), so the fourth step is illegal and three remain.
    // They give four positions, the start and one after each step.
    match.steps[3] = {HAND, {0, 0}};  // onto PLAYER's unit
    const game::Review review(match);
    EXPECT_EQ(review.Steps(), 3u);
    ASSERT_EQ(review.Positions().size(), 4u);
    // Positions run from 0 to 3, so 9 lies past the end; the search must still be offered position
    // 0 and not give up.
    EXPECT_EQ(review.NextToAnalyse(9), std::optional<size_t>(0));
}

class Review : public ::testing::Test {
  protected:
    SaveDir dir;
    // Takes its path from dir, so dir must stay declared before it.
    GameHarness game{dir.path, 3};
    std::string Path(const char* inReview) {
        return std::string(OverlayPaths::REVIEW_GROUP) + "/" + inReview;
    }
    ReviewCtrl& Ctrl() { return *game.Ctrl().reviewCtrl; }
    void AwaitPlayed() {
        // A fatal failure here leaves only this helper, not the test that called it; the caller
        // goes on to its own checks.
        ASSERT_TRUE(game.StepUntil([&] { return !Ctrl().Playing(); }, 5.0));
    }
};

TEST_F(Review, ASharedMatchMarksItsTurningMoveShowsTheBetterOneAndStepsToTheEnd) {
    game.ReachTitle();
    ASSERT_TRUE(game.Run([&] { return game.Ctrl().OpenReview(BlunderCode()); }));
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_REVIEW); }, 1.0));
    // The review counts as shown as soon as it is active; the extra time lets the title menu go
    // away before it is checked.
    game.StepSeconds(0.6);
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
    EXPECT_EQ(game.TextOf(Path(ReviewCtrl::STEP_TEXT)), Localized("REVIEW_START"));
    // Every position is searched, the one on the screen first; the blunder alone is marked.
    ASSERT_TRUE(game.StepUntil([&] { return !Ctrl().Current()->NextToAnalyse(0).has_value(); }, 10.0));
    // One more frame after the last search lets the controller put the result on the step bar.
    game.Step();
    engine::SceneObject* marks = game.Overlay().Find(Path(ReviewCtrl::MARKS));
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->ChildCount(), 1u);
    // Marks are numbered from 0, so the fifth move, which leads from position 4 to position 5, is
    // Mark4.
    EXPECT_EQ(marks->Children().front()->Name(), "Mark4");

    for (int move = 1; move <= 5; ++move) {
        game.Press(Path(ReviewCtrl::NEXT));
        EXPECT_TRUE(Ctrl().Playing()) << "the move plays out";
        // Each press waits for the move before it to play out, so that five presses give exactly
        // positions 1 to 5.
        AwaitPlayed();
        EXPECT_EQ(Ctrl().Position(), static_cast<size_t>(move));
    }
    EXPECT_EQ(game.TextOf(Path(ReviewCtrl::STEP_TEXT)), Localized("REVIEW_MOVE", {5, 6}));
    // After the fifth move ENEMY needs only (0,2) to complete the diagonal, hence a loss in 1.
    EXPECT_EQ(game.TextOf(Path(ReviewCtrl::VERDICT_TEXT)), Localized("REVIEW_LOSES_IN", {1}));
    EXPECT_EQ(game.TextOf(Path(ReviewCtrl::NOTE_TEXT)), Localized("REVIEW_LOSS_WALKED_INTO"));

    // Show best: the position before the blunder, the block on (0,2) ringed.
    game.Press(Path(ReviewCtrl::SHOW_BEST));
    // The better move replaces the fifth, so the review goes back from position 5 to 4, where that
    // choice was still open.
    EXPECT_EQ(Ctrl().Position(), 4u);
    const auto best = Ctrl().Current()->BestAt(4);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->to, (Point{0, 2}));
    EXPECT_EQ(game.TextOf(Path(ReviewCtrl::NOTE_TEXT)), Localized("REVIEW_BEST"));

    // A tap at the bar's far end jumps to the last position: the match as it ended.
    const auto centre = AutoPlayer::ElementScreenPoint(game.Overlay(), Path(ReviewCtrl::BAR));
    ASSERT_TRUE(centre);
    const float scale = game.Overlay().GetBehaviour<engine::Canvas>()->ScaleFactor();
    // The offset is in canvas units, and the scale factor turns it into screen pixels. Going 0.48
    // of the width from the centre, and not 0.5, keeps the tap just inside the end.
    game.backend.Click(*centre + glm::vec2(0.48f * 316.0f * scale, 0.0f));
    game.Step();
    // Six moves give positions 0 to 6, so the far end of the bar is 6.
    EXPECT_EQ(Ctrl().Position(), 6u);
    EXPECT_EQ(game.TextOf(Path(ReviewCtrl::VERDICT_TEXT)), Localized("REVIEW_LOST"));

    game.Press(Path(ReviewCtrl::CLOSE));
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU); }, 1.0));
    game.StepSeconds(0.6);
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_REVIEW));
    EXPECT_EQ(game.Ctrl().scene, SCENE::TITLE);
}

TEST_F(Review, ACodeThatDoesNotDecodeOrBreaksTheRulesIsRefusedWithItsReason) {
    game.ReachTitle();
    std::string illegal = BlunderCode();
    // Picks B when the code ends in A and A otherwise, so the code is certain to differ from the
    // good one.
    illegal.back() = illegal.back() == 'A' ? 'B' : 'A';  // the last move changed
    for (const std::string& code : {std::string("not a match!"), std::string(""), illegal}) {
        EXPECT_FALSE(game.Run([&] { return game.Ctrl().OpenReview(code); })) << code;
        ASSERT_TRUE(
            game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG); }, 1.0));
        EXPECT_EQ(game.TextOf("1BtnDialog/Text"), Localized("REVIEW_BAD_CODE"));
        EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_REVIEW));
        EXPECT_FALSE(Ctrl().IsOpen());
        game.StepSeconds(0.6);
        game.Press("1BtnDialog/Panel/Button1");
        // The dialog has to be gone before the next code is tried, or the next wait would be
        // satisfied by the old one.
        ASSERT_TRUE(
            game.StepUntil([&] { return !game.Shown(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG); }, 1.0));
    }
    EXPECT_EQ(game.Ctrl().scene, SCENE::TITLE);
}

TEST_F(Review, TheResultPanelsReviewStepsThroughTheMatchJustPlayedAndReturnsToThePanel) {
    auto* autoplay = game.engine.CreateObject("AutoPlayer").AddBehaviour<AutoPlayer>();
    // The fields are all set before the first step, so the component starts with its targets, its
    // limit of one match and its callback in place.
    autoplay->mainSceneCtrl = &game.Ctrl();
    autoplay->overlayRoot = &game.Overlay();
    autoplay->matches = 1;
    autoplay->seed = 4;
    bool finished = false;
    autoplay->onFinished = [&] { finished = true; };
    ASSERT_TRUE(game.StepUntil([&] { return finished; }, 300.0));
    // Removed so that it presses nothing during the checks below; its callback also refers to a
    // local of this test.
    autoplay->Object().Destroy();
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 4.0));
    game.StepSeconds(0.6);
    const auto record = game.Ctrl().CurrentMatch()->Record();
    ASSERT_TRUE(record);
    ASSERT_TRUE(rules::EncodeMatch(*record)) << "the match played has a code";

    game.Press(OverlayPaths::REVIEW);
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_REVIEW); }, 1.0));
    game.StepSeconds(0.6);
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END));
    ASSERT_EQ(Ctrl().Current()->Steps(), record->steps.size());
    // The review must carry the same code that encoding the match's record gives, so a shared code
    // reopens this match.
    EXPECT_EQ(Ctrl().Code(), rules::EncodeMatch(*record).Value());
    game.Press(Path(ReviewCtrl::NEXT));
    AwaitPlayed();
    EXPECT_EQ(Ctrl().Position(), 1u);
    game.Press(Path(ReviewCtrl::PREVIOUS));
    // Going back needs no wait, unlike NEXT: the position changes at once and no move is played.
    EXPECT_EQ(Ctrl().Position(), 0u);
    // A finger swept to the left across the board plays the next move, to the right goes back.
    const glm::vec2 middle(static_cast<float>(game.engine.GetScreen().Width()) * 0.5f,
                           static_cast<float>(game.engine.GetScreen().Height()) * 0.5f);
    const glm::vec2 sweep(static_cast<float>(game.engine.GetScreen().Width()) * 0.3f, 0.0f);
    // Starts at 0.8 of the screen's width and ends at 0.2, a sweep of 0.6 to the left.
    game.DragScreen(middle + sweep, middle - sweep);
    AwaitPlayed();
    EXPECT_EQ(Ctrl().Position(), 1u);
    game.DragScreen(middle - sweep, middle + sweep);
    EXPECT_EQ(Ctrl().Position(), 0u);
    game.DragScreen(middle, middle + glm::vec2(10.0f, 200.0f));  // up and down: no step
    EXPECT_EQ(Ctrl().Position(), 0u);

    game.Press(Path(ReviewCtrl::CLOSE));
    ASSERT_TRUE(game.StepUntil([&] { return game.Shown(OverlayCanasCtrl::CANVAS_GROUP_GAME_END); }, 1.0));
    game.StepSeconds(0.6);
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_REVIEW));
    // Closing returns to where the review was opened: the result panel here, the title in the
    // shared match above.
    EXPECT_EQ(game.Ctrl().scene, SCENE::GAME_END);
    game.Press(OverlayPaths::NEXT_GAME);  // the next match starts as ever
    // Either side may have the first turn, so both turn scenes count as a started match.
    EXPECT_TRUE(game.StepUntil(
        [&] { return game.Ctrl().scene == SCENE::PLAYER_TURN || game.Ctrl().scene == SCENE::OPPOSITE_TURN; },
        5.0));
}

}  // namespace
}  // namespace game::test
