// Localization: the game's one way to turn a key of a string table into the selected language's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FormatArg.h"
#include "engine/NumberFormat.h"

namespace engine {
class StringTables;
}

namespace game {

class Localization {
  public:
    // The tables that lookups go to (owned by the caller, who keeps them alive while set); null
    // detaches them. Set once at start-up, before the tables finish loading.
    static void SetStringTables(engine::StringTables* tables);
    static engine::StringTables* GetStringTables();

    // The entry's text in the selected locale (falling back to the default locale), with "{0}"…
    // filled from `arguments`; none while no tables are set or they have not finished loading.
    static std::optional<std::string> GetLocalizedString(
        std::string_view table, std::string_view tableEntry,
        const std::vector<engine::FormatArg>& arguments = {});

    // The selected locale ("" when no tables are ready); changes when the locale is switched.
    static std::string SelectedLocale();
    // Separators of the selected locale, or the default culture's when no tables are ready.
    static engine::NumberFormat CurrentNumberFormat();
};

}  // namespace game
