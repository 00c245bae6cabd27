// MainSceneCtrl: a match presented — its start and booking, each turn the Match begins, the computer's
// search on a worker thread, the actions shown on the board, and the end with the result panel.
#include <chrono>
#include <exception>

#include <spdlog/spdlog.h>

#include "ai/Levels.h"
#include "core/Expects.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/SceneObject.h"
#include "game/ComputerTurn.h"
#include "game/EffectGroupCtrl.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/Ledger.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/MatchPanels.h"
#include "game/MultiPlayAI.h"
#include "game/OpponentSearch.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/RemoteText.h"
#include "records/EloRating.h"
#include "rules/RecordJson.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;
using ActionType = rules::Player::Action::TYPE;

// Lets a started task run on by itself.
void Forget(engine::Task<> task) {
    (void)task;
}

}  // namespace

// --- Match start and turn loop ---

void MainSceneCtrl::StartSinglePlay(std::optional<int32_t> level) {
    mode = MODE::Single;
    playingLv = level.value_or(lv);
    EXPECTS(playingLv >= 0 && playingLv < static_cast<int32_t>(LV_NAMES.size()), "a level of LV_NAMES");
    playerAI = ai::MakeLevelPlayerAI(playingLv,
                                     random != nullptr ? std::optional(random->NextBits()) : std::nullopt);
    StartGame(std::nullopt);
    if (multiPlayNotice && session != nullptr) {
        if (relay->IsConnectedAndReady()) {
            OnServiceReady();
        } else if (!session->Closing()) {
            Connect();
        }
        checkNumOfPlayersRoutine.Stop();
        checkNumOfPlayersRoutine = StartRoutine(CheckNumOfPlayersRoutine());
    }
}

std::shared_ptr<Match> MainSceneCtrl::NewMatch() {
    if (match != nullptr && match->Running()) {
        match->On(Match::EVENT::LEFT_BY_TITLE);  // the single-play match left for online play
    }
    gameEndRoutine.Stop();
    auto next = std::make_shared<Match>(gameState);
    Match* raw = next.get();
    next->listener.onTurn = [this, raw] { OnMatchTurn(*raw); };
    next->listener.onPlay = [this, weak = std::weak_ptr<Match>(next)](const Match::Played& played) {
        Forget(ShowOpponentAction(weak.lock(), played));
    };
    next->listener.onDecided = [this, raw] { OnMatchDecided(*raw); };
    next->listener.onEnded = [this, raw](Match::OUTCOME outcome) { OnMatchEnded(*raw, outcome); };
    match = next;
    return next;
}

