// The person's saved settings, stored under the key "App": launch count, sound, level, online
// notice, nickname, rating and the win/loss records. Reading keeps the value of every field the
// stored record lacks or holds in a form we cannot use, and says whether anything was not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/HistorySet.h"

namespace game {

struct AppRecord {
    static constexpr int32_t MAX_APP_LAUNCH_COUNT = 999999;
    static constexpr int32_t NUM_OF_LVS = 4;  // Normal, Very Hard, Nightmare, Master
    // The nickname field's limit, in code points; a longer stored name is cut to it.
    static constexpr size_t NICKNAME_CHARACTER_LIMIT = 16;
    static constexpr int32_t MAX_MSAA = 16;

    int32_t appLaunchCnt = 0;
    bool unmute = true;
    int32_t lv = 0;
    bool multiPlayNotice = true;
    std::string nickname = "Nickname";
    int32_t rating = 1500;
    records::HistorySet histories;
    // The window's multisampling samples the person chose (0: none); none: chosen for the renderer.
    std::optional<int32_t> msaa;
};

// The record's members in their saved order ("msaa" only when chosen).
nlohmann::ordered_json ToJson(const AppRecord& record);

// Reads the members `stored` holds into `record`; every other field keeps its value. A member of
// the wrong type or out of range (a level outside 0..2, an empty nickname, a negative launch count)
// is logged and ignored; a nickname over the limit is cut to it. Win/loss records are read count by
// count into the entries `record.histories` already has, so their order stays and one bad count costs
// only itself; a stored entry of another name, or an unknown member, is logged and left out.
// Returns the number of members (or counts) not read as stored: when it is not 0, saving the record
// would lose something of the stored one.
int ReadInto(const nlohmann::json& stored, AppRecord& record);

// The chosen samples of a stored record, read before the window opens (quietly: the record is read
// and judged in full later); none when absent or unusable.
std::optional<int32_t> StoredMsaa(const nlohmann::json& stored);

}  // namespace game
