// A position in a few machine words for the fast searches: up to twelve units in list order,
// the board as cell -> unit, the side to move. Cells are numbered x * 3 + y (the column-major
// order of the candidate lists and the position keys). Making a child is a plain copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rules/GameState.h"

namespace ai {

struct CompactUnit {
    int8_t team = 0;
    int8_t type = 0;
    int8_t hp = 0;
    int8_t cell = -1;  // -1: in hand
    int8_t status = 2;
    int8_t dizzy = 0;
    bool alive = false;  // false once defeated (the slot keeps the list order of the others)
};

struct CompactState {
    static constexpr int32_t MAX_UNITS = 12;
    static constexpr int8_t EMPTY = -1;
    static constexpr int8_t ACTIVE = 0, DIZZY = 1, HAND = 2;
    static constexpr int8_t MOVE = 0, ATTACK = 1;

    // What the evaluation, the endings by the rules and the symmetry key read, per team: the cells
    // held, the cells held by each type, the units alive, their hit points; and per cell the code of
    // its unit (0 empty, else 1 + team * 12 + type * 4 + hit points), the four corners in cyclic
    // order in the high half of rings, the four edges in the low half, a byte each. A search's last
    // ply needs only this of its children.
    struct Summary {
        std::array<uint16_t, 2> cells{};
        std::array<std::array<uint16_t, 3>, 2> typeCells{};
        std::array<int8_t, 2> alive{};
        std::array<int8_t, 2> hp{};
        uint64_t rings = 0;
        uint8_t centre = 0;

        // True when team holds a line or a side has fewer than three units.
        bool EndsByRules(int8_t team) const;
        // The key that is equal for two positions exactly when one board is a turned or mirrored
        // image of the other (teams, types and hit points of the units on the board).
        uint64_t CanonicalKey() const;
        void Place(const CompactUnit& u, int8_t cell);
        void Lift(const CompactUnit& u, int8_t cell);
        void SetCode(int8_t cell, uint8_t code);
    };

    std::array<CompactUnit, MAX_UNITS> units{};
    std::array<int8_t, 9> board{};  // the unit slot on each cell, or EMPTY
    int8_t count = 0;               // slots in use
    int8_t turn = 0;
    // Kept up to date by Apply and the end of turn.
    Summary summary;
    std::array<int8_t, 2> dizzyUnits{};

    // The position of state, or none when it cannot be held (more than twelve units, two units on
    // one cell, a unit in hand off (-1, -1) or on the board off the grid, duplicate Ids, values
    // out of the rules' ranges); the searches then fall back to the literal one.
    static std::optional<CompactState> From(const rules::GameState& state);

    // The action of type by the unit of slot to cell, as an action on the units of state, the
    // position this one was made from.
    static rules::Player::Action ToAction(const rules::GameState& state, int8_t slot, int8_t type,
                                          int8_t cell);

    int32_t OnBoard() const;
    // The first slot whose unit differs in other (count when none does).
    int32_t FirstDifferentUnit(const CompactState& other) const;

    // The summary after an action known to be legal (see Apply), without making the position.
    Summary SummaryAfter(int8_t slot, int8_t type, int8_t cell) const;
    // Applies an action known to be legal: a MOVE of slot to cell, or an ATTACK of slot on cell.
    void Apply(int8_t slot, int8_t type, int8_t cell) {
        summary = SummaryAfter(slot, type, cell);
        ApplyToUnits(slot, type, cell);
    }
    // The same for all but the summary, which the caller has from SummaryAfter or does not need.
    void ApplyToUnits(int8_t slot, int8_t type, int8_t cell);
    // The end of the turn without the repetition rule: dizziness counted down, then true when the
    // mover holds a line or a team has fewer than three units (the turn then stays). Otherwise the
    // turn passes unless repetition, which the caller decides, ends the match (see PassTurn).
    bool EndTurnEndsByRules();
    // The first step of the end of turn: the mover's dizzy units count down.
    void CountDownDizzy();
    void PassTurn() { turn = static_cast<int8_t>(1 - turn); }

    uint64_t CanonicalKey() const { return summary.CanonicalKey(); }
    // A key of everything that decides the play from here: the board, hit points, statuses,
    // dizziness, the hands' order and the side to move.
    uint64_t PositionKey() const;

    static int32_t Evaluate(const Summary& s, int8_t team);
    static int32_t Evaluate(const CompactState& s, int8_t team) { return Evaluate(s.summary, team); }
};

// The type each type beats (SLIME beats MAGE, SKELTON beats SLIME, MAGE beats SKELTON).
inline constexpr std::array<int8_t, 3> BEATEN{2, 0, 1};

// True when attacker's type beats defender's.
bool Beats(int8_t attacker, int8_t defender);

}  // namespace ai
