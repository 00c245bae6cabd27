// Win/loss records: capped counts, totals, and the saved form.
#include "records/HistorySet.h"

#include <algorithm>
#include <limits>

namespace records {

// A fraction rather than a number out of 100: 3 wins and 1 loss give 0.75. With no wins or losses
// the early return avoids dividing zero by zero.
float HistorySet::History::WinningPercentage() const {
    if (win == 0 && lose == 0) {
        return 0.0f;
    }
    return static_cast<float>(win) / static_cast<float>(win + lose);
}

// Indexing alone adds an entry for a new name, in the order given; a repeated name finds its
// existing entry and adds nothing.
HistorySet::HistorySet(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        (*this)[name];
    }
}

std::vector<std::string> HistorySet::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(histories.size());
    for (const auto& [name, history] : histories) {
        keys.push_back(name);
    }
    return keys;
}

// Searches in order and appends a default History when the key is new, so even reading through it
// can grow the set. Use Find to look without adding.
HistorySet::History& HistorySet::operator[](const std::string& key) {
    for (auto& [name, history] : histories) {
        if (name == key) {
            return history;
        }
    }
    return histories.emplace_back(key, History{}).second;
}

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
    nlohmann::ordered_json histories = nlohmann::ordered_json::object();
    for (const auto& [name, history] : set.histories) {
        histories[name] = {{"win", history.Win()}, {"lose", history.Lose()}};
    }
    json = {{"histories", histories}};
}

namespace {

// A negative count is an error, but one that is too large is capped: 3000000000 reads as
// 2147483647.
template <class Json>
rules::Parsed<int32_t> ReadCount(const Json& value) {
    if (!value.is_number_integer()) {
        return rules::ParseError{"must be an integer"};
    }
    // Unsigned values are capped before any signed conversion; one beyond the int64_t range could
    // otherwise turn negative and be refused.
    if (value.is_number_unsigned()) {
        return static_cast<int32_t>(std::min<uint64_t>(value.template get<uint64_t>(), INT32_MAX));
    }
    const int64_t count = value.template get<int64_t>();
    if (count < 0) {
        return rules::ParseError{"is negative"};
    }
    return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// All or nothing: the first bad record ends the read with an error naming it, and no partly filled
// set is returned.
template <class Json>
rules::Parsed<HistorySet> Read(const Json& json) {
    if (!json.is_object() || !json.contains("histories") || !json["histories"].is_object()) {
        return rules::ParseError{"history set: \"histories\" must be an object"};
    }
    HistorySet set;
    for (const auto& [name, record] : json["histories"].items()) {
        int32_t counts[2] = {0, 0};
        const char* fields[2] = {"win", "lose"};
        for (int i = 0; i < 2; ++i) {
            if (!record.is_object() || !record.contains(fields[i])) {
                return rules::ParseError{"history \"" + name + "\": \"" + fields[i] +
                                         "\" must be an integer"};
            }
            const auto count = ReadCount(record[fields[i]]);
            if (!count) {
                return rules::ParseError{"history \"" + name + "\": \"" + fields[i] + "\" " + count.Error()};
            }
            counts[i] = count.Value();
        }
        // Has to run before the indexing below, which adds the name and would make every record
        // look repeated.
        if (set.Find(name) != nullptr) {
            return rules::ParseError{"history \"" + name + "\" appears twice"};
        }
        set[name].SetWin(counts[0]);
        set[name].SetLose(counts[1]);
    }
    return set;
}

}  // namespace

rules::Parsed<HistorySet> ReadHistorySet(const nlohmann::ordered_json& json) {
    return Read(json);
}

// Same rules as the ordered overload, but nlohmann::json sorts its keys, so the entries come out
// by name instead of in document order.
rules::Parsed<HistorySet> ReadHistorySet(const nlohmann::json& json) {
    return Read(json);
}

// For a count on its own: the error text names no field, so the caller supplies that context, as
// Read does.
rules::Parsed<int32_t> ReadHistoryCount(const nlohmann::ordered_json& value) {
    return ReadCount(value);
}

rules::Parsed<int32_t> ReadHistoryCount(const nlohmann::json& value) {
    return ReadCount(value);
}

}  // namespace records
