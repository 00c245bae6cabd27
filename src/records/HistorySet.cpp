// Win/loss records: capped counts, totals, and the saved form.
#include "records/HistorySet.h"

#include <algorithm>
#include <limits>

namespace records {

// Keeps win and loss counts per name and converts them to and from JSON. Lookups scan the records
// in turn, and new names go to the end, so Keys and the saved form follow insertion order. The
// setters cap the counts, so totals and saved values are built from capped numbers. Reading fills
// a fresh set and returns at the first error, so a half-read set never reaches the caller.
float HistorySet::History::WinningPercentage() const {
    if (win == 0 && lose == 0) {
        return 0.0f;
    }
    // A fraction, not a number out of 100: 3 wins and 1 loss give 0.75.
    return static_cast<float>(win) / static_cast<float>(win + lose);
}

HistorySet::HistorySet(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        (*this)[name];
    }
}

std::vector<std::string> HistorySet::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [name, history] : histories) {
        keys.push_back(name);
    }
    return keys;
}

HistorySet::History& HistorySet::operator[](const std::string& key) {
    for (auto& [name, history] : histories) {
        if (name == key) {
            return history;
        }
    }
    return histories.emplace_back(key, History{}).second;
}

// Never inserts, unlike operator[], so it can test whether a name is present.
const HistorySet::History* HistorySet::Find(const std::string& key) const {
    for (const auto& [name, history] : histories) {
        if (name == key) {
            return &history;
        }
    }
    return nullptr;
}

int32_t HistorySet::TotalWins() const {
    int32_t total = 0;
    for (const auto& [name, history] : histories) {
        total += history.Win();
    }
    return total;
}

int32_t HistorySet::TotalLoses() const {
    int32_t total = 0;
    for (const auto& [name, history] : histories) {
        total += history.Lose();
    }
    return total;
}

void to_json(nlohmann::ordered_json& json, const HistorySet& set) {
    // An ordered object keeps the names in the set's order when written.
    nlohmann::ordered_json histories = nlohmann::ordered_json::object();
    for (const auto& [name, history] : set.histories) {
        histories[name] = {{"win", history.Win()}, {"lose", history.Lose()}};
    }
    json = {{"histories", histories}};
}

namespace {

// Serves both overloads. The order of items() becomes the order of the set, so it depends on the
// JSON type passed in.
template <class Json>
rules::Parsed<HistorySet> Read(const Json& json) {
    if (!json.is_object() || !json.contains("histories") || !json["histories"].is_object()) {
        return rules::ParseError{"history set: \"histories\" must be an object"};
    }
    HistorySet set;
    for (const auto& [name, record] : json["histories"].items()) {
        int64_t counts[2] = {0, 0};
        const char* fields[2] = {"win", "lose"};
        for (int i = 0; i < 2; ++i) {
            if (!record.is_object() || !record.contains(fields[i]) ||
                !record[fields[i]].is_number_integer()) {
                return rules::ParseError{"history \"" + name + "\": \"" + fields[i] +
                                         "\" must be an integer"};
            }
            const auto& value = record[fields[i]];
            // Clamped while still unsigned: a value above the int64_t range would turn negative in
            // the cast and be refused instead of capped.
            counts[i] =
                value.is_number_unsigned()
                    ? static_cast<int64_t>(std::min<uint64_t>(value.template get<uint64_t>(), INT32_MAX))
                    : value.template get<int64_t>();
            if (counts[i] < 0) {
                return rules::ParseError{"history \"" + name + "\": \"" + fields[i] + "\" is negative"};
            }
            // Makes the later cast to int32_t lossless; the setter then applies the real cap, so
            // 5000000000 becomes 2147483647 here and 99999 in the record.
            counts[i] = std::min<int64_t>(counts[i], std::numeric_limits<int32_t>::max());
        }
        // Must come before set[name], which would create the record and make this test always
        // true.
        if (set.Find(name) != nullptr) {
            return rules::ParseError{"history \"" + name + "\" appears twice"};
        }
        set[name].SetWin(static_cast<int32_t>(counts[0]));
        set[name].SetLose(static_cast<int32_t>(counts[1]));
    }
    return set;
}

}  // namespace

rules::Parsed<HistorySet> ReadHistorySet(const nlohmann::ordered_json& json) {
    return Read(json);
}

rules::Parsed<HistorySet> ReadHistorySet(const nlohmann::json& json) {
    return Read(json);
}

}  // namespace records