void MainSceneCtrl::StartGame(const std::optional<std::string>& serializedGameState) {
    std::optional<rules::GameState> initial;
    if (mode == MODE::Multi) {
        if (match == nullptr || match->Phase() != Match::PHASE::CONNECTING || session == nullptr) {
            return;
        }
        if (relay->IsMasterClient()) {
            initial = session->TakePendingInitial();
        } else if (serializedGameState) {
            initial = session->TakeInitialState(*serializedGameState);
        }
        if (!initial) {
            return;  // refused (the match has heard), or nothing yet to start from
        }
    } else {
        if (mode == MODE::Single) {
            NewMatch();
        } else if (match != nullptr && match->Running()) {
            match->On(Match::EVENT::LEFT_BY_TITLE);
        }
        initial = random != nullptr ? rules::GameState(*random) : rules::GameState();
    }
    gameEndRoutine.Stop();
    Board().Reset();
    resultNotice.reset();
    retiredGameState = std::move(gameState);
    gameState = std::make_shared<rules::GameState>(std::move(*initial));
    if (mode == MODE::Tutorial) {
        playerGroupCtrl->InitPlayers(gameState->Players, this);
        ChangeAudioClip(bgms.size() > BGM_GAME ? bgms[BGM_GAME] : nullptr);
        return;
    }
    previousRating = rating;
    otherPlayerRating.reset();
    std::optional<net::PlayerInfo> opponent;
    if (mode == MODE::Multi) {
        opponent = session->Opponent();
        if (opponent) {
            const auto claimed = opponent->properties.find(PLAYER_CUSTOM_PROPERTY_RATING);
            if (claimed != opponent->properties.end() && IsValidRating(claimed->second)) {
                otherPlayerRating = claimed->second;
            }
        }
    }
    hintsUsed = 0;
    hintedTurn.reset();
    lastHint.reset();
    overlayCanvasCtrl->ShowHintButton(mode == MODE::Single);
    Ledger booking(histories, rating, MatchHistoryName(), otherPlayerRating);
    Save();
    if (mode != MODE::Multi) {
        ShowBattleInfo(*overlayCanvasCtrl, nickname,
                       std::string("AI (") + LV_ABBREVIATED_NAMES[playingLv] + ")", std::nullopt,
                       std::nullopt, std::nullopt);
    } else if (opponent) {
        ShowBattleInfo(*overlayCanvasCtrl, FitRemoteText(nickname), FitRemoteText(opponent->nickname),
                       previousRating, otherPlayerRating, TIME_LIMIT_IN_SECONDS);
    }
    playerGroupCtrl->InitPlayers(gameState->Players, this);
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                          OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO);
    ChangeAudioClip(bgms.size() > BGM_GAME ? bgms[BGM_GAME] : nullptr);
    match->Begin(std::move(booking));
}

void MainSceneCtrl::OnMatchTurn(Match& which) {
    if (&which != match.get()) {
        return;
    }
    const bool mine = which.Phase() == Match::PHASE::MY_TURN;
    scene = mine ? SCENE::PLAYER_TURN : SCENE::OPPOSITE_TURN;
    overlayCanvasCtrl->SetHintUsable(mine);
    SetAnimationsAndDD();
    // The board takes no drop outside the person's turn (no unit can be dragged then), but the ✕ stays
    // at hand on either side's turn: the computer's search or the other device's 20 s.
    SetInput(true);
    if (mode == MODE::Multi) {
        if (mine) {
            session->MyTurnBegan();
        } else {
            session->OthersTurnBegan();
        }
    } else if (!mine) {
        Forget(RunAI());
    }
}

void MainSceneCtrl::EndTurn(const std::optional<rules::GameResult>& timeout) {
    if (match == nullptr) {
        return;
    }
    if (!timeout) {
        match->ActionShown();
    } else {
        match->On(timeout->Team == TEAM::PLAYER ? Match::EVENT::OPPONENT_LOST : Match::EVENT::MY_TIME_OUT);
    }
}

engine::Routine MainSceneCtrl::GameEndRoutine() {
    const std::shared_ptr<Match> ended = match;
    // The action that decided (or the one shown when the match ended) plays out first.
    co_await engine::WaitUntil{[this] { return actionsShown == 0; }};
    if (const double rest = Board().SequenceEndsAt() - Board().Now(); rest > 0.0) {
        co_await engine::WaitForSeconds{static_cast<float>(rest)};
    }
    Board().ShowEnding(*gameState);
    // An ending decided off the board (a time-out, a departure, no action) has nothing to hold.
    if (gameState->Result->Type != rules::GameResult::TYPE::UNDEFINED) {
        co_await engine::WaitForSeconds{GAME_END_HOLD_SECONDS};
    }
    SetInput(true);
    ShowGameEnd();
    ended->Close();
}

BoardShow& MainSceneCtrl::Board() {
    board.Attach(*gridGroupCtrl, *playerGroupCtrl, GetEngine().Clock());
    return board;
}

engine::Task<> MainSceneCtrl::RunAI() {
    co_await PlayComputerTurn(playerAI, match);
}

