// ReviewCtrl: the review screen's board, texts, step bar and analysis.
#include "game/ReviewCtrl.h"

#include <cmath>
#include <memory>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"
#include "engine/Text.h"
#include "game/AnimationName.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/Localization.h"
#include "game/OpponentSearch.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"

namespace game {

namespace {

using STANDING = ai::Verdict::STANDING;
using ActionType = rules::Player::Action::TYPE;

// Lets a match be stepped through on the board while searches fill in the verdicts one position at
// a time. Open builds the Review and shows position 0; StepTo rebuilds the board at a position,
// OnNext animates one move through PlayStep, and Update starts Analyse for a position without a
// verdict. Refresh then brings texts, buttons, bar and marks in line with the state. Both
// coroutines carry the value opened had at their start and give up after their wait if Open or
// OnClose has raised it since. While playing is set, stepping is refused.
constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 GOLD{1.0f, 0.80f, 0.28f, 1.0f};
constexpr glm::vec4 RED{0.98f, 0.42f, 0.46f, 1.0f};
constexpr glm::vec4 MUTED{0.68f, 0.74f, 0.88f, 1.0f};
constexpr glm::vec4 ORANGE{1.0f, 0.58f, 0.18f, 1.0f};

// The table's text, or the English one while the tables are not ready.
std::string Say(const char* key, const char* english, const std::vector<engine::FormatArg>& args = {}) {
    if (auto text = Localization::GetLocalizedString("GameText", key, args)) {
        return *text;
    }
    std::string text = english;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string slot = "{" + std::to_string(i) + "}";
        // Replaces the first occurrence of each slot only: "You win in {0}" with the integer 3
        // becomes "You win in 3". A double would show six decimals.
        if (const size_t at = text.find(slot); at != std::string::npos) {
            const auto& value = args[i].Get();
            text.replace(at, slot.size(),
                         std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                         : std::holds_alternative<std::int64_t>(value)
                             ? std::to_string(std::get<std::int64_t>(value))
                             : std::to_string(std::get<double>(value)));
        }
    }
    return text;
}

// An ended position is worded as a result, a running one as a forecast. The number of moves
// appears only for WINS and LOSES.
std::string VerdictText(const ai::Verdict& v) {
    if (v.over) {
        switch (v.standing) {
            case STANDING::WINS:
                return Say("REVIEW_WON", "You won");
            case STANDING::LOSES:
                return Say("REVIEW_LOST", "You lost");
            default:
                return Say("REVIEW_DRAWN", "Draw");
        }
    }
    switch (v.standing) {
        case STANDING::WINS:
            return Say("REVIEW_WINS_IN", "You win in {0}", {v.moves});
        case STANDING::WINNING:
            return Say("REVIEW_WINNING", "Winning for you");
        case STANDING::EVEN:
            return Say("REVIEW_EVEN", "Even");
        case STANDING::LOSING:
            return Say("REVIEW_LOSING", "Losing for you");
        case STANDING::LOSES:
            return Say("REVIEW_LOSES_IN", "You lose in {0}", {v.moves});
    }
    return {};
}

// Goes by the sign of the enumerator's number: positive is good for the viewer, negative bad.
// Refresh relies on the same sign, so the enumerators must stay ordered around zero.
glm::vec4 VerdictColor(const ai::Verdict& v) {
    const auto s = static_cast<int32_t>(v.standing);
    return s > 0 ? GOLD : s < 0 ? RED : WHITE;
}

// Does nothing when the path or its Text is absent. Without a colour the element keeps the one it
// has.
void SetText(engine::SceneObject& root, const char* path, const std::string& text,
             std::optional<glm::vec4> color = std::nullopt) {
    engine::SceneObject* object = root.Find(path);
    auto* t = object != nullptr ? object->GetBehaviour<engine::Text>() : nullptr;
    if (t == nullptr) {
        return;
    }
    t->text = text;
    if (color) {
        t->color = *color;
    }
}

void SetShown(engine::SceneObject& root, const char* path, bool shown) {
    if (engine::SceneObject* object = root.Find(path)) {
        object->SetActive(shown);
    }
}

}  // namespace

// Attaches on each call, so callers need no setup order of their own. Both group pointers must be
// set by then.
BoardShow& ReviewCtrl::Board() {
    board.Attach(*gridGroupCtrl, *playerGroupCtrl, GetEngine().Clock());
    return board;
}

