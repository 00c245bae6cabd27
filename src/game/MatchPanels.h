// MatchPanels: the overlay's panels around a match — the battle information when it begins (names,
// ratings, clocks) and the result panel with its confetti or rain when it is decided.
#pragma once

#include <optional>
#include <string>

#include "records/HistorySet.h"
#include "rules/GameResult.h"

namespace game {

class EffectGroupCtrl;
class OverlayCanasCtrl;

// Online: both names (fitted to the panel), the ratings (the opponent's "-" when it gave none) and
// full clocks of `timeLimit` seconds. Against the computer: no ratings and no time limit.
void ShowBattleInfo(OverlayCanasCtrl& overlay, const std::string& myName, const std::string& otherName,
                    std::optional<int32_t> myRating, std::optional<int32_t> otherRating,
                    std::optional<float> timeLimit);

// The decided match's title and detail (`notice`, a key of the "GameText" table, replaces the
// detail of a win decided off the board), the record it was booked in, and the effect of a result.
void ShowResultPanel(OverlayCanasCtrl& overlay, EffectGroupCtrl& effects, const rules::GameResult& result,
                     const std::optional<std::string>& notice, const std::string& historyName,
                     const records::HistorySet::History& history);

// The result panel's NextGame row: online it is split, NextGame on the left and Rematch on the right
// (dimmed and deaf unless `pressable`), with `note` under it when there is one; otherwise NextGame is
// the whole row.
void ShowRematchRow(OverlayCanasCtrl& overlay, bool online, bool pressable,
                    const std::optional<std::string>& note);

// The rating's change for the result panel: "Rating 1500 → 1516 (+16)", in the selected language.
std::string RatingChangeText(int32_t before, int32_t after);

}  // namespace game
