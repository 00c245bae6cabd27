// LocalizedText: keeps the Text of its object showing one key of a string table in the selected
// language, and rewrites it when the locale changes (the title is built before the locale is chosen).
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace game {

class LocalizedText : public engine::BehaviourOf<LocalizedText> {
  public:
    LocalizedText() = default;
    LocalizedText(std::string table, std::string entry) : table(std::move(table)), entry(std::move(entry)) {}

    std::string table;
    std::string entry;

    void OnEnable() override { Refresh(); }
    void Update() override;
    // Writes the current text now (nothing while the tables are not ready).
    void Refresh();

  private:
    std::string shownLocale;  // locale of the text last written; "" before the first write
};

}  // namespace game