engine::Task<> MainSceneCtrl::ShowOpponentAction(std::shared_ptr<Match> which, Match::Played played) {
    ++actionsShown;
    // The person's move or attack plays out first, then a short pause, however quick the decision.
    if (const double rest = Board().SequenceEndsAt() + OPPONENT_PAUSE_SECONDS - Board().Now(); rest > 0.0) {
        co_await engine::Delay{std::chrono::milliseconds(static_cast<int64_t>(rest * 1000.0) + 1)};
    }
    SetSelection(false);
    PlayerCtrl* view = Board().ViewById(played.unitId);
    GridCtrl* to = gridGroupCtrl->GetGridCtrl(played.to);
    if (view == nullptr || to == nullptr) {
        spdlog::error("the opponent's unit {} has no view; its action is not shown", played.unitId);
    } else if (played.type == ActionType::ATTACK) {
        co_await Board().ShowAttack(
            engine::Ref<PlayerCtrl>(view),
            engine::Ref<PlayerCtrl>(played.defenderId ? Board().ViewById(*played.defenderId) : nullptr),
            played.to, played.defeated, true);
    } else {
        view->SetAnimation(AnimationName::RunFWD, std::nullopt, true);
        Board().ShowMove(*view, *to);
    }
    --actionsShown;
    if (which != nullptr) {
        which->ActionShown();  // ignored by a match that has moved on
    }
}

void MainSceneCtrl::OnHint() {
    if (mode != MODE::Single || match == nullptr || match->Phase() != Match::PHASE::MY_TURN ||
        hintSearching) {
        return;  // the person's turn against the computer only, one search at a time
    }
    Forget(ShowHint(match));
}

engine::Task<> MainSceneCtrl::ShowHint(std::shared_ptr<Match> which) {
    hintSearching = true;
    hintSearch = ai::MakeLevelPlayerAI(HINT_LEVEL,
                                       random != nullptr ? std::optional(random->NextBits()) : std::nullopt);
    const int32_t turn = which->TurnNumber();
    // Its own copy, as the computer's search has: the worker shares nothing with the frames.
    const auto copy = std::make_shared<const rules::GameState>(which->State()->DeepCopy());
    std::optional<rules::Player::Action> found;
    try {
        auto search = OpponentSearch(hintSearch, copy, which->Token());
        found = co_await search;
    } catch (const std::exception& e) {
        spdlog::error("the hint's search failed: {}", e.what());
    }
    hintSearching = false;
    // Only for the turn it was asked in: a drop, a quit or a new match meanwhile takes nothing of it.
    if (!found || which != match || which->Phase() != Match::PHASE::MY_TURN || which->TurnNumber() != turn) {
        co_return;
    }
    const rules::Player* unit = gameState->FindPlayer(found->Player->Id);
    PlayerCtrl* view = unit != nullptr ? playerGroupCtrl->GetPlayerCtrl(*unit) : nullptr;
    GridCtrl* cell = gridGroupCtrl->GetGridCtrl(found->To());
    if (view == nullptr || cell == nullptr) {
        co_return;
    }
    if (hintedTurn != turn) {
        ++hintsUsed;
        hintedTurn = turn;
    }
    lastHint = Hint{unit->Id, found->To(), found->Type};
    // The unit to act wears the ring alone; the cell it would go to or attack is marked.
    SetSelection(false);
    view->SetSelection(true);
    gridGroupCtrl->ResetSelection();
    cell->SetSelection(gridGroupCtrl->Object().Find(found->Type == ActionType::ATTACK
                                                        ? GridGroupCtrl::EFFECT_MIDDLE_ATTACK
                                                        : GridGroupCtrl::EFFECT_MIDDLE_MOVE));
}

// --- Move and attack execution ---

void MainSceneCtrl::MoveUnit(PlayerCtrl& playerCtrl, GridCtrl& to) {
    gameState->DoAction(rules::Player::Action(ActionType::MOVE, playerCtrl.Player(), to.Pos()));
    Board().ShowMove(playerCtrl, to);
}

