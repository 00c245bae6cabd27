// MainSceneCtrl: the match — its start, the turn loop with the opponent's search on a worker thread,
// moves and attacks on the rules and the board together, and the end with the result panel.
#include <algorithm>
#include <chrono>
#include <exception>

#include <spdlog/spdlog.h>

#include "ai/Levels.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/SceneObject.h"
#include "game/DragDrop3D.h"
#include "game/EffectGroupCtrl.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/MultiPlayAI.h"
#include "game/OpponentSearch.h"
#include "game/OverlayCanasCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "game/RemoteText.h"
#include "records/EloRating.h"
#include "rules/Expects.h"
#include "rules/RecordJson.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;
using ActionType = rules::Player::Action::TYPE;

// A unit's glide to its cell.
constexpr float MOVE_SECONDS = 0.5f;

// Lets a started task run on by itself.
void Forget(engine::Task<> task) {
    (void)task;
}

std::optional<std::string> Text(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, {});
}

}  // namespace

// --- Match start and turn loop ---

void MainSceneCtrl::StartSinglePlay(std::optional<int32_t> level) {
    mode = MODE::Single;
    multiPlayGameEnd = true;
    playingLv = level.value_or(lv);
    EXPECTS(playingLv >= 0 && playingLv < static_cast<int32_t>(LV_NAMES.size()), "a level of LV_NAMES");
    playerAI = ai::MakeLevelPlayerAI(playingLv,
                                     random != nullptr ? std::optional(random->NextBits()) : std::nullopt);
    StartGame(std::nullopt);
    if (multiPlayNotice && relay != nullptr) {
        if (relay->IsConnectedAndReady()) {
            OnServiceReady();
        } else if (!closingConnection) {
            Connect();
        }
        checkNumOfPlayersRoutine.Stop();
        checkNumOfPlayersRoutine = StartRoutine(CheckNumOfPlayersRoutine());
    }
}

void MainSceneCtrl::StartGame(const std::optional<std::string>& serializedGameState) {
    std::shared_ptr<rules::GameState> next;
    if (mode == MODE::Multi && !relay->IsMasterClient()) {
        if (!serializedGameState) {
            return;  // the joiner starts with the host's state
        }
        rules::Parsed<rules::GameState> initial = MultiPlayAI::ReadInitialState(*serializedGameState);
        if (!initial) {
            BreakMatch(
                fmt::format("the initial state of #{} was refused: {}", opponentActor, initial.Error()));
            return;
        }
        next = std::make_shared<rules::GameState>(std::move(initial).Value());
    } else {
        next = random != nullptr ? std::make_shared<rules::GameState>(*random)
                                 : std::make_shared<rules::GameState>();
    }
    if (mode == MODE::Multi && relay->IsMasterClient() &&
        !SendEvent(MultiPlayAI::EVENT_CODE_INIT, nlohmann::json::array({rules::ToText(*next)}))) {
        ShowConnectionFailed();
        return;
    }
    gameEndRoutine.Stop();
    gridGroupCtrl->ResetSelection();  // the last match's deciding cells
    sequenceEndsAt = Now();
    lastFallenAt.reset();
    retiredGameState = std::move(gameState);
    gameState = std::move(next);
    resultNotice.reset();
    if (mode == MODE::Multi) {
        multiPlayGameEnd = false;
        if (MultiPlayAI* remote = RemoteOpponent()) {
            remote->opponentActor = opponentActor;
        }
        records::HistorySet::History& history = MatchHistory();
        history.SetLose(history.Lose() + 1);
        const auto& others = relay->OtherPlayers();
        const auto opponent = std::find_if(
            others.begin(), others.end(), [&](const net::PlayerInfo& p) { return p.actor == opponentActor; });
        otherPlayerRating.reset();
        if (opponent != others.end()) {
            const auto claimed = opponent->properties.find(PLAYER_CUSTOM_PROPERTY_RATING);
            if (claimed != opponent->properties.end() && IsValidRating(claimed->second)) {
                otherPlayerRating = claimed->second;
            }
        }
        previousRating = rating;
        if (otherPlayerRating) {
            rating = records::EloRating::GetRating(rating, *otherPlayerRating,
                                                   records::EloRating::GAME_RESULT::LOSE)
                         .first;
        }
        Save();
        if (opponent != others.end()) {
            overlayCanvasCtrl->ShowNicknames(FitRemoteText(nickname), FitRemoteText(opponent->nickname));
            overlayCanvasCtrl->ShowRatings(
                std::to_string(previousRating),
                otherPlayerRating ? std::optional<std::string>(std::to_string(*otherPlayerRating))
                                  : std::nullopt);
            overlayCanvasCtrl->ShowTime(TEAM::PLAYER, TIME_LIMIT_IN_SECONDS, TIME_LIMIT_IN_SECONDS);
            overlayCanvasCtrl->ShowTime(TEAM::ENEMY, TIME_LIMIT_IN_SECONDS, TIME_LIMIT_IN_SECONDS);
        }
    } else if (mode == MODE::Single) {
        records::HistorySet::History& history = MatchHistory();
        history.SetLose(history.Lose() + 1);
        Save();
        overlayCanvasCtrl->ShowNicknames(nickname,
                                         std::string("AI (") + LV_ABBREVIATED_NAMES[playingLv] + ")");
        overlayCanvasCtrl->ShowRatings(std::nullopt, std::nullopt);
        overlayCanvasCtrl->ShowTime(TEAM::PLAYER, std::nullopt, std::nullopt);
        overlayCanvasCtrl->ShowTime(TEAM::ENEMY, std::nullopt, std::nullopt);
    }
    playerGroupCtrl->InitPlayers(gameState->Players, this);
    if (mode != MODE::Tutorial) {
        overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                              OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO);
        NextTurn();
    }
    ChangeAudioClip(bgms.size() > BGM_GAME ? bgms[BGM_GAME] : nullptr);
}

