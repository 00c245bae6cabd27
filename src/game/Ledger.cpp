// The booking of a match at its start and its one settlement at its end.
#include "game/Ledger.h"

#include <spdlog/spdlog.h>

#include "records/EloRating.h"
#include "core/Expects.h"

namespace game {

// Books a loss up front and later corrects it, so a match that is never settled stays lost. The
// initializer list saves the rating before the body overwrites it, and Settle computes from that
// saved value. From 5 won and 2 lost, the start makes it 5 and 3; a win then gives 6 and 2, a draw
// 5 and 2.
Ledger::Ledger(records::HistorySet& histories, int32_t& rating, std::string historyName,
               std::optional<int32_t> opponentRating)
    : histories(&histories),
      rating(&rating),
      historyName(std::move(historyName)),
      previousRating(rating),
      opponentRating(opponentRating) {
    records::HistorySet::History& history = histories[this->historyName];
    history.SetLose(history.Lose() + 1);
    if (opponentRating) {
        rating = records::EloRating::GetRating(rating, *opponentRating, records::EloRating::GAME_RESULT::LOSE)
                     .first;
    }
}

void Ledger::Settle(SETTLEMENT value) {
    // Checked before anything changes, because a second pass would take another loss off the
    // history.
    EXPECTS(!settlement, "a match is settled once");
    settlement = value;
    records::HistorySet::History& history = (*histories)[historyName];
    using R = records::EloRating::GAME_RESULT;
    switch (value) {
        case SETTLEMENT::WIN:
            history.SetWin(history.Win() + 1);
            history.SetLose(history.Lose() - 1);
            // Starts from the saved rating, since the current one already carries the provisional
            // loss.
            if (opponentRating) {
                *rating = records::EloRating::GetRating(previousRating, *opponentRating, R::WIN).first;
            }
            break;
        case SETTLEMENT::DRAW:
            history.SetLose(history.Lose() - 1);
            if (opponentRating) {
                *rating = records::EloRating::GetRating(previousRating, *opponentRating, R::DRAW).first;
            }
            break;
        case SETTLEMENT::VOID:
            history.SetLose(history.Lose() - 1);
            *rating = previousRating;
            break;
        case SETTLEMENT::LOSE:
            break;
    }
    // Indexed by the enum's value, so the order must match SETTLEMENT's declaration.
    static constexpr const char* NAMES[] = {"won", "lost", "draw", "void"};
    spdlog::info("match over: {} ({}: {} won, {} lost; rating {})", NAMES[static_cast<int>(value)],
                 historyName, history.Win(), history.Lose(), *rating);
}

}  // namespace game