void MainSceneCtrl::MoveUnit(int32_t playerIndex, TEAM team, rules::Point to) {
    PlayerCtrl* view = Board().ViewOf(*gameState, playerIndex, team);
    GridCtrl* cell = gridGroupCtrl->GetGridCtrl(to);
    if (view != nullptr && cell != nullptr) {
        MoveUnit(*view, *cell);
    }
}

engine::Task<> MainSceneCtrl::Attack(PlayerCtrl& playerCtrl, GridCtrl& to, bool runAnimation) {
    const engine::Ref<PlayerCtrl> attacker(&playerCtrl);
    const rules::Point target = to.Pos();
    if (runAnimation) {
        playerCtrl.SetAnimation(AnimationName::RunFWD, std::nullopt, true);
        co_await engine::Delay{std::chrono::milliseconds(500)};
        if (!attacker) {
            co_return;
        }
    }
    const rules::Player* defender = gameState->GetPlayer(target);
    const engine::Ref<PlayerCtrl> defenderView(defender != nullptr ? playerGroupCtrl->GetPlayerCtrl(*defender)
                                                                   : nullptr);
    const bool defeated =
        gameState->DoAction(rules::Player::Action(ActionType::ATTACK, attacker->Player(), target));
    co_await Board().ShowAttack(attacker, defenderView, target, defeated, false);
}

void MainSceneCtrl::Attack(int32_t playerIndex, TEAM team, rules::Point to, bool runAnimation) {
    PlayerCtrl* view = Board().ViewOf(*gameState, playerIndex, team);
    GridCtrl* cell = gridGroupCtrl->GetGridCtrl(to);
    if (view != nullptr && cell != nullptr) {
        Forget(Attack(*view, *cell, runAnimation));
    }
}

// --- Game end ---

records::HistorySet::History& MainSceneCtrl::MatchHistory() {
    // Returns a reference into the histories, so changes made by StartGame and EndGame reach the
    // stored record directly.
    return histories[MatchHistoryName()];
}

std::string MainSceneCtrl::MatchHistoryName() const {
    // Goes by the level being played, not the one chosen in the menu, so a later change of the
    // choice does not move the match to another record.
    return mode == MODE::Multi ? MULTI_NAME : LV_NAMES[playingLv];
}

void MainSceneCtrl::OnMatchDecided(Match& which) {
    if (&which != match.get()) {
        return;
    }
    const std::optional<Match::EVENT> by = which.EndedBy();
    if ((by == Match::EVENT::OPPONENT_LEFT || by == Match::EVENT::OPPONENT_LOST) && mode == MODE::Multi &&
        gameState->Result->Team == TEAM::PLAYER &&
        gameState->Result->Type == rules::GameResult::TYPE::UNDEFINED) {
        resultNotice = "OPPONENT_LEFT";
    }
    const bool dropout = by == Match::EVENT::EXIT;
    overlayCanvasCtrl->SetHintUsable(false);
    EndGame(dropout);
    if (dropout) {
        which.Close();
        OnBackHome();  // no result panel, no poses; the title says what the quit cost
        const records::HistorySet::History& booked = MatchHistory();
        overlayCanvasCtrl->SetTitleNotice(
            Localization::GetLocalizedString(
                STRING_TABLE_NAME, "QUIT_COUNTED",
                {OverlayCanasCtrl::HistoryTitle(MatchHistoryName()), booked.Win(), booked.Lose()})
                .value_or(""));
        return;
    }
    // A question opened over the match (the ✕'s) has nothing left to ask.
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG, std::nullopt);
    // The record is settled at once; the board shows the ending before the panel covers it.
    gameEndRoutine.Stop();
    gameEndRoutine = StartRoutine(GameEndRoutine());
}

void MainSceneCtrl::OnMatchEnded(Match& which, Match::OUTCOME outcome) {
    Save();  // the booking's settlement, if it had one
    if (&which != match.get() || outcome != Match::OUTCOME::BREAK) {
        return;  // a search abandoned (the session shows what follows), or a match left for another
    }
    // Nothing of the match counts; the "connection broken" dialog leads back to the title.
    scene = SCENE::GAME_END;
    Board().SetDragHandlers(false);
    SetInput(true);
    LeaveWithDialog("CONNECTION_BROKEN");
}

