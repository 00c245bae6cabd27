// BoardShow: what the board shows of a match — a unit's glide, an attack played out, the poses,
// highlights and drag handlers of a turn, and the ending's poses and marked cells. It remembers
// when the last action ends on screen and where the last attack's defender fell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Ref.h"
#include "engine/Task.h"
#include "rules/GameState.h"
#include "rules/Player.h"

namespace engine {
class FrameClock;
}

namespace game {

class GridCtrl;
class GridGroupCtrl;
class PlayerCtrl;
class PlayerGroupCtrl;

class BoardShow {
  public:
    // The views it shows on and the game clock; set again before each use, as the scene may set the
    // views after the presenter was created.
    void Attach(GridGroupCtrl& grids, PlayerGroupCtrl& units, const engine::FrameClock& clock);
    // A new match: nothing is playing, nothing has fallen.
    void Reset();
    double Now() const;
    // Game time when the board has finished showing the last action (a glide or an attack).
    double SequenceEndsAt() const { return sequenceEndsAt; }

    void ShowMove(PlayerCtrl& view, GridCtrl& to);
    engine::Task<> ShowAttack(engine::Ref<PlayerCtrl> attacker, engine::Ref<PlayerCtrl> defender,
                              rules::Point target, bool defeated, bool runAnimation);
    PlayerCtrl* ViewById(const std::string& id) const;
    // The playerIndex-th unit of `team` in the order of the state's units.
    PlayerCtrl* ViewOf(const rules::GameState& state, int32_t playerIndex, rules::Player::TEAM team) const;

    // With a value every unit's highlight is set to it; without, the units that can act are highlighted.
    void SetSelection(const rules::GameState& state, std::optional<bool> force);
    // Poses, drag handlers (on only when `draggable`, for the units that can act), then the highlights.
    void SetAnimationsAndDD(const rules::GameState& state, bool draggable);
    // Switches every unit view's drag handler on or off.
    void SetDragHandlers(bool enabled);
    // The decided match: winners and losers take their poses, the deciding cells are marked.
    void ShowEnding(const rules::GameState& state);

  private:
    GridGroupCtrl* grids = nullptr;
    PlayerGroupCtrl* units = nullptr;
    const engine::FrameClock* clock = nullptr;
    double sequenceEndsAt = 0.0;
    std::optional<rules::Point> lastFallenAt;
};

}  // namespace game
