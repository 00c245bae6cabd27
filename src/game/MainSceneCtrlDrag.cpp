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
    // match) the unit goes back.
    const bool ownTurn = scene == SCENE::PLAYER_TURN && gameState->Turn == TEAM::PLAYER && !gameState->Result;
    const rules::Player& unit = view->Player();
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
    gameTimerRoutine.Stop();
    const rules::GameState* match = gameState.get();
    const int32_t turn = MultiPlayAI::TurnNumber(*gameState);
    const std::string id = unit.Id;
    const rules::Point target = cell->Pos();
    const rules::Player::Action::TYPE type =
        canMove ? rules::Player::Action::TYPE::MOVE : rules::Player::Action::TYPE::ATTACK;
    if (canMove) {
        MoveUnit(*view, *cell);
    } else {
        view->SetPositionToBeginDrag(0.5f);
        co_await Attack(*view, *cell, false);
        if (gameState.get() != match || scene != SCENE::PLAYER_TURN || gameState->Result) {
            co_return;  // the turn ended while the attack was shown (the opponent left, the connection went)
        }
    }
    if (mode == MODE::Multi) {
        const rules::Player* acted = gameState->FindPlayer(id);
        // The attacker stays; a unit is looked up by Id on the other side, so a copy carries it.
        const rules::Player carried = acted != nullptr ? *acted : unit;
        const rules::Player::Action action(type, carried, target);
        if (!SendEvent(MultiPlayAI::EVENT_CODE_ACTION,
                       nlohmann::json::array({rules::ToText(action), turn}))) {
            co_return;  // counted as a lost connection, never as a move made
        }
    }
    EndTurn(std::nullopt);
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