void MainSceneCtrl::EndGame(bool dropout) {
    scene = SCENE::GAME_END;
    Disconnect(dropout);
    checkNumOfPlayersRoutine.Stop();
    // No unit behind the result panel or the title may be dragged any more.
    Board().SetDragHandlers(false);
    Save();
}

void MainSceneCtrl::ShowGameEnd() {
    ShowResultPanel(*overlayCanvasCtrl, *effectGroupCtrl, *gameState->Result, resultNotice,
                    MatchHistoryName(), MatchHistory());
    ShowRematch();
    // Online, what the match did to the rating (settled already); against the computer, the hints.
    const std::optional<Ledger>& booking = match != nullptr ? match->Booking() : std::nullopt;
    overlayCanvasCtrl->ShowRatingChange(mode == MODE::Multi && booking && booking->OpponentRating()
                                            ? RatingChangeText(booking->PreviousRating(), rating)
                                            : "");
    overlayCanvasCtrl->ShowHintsUsed(
        mode == MODE::Single
            ? Localization::GetLocalizedString(STRING_TABLE_NAME, "HINTS_USED", {hintsUsed}).value_or("")
            : "");
}

void MainSceneCtrl::OnViewBoard() {
    if (scene != SCENE::GAME_END) {
        return;
    }
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_GAME_END, std::nullopt);
    overlayCanvasCtrl->SetBoardView(true);
}

void MainSceneCtrl::OnBoardViewed() {
    overlayCanvasCtrl->SetBoardView(false);
    if (scene == SCENE::GAME_END) {
        overlayCanvasCtrl->TransitCanvasGroup(std::nullopt, OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
    }
}

void MainSceneCtrl::OnNextGame() {
    // A second tap while the result panel fades out must not start (and book) a second match.
    if (scene != SCENE::GAME_END) {
        return;
    }
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
    overlayCanvasCtrl->SetBoardView(false);
    NextGame();
}

void MainSceneCtrl::NextGame() {
    if (mode == MODE::Single && lv == playingLv) {
        StartSinglePlay(std::nullopt);
        return;
    }
    if (mode == MODE::Multi && relay != nullptr) {
        StartMultiPlay();
        return;
    }
    OnBackHome();
}

void MainSceneCtrl::OnBackHome() {
    if (session != nullptr) {
        session->LeaveRematch();
    }
    scene = SCENE::TITLE;
    overlayCanvasCtrl->SetBoardView(false);
    SetInput(true);  // also when the match was left during the computer's turn
    overlayCanvasCtrl->SetLv(lv);
    overlayCanvasCtrl->SetMultiPlayNotice(multiPlayNotice);
    overlayCanvasCtrl->SetNickname(nickname);
    overlayCanvasCtrl->SetRating(rating);
    overlayCanvasCtrl->SetTitleNotice("");
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
    effectGroupCtrl->ShowEffect(EffectGroupCtrl::EFFECT_BLOSSOM);
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                          OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
    ChangeAudioClip(bgms.size() > BGM_TITLE ? bgms[BGM_TITLE] : nullptr);
}

void MainSceneCtrl::OnExitGame() {
    if (match == nullptr || !match->Running()) {
        // The match was decided behind the question: the question goes, the result stays.
        spdlog::warn("exit asked while no match is running");
        overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG, std::nullopt);
        return;
    }
    // The match is lost; a search still running for it is told to stop, its answer dropped.
    match->On(Match::EVENT::EXIT);
}

void MainSceneCtrl::SetInput(bool enabled) {
    // Acts on the whole event system, so taps on the menus and panels stop along with the dragging
    // of units.
    eventSystem->SetEnabled(enabled);
}

}  // namespace game
