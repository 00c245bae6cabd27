// A whole match as a short text to share: the set-up (both hands' orders, which team's units come
// first, who moves first, the weakened unit), each action in 7 bits, and how it ended, in base64url.
// A code is outside input: decoding checks every action against the rules from the set-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/GameState.h"
#include "rules/Parsed.h"
#include "rules/Player.h"
#include "rules/Point.h"

namespace rules {

// One action as the board shows it: the acting unit's cell (UNDEFINED_POINT: the first unit of the
// mover's hand) and the target cell. Whether it moves or attacks follows from the target.
struct MatchStep {
    Point from = Player::UNDEFINED_POINT;
    Point to;

    friend bool operator==(const MatchStep&, const MatchStep&) = default;
};

struct MatchRecord {
    // How a match ended when the rules did not end it with its last action.
    enum class ENDING : int32_t {
        BY_RULES = 0,    // the last action gave the result
        PLAYER_WON = 1,  // decided outside the rules (a time-out, a departure, the ✕)
        ENEMY_WON = 2,   // the same, for the other side
        UNFINISHED = 3,  // broken off without a result
    };

    GameState start;  // a fresh set-up: all twelve units in hand
    std::vector<MatchStep> steps;
    ENDING ending = ENDING::BY_RULES;
};

inline constexpr size_t MAX_MATCH_STEPS = 400;
// Characters of the longest code: 24 bits of set-up, 7 per action.
inline constexpr size_t MAX_MATCH_CODE_LENGTH = (24 + 7 * MAX_MATCH_STEPS + 5) / 6;

// The step of `action` played in `state` (before it is applied).
MatchStep StepOf(const GameState& state, const Player::Action& action);
// The action of `step` in `state` (its unit is one of state's), or none when no unit of the side to
// move may act so. Checks the rules: only what CanMove or CanAttack allows.
std::optional<Player::Action> ActionOf(const GameState& state, const MatchStep& step);

// The code of a match; refused when its start is not a fresh set-up, it is longer than
// MAX_MATCH_STEPS, an action is not legal, or its ending does not agree with where the actions lead.
Parsed<std::string> EncodeMatch(const MatchRecord& match);
// The match of a code, replayed through the rules; anything that does not decode, or whose actions
// are not legal from its set-up, is refused with its reason.
Parsed<MatchRecord> DecodeMatch(std::string_view code);

// The positions of a match: the start, then the state after each step with its turn ended, so
// positions[i] is the board before step i and positions.back() the last; as far as the steps are legal.
std::vector<GameState> MatchPositions(const MatchRecord& match);

}  // namespace rules
