// Match records as JSON lines, and their replay through the rules.
//
// One match is:
//   {"match": 1, "depths": {"PLAYER": 3, "ENEMY": 1}, "state": <game-state record>}
//   {"side": 0, "action": <action record>}            one per turn, side = the team that played
//   {"result": {"winner": 0 | null, "kind": 1, "line": [{"X":0,"Y":0}, ...] | null}}
// winner and kind are the integer values of Player::TEAM and GameResult::TYPE; a file may hold
// several matches one after another.
#pragma once

#include <istream>
#include <ostream>

#include "Match.h"

namespace arena {

// Writes the match it listens to as record lines.
class MatchRecorder : public MatchListener {
  public:
    MatchRecorder(std::ostream& out, int32_t matchNumber, int32_t playerDepth, int32_t enemyDepth)
        : out(out), matchNumber(matchNumber), playerDepth(playerDepth), enemyDepth(enemyDepth) {}

    void OnStart(const rules::GameState& state) override;
    void OnAction(const rules::GameState& before, const rules::Player::Action& action,
                  double seconds) override;
    void OnEnd(const rules::GameState& last, const rules::GameResult& result, bool finished) override;

  private:
    std::ostream& out;
    int32_t matchNumber;
    int32_t playerDepth;
    int32_t enemyDepth;
};

// Plays every recorded match again through the rules, printing the board after each turn and
// the result to out. Checks that every action is legal for the side to move and that the rules
// reach the recorded result. On the first mismatch prints "match M turn T: reason" to err and
// returns false.
bool Replay(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace arena
