// AppRecordStore: the person's settings record kept in a save store.
#pragma once

#include "game/AppRecord.h"

namespace engine {
class SaveStore;
}

namespace game {

// Reads the record stored under `key`'s members into `record`; absent or unusable ones keep their values
// (none stored, or a store that cannot be read: all of them). Returns false when something was not read and
// no copy of the stored record could be kept aside: saving over it would then lose what was not read.
bool LoadAppRecord(engine::SaveStore& store, const char* key, AppRecord& record);

// Stores the record, replacing the previous one.
void SaveAppRecord(engine::SaveStore& store, const char* key, const AppRecord& record);

}  // namespace game
