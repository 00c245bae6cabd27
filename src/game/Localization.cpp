// Localization: lookups through the string tables of the running engine.
#include "game/Localization.h"

#include "engine/Engine.h"
#include "engine/StringTables.h"

namespace game {

// Reached through the engine, not a global of ours, so that two games in one process (each engine
// current while it is stepped) each read their own tables.
engine::StringTables* Localization::GetStringTables() {
    const engine::Engine* engine = engine::Engine::Current();
    return engine != nullptr ? engine->FindSystem<engine::StringTables>() : nullptr;
}

std::optional<std::string> Localization::GetLocalizedString(std::string_view table,
                                                            std::string_view tableEntry,
                                                            const std::vector<engine::FormatArg>& arguments) {
    // The tables load once at start-up; until then a lookup cannot complete and yields none.
    const engine::StringTables* stringTables = GetStringTables();
    if (stringTables == nullptr || !stringTables->IsReady())
        return std::nullopt;
    return stringTables->GetLocalizedString(table, tableEntry, arguments);
}

std::string Localization::SelectedLocale() {
    const engine::StringTables* stringTables = GetStringTables();
    if (stringTables == nullptr || !stringTables->IsReady())
        return {};
    return stringTables->SelectedLocale();
}

engine::NumberFormat Localization::CurrentNumberFormat() {
    const engine::StringTables* stringTables = GetStringTables();
    if (stringTables == nullptr || !stringTables->IsReady())
        return engine::NumberFormat{};
    return stringTables->CurrentNumberFormat();
}

}  // namespace game
