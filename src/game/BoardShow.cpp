// BoardShow: a match's actions, turns and ending as the board shows them.
#include "game/BoardShow.h"

#include <algorithm>
#include <chrono>

#include <spdlog/spdlog.h>

#include "engine/FrameClock.h"
#include "engine/SceneObject.h"
#include "game/AnimationName.h"
#include "game/DragDrop3D.h"
#include "game/GridCtrl.h"
#include "game/GridGroupCtrl.h"
#include "game/PlayerCtrl.h"
#include "game/PlayerGroupCtrl.h"

namespace game {

namespace {

using STATUS = rules::Player::STATUS;
using TEAM = rules::Player::TEAM;

// A unit's glide to its cell.
constexpr float MOVE_SECONDS = 0.5f;

}  // namespace

// Shows a match on the board: moves, attacks, who may act, and the ending. Attach stores plain
// pointers that the other methods use without a test, so it must come first and the objects must
// outlive their use here. ShowMove and ShowAttack share two values that Reset starts afresh:
// sequenceEndsAt, which they only push later, and lastFallenAt, the cell of a unit defeated by the
// latest action, which ShowEnding can mark as deciding.
void BoardShow::Attach(GridGroupCtrl& gridViews, PlayerGroupCtrl& unitViews, const engine::FrameClock& time) {
    grids = &gridViews;
    units = &unitViews;
    clock = &time;
}

void BoardShow::Reset() {
    grids->ResetSelection();  // the last match's deciding cells
    // Assigned outright, not by max, so that a later time left from the last match does not carry
    // over.
    sequenceEndsAt = Now();
    lastFallenAt.reset();
}

double BoardShow::Now() const {
    return clock->Time();
}

void BoardShow::ShowMove(PlayerCtrl& playerCtrl, GridCtrl& to) {
    playerCtrl.SetPosition(to.Object().Position() + glm::vec3(0.0f, 0.5f, 0.0f), MOVE_SECONDS);
    // Keeps the later end: at time 10.0 a value of 10.2 becomes 10.5, while 11.0 stays.
    sequenceEndsAt = std::max(sequenceEndsAt, Now() + MOVE_SECONDS);
    lastFallenAt.reset();
    playerCtrl.ShowHPBar(true);
    playerCtrl.SetAnimation(AnimationName::IdleBattle, std::nullopt, true);
}

// Runs as a chain of waits: an optional half second of running, the attacker's own Attack, then
// the defeat. The views are tested again after each wait because one can be gone by then; the
// steps that need it are skipped.
engine::Task<> BoardShow::ShowAttack(engine::Ref<PlayerCtrl> attacker, engine::Ref<PlayerCtrl> defenderView,
                                     rules::Point target, bool defeated, bool runAnimation) {
    if (runAnimation && attacker) {
        attacker->SetAnimation(AnimationName::RunFWD, std::nullopt, true);
        co_await engine::Delay{std::chrono::milliseconds(500)};
    }
    if (attacker && defenderView) {
        co_await attacker->Attack(*defenderView);
    }
    if (defeated && defenderView) {
        units->Defeat(*defenderView);
    }
    sequenceEndsAt = std::max(sequenceEndsAt, Now());
    // An attack that defeats nobody clears the cell, so an older fall is not marked at the ending.
    lastFallenAt = defeated ? std::optional<rules::Point>(target) : std::nullopt;
    if (attacker) {
        attacker->SetAnimation(AnimationName::IdleBattle, std::nullopt, true);
    }
}

PlayerCtrl* BoardShow::ViewById(const std::string& id) const {
    for (PlayerCtrl* view : units->playerCtrlList) {
        if (view->Player().Id == id) {
            return view;
        }
    }
    return nullptr;
}

// Counts only the given team's units, in the order of state.Players, as the index goes up just
// when the team matches. With teams A, B, A, index 1 of team A is the third unit.
PlayerCtrl* BoardShow::ViewOf(const rules::GameState& state, int32_t playerIndex, TEAM team) const {
    int32_t index = 0;
    for (const rules::Player& unit : state.Players) {
        if (unit.Team == team && index++ == playerIndex) {
            return units->GetPlayerCtrl(unit);
        }
    }
    spdlog::error("no unit {} of team {}", playerIndex, static_cast<int32_t>(team));
    return nullptr;
}

void BoardShow::SetSelection(const rules::GameState& state, std::optional<bool> force) {
    for (const rules::Player& unit : state.Players) {
        PlayerCtrl* view = units->GetPlayerCtrl(unit);
        if (view == nullptr || view->selectionEffect == nullptr) {
            continue;
        }
        // In hand only the first unit can act, and only on its own side's turn; a given force
        // overrides this.
        const bool canAct =
            unit.Team == state.Turn &&
            (unit.Status == STATUS::ACTIVE || (unit.Status == STATUS::HAND && state.IsFirstInHand(unit)));
        view->SetSelection(force.value_or(canAct));
    }
}

// Chooses pose and dragging from each unit's state. A dizzy unit, or one waiting behind the first
// in hand, cannot be dragged even when playersTurn is true.
void BoardShow::SetAnimationsAndDD(const rules::GameState& state, bool playersTurn) {
    for (const rules::Player& unit : state.Players) {
        PlayerCtrl* view = units->GetPlayerCtrl(unit);
        if (view == nullptr) {
            continue;
        }
        bool draggable = false;
        if (unit.Status == STATUS::ACTIVE) {
            view->SetAnimation(AnimationName::IdleBattle, std::nullopt, true);
            draggable = playersTurn;
        } else if (unit.Status == STATUS::DIZZY) {
            view->SetAnimation(AnimationName::Dizzy, std::nullopt, true);
        } else if (state.IsFirstInHand(unit)) {
            view->SetAnimation(AnimationName::IdleBattle, 0.45f, true);
            draggable = playersTurn;
        } else {
            view->SetAnimation(AnimationName::IdleNormal, 0.3f, true);
        }
        if (auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>()) {
            dragDrop->SetEnabled(draggable);
        }
    }
    SetSelection(state, std::nullopt);
}

// Switches the views alike, whatever their units' status; SetAnimationsAndDD sets the choice per
// unit again.
void BoardShow::SetDragHandlers(bool enabled) {
    for (PlayerCtrl* view : units->playerCtrlList) {
        if (auto* dragDrop = view->Object().GetBehaviour<DragDrop3D>()) {
            dragDrop->SetEnabled(enabled);
        }
    }
}

// Needs state.Result to be set, since it is read at once. After a draw the units keep their
// animation and no cell is marked.
void BoardShow::ShowEnding(const rules::GameState& state) {
    const rules::GameResult& result = *state.Result;
    if (result.Type != rules::GameResult::TYPE::DRAW) {
        for (const rules::Player& unit : state.Players) {
            if (PlayerCtrl* view = units->GetPlayerCtrl(unit)) {
                const bool winner = result.Team && unit.Team == *result.Team;
                view->SetAnimation(winner ? AnimationName::Victory : AnimationName::Die, std::nullopt, true);
            }
        }
    }
    if (result.Type == rules::GameResult::TYPE::THREE_MARKS && result.ThreeMarks) {
        grids->ShowDeciding({result.ThreeMarks->begin(), result.ThreeMarks->end()});
    } else if (result.Type == rules::GameResult::TYPE::NUM_OF_UNITS && lastFallenAt) {
        grids->ShowDeciding({*lastFallenAt});
    }
}

}  // namespace game
