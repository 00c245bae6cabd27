// LocalizedText: rewrites its Text when the selected locale differs from the one it last wrote.
#include "game/LocalizedText.h"

#include "engine/SceneObject.h"
#include "engine/Text.h"
#include "game/Localization.h"

namespace game {

void LocalizedText::Update() {
    if (Localization::SelectedLocale() != shownLocale)
        Refresh();
}

void LocalizedText::Refresh() {
    auto* target = Object().GetBehaviour<engine::Text>();
    auto value = Localization::GetLocalizedString(table, entry);
    if (target == nullptr || !value)
        return;
    target->SetText(std::move(*value));
    shownLocale = Localization::SelectedLocale();
}

}  // namespace game
