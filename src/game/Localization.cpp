// Localization: lookups through the string tables set at start-up.
#include "game/Localization.h"

#include "engine/StringTables.h"

namespace game {

namespace {
// The one set of tables of the running game; a plain observer, set and cleared by its owner.
engine::StringTables* stringTables = nullptr;
}  // namespace

void Localization::SetStringTables(engine::StringTables* tables) {
    stringTables = tables;
}

engine::StringTables* Localization::GetStringTables() {
    return stringTables;
}

std::optional<std::string> Localization::GetLocalizedString(std::string_view table,
                                                            std::string_view tableEntry,
                                                            const std::vector<engine::FormatArg>& arguments) {
    // The tables load once at start-up; until then a lookup cannot complete and yields none.
    if (stringTables == nullptr || !stringTables->IsReady())
        return std::nullopt;
    return stringTables->GetLocalizedString(table, tableEntry, arguments);
}

std::string Localization::SelectedLocale() {
    if (stringTables == nullptr || !stringTables->IsReady())
        return {};
    return stringTables->SelectedLocale();
}

engine::NumberFormat Localization::CurrentNumberFormat() {
    if (stringTables == nullptr || !stringTables->IsReady())
        return engine::NumberFormat{};
    return stringTables->CurrentNumberFormat();
}

}  // namespace game
