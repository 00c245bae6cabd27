// MainSceneCtrl: the person's drag and drop of units, and the poses, drag handlers and highlights
// prepared at the start of every turn.
#include <spdlog/spdlog.h>

#include "engine/EventSystem.h"
#include "engine/SceneObject.h"
#include "game/DragDrop3D.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/MainSceneCtrl.h"
#include "game/MultiPlayAI.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"
#include "rules/Const.h"
#include "rules/RecordJson.h"

namespace game {

namespace {

using STATUS = rules::Player::STATUS;
using TEAM = rules::Player::TEAM;

void Forget(engine::Task<> task) {
    (void)task;
}

}  // namespace

PlayerCtrl* MainSceneCtrl::DraggedView(const engine::PointerEventData& eventData) const {
    engine::SceneObject* dragged =
        eventData.pointerDrag != nullptr ? eventData.pointerDrag : eventData.pointerPress;
    return dragged != nullptr ? dragged->GetBehaviourInParent<PlayerCtrl>() : nullptr;
}

void MainSceneCtrl::OnBeginUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    (void)position;
    if (PlayerCtrl* view = DraggedView(eventData)) {
        view->SetAnimation(AnimationName::RunFWD, std::nullopt, true);
    }
    SetSelection(false);
}

void MainSceneCtrl::OnUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    PlayerCtrl* view = DraggedView(eventData);
    if (view == nullptr || gameState == nullptr) {
        return;
    }
    const GridCtrl* cell =
        gridGroupCtrl->GetNearestGrid(position, rules::Const::PLAYER_GRID_COLLIDE_THRESHOLD);
    gridGroupCtrl->SetSelection(*gameState, view->Player(),
                                cell != nullptr ? std::optional<rules::Point>(cell->Pos()) : std::nullopt);
}

void MainSceneCtrl::OnEndUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    Forget(OnEndUnitDragRoutine(eventData, position));
}

engine::Task<> MainSceneCtrl::OnEndUnitDragRoutine(engine::PointerEventData eventData, glm::vec3 position) {
    SetInput(false);
    PlayerCtrl* view = DraggedView(eventData);
    if (view == nullptr) {
        SetInput(true);
        co_return;
    }
    GridCtrl* cell = gridGroupCtrl->GetNearestGrid(position, rules::Const::PLAYER_GRID_COLLIDE_THRESHOLD);
    gridGroupCtrl->ResetSelection();
    // Only the person's own turn of a match takes a drop; anywhere else (the tutorial, a finished
    // match, the opponent's turn) the unit goes back.
    const std::shared_ptr<Match> current = match;
    const bool ownTurn = current != nullptr && mode != MODE::Tutorial &&
                         current->Phase() == Match::PHASE::MY_TURN && gameState->Turn == TEAM::PLAYER;
    const rules::Player unit = view->Player();
    const bool canMove = ownTurn && cell != nullptr && gameState->CanMove(unit, cell->Pos());
    const bool canAttack = ownTurn && cell != nullptr && !canMove && gameState->CanAttack(unit, cell->Pos());
    if (!canMove && !canAttack) {
        view->SetPositionToBeginDrag(0.5f);
        view->SetAnimation(AnimationName::IdleBattle, std::nullopt, true);
        SetSelection(std::nullopt);
        SetInput(true);
        co_return;
    }
    // The turn is decided at the drop: an attack still being shown cannot run out of time.
    if (mode == MODE::Multi) {
        session->StopClock();
    }
    const int32_t turn = current->TurnNumber();
    const rules::Point target = cell->Pos();
    const rules::Player::Action::TYPE type =
        canMove ? rules::Player::Action::TYPE::MOVE : rules::Player::Action::TYPE::ATTACK;
    const std::optional<Match::Played> played =
        current->PlayMine(rules::Player::Action(type, *gameState->FindPlayer(unit.Id), target));
    if (canMove) {
        ShowMove(*view, *cell);
    } else {
        view->SetPositionToBeginDrag(0.5f);
        co_await ShowAttack(
            engine::Ref<PlayerCtrl>(view),
            engine::Ref<PlayerCtrl>(played->defenderId ? ViewById(*played->defenderId) : nullptr), target,
            played->defeated, false);
    }
    // Sent once shown (a move at once); not when the match ended meanwhile (the opponent left, the
    // connection went), which then never saw it.
    if (mode == MODE::Multi && current->Phase() == Match::PHASE::MY_ACTION) {
        const rules::Player* acted = current->State()->FindPlayer(unit.Id);
        // The attacker stays; a unit is looked up by Id on the other side, so a copy carries it.
        if (!session->SendAction(rules::Player::Action(type, acted != nullptr ? *acted : unit, target),
                                 turn)) {
            co_return;  // counted as a lost connection, never as a move made
        }
    }
    current->ActionShown();
}

void MainSceneCtrl::SetSelection(std::optional<bool> force) {
    if (gameState == nullptr) {
        return;
    }
    for (const rules::Player& unit : gameState->Players) {
        PlayerCtrl* view = playerGroupCtrl->GetPlayerCtrl(unit);
        if (view == nullptr || view->selectionEffect == nullptr) {
            continue;
        }
        const bool canAct =
            unit.Team == gameState->Turn && (unit.Status == STATUS::ACTIVE ||
                                             (unit.Status == STATUS::HAND && gameState->IsFirstInHand(unit)));
        view->SetSelection(force.value_or(canAct));
    }
}

void MainSceneCtrl::SetAnimationsAndDD() {
    if (gameState == nullptr) {
        return;
    }
    // The tutorial's script moves every unit itself: nothing is draggable there.
    const bool playersTurn = gameState->Turn == TEAM::PLAYER && mode != MODE::Tutorial;
    for (const rules::Player& unit : gameState->Players) {
        PlayerCtrl* view = playerGroupCtrl->GetPlayerCtrl(unit);
        if (view == nullptr) {
            continue;
        }
        bool draggable = false;
        if (unit.Status == STATUS::ACTIVE) {
            view->SetAnimation(AnimationName::IdleBattle, std::nullopt, true);
            draggable = playersTurn;
        } else if (unit.Status == STATUS::DIZZY) {
            view->SetAnimation(AnimationName::Dizzy, std::nullopt, true);
        } else if (gameState->IsFirstInHand(unit)) {
            view->SetAnimation(AnimationName::IdleBattle, 0.45f, true);
            draggable = playersTurn;
        } else {
            view->SetAnimation(AnimationName::IdleNormal, 0.3f, true);
        }
        if (auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>()) {
            dragDrop->SetEnabled(draggable);
        }
    }
    SetSelection(std::nullopt);
}

void MainSceneCtrl::SetDragHandlers(bool enabled) {
    for (PlayerCtrl* view : playerGroupCtrl->playerCtrlList) {
        if (auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>()) {
            dragDrop->SetEnabled(enabled);
        }
    }
}

}  // namespace game
