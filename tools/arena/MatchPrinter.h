// A match listener that prints the match as text: the set-up, each action with its decision
// time and the board after it, then the result.
#pragma once

#include <ostream>

#include "Match.h"

namespace arena {

class MatchPrinter : public MatchListener {
  public:
    explicit MatchPrinter(std::ostream& out) : out(out) {}

    void OnStart(const rules::GameState& state) override;
    void OnAction(const rules::GameState& before, const rules::Player::Action& action,
                  double seconds) override;
    void OnTurnEnd(const rules::GameState& after) override;
    void OnEnd(const rules::GameState& last, const rules::GameResult& result, bool finished) override;

  private:
    std::ostream& out;
    int turn = 0;
};

}  // namespace arena
