// The saved settings record: writing it in a fixed member order, reading it member by member.
#include "game/AppRecord.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <spdlog/spdlog.h>

#include "engine/InputField.h"

namespace game {

// Turns the settings into JSON and back. ReadInto hands each member to a small reader that keeps
// the field when the member is absent or unusable (a nickname that is too long is cut instead),
// then adds up what was refused. Zero therefore means that ToJson could replace the stored JSON
// without losing anything; otherwise LoadAppRecord keeps a copy aside. StoredMsaa picks out a
// single member within the same limits but logs nothing.
nlohmann::ordered_json ToJson(const AppRecord& record) {
    nlohmann::ordered_json histories;
    records::to_json(histories, record.histories);
    nlohmann::ordered_json json{
        {"appLaunchCnt", record.appLaunchCnt},
        {"unmute", record.unmute},
        {"lv", record.lv},
        {"multiPlayNotice", record.multiPlayNotice},
        {"nickname", record.nickname},
        {"rating", record.rating},
        {"histories", histories},
    };
    // An unset choice is left out rather than written as 0, since 0 is itself a choice and would
    // be read back as one.
    if (record.msaa) {
        json["msaa"] = *record.msaa;
    }
    return json;
}

namespace {

// Has to name each member ToJson can write, "msaa" included; ReadInto would count a name missing
// here as unknown whenever a record holds it.
constexpr std::array<std::string_view, 8> KNOWN_MEMBERS{
    "appLaunchCnt", "unmute", "lv", "multiPlayNotice", "nickname", "rating", "histories", "msaa"};

// Reads an integer member in [low, high]; false (logged) when present but unusable.
bool ReadInt(const nlohmann::json& stored, const char* name, int64_t low, int64_t high, int32_t& field) {
    const auto it = stored.find(name);
    // Absent counts as read: the field keeps its value and nothing stored would be lost.
    if (it == stored.end()) {
        return true;
    }
    if (!it->is_number_integer()) {
        spdlog::warn("saved settings: \"{}\" is not an integer, keeping {}", name, field);
        return false;
    }
    // Unsigned numbers are compared as such: 18446744073709551615 converted to int64_t first would
    // become -1 and pass as a rating. The low bound is not looked at on this path, so callers must
    // pass one that is not above 0, as they do here.
    if (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(high)
                                 : (it->get<int64_t>() < low || it->get<int64_t>() > high)) {
        spdlog::warn("saved settings: \"{}\" = {} is out of range, keeping {}", name, it->dump(), field);
        return false;
    }
    field = static_cast<int32_t>(it->get<int64_t>());
    return true;
}

bool ReadBool(const nlohmann::json& stored, const char* name, bool& field) {
    const auto it = stored.find(name);
    if (it == stored.end()) {
        return true;
    }
    if (!it->is_boolean()) {
        spdlog::warn("saved settings: \"{}\" is not a boolean, keeping {}", name, field);
        return false;
    }
    field = it->get<bool>();
    return true;
}

bool ReadNickname(const nlohmann::json& stored, std::string& field) {
    const auto it = stored.find("nickname");
    if (it == stored.end()) {
        return true;
    }
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        spdlog::warn("saved settings: \"nickname\" is not a non-empty text, keeping \"{}\"", field);
        return false;
    }
    const auto& name = it->get_ref<const std::string&>();
    if (engine::CodePoints(name) > AppRecord::NICKNAME_CHARACTER_LIMIT) {
        // As the input field would have cut it: a longer name never reaches the screen or the relay.
        field = engine::CutToCodePoints(name, AppRecord::NICKNAME_CHARACTER_LIMIT);
        spdlog::warn("saved settings: \"nickname\" of {} bytes cut to {} characters", name.size(),
                     AppRecord::NICKNAME_CHARACTER_LIMIT);
        // Refused although the field was set: 20 stored characters become 16, so saving would lose
        // the other 4.
        return false;
    }
    field = name;
    return true;
}

// Reads every count it can, entry by entry and count by count, so one bad value costs only itself.
// Returns the number of counts and entries not read.
int ReadHistories(const nlohmann::json& stored, records::HistorySet& histories) {
    const auto it = stored.find("histories");
    if (it == stored.end()) {
        return 0;
    }
    // The set's own saved form wraps the entries in a "histories" member of its own.
    const auto inner = it->is_object() ? it->find("histories") : it->end();
    if (inner == it->end() || !inner->is_object()) {
        spdlog::warn("saved settings: \"histories\" ignored: it holds no object of records");
        return 1;
    }
    int refused = 0;
    for (const auto& [name, entry] : inner->items()) {
        // Looked up first, so that histories[name] below is reached only for an entry the set
        // already has.
        if (histories.Find(name) == nullptr) {
            spdlog::warn("saved settings: unknown record \"{}\" left out", name);
            ++refused;
            continue;
        }
        if (!entry.is_object()) {
            spdlog::warn("saved settings: record \"{}\" is not an object, keeping its counts", name);
            ++refused;
            continue;
        }
        records::HistorySet::History& to = histories[name];
        for (const char* field : {"win", "lose"}) {
            const auto value = entry.find(field);
            if (value == entry.end()) {
                continue;
            }
            // Each count is judged alone: with a usable "win" and a refused "lose", the win is
            // set, the old lose stays and the total grows by 1.
            const auto count = records::ReadHistoryCount(*value);
            if (!count) {
                spdlog::warn("saved settings: record \"{}\": \"{}\" {}, keeping {}", name, field,
                             count.Error(), std::string_view(field) == "win" ? to.Win() : to.Lose());
                ++refused;
                continue;
            }
            std::string_view(field) == "win" ? to.SetWin(count.Value()) : to.SetLose(count.Value());
        }
    }
    return refused;
}

}  // namespace

