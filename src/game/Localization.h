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
    // The string tables of the running engine (Engine::Current(), its StringTables service, which the
    // game's host sets up for its lifetime); null when there is no engine or it has none.
    static engine::StringTables* GetStringTables();

    // The entry's text in the selected locale (falling back to the default locale), with "{0}"…
    // filled from `arguments`; none while there are no tables or they have not finished loading.
    static std::optional<std::string> GetLocalizedString(
        std::string_view table, std::string_view tableEntry,
        const std::vector<engine::FormatArg>& arguments = {});

    // The selected locale ("" when no tables are ready); changes when the locale is switched.
    static std::string SelectedLocale();
    // Separators of the selected locale, or the default culture's when no tables are ready.
    static engine::NumberFormat CurrentNumberFormat();
};

}  // namespace game