void ReviewCtrl::Open(rules::MatchRecord match) {
    // Makes coroutines of an earlier review give up at their next check; the stop request also
    // asks its search to end early.
    ++opened;
    stop.request_stop();
    // A stop source cannot be rearmed after a request, so the searches of this review need a new
    // one.
    stop = std::stop_source{};
    // Has to come before match is moved into the review. A match without a code can still be
    // reviewed, but not copied.
    const auto encoded = rules::EncodeMatch(match);
    code = encoded ? std::optional(encoded.Value()) : std::nullopt;
    if (!encoded) {
        spdlog::warn("review: the match has no code: {}", encoded.Error());
    }
    review.emplace(std::move(match));
    playing = false;
    // A search left from the earlier review returns without clearing this flag, so it is cleared
    // here, or Update would start no search for the new one.
    analysing = false;
    // No count of turning moves equals this, so the first RefreshMarks redraws and removes the
    // marks of the previous match.
    marksShown = SIZE_MAX;
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                          OverlayCanasCtrl::CANVAS_GROUP_REVIEW);
    if (engine::SceneObject* barObject = Object().Find(BAR)) {
        if (auto* bar = barObject->GetBehaviour<engine::Slider>()) {
            bar->SetMaxValue(static_cast<float>(review->Steps()));
        }
    }
    StepTo(0);
}

void ReviewCtrl::OnClose() {
    if (!review) {
        return;
    }
    // Leaves the board at the match's last position. It has to run while the review still exists,
    // since ShowPosition reads it.
    ShowPosition(review->Positions().size() - 1);
    // Raised before the review is reset, so a coroutine that resumes later returns without
    // touching it.
    ++opened;
    stop.request_stop();
    review.reset();
    playing = false;
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_REVIEW, std::nullopt);
    // Called last, so the handler finds the review already closed.
    if (onClose) {
        onClose();
    }
}

void ReviewCtrl::StepTo(size_t p) {
    if (!review || playing) {
        Refresh();  // the bar goes back to the position shown
        return;
    }
    // A position past the end is clamped: 99 in a match of 40 steps shows 40.
    ShowPosition(std::min(p, review->Steps()));
    Refresh();
}

void ReviewCtrl::OnNext() {
    if (!review || playing) {
        return;
    }
    if (bestShown) {
        ShowPosition(position);  // the ring off, the move as it was played
    }
    if (position >= review->Steps()) {
        return;
    }
    // The coroutine gets its own copy of opened to compare with after its wait.
    auto task = PlayStep(position, opened);  // runs on by itself
    (void)task;
}

void ReviewCtrl::OnPrevious() {
    if (review && !playing && position > 0) {
        StepTo(position - 1);
    }
}

void ReviewCtrl::OnShowBest() {
    if (!review || playing || position == 0 || !review->IsTurning(position - 1)) {
        return;
    }
    // The move judged is the one that led to the position shown: at position 5 that is step 4, and
    // its better move is the one found at position 4.
    const std::optional<rules::MatchStep> best = review->BestAt(position - 1);
    if (!best) {
        return;
    }
    ShowPosition(position - 1);
    // The step is resolved against shown, so ShowPosition must have set the earlier board first.
    // OnNext from here replays the move as it was made.
    if (const auto action = rules::ActionOf(shown, *best)) {
        gridGroupCtrl->SetSelection(shown, *action->Player, best->to);
        Board().SetSelection(shown, false);
        if (PlayerCtrl* view = playerGroupCtrl->GetPlayerCtrl(*action->Player)) {
            view->SetSelection(true);
        }
    }
    // Set after ShowPosition, which clears it, and before Refresh, which reads it for the note and
    // the button.
    bestShown = true;
    Refresh();
}

void ReviewCtrl::OnCopy() {
    if (copyText && code) {
        copyText(*code);
        // Stays until the next Refresh writes the note again.
        SetText(Object(), NOTE_TEXT, Say("COPIED", "Copied"), MUTED);
    }
}