void MainSceneCtrl::NextTurn() {
    scene = gameState->Turn == TEAM::PLAYER ? SCENE::PLAYER_TURN : SCENE::OPPOSITE_TURN;
    SetAnimationsAndDD();
    if (gameState->Turn != TEAM::PLAYER) {
        Forget(RunAI());
        return;
    }
    // The person's turn in single play waits, without a time limit, for a drag; online it is timed,
    // and the other side shows the time from the turn's start.
    if (mode == MODE::Multi) {
        gameTimerRoutine.Stop();
        gameTimerRoutine = StartRoutine(TimerRoutine(TEAM::PLAYER));
        SendEvent(MultiPlayAI::EVENT_CODE_START_TURN,
                  nlohmann::json::array({MultiPlayAI::TurnNumber(*gameState)}));
    }
}

void MainSceneCtrl::EndTurn(const std::optional<rules::GameResult>& timeout) {
    if (mode == MODE::Multi) {
        gameTimerRoutine.Stop();
    }
    if (timeout) {
        gameState->Result = *timeout;
    } else {
        gameState->EndTurn();
    }
    if (!gameState->Result) {
        NextTurn();
        return;
    }
    // The record is settled at once; the board shows the ending before the panel covers it.
    EndGame(false);
    gameEndRoutine.Stop();
    gameEndRoutine = StartRoutine(GameEndRoutine());
}

engine::Routine MainSceneCtrl::GameEndRoutine() {
    const rules::GameState* match = gameState.get();
    if (const double rest = sequenceEndsAt - Now(); rest > 0.0) {
        co_await engine::WaitForSeconds{static_cast<float>(rest)};
    }
    if (gameState.get() != match) {
        co_return;
    }
    const rules::GameResult& result = *gameState->Result;
    if (result.Type != rules::GameResult::TYPE::DRAW) {
        for (const rules::Player& unit : gameState->Players) {
            if (PlayerCtrl* view = playerGroupCtrl->GetPlayerCtrl(unit)) {
                const bool winner = result.Team && unit.Team == *result.Team;
                view->SetAnimation(winner ? AnimationName::Victory : AnimationName::Die, std::nullopt, true);
            }
        }
    }
    if (result.Type == rules::GameResult::TYPE::THREE_MARKS && result.ThreeMarks) {
        gridGroupCtrl->ShowDeciding({result.ThreeMarks->begin(), result.ThreeMarks->end()});
    } else if (result.Type == rules::GameResult::TYPE::NUM_OF_UNITS && lastFallenAt) {
        gridGroupCtrl->ShowDeciding({*lastFallenAt});
    }
    // An ending decided off the board (a time-out, a departure, no action) has nothing to hold.
    if (result.Type != rules::GameResult::TYPE::UNDEFINED) {
        co_await engine::WaitForSeconds{GAME_END_HOLD_SECONDS};
        if (gameState.get() != match) {
            co_return;
        }
    }
    SetInput(true);
    ShowGameEnd();
}