int ReadInto(const nlohmann::json& stored, AppRecord& record) {
    if (!stored.is_object()) {
        spdlog::warn("saved settings: the record is not an object; every setting keeps its value");
        return 1;
    }
    // Each reader's false adds 1: a stored lv of 4 (0 to 3 are allowed) and a nickname over the
    // limit give 2.
    int refused = 0;
    refused += !ReadInt(stored, "appLaunchCnt", 0, AppRecord::MAX_APP_LAUNCH_COUNT, record.appLaunchCnt);
    refused += !ReadBool(stored, "unmute", record.unmute);
    refused += !ReadInt(stored, "lv", 0, AppRecord::NUM_OF_LVS - 1, record.lv);
    refused += !ReadBool(stored, "multiPlayNotice", record.multiPlayNotice);
    refused += !ReadNickname(stored, record.nickname);
    refused += !ReadInt(stored, "rating", INT32_MIN, INT32_MAX, record.rating);
    refused += ReadHistories(stored, record.histories);
    // ReadInt also returns true for an absent member, so without this test a record lacking "msaa"
    // would turn an unset choice into a chosen 0.
    if (stored.contains("msaa")) {
        int32_t msaa = record.msaa.value_or(0);
        if (ReadInt(stored, "msaa", 0, AppRecord::MAX_MSAA, msaa)) {
            record.msaa = msaa;
        } else {
            ++refused;
        }
    }
    // ToJson would not write these back, so they count as a loss too.
    for (const auto& [name, value] : stored.items()) {
        if (std::find(KNOWN_MEMBERS.begin(), KNOWN_MEMBERS.end(), name) == KNOWN_MEMBERS.end()) {
            spdlog::warn("saved settings: unknown member \"{}\" left out", name);
            ++refused;
        }
    }
    return refused;
}

std::optional<int32_t> StoredMsaa(const nlohmann::json& stored) {
    const auto it = stored.is_object() ? stored.find("msaa") : stored.end();
    if (it == stored.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    // An unsigned value too large for int64_t turns negative here and fails the test below; 16 is
    // accepted, 17 is not.
    const int64_t value = it->get<int64_t>();
    return value >= 0 && value <= AppRecord::MAX_MSAA ? std::optional<int32_t>(int32_t(value)) : std::nullopt;
}

}  // namespace game
