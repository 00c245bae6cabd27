// OverlayCanasCtrl: the flat interface over the board. It fades its named groups in and out, fills
// the two message dialogs, and writes the title, history, battle and result values.
//
// It sits on the overlay's root element; every group is a direct child named after it, and every
// element is looked up by its path below the root at each use (see scene/OverlayScene.h).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/AudioClip.h"
#include "engine/Behaviour.h"
#include "engine/Tween.h"
#include "records/HistorySet.h"
#include "rules/Player.h"

namespace engine {
class AudioSource;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class OverlayCanasCtrl : public engine::BehaviourOf<OverlayCanasCtrl> {
  public:
    // The groups, in this order; the named constants below are its elements.
    static constexpr std::array<std::string_view, 9> CANVAS_GROUP_NAMES{
        "TitleMenu",  "History",    "Tutorial", "BattleInfo",  "GameEnd",
        "1BtnDialog", "2BtnDialog", "Review",   "FriendDialog"};
    static constexpr std::string_view CANVAS_GROUP_TITLE_MENU = CANVAS_GROUP_NAMES[0];
    static constexpr std::string_view CANVAS_GROUP_HISTORY = CANVAS_GROUP_NAMES[1];
    static constexpr std::string_view CANVAS_GROUP_TUTORIAL = CANVAS_GROUP_NAMES[2];
    static constexpr std::string_view CANVAS_GROUP_BATTLE_INFO = CANVAS_GROUP_NAMES[3];
    static constexpr std::string_view CANVAS_GROUP_GAME_END = CANVAS_GROUP_NAMES[4];
    static constexpr std::string_view CANVAS_GROUP_1BUTTON_DIALOG = CANVAS_GROUP_NAMES[5];
    static constexpr std::string_view CANVAS_GROUP_2BUTTON_DIALOG = CANVAS_GROUP_NAMES[6];
    static constexpr std::string_view CANVAS_GROUP_REVIEW = CANVAS_GROUP_NAMES[7];
    static constexpr std::string_view CANVAS_GROUP_FRIEND_DIALOG = CANVAS_GROUP_NAMES[8];
    // Stands for every name of CANVAS_GROUP_NAMES.
    static constexpr std::string_view CANVAS_GROUP_ALL = "__All";
    static constexpr float TRANSITION_DURATION = 0.5f;
    // The winning percentage of a record without a match.
    static constexpr std::string_view NO_PERCENTAGE = "-";

    using GroupName = std::optional<std::string_view>;  // none: no group
    using Action = std::function<void()>;               // an empty function is a null action

    // Click sound of dialog buttons; assigned in the scene.
    std::shared_ptr<const engine::AudioClip> clickAudioClip;
    // The player of the scene object "Audio Source", found at creation.
    engine::AudioSource* audioSource = nullptr;

    void Awake() override;
    // Keeps every group's content inside the screen's safe area (clear of a notch, rounded corners,
    // a home bar), following rotations and resizes; a group's "Backdrop" still covers the whole screen.
    void Start() override { FitSafeArea(); }
    void Update() override { FitSafeArea(); }

    // --- Groups and transitions ---
    // Fades `fromName` out and `toName` in over 0.5 s; either may be CANVAS_GROUP_ALL or none.
    // `duration` is accepted and ignored: every such transition takes 0.5 s.
    void TransitCanvasGroup(GroupName fromName, GroupName toName, float duration = TRANSITION_DURATION);
    // Fades out the shown groups of `fromNames` that are not in `toNames` and fades in the hidden
    // groups of `toNames`, at the same time over `duration` s. A group of `toNames` that is still
    // fading out from an earlier transition is brought back to full opacity and stays shown. A group
    // on its way out takes no clicks. Empty lists stand for none.
    void TransitCanvasGroup(const std::vector<GroupName>& fromNames, const std::vector<GroupName>& toNames,
                            float duration);
    // Tweens the colour alpha of every text of the title menu, hidden ones included, to `to` times
    // the text's own alpha over `duration` s.
    void FadeTitleMenuTexts(float to, float duration);

