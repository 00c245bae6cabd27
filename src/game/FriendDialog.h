// FriendDialog: the steps of playing a friend in the overlay's friend dialog — the choice of making or
// entering a code, the code field with Join, and the code shown large while its maker waits.
#pragma once

#include <optional>
#include <string>

namespace game {

class OverlayCanasCtrl;

enum class FRIEND_STEP { CHOOSE, ENTER, WAITING };

// Shows the dialog at `step` (over whatever is shown, which it hides). `message` replaces the step's
// own text (a refused code); `code` is the one shown while waiting (none: still being made), with its
// `link` (in a browser) written under a QR code of it and a Share button.
void ShowFriendDialog(OverlayCanasCtrl& overlay, FRIEND_STEP step,
                      const std::optional<std::string>& message = std::nullopt,
                      const std::optional<std::string>& code = std::nullopt,
                      const std::optional<std::string>& link = std::nullopt);
// What was typed into the code field.
std::string TypedCode(const OverlayCanasCtrl& overlay);

}  // namespace game