void ReviewCtrl::ShowPosition(size_t p) {
    position = p;
    bestShown = false;
    // The views are made for the start's twelve units in their hand slots, then set as position p has them.
    shown = review->Positions().front();
    // The roster keeps referring to this list, and with no receiver it drops the drags.
    playerGroupCtrl->InitPlayers(shown.Players, nullptr);
    // Assigns into the same object, so the list the roster holds stays in place and the views find
    // their units in it by Id.
    shown = review->Positions()[p];
    Board().Reset();
    // Walks a copy, because Defeat takes views out of playerCtrlList.
    for (PlayerCtrl* view : std::vector<PlayerCtrl*>(playerGroupCtrl->playerCtrlList)) {
        const rules::Player* unit = shown.FindPlayer(view->Player().Id);
        if (unit == nullptr) {
            playerGroupCtrl->Defeat(*view);
            continue;
        }
        // Units still in hand keep the slot InitPlayers gave them; the others are put at once half
        // a unit above their cell.
        if (unit->Status != rules::Player::STATUS::HAND) {
            if (GridCtrl* cell = gridGroupCtrl->GetGridCtrl(unit->Pos())) {
                view->SetPosition(cell->Object().Position() + glm::vec3(0.0f, 0.5f, 0.0f), 0.0f);
            }
            view->ShowHPBar(true);
            if (view->hpBarSlider != nullptr) {
                view->hpBarSlider->SetValue(static_cast<float>(unit->Hp));
            }
        }
    }
    Board().SetAnimationsAndDD(shown, false);
    if (shown.Result) {
        Board().ShowEnding(shown);
    }
}

// Expects shown to be the board before the step. It applies the action, waits for the animation,
// then ends the turn, which makes shown the board after it.
engine::Task<> ReviewCtrl::PlayStep(size_t step, uint64_t when) {
    const auto action = rules::ActionOf(shown, review->Match().steps[step]);
    if (!action) {
        co_return;  // a checked match always has one
    }
    playing = true;
    Board().SetSelection(shown, false);
    PlayerCtrl* view = playerGroupCtrl->GetPlayerCtrl(*action->Player);
    GridCtrl* to = gridGroupCtrl->GetGridCtrl(action->To());
    if (action->Type == ActionType::ATTACK) {
        // The defender and its view are looked up before DoAction, which can remove a killed unit
        // from the state.
        const rules::Player* defender = shown.GetPlayer(action->To());
        const engine::Ref<PlayerCtrl> defenderView(
            defender != nullptr ? playerGroupCtrl->GetPlayerCtrl(*defender) : nullptr);
        // Applied before the animation, since PlayerCtrl::Attack expects the state to hold the
        // victim's new Hp.
        const bool defeated = shown.DoAction(*action);
        co_await Board().ShowAttack(engine::Ref<PlayerCtrl>(view), defenderView, action->To(), defeated,
                                    true);
    } else {
        shown.DoAction(*action);
        if (view != nullptr && to != nullptr) {
            view->SetAnimation(AnimationName::RunFWD, std::nullopt, true);
            Board().ShowMove(*view, *to);
        }
        co_await engine::Delay{std::chrono::milliseconds(500)};
    }
    // If the screen was closed or reopened during the wait, shown, playing and position no longer
    // belong to this step.
    if (when != opened) {
        co_return;
    }
    shown.EndTurn();
    playing = false;
    // The views got here by playing the move, so they are kept and not rebuilt through
    // ShowPosition.
    position = step + 1;
    Board().SetAnimationsAndDD(shown, false);
    if (shown.Result) {
        Board().ShowEnding(shown);
    }
    Refresh();
}

void ReviewCtrl::Update() {
    if (!review || analysing) {
        return;
    }
    // The choice is made anew for each search, so stepping elsewhere changes what is searched
    // next.
    if (const std::optional<size_t> next = review->NextToAnalyse(position)) {
        analysing = true;
        auto task = Analyse(*next, opened);  // runs on by itself
        (void)task;
    }
}

engine::Task<> ReviewCtrl::Analyse(size_t p, uint64_t when) {
    // The search shares ownership of its own copy, so it does not depend on the review staying
    // open.
    auto positionCopy = std::make_shared<const rules::GameState>(review->Positions()[p]);
    auto search = AnalysisSearch(ai::REVIEW_DEPTH, Review::SEED, positionCopy, stop.get_token());
    const std::optional<ai::PositionAnalysis> found = co_await search;
    // Tested before analysing is cleared, as the flag may by now stand for a search of the next
    // review.
    if (when != opened) {
        co_return;
    }
    analysing = false;
    // Without a result the position stays unknown, and NextToAnalyse will offer it again.
    if (found) {
        review->SetAnalysis(p, *found);
    }
    Refresh();
}

