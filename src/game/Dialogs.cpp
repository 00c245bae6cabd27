// Dialogs: opening and closing the overlay's one- and two-button dialogs.
#include "game/Dialogs.h"

#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/OverlayCanasCtrl.h"

namespace game {

// Opens the overlay's dialogs in two steps: the texts and button callbacks are set first, then a
// canvas group transition brings the dialog up. The callbacks made here hold a plain pointer to
// the overlay and run after the function has returned, so the overlay must outlive them.
void ShowTitleNotice(OverlayCanasCtrl& overlay, const std::optional<std::string>& message) {
    OverlayCanasCtrl* shown = &overlay;
    overlay.SetTextOn1ButtonDialog(
        message, Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, "CLOSE", {}), [shown] {
            shown->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG,
                                      OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
        });
    overlay.TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU,
                               OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG);
}

// Only the cancel button gets a closing callback here; closing after the other button is left to
// `action`.
void ShowQuestion(OverlayCanasCtrl& overlay, const std::optional<std::string>& message,
                  const std::optional<std::string>& label, std::function<void()> action) {
    OverlayCanasCtrl* shown = &overlay;
    overlay.SetTextOn2ButtonDialog(
        message, Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, "CANCEL", {}),
        [shown] { shown->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG, std::nullopt); },
        label, std::move(action));
    // No group is named as the one to leave, so what is shown stays under the question. Cancelling
    // likewise names no group to return to.
    overlay.TransitCanvasGroup(std::nullopt, OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG);
}

// The button does just what `action` does: no way back to the former groups is set up here.
void ShowMessage(OverlayCanasCtrl& overlay, const std::optional<std::string>& message,
                 const std::optional<std::string>& label, std::function<void()> action) {
    overlay.SetTextOn1ButtonDialog(message, label, std::move(action));
    overlay.TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                               OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG);
}

}  // namespace game
