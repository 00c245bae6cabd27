// MatchPanels: the battle information and the result panel of a match.
#include "game/MatchPanels.h"

#include <spdlog/spdlog.h>

#include "engine/Button.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"
#include "game/EffectGroupCtrl.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "game/OverlayCanasCtrl.h"
#include "game/RemoteText.h"
#include "game/scene/OverlayScene.h"

namespace game {

namespace {

using TEAM = rules::Player::TEAM;

std::optional<std::string> Text(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, {});
}

}  // namespace

void ShowBattleInfo(OverlayCanasCtrl& overlay, const std::string& myName, const std::string& otherName,
                    std::optional<int32_t> myRating, std::optional<int32_t> otherRating,
                    std::optional<float> timeLimit) {
    // Tests whether a rating is there, not its value: a rating of 0 is shown as "0", and a missing
    // one is passed on as missing.
    const auto shown = [](std::optional<int32_t> value) {
        return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
    };
    overlay.ShowNicknames(myName, otherName);
    overlay.ShowRatings(shown(myRating), shown(otherRating));
    // The limit is given for both time arguments, so the clocks start full; without a limit both
    // are empty.
    overlay.ShowTime(TEAM::PLAYER, timeLimit, timeLimit);
    overlay.ShowTime(TEAM::ENEMY, timeLimit, timeLimit);
}

void ShowResultPanel(OverlayCanasCtrl& overlay, EffectGroupCtrl& effects, const rules::GameResult& result,
                     const std::optional<std::string>& notice, const std::string& historyName,
                     const records::HistorySet::History& history) {
    using TYPE = rules::GameResult::TYPE;
    std::optional<std::string> title;
    std::optional<std::string> detail;
    // The draw comes first because the branches below dereference the team. Its detail is the
    // constant itself, while the other texts are looked up by key.
    if (!result.Team) {
        title = Text("DRAW");
        detail = MainSceneCtrl::DRAW_DETAIL;
    } else if (*result.Team == TEAM::PLAYER) {
        effects.ShowEffect(EffectGroupCtrl::EFFECT_CONFETTI);
        title = Text("WIN");
        // The board's reasons are tested before the notice, so a notice cannot replace them. A win
        // of type UNDEFINED with a notice shows the text under the notice's key; without one it
        // shows RESULT_WIN_OTHERS.
        detail = Text(result.Type == TYPE::THREE_MARKS    ? "RESULT_WIN_THREE_MARKS"
                      : result.Type == TYPE::NUM_OF_UNITS ? "RESULT_WIN_NUM_OF_UNITS"
                      : notice                            ? notice->c_str()
                                                          : "RESULT_WIN_OTHERS");
    } else {
        effects.ShowEffect(EffectGroupCtrl::EFFECT_RAIN);
        title = Text("LOSE");
        // A notice is not used for a loss: whatever was not decided by marks or units shows
        // RESULT_LOSE_OTHERS.
        detail = Text(result.Type == TYPE::THREE_MARKS    ? "RESULT_LOSE_THREE_MARKS"
                      : result.Type == TYPE::NUM_OF_UNITS ? "RESULT_LOSE_NUM_OF_UNITS"
                                                          : "RESULT_LOSE_OTHERS");
    }
    // The panel is filled before the transition to it starts, so it does not come up with the
    // texts of an earlier match.
    overlay.ShowGameEnd(title, detail, historyName, history);
    overlay.TransitCanvasGroup(std::nullopt, OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
}

void ShowRematchRow(OverlayCanasCtrl& overlay, bool online, bool pressable,
                    const std::optional<std::string>& note) {
    engine::SceneObject& root = overlay.Object();
    engine::SceneObject* button = root.Find(OverlayPaths::REMATCH);
    engine::SceneObject* next = root.Find(OverlayPaths::NEXT_GAME);
    engine::SceneObject* line = root.Find(OverlayPaths::REMATCH_NOTE);
    // All three objects are looked up before anything is changed, so a scene that lacks one keeps
    // its row as it was and is not left half split.
    if (button == nullptr || next == nullptr || line == nullptr) {
        spdlog::error("scene: the result panel has no rematch row");
        return;
    }
    if (auto* rect = next->GetBehaviour<engine::RectTransform>()) {
        // Measured from a centred pivot, 204 wide at -108 reaches from -210 to -6. The left edge
        // is then the same as that of the full button, 420 wide at 0, and the right half is free
        // for Rematch. Both values are written in both cases, because the panel is reused after
        // matches of either kind.
        rect->anchoredPosition.x = online ? -108.0f : 0.0f;
        rect->sizeDelta.x = online ? 204.0f : 420.0f;
    }
    button->SetActive(online);
    if (auto* control = button->GetBehaviour<engine::Button>()) {
        // Against the computer the button is deaf whatever the caller passes for pressable.
        control->interactable = online && pressable;
    }
    auto* dim = button->GetBehaviour<engine::OpacityGroup>();
    // The group is added the first time it is missing and found again on later calls, so repeated
    // calls do not pile up groups.
    if (dim == nullptr) {
        dim = button->AddBehaviour<engine::OpacityGroup>();
    }
    dim->alpha = pressable ? 1.0f : 0.4f;
    // Without a note the line is hidden and keeps its old text, which is why the text below is
    // replaced only when there is a note.
    line->SetActive(online && note.has_value());
    if (auto* text = line->GetBehaviour<engine::Text>(); text != nullptr && note) {
        text->text = *note;
    }
}

std::string RatingChangeText(int32_t before, int32_t after) {
    // The sign is put in front by hand and the amount is made positive first, so to_string adds no
    // hyphen of its own. 1500 to 1484 gives a change of -16 and the text "−16"; an unchanged
    // rating gives "±0".
    const int32_t change = after - before;
    // A true minus sign, as the figure is read, not a hyphen.
    const std::string signedChange = change > 0   ? "+" + std::to_string(change)
                                     : change < 0 ? "\u2212" + std::to_string(-change)
                                                  : "\u00b10";
    // The arguments go in the order before, after, signed change, which the table's text has to
    // follow. If the lookup gives nothing, the result is an empty string.
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, "RATING_CHANGE",
                                            {before, after, signedChange})
        .value_or("");
}

}  // namespace game