double MainSceneCtrl::Now() const {
    return GetEngine().Clock().Time();
}

engine::Task<> MainSceneCtrl::RunAI() {
    SetInput(false);
    const rules::GameState* match = gameState.get();
    const int32_t turn = MultiPlayAI::TurnNumber(*gameState);
    const std::optional<rules::Player::Action> action = co_await RunAITask(playerAI);
    // The person's move or attack plays out first, then a short pause, however quick the decision.
    if (const double rest = sequenceEndsAt + OPPONENT_PAUSE_SECONDS - Now();
        action && rest > 0.0 && gameState.get() == match) {
        co_await engine::Delay{std::chrono::milliseconds(static_cast<int64_t>(rest * 1000.0) + 1)};
    }
    if (gameState.get() != match || scene != SCENE::OPPOSITE_TURN) {
        // The match was left while the opponent thought: its decision is dropped.
        if (scene == SCENE::TITLE || scene == SCENE::GAME_END) {
            SetInput(true);
        }
        co_return;
    }
    SetSelection(false);
    PlayerCtrl* view =
        action && !gameState->Result ? playerGroupCtrl->GetPlayerCtrl(*action->Player) : nullptr;
    GridCtrl* to = action ? gridGroupCtrl->GetGridCtrl(action->To()) : nullptr;
    if (view != nullptr && to != nullptr) {
        if (action->Type == ActionType::ATTACK) {
            co_await Attack(*view, *to, true);
        } else {
            view->SetAnimation(AnimationName::RunFWD, std::nullopt, true);
            MoveUnit(*view, *to);
        }
        if (gameState.get() != match || scene != SCENE::OPPOSITE_TURN ||
            MultiPlayAI::TurnNumber(*gameState) != turn) {
            co_return;  // the turn was ended meanwhile (the match was left or broken off)
        }
        // A connection lost while the move was shown has marked the match lost: that result stands.
        EndTurn(gameState->Result ? std::optional<rules::GameResult>(*gameState->Result) : std::nullopt);
    } else {
        if (action && !gameState->Result) {
            spdlog::error("the opponent's unit {} has no view; its turn counts as no action",
                          action->Player->Id);
        }
        // None: a result already recorded (a lost connection) stands as a loss; otherwise the opponent
        // could not act, and the person wins.
        EndTurn(rules::GameResult(gameState->Result ? TEAM::ENEMY : TEAM::PLAYER,
                                  rules::GameResult::TYPE::UNDEFINED, std::nullopt));
    }
    if (scene != SCENE::GAME_END) {
        SetInput(true);  // at the end of a match the result panel brings it back
    }
}