    // --- Dialogs (filling only; the caller shows the dialog with a transition) ---
    // Writes the message (none shows as empty); for each non-null action replaces button i+1's
    // run-time click handlers with the action followed by the click sound and makes it interactable;
    // writes each label to button i+1. Absent lists leave the buttons as they were.
    void SetTextOnMultiButtonDialog(std::string_view name, const std::optional<std::string>& message,
                                    const std::optional<std::vector<std::optional<std::string>>>& labels,
                                    const std::optional<std::vector<Action>>& funcs);
    void SetTextOn1ButtonDialog(const std::optional<std::string>& message,
                                const std::optional<std::string>& label1, Action func1);
    void SetTextOn2ButtonDialog(const std::optional<std::string>& message,
                                const std::optional<std::string>& label1, Action func1,
                                const std::optional<std::string>& label2, Action func2);
    void SetMessageOnMultiButtonDialog(std::string_view name, const std::optional<std::string>& message);
    // A long notice (the licences) in small print; the next message is written at the usual size.
    void SetSmallPrintOnMultiButtonDialog(std::string_view name, const std::string& message);
    static constexpr float DIALOG_FONT_SIZE = 24.0f;
    static constexpr float SMALL_PRINT_FONT_SIZE = 13.0f;

    // --- Title menu ---
    void SetLv(int32_t lv);  // selects entry `lv` (0 to 3) of the level list
    void SetMultiPlayNotice(bool value);
    void SetNickname(const std::string& nickname);
    void SetRating(int32_t rating);  // "{0:#,0}"
    // Shows the "Unmute" face when true, the "Mute" face when false.
    void SetUnmute(bool unmute);
    // The line under the title's buttons about the last match left (empty: none).
    void SetTitleNotice(const std::string& text);

    // --- History, battle information, result ---
    // One row per key: wins and losses "{0:N0}", winning percentage "{0:F1}%".
    void ShowHistory(const records::HistorySet& histories);
    // What a record's row is called on screen: the online record by the word of the title menu.
    static std::string HistoryTitle(const std::string& historyName);
    void ShowNicknames(const std::string& name1, const std::string& name2);
    // Element i goes to player i+1 (player 1 is the local player).
    void ShowNicknames(const std::vector<std::string>& nicknames);
    // A null rating shows as "-"; the others exactly as passed.
    void ShowRatings(const std::optional<std::string>& rating1, const std::optional<std::string>& rating2);
    void ShowRatings(const std::vector<std::string>& ratings);
    // With both values the bar shows max(time, 0) / limitTime and "{0} s" of the whole seconds left;
    // otherwise an empty bar and "No time limit".
    void ShowTime(rules::Player::TEAM team, std::optional<float> time, std::optional<float> limitTime);
    // The opponent's panel says its connection is lost and how many seconds its seat is kept, in the
    // name's place; none: the name again.
    void ShowOpponentAway(std::optional<int> secondsLeft);
    void ShowGameEnd(const std::optional<std::string>& result, const std::optional<std::string>& detail,
                     const std::string& lvName, const records::HistorySet::History& history);
    // The result panel's lines under the record: the rating's change and the hints used (empty: none).
    void ShowRatingChange(const std::string& text);
    void ShowHintsUsed(const std::string& text);
    // Shows or hides the transparent cover of the board that brings the result panel back.
    void SetBoardView(bool shown);
    // The battle information's hint button: shown (single play), and usable (the person's turn) or
    // dimmed.
    void ShowHintButton(bool shown);
    void SetHintUsable(bool usable);

  private:
    void SetDialogFontSize(std::string_view name, float size) const;
    // A group's running fade, so that a later transition can tell a fade-out under way.
    struct Fade {
        engine::TweenHandle tween;
        bool out = false;
    };

    void FindAudioSource();
    void FitSafeArea();
    // The screen and safe area the groups were last fitted to.
    glm::vec4 fittedSafeArea{-1.0f};
    glm::ivec2 fittedScreen{0};
    engine::SceneObject* FindGroup(std::string_view name) const;
    engine::SceneObject* FindElement(std::string_view path) const;
    void SetText(std::string_view path, const std::string& text) const;
    void FadeOut(engine::SceneObject& group, float duration);
    void FadeIn(engine::SceneObject& group, float duration);
    void WriteHistoryRow(std::string_view rowPath, const records::HistorySet::History& history) const;

    std::map<std::string, Fade, std::less<>> fades;
    // Each title text's own alpha, taken at the first fade, so that a fade to 1 gives a translucent
    // text (the logo's shadow, the placeholder) its own alpha back and not full opacity.
    std::map<const engine::Text*, float> titleTextAlphas;
};

}  // namespace game
