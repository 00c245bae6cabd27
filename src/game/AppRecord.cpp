// The saved settings record: writing it in a fixed member order, reading it member by member.
#include "game/AppRecord.h"

#include <spdlog/spdlog.h>

namespace game {

// Converts the settings record to JSON and back. Writing lists the members in a fixed order, which
// the ordered JSON type preserves. Reading goes through one helper per kind of member; a helper
// changes its field only after the stored value has passed its checks, and returns false for a
// refusal, which ReadInto adds up. An absent member counts as accepted, so a record with fewer
// members still loads.
nlohmann::ordered_json ToJson(const AppRecord& record) {
    nlohmann::ordered_json histories;
    records::to_json(histories, record.histories);
    return nlohmann::ordered_json{
        {"appLaunchCnt", record.appLaunchCnt},
        {"unmute", record.unmute},
        {"lv", record.lv},
        {"multiPlayNotice", record.multiPlayNotice},
        {"nickname", record.nickname},
        {"rating", record.rating},
        {"histories", histories},
    };
}

namespace {

// Reads an integer member in [low, high]; false (logged) when present but unusable.
bool ReadInt(const nlohmann::json& stored, const char* name, int64_t low, int64_t high, int32_t& field) {
    const auto it = stored.find(name);
    if (it == stored.end()) {
        return true;
    }
    if (!it->is_number_integer()) {
        spdlog::warn("saved settings: \"{}\" is not an integer, keeping {}", name, field);
        return false;
    }
    // Unsigned values are compared before any signed conversion: 18446744073709551615 would turn
    // into -1 as int64_t and pass for a rating. This branch does not test low, so low must not be
    // above 0 and high must not be negative.
    if (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(high)
                                 : (it->get<int64_t>() < low || it->get<int64_t>() > high)) {
        spdlog::warn("saved settings: \"{}\" = {} is out of range, keeping {}", name, it->dump(), field);
        return false;
    }
    field = static_cast<int32_t>(it->get<int64_t>());
    return true;
}

// Only true and false are accepted; a stored 0 or 1 is refused.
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
    // The type is tested first, because get_ref throws when the value is not a string.
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        spdlog::warn("saved settings: \"nickname\" is not a non-empty text, keeping \"{}\"", field);
        return false;
    }
    field = it->get<std::string>();
    return true;
}

bool ReadHistories(const nlohmann::json& stored, records::HistorySet& histories) {
    const auto it = stored.find("histories");
    if (it == stored.end()) {
        return true;
    }
    // The set's own saved form wraps the entries in a "histories" member of its own.
    const auto parsed = records::ReadHistorySet(*it);
    // A set that cannot be parsed is refused as a whole, and the current win and loss counts stay.
    if (!parsed) {
        spdlog::warn("saved settings: \"histories\" ignored: {}", parsed.Error());
        return false;
    }
    for (const std::string& name : parsed.Value().Keys()) {
        // An unknown name is skipped without counting as a refusal; the other entries are still
        // read. This check also means that the lookup by name below finds an existing entry.
        if (histories.Find(name) == nullptr) {
            spdlog::warn("saved settings: unknown record \"{}\" left out", name);
            continue;
        }
        const records::HistorySet::History& from = *parsed.Value().Find(name);
        records::HistorySet::History& to = histories[name];
        to.SetWin(from.Win());
        to.SetLose(from.Lose());
    }
    return true;
}

}  // namespace

int ReadInto(const nlohmann::json& stored, AppRecord& record) {
    if (!stored.is_object()) {
        spdlog::warn("saved settings: the record is not an object; every setting keeps its value");
        return 1;
    }
    int refused = 0;
    // Each negated result adds 1 for a refusal, so the total runs from 0 to 7. A bad member does
    // not stop the ones after it from being read.
    refused += !ReadInt(stored, "appLaunchCnt", 0, AppRecord::MAX_APP_LAUNCH_COUNT, record.appLaunchCnt);
    refused += !ReadBool(stored, "unmute", record.unmute);
    refused += !ReadInt(stored, "lv", 0, AppRecord::NUM_OF_LVS - 1, record.lv);
    refused += !ReadBool(stored, "multiPlayNotice", record.multiPlayNotice);
    refused += !ReadNickname(stored, record.nickname);
    refused += !ReadInt(stored, "rating", INT32_MIN, INT32_MAX, record.rating);
    refused += !ReadHistories(stored, record.histories);
    return refused;
}

}  // namespace game
