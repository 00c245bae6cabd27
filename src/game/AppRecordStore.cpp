// AppRecordStore: loading and saving the settings record, keeping a damaged one aside.
#include "game/AppRecordStore.h"

#include <spdlog/spdlog.h>

#include "engine/SaveStore.h"

namespace game {

bool LoadAppRecord(engine::SaveStore& store, const char* key, AppRecord& record) {
    if (!store.HasKey(key)) {
        spdlog::info("saved settings: none stored, starting from the defaults");
        return true;
    }
    // A damaged store is moved aside (and logged) by the store itself; we then start from the defaults.
    const std::optional<nlohmann::ordered_json> stored = store.Load(key);
    if (!stored) {
        spdlog::warn("saved settings: the stored record could not be read, starting from the defaults");
        return true;
    }
    // By name, in any order. The load bounds the record's depth, so this recursive copy is safe.
    return ReadInto(nlohmann::json(*stored), record) == 0 ||
           store.KeepCopy(key, "some settings could not be read");
}

void SaveAppRecord(engine::SaveStore& store, const char* key, const AppRecord& record) {
    store.Save(key, ToJson(record));
}

}  // namespace game
