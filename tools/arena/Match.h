// One computer-vs-computer match between two search depths, reported to a listener turn by turn.
#pragma once

#include <cstdint>

#include "rules/GameResult.h"
#include "rules/GameState.h"
#include "rules/Player.h"

namespace arena {

// A side's depth: 1 and up is the fixed-depth search of that depth, MASTER the Master level.
inline constexpr int32_t MASTER = 0;

struct MatchSetup {
    int32_t playerDepth = 3;  // the search depth (or MASTER) playing PLAYER
    int32_t enemyDepth = 1;   // the search depth (or MASTER) playing ENEMY
    uint64_t seed = 0;        // draws the set-up and seeds both opening shuffles
    int32_t maxTurns = 1000;  // a match still running after this many turns stops unfinished
};

// Callbacks of a running match; each has a default that does nothing.
class MatchListener {
  public:
    virtual ~MatchListener() = default;
    virtual void OnStart(const rules::GameState& state) { (void)state; }
    // before: the position the action is played on; seconds: the decision time.
    virtual void OnAction(const rules::GameState& before, const rules::Player::Action& action,
                          double seconds) {
        (void)before, (void)action, (void)seconds;
    }
    virtual void OnTurnEnd(const rules::GameState& after) { (void)after; }
    // finished is false when maxTurns ran out.
    virtual void OnEnd(const rules::GameState& last, const rules::GameResult& result, bool finished) {
        (void)last, (void)result, (void)finished;
    }
};

struct MatchOutcome {
    rules::GameResult result;
    int32_t turns = 0;
    bool finished = true;  // false: stopped after maxTurns, result is (none, UNDEFINED)
};

// Plays the match to its end. A side whose search finds no action loses (UNDEFINED), as in play.
MatchOutcome PlayMatch(const MatchSetup& setup, MatchListener& listener);

// A 64-bit seed mixed from a base seed and a stream number (splitmix64).
uint64_t MixSeed(uint64_t seed, uint64_t stream);

}  // namespace arena
