// MainSceneCtrl: the person's drag and drop of units, and the turn's poses, drag handlers and
// highlights (shown by the BoardShow).
#include <spdlog/spdlog.h>

#include "engine/EventSystem.h"
#include "engine/SceneObject.h"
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

using TEAM = rules::Player::TEAM;

// Taking the task by value and dropping it lets a plain handler start a coroutine it cannot await.
void Forget(engine::Task<> task) {
    (void)task;
}

}  // namespace

// Uses the object being dragged, or the pressed one if no drag is recorded. The search goes up
// through the parents, so a hit on a child object still finds its unit view. Null when neither
// object is set or no unit view is above it.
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
    // Highlights go out for the length of the drag. A refused drop restores them, and after an
    // accepted one the next turn sets them again.
    SetSelection(false);
}

void MainSceneCtrl::OnUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    PlayerCtrl* view = DraggedView(eventData);
    if (view == nullptr || gameState == nullptr) {
        return;
    }
    // Null when no cell lies within the threshold; the grid then gets no target position, only the
    // unit.
    const GridCtrl* cell =
        gridGroupCtrl->GetNearestGrid(position, rules::Const::PLAYER_GRID_COLLIDE_THRESHOLD);
    gridGroupCtrl->SetSelection(*gameState, view->Player(),
                                cell != nullptr ? std::optional<rules::Point>(cell->Pos()) : std::nullopt);
}

void MainSceneCtrl::OnEndUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) {
    // The routine takes the event by value, so its coroutine frame keeps a copy that stays valid
    // after this handler returns and the caller's event is gone.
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
        Board().ShowMove(*view, *cell);
    } else {
        view->SetPositionToBeginDrag(0.5f);
        // The ✕ stays at hand while the attack plays out; no unit can be dragged meanwhile.
        Board().SetDragHandlers(false);
        SetInput(true);
        co_await Board().ShowAttack(
            engine::Ref<PlayerCtrl>(view),
            engine::Ref<PlayerCtrl>(played->defenderId ? Board().ViewById(*played->defenderId) : nullptr),
            target, played->defeated, false);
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
    if (gameState != nullptr) {
        Board().SetSelection(*gameState, force);
    }
}

void MainSceneCtrl::SetAnimationsAndDD() {
    if (gameState != nullptr) {
        // The tutorial's script moves every unit itself: nothing is draggable there.
        Board().SetAnimationsAndDD(*gameState, gameState->Turn == TEAM::PLAYER && mode != MODE::Tutorial);
    }
}

}  // namespace game