engine::Task<std::optional<rules::Player::Action>> MainSceneCtrl::RunAITask(
    std::shared_ptr<ai::BasePlayerAI> opponent) {
    cancellationTokenSource = std::stop_source{};
    const std::stop_token token = cancellationTokenSource->get_token();
    if (auto* remote = dynamic_cast<MultiPlayAI*>(opponent.get())) {
        // The remote person's action is awaited on the main thread: no worker waits for the network.
        const rules::GameState* match = gameState.get();
        auto wait = remote->Wait(*gameState, token);
        const std::optional<rules::ActionRecord> record = co_await wait;
        const rules::Player* live =
            record && gameState.get() == match ? gameState->FindPlayer(record->Unit.Id) : nullptr;
        if (live == nullptr) {
            co_return std::nullopt;
        }
        co_return rules::Player::Action(record->Type, *live, rules::Point{record->X, record->Y});
    }
    // The worker searches its own deep copy, made here on the main thread: it shares nothing with the
    // frame loop, and the copy lives in this frame until the action has been mapped to the live units.
    const auto copy = std::make_shared<const rules::GameState>(gameState->DeepCopy());
    std::optional<rules::Player::Action> found;
    try {
        // A named awaiter: g++ 12 mishandles the temporary of `found = co_await RunOnWorker(...)`.
        auto search = OpponentSearch(opponent, copy, token);
        found = co_await search;
    } catch (const std::exception& e) {
        spdlog::error("the opponent's search failed: {}; its turn counts as no action", e.what());
        co_return std::nullopt;
    } catch (...) {
        spdlog::error("the opponent's search failed; its turn counts as no action");
        co_return std::nullopt;
    }
    if (!found) {
        co_return std::nullopt;
    }
    const rules::Player* live = gameState->FindPlayer(found->Player->Id);
    if (live == nullptr) {
        spdlog::error("the opponent chose unit {}, which is not in the match; its turn counts as no action",
                      found->Player->Id);
        co_return std::nullopt;
    }
    co_return rules::Player::Action(found->Type, *live, found->To());
}

// --- Move and attack execution ---

void MainSceneCtrl::MoveUnit(PlayerCtrl& playerCtrl, GridCtrl& to) {
    gameState->DoAction(rules::Player::Action(ActionType::MOVE, playerCtrl.Player(), to.Pos()));
    playerCtrl.SetPosition(to.Object().Position() + glm::vec3(0.0f, 0.5f, 0.0f), MOVE_SECONDS);
    sequenceEndsAt = std::max(sequenceEndsAt, Now() + MOVE_SECONDS);
    lastFallenAt.reset();
    playerCtrl.ShowHPBar(true);
    playerCtrl.SetAnimation(AnimationName::IdleBattle, std::nullopt, true);
}

void MainSceneCtrl::MoveUnit(int32_t playerIndex, TEAM team, rules::Point to) {
    PlayerCtrl* view = ViewOf(playerIndex, team);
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
    if (defenderView) {
        co_await attacker->Attack(*defenderView);
    }
    if (defeated && defenderView) {
        playerGroupCtrl->Defeat(*defenderView);
    }
    sequenceEndsAt = std::max(sequenceEndsAt, Now());
    lastFallenAt = defeated ? std::optional<rules::Point>(target) : std::nullopt;
    if (attacker) {
        attacker->SetAnimation(AnimationName::IdleBattle, std::nullopt, true);
    }
}

void MainSceneCtrl::Attack(int32_t playerIndex, TEAM team, rules::Point to, bool runAnimation) {
    PlayerCtrl* view = ViewOf(playerIndex, team);
    GridCtrl* cell = gridGroupCtrl->GetGridCtrl(to);
    if (view != nullptr && cell != nullptr) {
        Forget(Attack(*view, *cell, runAnimation));
    }
}

PlayerCtrl* MainSceneCtrl::ViewOf(int32_t playerIndex, TEAM team) const {
    int32_t index = 0;
    for (const rules::Player& unit : gameState->Players) {
        if (unit.Team == team && index++ == playerIndex) {
            return playerGroupCtrl->GetPlayerCtrl(unit);
        }
    }
    spdlog::error("no unit {} of team {}", playerIndex, static_cast<int32_t>(team));
    return nullptr;
}

// --- Game end ---

records::HistorySet::History& MainSceneCtrl::MatchHistory() {
    return histories[MatchHistoryName()];
}

std::string MainSceneCtrl::MatchHistoryName() const {
    return mode == MODE::Multi ? MULTI_NAME : LV_NAMES[playingLv];
}

