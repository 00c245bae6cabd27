// FriendDialog: which elements each step of the friend dialog shows, and what they say.
#include "game/FriendDialog.h"

#include "engine/InputField.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/QrCodeView.h"

namespace game {

namespace {

// Sets up the friend dialog for one step: it switches the elements, writes the texts, prepares the
// code field and then brings the dialog's group up in place of the others. No step is remembered
// here; each call sets all the elements it handles, so the steps may follow each other in any
// order. Elements are looked up by name under the dialog's group on every call, and one that is
// not found is passed over. A text key without a translation gives an empty text.
std::string Key(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, {}).value_or("");
}

// The path is the group's name, a slash and the element's name, searched from the overlay's own
// object.
engine::SceneObject* Part(const OverlayCanasCtrl& overlay, std::string_view name) {
    return overlay.Object().Find(std::string(OverlayCanasCtrl::CANVAS_GROUP_FRIEND_DIALOG) + "/" +
                                 std::string(name));
}

void Show(const OverlayCanasCtrl& overlay, std::string_view name, bool shown) {
    if (engine::SceneObject* part = Part(overlay, name)) {
        part->SetActive(shown);
    }
}

void Write(const OverlayCanasCtrl& overlay, std::string_view name, const std::string& text) {
    engine::SceneObject* part = Part(overlay, name);
    // An absent element and one without a Text are both passed over.
    if (auto* label = part != nullptr ? part->GetBehaviour<engine::Text>() : nullptr) {
        label->text = text;
    }
}

}  // namespace

void ShowFriendDialog(OverlayCanasCtrl& overlay, FRIEND_STEP step, const std::optional<std::string>& message,
                      const std::optional<std::string>& code, const std::optional<std::string>& link) {
    Show(overlay, "Create", step == FRIEND_STEP::CHOOSE);
    Show(overlay, "Enter", step == FRIEND_STEP::CHOOSE);
    Show(overlay, "CodeField", step == FRIEND_STEP::ENTER);
    Show(overlay, "Join", step == FRIEND_STEP::ENTER);
    Show(overlay, "Code", step == FRIEND_STEP::WAITING);
    // The link's elements need the code as well: a link that comes without one is not shown.
    const bool linked = step == FRIEND_STEP::WAITING && code && link;
    engine::SceneObject* qr = Part(overlay, "QR");
    if (qr != nullptr) {
        // The code is drawn only when there is a link to read, and its element stays hidden if
        // drawing reports failure.
        qr->SetActive(linked && DrawQrCode(*qr, *link));
    }
    Show(overlay, "Link", linked);
    Show(overlay, "Share", linked);
    Write(overlay, "Link", link.value_or(""));
    // While waiting, the text depends on the code: FRIEND_CREATING until there is one,
    // FRIEND_WAITING afterwards.
    const char* own = step == FRIEND_STEP::CHOOSE  ? "FRIEND_CHOOSE"
                      : step == FRIEND_STEP::ENTER ? "FRIEND_ENTER"
                      : code                       ? "FRIEND_WAITING"
                                                   : "FRIEND_CREATING";
    Write(overlay, "Text", message.value_or(Key(own)));
    Write(overlay, "Code", code.value_or(""));
    if (step == FRIEND_STEP::ENTER) {
        engine::SceneObject* field = Part(overlay, "CodeField");
        if (auto* input = field != nullptr ? field->GetBehaviour<engine::InputField>() : nullptr) {
            // A message, such as one about a refused code, leaves the typed text in place to be
            // corrected; entering the step without one starts with an empty field.
            if (!message) {
                input->SetTextWithoutNotify("");
            }
            input->Focus();
        }
    }
    overlay.TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                               OverlayCanasCtrl::CANVAS_GROUP_FRIEND_DIALOG);
}

// An empty result means either that nothing was typed or that the field was not found.
std::string TypedCode(const OverlayCanasCtrl& overlay) {
    engine::SceneObject* field = Part(overlay, "CodeField");
    auto* input = field != nullptr ? field->GetBehaviour<engine::InputField>() : nullptr;
    return input != nullptr ? input->GetText() : "";
}

}  // namespace game