void ReviewCtrl::Refresh() {
    if (!review) {
        return;
    }
    engine::SceneObject& root = Object();
    const size_t steps = review->Steps();
    SetText(root, STEP_TEXT,
            position == 0 ? Say("REVIEW_START", "Start")
                          : Say("REVIEW_MOVE", "Move {0} / {1}",
                                {static_cast<int32_t>(position), static_cast<int32_t>(steps)}));
    if (const auto& verdict = review->VerdictAt(position)) {
        SetText(root, VERDICT_TEXT, VerdictText(*verdict), VerdictColor(*verdict));
    } else {
        SetText(root, VERDICT_TEXT, Say("REVIEW_THINKING", "Thinking…"), MUTED);
    }
    // The test for position 0 comes first, because position is unsigned and 0 - 1 would wrap
    // around.
    const bool turning = position > 0 && review->IsTurning(position - 1);
    std::string note;
    if (bestShown) {
        note = Say("REVIEW_BEST", "The computer's move");
    } else if (turning) {
        // Whose standing fell: from winning (a win let slip), else into losing (a loss walked into).
        const rules::Player::TEAM mover = review->Positions()[position - 1].Turn;
        // Verdicts are from the viewer's side, so the sign is flipped when the other team moved: a
        // negative standing before the opponent's move turns positive, meaning the opponent let a
        // win slip. The verdict is present, since IsTurning requires it.
        auto standing = static_cast<int32_t>(review->VerdictAt(position - 1)->standing);
        if (mover != review->You()) {
            standing = -standing;
        }
        note = standing > 0 ? Say("REVIEW_WIN_LET_SLIP", "A win let slip")
                            : Say("REVIEW_LOSS_WALKED_INTO", "A loss walked into");
    }
    SetText(root, NOTE_TEXT, note, ORANGE);
    SetShown(root, SHOW_BEST, turning && !bestShown && review->BestAt(position - 1).has_value());
    SetShown(root, COPY, copyText != nullptr && code.has_value());
    if (engine::SceneObject* barObject = root.Find(BAR)) {
        if (auto* bar = barObject->GetBehaviour<engine::Slider>()) {
            // Set without telling the bar's listeners, as position has already changed.
            bar->SetValueWithoutNotify(static_cast<float>(position));
        }
    }
    RefreshMarks();
}

void ReviewCtrl::RefreshMarks() {
    engine::SceneObject* marks = Object().Find(MARKS);
    if (marks == nullptr) {
        return;
    }
    std::vector<size_t> turning;
    for (size_t s = 0; s < review->Steps(); ++s) {
        if (review->IsTurning(s)) {
            turning.push_back(s);
        }
    }
    if (turning.size() == marksShown) {
        return;  // marks only ever appear, so their count says whether they changed
    }
    marksShown = turning.size();
    for (engine::SceneObject* child : marks->Children()) {
        child->Destroy();
    }
    const float steps = static_cast<float>(std::max<size_t>(review->Steps(), 1));
    for (size_t s : turning) {
        auto& mark = marks->CreateChild("Mark" + std::to_string(s));
        auto* rect = mark.AddBehaviour<engine::RectTransform>();
        // Over the bar at the position after the move.
        const float at = static_cast<float>(s + 1) / steps;
        // In a match of 40 steps, step 9 gets its mark at 10/40, a quarter along the bar.
        rect->anchorMin = rect->anchorMax = glm::vec2(at, 1.0f);
        // The pivot at the bottom centre makes the mark stand above the top edge, centred on its
        // position.
        rect->pivot = glm::vec2(0.5f, 0.0f);
        rect->anchoredPosition = glm::vec2(0.0f, 2.0f);
        rect->sizeDelta = glm::vec2(10.0f, 14.0f);
        auto* image = mark.AddBehaviour<engine::Image>();
        image->color = ORANGE;
        image->cornerRadius = 3.0f;
    }
}

}  // namespace game
