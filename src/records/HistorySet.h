// The person's wins and losses per opponent category (each level, online play), in insertion order,
// and their saved JSON form {"histories": {name: {"win": n, "lose": n}, ...}}.
#pragma once

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/Expects.h"
#include "rules/Parsed.h"

namespace records {

class HistorySet {
  public:
    class History {
      public:
        int32_t Win() const { return win; }
        // Stores the smaller of value and MAX_COUNT; never a negative count (a saved one would make the
        // whole record unreadable).
        void SetWin(int32_t value) {
            EXPECTS(value >= 0, "a win count is never negative");
            win = Cap(value);
        }
        int32_t Lose() const { return lose; }
        // Stores the smaller of value and MAX_COUNT; never negative.
        void SetLose(int32_t value) {
            EXPECTS(value >= 0, "a loss count is never negative");
            lose = Cap(value);
        }
        // win / (win + lose) in single precision; 0 when both are 0.
        float WinningPercentage() const;

      private:
        static int32_t Cap(int32_t value) { return value < MAX_COUNT ? value : MAX_COUNT; }
        int32_t win = 0;
        int32_t lose = 0;
    };

    HistorySet() = default;
    // One empty record per name, in this order; names must be distinct (a repeat is ignored).
    explicit HistorySet(const std::vector<std::string>& names);

    // The names in insertion order.
    std::vector<std::string> Keys() const;
    // The record itself; a name not in the set gets a new empty record, appended.
    History& operator[](const std::string& key);
    // The record, or none when the name is not in the set.
    const History* Find(const std::string& key) const;

    int32_t TotalWins() const;
    int32_t TotalLoses() const;
    int32_t TotalGames() const { return TotalWins() + TotalLoses(); }

  private:
    static constexpr int32_t MAX_COUNT = 99999;
    // A deque: references handed out by operator[] survive later insertions.
    std::deque<std::pair<std::string, History>> histories;

    friend void to_json(nlohmann::ordered_json& json, const HistorySet& set);
};

void to_json(nlohmann::ordered_json& json, const HistorySet& set);
// Strict: "histories" must be an object of {"win": int, "lose": int} objects; counts above
// the cap are capped, a negative count is refused. Parse saved text as ordered_json to keep
// the names' order (nlohmann::json sorts members by name).
rules::Parsed<HistorySet> ReadHistorySet(const nlohmann::ordered_json& json);
rules::Parsed<HistorySet> ReadHistorySet(const nlohmann::json& json);
// One saved count ("win" or "lose"): a non-negative integer, larger ones capped at the cap; anything
// else (a text, a fraction, a negative number) is refused.
rules::Parsed<int32_t> ReadHistoryCount(const nlohmann::ordered_json& value);
rules::Parsed<int32_t> ReadHistoryCount(const nlohmann::json& value);

}  // namespace records
