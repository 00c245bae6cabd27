// MainSceneCtrl's way into the review: from the result panel, and from a shared match's code.
#include <spdlog/spdlog.h>

#include "game/Dialogs.h"
#include "game/EffectGroupCtrl.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/ReviewCtrl.h"

namespace game {

void MainSceneCtrl::OnReview() {
    if (scene != SCENE::GAME_END || reviewCtrl == nullptr || match == nullptr) {
        return;
    }
    // A match that yields no record leaves the result panel as it is, because nothing has been
    // hidden yet.
    std::optional<rules::MatchRecord> record = match->Record();
    if (!record) {
        return;
    }
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
    // The review controller is shared with OpenReview, so each way in sets its own way back before
    // opening. The scene stays GAME_END throughout, which lets the panel's buttons work again
    // afterwards.
    reviewCtrl->onClose = [this] {
        overlayCanvasCtrl->TransitCanvasGroup(
            {}, {OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO, OverlayCanasCtrl::CANVAS_GROUP_GAME_END},
            OverlayCanasCtrl::TRANSITION_DURATION);
    };
    reviewCtrl->Open(std::move(*record));
}

// Returns true only if the review was opened. Outside the title it refuses silently; a code that
// cannot be decoded also puts a notice on the title.
bool MainSceneCtrl::OpenReview(std::string_view code) {
    if (reviewCtrl == nullptr || scene != SCENE::TITLE) {
        return false;
    }
    rules::Parsed<rules::MatchRecord> decoded = rules::DecodeMatch(code);
    if (!decoded) {
        spdlog::warn("review: {}", decoded.Error());
        ShowTitleNotice(*overlayCanvasCtrl,
                        Localization::GetLocalizedString(STRING_TABLE_NAME, "REVIEW_BAD_CODE"));
        return false;
    }
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
    // Going through OnBackHome rebuilds the whole title, including the blossom effect hidden just
    // above.
    reviewCtrl->onClose = [this] { OnBackHome(); };
    reviewCtrl->Open(std::move(decoded).Value());
    return true;
}

}  // namespace game
