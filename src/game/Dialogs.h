// Dialogs: the overlay's dialogs the presenter opens — a message over the title menu that closes back
// to it, a question over whatever is shown whose first answer only closes it, and a message that
// replaces everything with one button.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace game {

class OverlayCanasCtrl;

// `message` with a "CLOSE" button, over the title menu, which it shows again.
void ShowTitleNotice(OverlayCanasCtrl& overlay, const std::optional<std::string>& message);
// `message` over what is shown, with "CANCEL" (closes the dialog) and `label` (does `action`).
void ShowQuestion(OverlayCanasCtrl& overlay, const std::optional<std::string>& message,
                  const std::optional<std::string>& label, std::function<void()> action);
// `message` alone on the screen with one button `label` that does `action`.
void ShowMessage(OverlayCanasCtrl& overlay, const std::optional<std::string>& message,
                 const std::optional<std::string>& label, std::function<void()> action);

}  // namespace game
