// Ledger: one match's entry in the person's records. The provisional loss (and, online, the rating of
// a loss against the opponent) is booked when the match starts, so that a match abandoned in any way
// counts as lost; the end settles it exactly once. A match that never started has no ledger and books
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/HistorySet.h"

namespace game {

class Ledger {
  public:
    enum class SETTLEMENT {
        WIN,   // the provisional loss becomes a win; the rating is that of a win
        LOSE,  // the provisional loss and rating stand
        DRAW,  // the provisional loss is taken back; the rating is that of a draw
        VOID,  // the match does not count (the other device was refused): all as before the match
    };

    // Books the provisional loss in `histories[historyName]` and, with the opponent's rating, lowers
    // `rating` to a loss against it. Both must outlive the ledger.
    Ledger(records::HistorySet& histories, int32_t& rating, std::string historyName,
           std::optional<int32_t> opponentRating);

    // Settles the booking. Once per match: a second settle is a broken contract.
    void Settle(SETTLEMENT settlement);

    bool Settled() const { return settlement.has_value(); }
    std::optional<SETTLEMENT> Settlement() const { return settlement; }
    const std::string& HistoryName() const { return historyName; }
    int32_t PreviousRating() const { return previousRating; }
    std::optional<int32_t> OpponentRating() const { return opponentRating; }

  private:
    records::HistorySet* histories;
    int32_t* rating;
    std::string historyName;
    int32_t previousRating;
    std::optional<int32_t> opponentRating;
    std::optional<SETTLEMENT> settlement;
};

}  // namespace game