void MainSceneCtrl::EndGame(bool dropout) {
    scene = SCENE::GAME_END;
    gameTimerRoutine.Stop();
    if (cancellationTokenSource) {
        cancellationTokenSource->request_stop();
    }
    Disconnect(dropout);
    checkNumOfPlayersRoutine.Stop();
    // Every way a match ends comes here; its records are settled once.
    if (settledMatch == gameState.get()) {
        return;
    }
    settledMatch = gameState.get();
    // No unit behind the result panel or the title may be dragged any more.
    SetDragHandlers(false);
    const rules::GameResult& result = *gameState->Result;
    records::HistorySet::History& history = MatchHistory();
    const bool won = result.Team == TEAM::PLAYER;
    const bool draw = !result.Team;
    if (won) {
        history.SetWin(history.Win() + 1);
    }
    if (won || draw) {
        history.SetLose(history.Lose() - 1);
    }
    if (mode == MODE::Multi && otherPlayerRating && (won || draw)) {
        rating = records::EloRating::GetRating(
                     previousRating, *otherPlayerRating,
                     won ? records::EloRating::GAME_RESULT::WIN : records::EloRating::GAME_RESULT::DRAW)
                     .first;
    }
    const char* outcome = won ? "won" : draw ? "draw" : "lost";
    spdlog::info("match over: {} ({}: {} won, {} lost; rating {})", outcome, MatchHistoryName(),
                 history.Win(), history.Lose(), rating);
    Save();
}

void MainSceneCtrl::ShowGameEnd() {
    const rules::GameResult& result = *gameState->Result;
    using TYPE = rules::GameResult::TYPE;
    std::optional<std::string> title;
    std::optional<std::string> detail;
    if (!result.Team) {
        title = Text("DRAW");
        detail = DRAW_DETAIL;
    } else if (*result.Team == TEAM::PLAYER) {
        effectGroupCtrl->ShowEffect(EffectGroupCtrl::EFFECT_CONFETTI);
        title = Text("WIN");
        detail = Text(result.Type == TYPE::THREE_MARKS    ? "RESULT_WIN_THREE_MARKS"
                      : result.Type == TYPE::NUM_OF_UNITS ? "RESULT_WIN_NUM_OF_UNITS"
                      : resultNotice                      ? resultNotice->c_str()
                                                          : "RESULT_WIN_OTHERS");
    } else {
        effectGroupCtrl->ShowEffect(EffectGroupCtrl::EFFECT_RAIN);
        title = Text("LOSE");
        detail = Text(result.Type == TYPE::THREE_MARKS    ? "RESULT_LOSE_THREE_MARKS"
                      : result.Type == TYPE::NUM_OF_UNITS ? "RESULT_LOSE_NUM_OF_UNITS"
                                                          : "RESULT_LOSE_OTHERS");
    }
    overlayCanvasCtrl->ShowGameEnd(title, detail, MatchHistoryName(), MatchHistory());
    overlayCanvasCtrl->TransitCanvasGroup(std::nullopt, OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
}

void MainSceneCtrl::OnNextGame() {
    // A second tap while the result panel fades out must not start (and book) a second match.
    if (scene != SCENE::GAME_END) {
        return;
    }
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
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
    scene = SCENE::TITLE;
    overlayCanvasCtrl->SetLv(lv);
    overlayCanvasCtrl->SetMultiPlayNotice(multiPlayNotice);
    overlayCanvasCtrl->SetNickname(nickname);
    overlayCanvasCtrl->SetRating(rating);
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
    effectGroupCtrl->ShowEffect(EffectGroupCtrl::EFFECT_BLOSSOM);
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                          OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
    ChangeAudioClip(bgms.size() > BGM_TITLE ? bgms[BGM_TITLE] : nullptr);
}

void MainSceneCtrl::OnExitGame() {
    if (scene != SCENE::PLAYER_TURN && scene != SCENE::OPPOSITE_TURN) {
        spdlog::warn("exit asked while no match is running");
        return;
    }
    gameTimerRoutine.Stop();
    // A search still running for the match left is told to stop; its answer is dropped anyway.
    if (cancellationTokenSource) {
        cancellationTokenSource->request_stop();
    }
    gameState->Result = rules::GameResult(TEAM::ENEMY, rules::GameResult::TYPE::UNDEFINED, std::nullopt);
    EndGame(true);
    OnBackHome();
}

void MainSceneCtrl::SetInput(bool enabled) {
    eventSystem->SetEnabled(enabled);
}

}  // namespace game
