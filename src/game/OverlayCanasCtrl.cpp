// OverlayCanasCtrl: group transitions, dialog filling and the panels' values.
#include "game/OverlayCanasCtrl.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/InputField.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"

namespace game {

namespace {

// A phone buzzes a little longer for the result than for a hit.
constexpr int RESULT_VIBRATION_MS = 120;

// Builds the element paths used throughout, so Join("1BtnDialog", "Panel") gives
// "1BtnDialog/Panel". It returns an owned string because the views passed in may belong to
// temporaries. Nothing trims or checks the parts: a part that already ends in a slash would give a
// doubled one.
std::string Join(std::string_view a, std::string_view b) {
    std::string path(a);
    path += '/';
    path += b;
    return path;
}

// An empty entry means "no group" and matches no name, so a list holding only empty entries
// contains nothing.
bool Contains(const std::vector<OverlayCanasCtrl::GroupName>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [name](const auto& n) { return n && *n == name; });
}

// Turns a single name into the list form of the transition. CANVAS_GROUP_ALL becomes the nine
// group names. An empty name becomes a list with one empty entry, which the transition skips, so
// "no group" needs no case of its own here.
std::vector<OverlayCanasCtrl::GroupName> Expand(OverlayCanasCtrl::GroupName name) {
    if (name && *name == OverlayCanasCtrl::CANVAS_GROUP_ALL)
        return {OverlayCanasCtrl::CANVAS_GROUP_NAMES.begin(), OverlayCanasCtrl::CANVAS_GROUP_NAMES.end()};
    return {name};
}

// Every text below `object`, shown or not.
void CollectTexts(const engine::SceneObject& object, std::vector<engine::Text*>& out) {
    // Depth first: an object's own texts come before those of its children, and `out` is appended
    // to, never cleared.
    for (auto* text : object.GetBehaviours<engine::Text>())
        out.push_back(text);
    for (auto* child : object.Children())
        CollectTexts(*child, out);
}

}  // namespace

// The first attempt to find the audio object. If it is not there yet, FitSafeArea tries again on
// each call.
void OverlayCanasCtrl::Awake() {
    FindAudioSource();
}

void OverlayCanasCtrl::FindAudioSource() {
    // When the object is missing, the pointer keeps the value it had, so a failed search never
    // drops a source found or assigned earlier.
    if (auto* object = GetEngine().FindObject("Audio Source"))
        audioSource = object->GetBehaviour<engine::AudioSource>();
}

// Runs at the start and on every update, so its usual path has to be cheap: it compares the screen
// with the last fitted one and leaves. Only a change of the safe area or the screen size reaches
// the layout work below.
void OverlayCanasCtrl::FitSafeArea() {
    if (audioSource == nullptr)
        FindAudioSource();  // the audio object may have been built after the overlay
    const auto& screen = GetEngine().GetScreen();
    const engine::Rect safe = screen.SafeArea();
    const auto* canvas = Object().GetBehaviour<engine::Canvas>();
    // The safe area is in screen pixels and the rects are in canvas units, so the insets are
    // divided by this factor. Without a canvas on the root one pixel counts as one unit.
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    const glm::vec4 fitted{safe.x, safe.y, safe.width, safe.height};
    // Both have to match. The safe rect alone is not enough: a screen that grows while its safe
    // rect keeps the same numbers still changes the right and top insets.
    if (fittedSafeArea == fitted && fittedScreen == glm::ivec2(screen.Width(), screen.Height()))
        return;  // nothing changed: nothing is written
    // Remembered before the groups are written, so the next update returns early. A group added or
    // replaced afterwards is not fitted until the screen or the safe area changes again.
    fittedSafeArea = fitted;
    fittedScreen = {screen.Width(), screen.Height()};
    // The insets in canvas units.
    const float left = safe.x / scale;
    // Worked example: a 1000 x 2000 screen with scale 2 and a safe area at y 60, height 1840, over
    // the full width. The bottom inset is 60 / 2 = 30 and the top inset (2000 - 60 - 1840) / 2 =
    // 50, while left and right are 0.
    const float bottom = safe.y / scale;
    const float right = (static_cast<float>(screen.Width()) - safe.x - safe.width) / scale;
    const float top = (static_cast<float>(screen.Height()) - safe.y - safe.height) / scale;
    const glm::vec2 shrink{left + right, bottom + top};
    // Unequal insets move the centre towards the smaller one. With bottom 30 and top 50, shrink is
    // (0, 80) and shift is (0, -10): a group 1000 units high becomes 920 high with its centre 10
    // lower, so it runs from 30 to 950.
    const glm::vec2 shift{(left - right) * 0.5f, (bottom - top) * 0.5f};
    for (auto name : CANVAS_GROUP_NAMES) {
        auto* group = FindGroup(name);
        auto* rect = group ? group->GetBehaviour<engine::RectTransform>() : nullptr;
        if (rect == nullptr)
            continue;
        // The anchors stretch the group over its parent, which makes sizeDelta a difference from
        // the parent's size: a negative one shrinks the group. The centred pivot makes
        // anchoredPosition the movement of the group's centre. All three must hold for the two
        // lines after them to give the right rect.
        rect->anchorMin = glm::vec2(0.0f);
        rect->anchorMax = glm::vec2(1.0f);
        rect->pivot = glm::vec2(0.5f);
        rect->sizeDelta = -shrink;
        rect->anchoredPosition = shift;
        if (auto* backdrop = group->FindChild("Backdrop"))
            if (auto* cover = backdrop->GetBehaviour<engine::RectTransform>()) {
                // The backdrop sits inside the shrunken group, so it gets the opposite values:
                // larger by what the group lost and moved back by the group's shift. This relies
                // on the backdrop being stretched over its group, as its own anchors are not set
                // here.
                cover->sizeDelta = shrink;
                cover->anchoredPosition = -shift;
            }
    }
}

// --- Groups and transitions ---

void OverlayCanasCtrl::TransitCanvasGroup(GroupName fromName, GroupName toName, float duration) {
    (void)duration;  // every single-name transition takes the same time
    // Both names go through Expand, so a call from CANVAS_GROUP_ALL to "TitleMenu" fades out the
    // other shown groups and leaves the title menu alone if it is already up.
    TransitCanvasGroup(Expand(fromName), Expand(toName), TRANSITION_DURATION);
}

// Outgoing groups are handled first, then incoming ones, and the two sets of fades run side by
// side. A group named in both lists counts as incoming only, so it does not flicker. Names without
// a matching group are passed over.
void OverlayCanasCtrl::TransitCanvasGroup(const std::vector<GroupName>& fromNames,
                                          const std::vector<GroupName>& toNames, float duration) {
    for (const auto& name : fromNames) {
        if (!name || Contains(toNames, *name))
            continue;
        // A hidden group has nothing to fade. One already fading out is still active and does get
        // through, but FadeOut then returns without restarting it.
        if (auto* group = FindGroup(*name); group && group->ActiveSelf())
            FadeOut(*group, duration);
    }
    for (const auto& name : toNames) {
        if (!name)
            continue;
        auto* group = FindGroup(*name);
        if (group == nullptr)
            continue;
        // Looked up with find, not with operator[], so asking about a group that has never faded
        // adds no entry to the map.
        auto fade = fades.find(group->Name());
        const bool fadingOut = fade != fades.end() && fade->second.out && fade->second.tween.IsActive();
        // A hidden group begins at opacity 0 before it is activated; otherwise it would appear for
        // a moment at whatever opacity it was left with. A group that is shown and not fading out
        // matches neither branch and keeps its state, including a fade-in still under way.
        if (!group->ActiveSelf()) {
            if (auto* opacity = group->GetBehaviour<engine::OpacityGroup>())
                opacity->alpha = 0.0f;
            group->SetActive(true);
            FadeIn(*group, duration);
        } else if (fadingOut) {
            // Shown again before its fade-out ended: cancel the pending hide and come back from
            // where the opacity is, so back-and-forth transitions never leave it hidden.
            FadeIn(*group, duration);
        }
    }
}

// Starts the hide of a group. The group stays active until the tween completes, so ActiveSelf
// alone cannot tell a shown group from a leaving one; fade.out together with a live tween can, and
// TransitCanvasGroup relies on that.
void OverlayCanasCtrl::FadeOut(engine::SceneObject& group, float duration) {
    auto& fade = fades[group.Name()];
    // Leaving the running tween in place keeps its end time: repeated requests would otherwise
    // start the fade over and put off the hide each time.
    if (fade.out && fade.tween.IsActive())
        return;  // already on its way out
    // Ends a fade-in that is still running, so that two tweens do not write the same opacity.
    fade.tween.Kill();
    auto* opacity = group.GetBehaviour<engine::OpacityGroup>();
    // Without an opacity group there is nothing to tween, so the group disappears at once and
    // `duration` has no effect.
    if (opacity == nullptr) {
        group.SetActive(false);
        return;
    }
    // A group on its way out takes no more clicks (a second "next game" would start two matches).
    opacity->interactable = false;
    engine::SceneObject* target = &group;
    fade.out = true;
    fade.tween = engine::DoFade(*opacity, 0.0f, duration);
    // The object is switched off only here, at the end of the fade. FadeIn kills the tween before
    // this point when the group is wanted again.
    fade.tween.OnComplete([target] { target->SetActive(false); });
}

// Expects the group to be active already; TransitCanvasGroup sees to that. It sets no starting
// opacity either, so the caller decides whether the fade begins at 0 or at the present value.
void OverlayCanasCtrl::FadeIn(engine::SceneObject& group, float duration) {
    auto& fade = fades[group.Name()];
    // Killing the old tween also drops its completion step, which would otherwise switch the group
    // off in the middle of the new fade.
    fade.tween.Kill();
    fade.out = false;
    auto* opacity = group.GetBehaviour<engine::OpacityGroup>();
    if (opacity == nullptr)
        return;
    // Undoes what FadeOut switched off. Clicks are accepted from the start of the fade-in, not
    // from its end.
    opacity->interactable = true;
    fade.tween = engine::DoFade(*opacity, 1.0f, duration);
}

void OverlayCanasCtrl::FadeTitleMenuTexts(float to, float duration) {
    auto* group = FindGroup(CANVAS_GROUP_TITLE_MENU);
    if (group == nullptr)
        return;
    // Hidden texts too: one shown later (the nickname's placeholder once the field is cleared, the
    // other face of the sound button) must not stay at the start-up's transparency.
    std::vector<engine::Text*> texts;
    CollectTexts(*group, texts);
    for (auto* text : texts) {
        // try_emplace stores the alpha on the first call only and returns the stored value on
        // later ones. A text with alpha 0.5 faded to 0 and then to 1 ends at 1 * 0.5 = 0.5,
        // although its current alpha is 0 when the second fade begins. An alpha set elsewhere
        // after the first call is therefore not picked up.
        const float own = titleTextAlphas.try_emplace(text, text->color.a).first->second;
        engine::DoFade(*text, to * own, duration);
    }
}

// --- Dialogs ---

void OverlayCanasCtrl::SetTextOnMultiButtonDialog(
    std::string_view name, const std::optional<std::string>& message,
    const std::optional<std::vector<std::optional<std::string>>>& labels,
    const std::optional<std::vector<Action>>& funcs) {
    // The message is always written, even when it is absent, so a reused dialog never shows the
    // text of its last use. Labels and actions may be left out.
    SetMessageOnMultiButtonDialog(name, message);
    const std::string panel = Join(name, "Panel");
    if (funcs) {
        for (size_t i = 0; i < funcs->size(); ++i) {
            const Action& func = (*funcs)[i];
            if (!func)
                continue;  // the button keeps what it had
            // Buttons are counted from 1 in the scene: entry 0 of the list belongs to
            // "1BtnDialog/Panel/Button1" for the one-button dialog.
            const std::string path = Join(panel, "Button" + std::to_string(i + 1));
            auto* element = FindElement(path);
            auto* button = element ? element->GetBehaviour<engine::Button>() : nullptr;
            if (button == nullptr) {
                spdlog::warn("overlay: no button {}", path);
                continue;
            }
            // The dialogs are reused, so the handlers of the last use have to go first; otherwise
            // one click would also run the old action.
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener(func);
            // The source and the clip are read at the time of the click, not when the dialog is
            // filled, so a source found later still plays. Because the lambda holds `this`, the
            // handler must not outlive this controller.
            button->onClick.AddListener([this] {
                if (audioSource != nullptr && clickAudioClip != nullptr)
                    audioSource->PlayOneShot(clickAudioClip);
            });
            button->interactable = true;
        }
    }
    if (labels) {
        // An empty label clears the button's text, unlike an empty action, which leaves the
        // button's handler in place. Labels and actions are independent lists and may differ in
        // length.
        for (size_t i = 0; i < labels->size(); ++i)
            SetText(Join(panel, "Button" + std::to_string(i + 1) + "/Text"), (*labels)[i].value_or(""));
    }
}

// Passes both lists, so the label is rewritten on each call, and an empty `label1` blanks it. An
// empty `func1` leaves the button with its earlier handler.
void OverlayCanasCtrl::SetTextOn1ButtonDialog(const std::optional<std::string>& message,
                                              const std::optional<std::string>& label1, Action func1) {
    SetTextOnMultiButtonDialog(CANVAS_GROUP_1BUTTON_DIALOG, message,
                               std::vector<std::optional<std::string>>{label1},
                               std::vector<Action>{std::move(func1)});
}

// Follows the same rules as the one-button form, with label and action 1 going to Button1 and
// label and action 2 to Button2.
void OverlayCanasCtrl::SetTextOn2ButtonDialog(const std::optional<std::string>& message,
                                              const std::optional<std::string>& label1, Action func1,
                                              const std::optional<std::string>& label2, Action func2) {
    SetTextOnMultiButtonDialog(CANVAS_GROUP_2BUTTON_DIALOG, message,
                               std::vector<std::optional<std::string>>{label1, label2},
                               std::vector<Action>{std::move(func1), std::move(func2)});
}

void OverlayCanasCtrl::SetMessageOnMultiButtonDialog(std::string_view name,
                                                     const std::optional<std::string>& message) {
    SetText(Join(name, "Text"), message.value_or(""));
    // The size is set with each ordinary message because the same text element may still have the
    // small print's size from its last use.
    SetDialogFontSize(name, DIALOG_FONT_SIZE);
}

void OverlayCanasCtrl::SetSmallPrintOnMultiButtonDialog(std::string_view name, const std::string& message) {
    SetText(Join(name, "Text"), message);
    SetDialogFontSize(name, SMALL_PRINT_FONT_SIZE);
}

// Changes nothing when the element is missing and gives no warning: both callers have just written
// to the same path through SetText, which has logged it.
void OverlayCanasCtrl::SetDialogFontSize(std::string_view name, float size) const {
    auto* element = FindElement(Join(name, "Text"));
    if (auto* text = element ? element->GetBehaviour<engine::Text>() : nullptr)
        text->fontSize = size;
}

// --- Title menu ---

void OverlayCanasCtrl::SetLv(int32_t lv) {
    auto* element = FindElement("TitleMenu/Difficulty/Dropdown");
    // Set without a notification, so showing a stored level does not pass for a choice made by the
    // player. The multiplayer notice and the nickname below are written in the same way.
    if (auto* dropdown = element ? element->GetBehaviour<engine::Dropdown>() : nullptr)
        dropdown->SetValueWithoutNotify(lv);
}

void OverlayCanasCtrl::SetMultiPlayNotice(bool value) {
    auto* element = FindElement("TitleMenu/MultiPlayNotice");
    if (auto* toggle = element ? element->GetBehaviour<engine::Toggle>() : nullptr)
        toggle->SetIsOnWithoutNotify(value);
}

void OverlayCanasCtrl::SetNickname(const std::string& nickname) {
    auto* element = FindElement("TitleMenu/Nickname/InputField");
    // The default name is no name the player chose: it shows as the grey placeholder, as after a tap.
    if (auto* input = element ? element->GetBehaviour<engine::InputField>() : nullptr)
        input->SetTextWithoutNotify(nickname == MainSceneCtrl::DEFAULT_NICKNAME ? std::string{} : nickname);
}

void OverlayCanasCtrl::SetRating(int32_t rating) {
    // The current number format supplies the digit grouping, so 1234 reads as "1,234" where the
    // comma is the group separator, and 0 still shows as "0".
    SetText("TitleMenu/Rating/Text", Localization::CurrentNumberFormat().Format("{0:#,0}", rating));
}

// The two faces are separate objects and exactly one should be visible, so both are written on
// each call. Each is looked up by itself, and a missing one does not stop the other.
void OverlayCanasCtrl::SetUnmute(bool unmute) {
    if (auto* face = FindElement("TitleMenu/Sound/Unmute"))
        face->SetActive(unmute);
    if (auto* face = FindElement("TitleMenu/Sound/Mute"))
        face->SetActive(!unmute);
}

void OverlayCanasCtrl::SetTitleNotice(const std::string& text) {
    SetText("TitleMenu/Notice", text);
}

void OverlayCanasCtrl::ShowRatingChange(const std::string& text) {
    SetText("GameEnd/RatingChange", text);
}

void OverlayCanasCtrl::ShowHintsUsed(const std::string& text) {
    SetText("GameEnd/Hints", text);
}

void OverlayCanasCtrl::ShowHintButton(bool shown) {
    if (auto* button = FindElement("BattleInfo/Hint"))
        button->SetActive(shown);
}

void OverlayCanasCtrl::SetHintUsable(bool usable) {
    auto* element = FindElement("BattleInfo/Hint");
    if (element == nullptr)
        return;
    // The button and its dimming are set apart: `interactable` stops the clicks, while the opacity
    // of 0.4 only shows that the button is off.
    if (auto* button = element->GetBehaviour<engine::Button>())
        button->interactable = usable;
    if (auto* dim = element->GetBehaviour<engine::OpacityGroup>())
        dim->alpha = usable ? 1.0f : 0.4f;
}

void OverlayCanasCtrl::SetBoardView(bool shown) {
    if (auto* cover = FindElement("BoardView"))
        cover->SetActive(shown);
}

// --- History, battle information, result ---

void OverlayCanasCtrl::WriteHistoryRow(std::string_view rowPath,
                                       const records::HistorySet::History& history) const {
    const auto format = Localization::CurrentNumberFormat();
    const int32_t wins = history.Win();
    const int32_t losses = history.Lose();
    SetText(Join(rowPath, "Win/Text"), format.Format("{0:N0}", wins));
    SetText(Join(rowPath, "Lose/Text"), format.Format("{0:N0}", losses));
    // A level never played has no percentage: a dash, not a "0.0%" that reads as all lost.
    if (wins + losses == 0) {
        SetText(Join(rowPath, "WPCT/Text"), std::string(NO_PERCENTAGE));
        return;
    }
    // The counts become floats before the division, which would otherwise drop the fraction. With
    // 3 wins and 1 loss this gives 100 * 3 / 4 = 75, shown as "75.0%" where the decimal sign is a
    // point. Only wins and losses enter the divisor.
    const float percentage = 100.0f * static_cast<float>(wins) / static_cast<float>(wins + losses);
    SetText(Join(rowPath, "WPCT/Text"), format.Format("{0:F1}%", percentage));
}

std::string OverlayCanasCtrl::HistoryTitle(const std::string& historyName) {
    // The online record is stored under its old name; players read the title menu's word for it.
    if (historyName != MainSceneCtrl::MULTI_NAME)
        return historyName;
    // If the string table has no entry, the stored name is shown, so the row is never left without
    // a title.
    return Localization::GetLocalizedString("GameText", "MULTI_PLAY").value_or(historyName);
}

void OverlayCanasCtrl::ShowHistory(const records::HistorySet& histories) {
    // Each key doubles as the name of its row below "History/Table". A key without a row in the
    // scene changes nothing there and only logs a warning for each text that was not found.
    for (const auto& key : histories.Keys())
        if (const auto* history = histories.Find(key))
            WriteHistoryRow(Join(CANVAS_GROUP_HISTORY, "Table/" + key), *history);
}

void OverlayCanasCtrl::ShowNicknames(const std::string& name1, const std::string& name2) {
    ShowNicknames(std::vector<std::string>{name1, name2});
}

void OverlayCanasCtrl::ShowNicknames(const std::vector<std::string>& nicknames) {
    // There must be a panel for each entry: entry 0 goes to Player1, and an entry beyond the last
    // panel only logs a warning. Panels past the end of the list keep their old names.
    for (size_t i = 0; i < nicknames.size(); ++i)
        SetText("BattleInfo/Player" + std::to_string(i + 1) + "/Info/NameAndRating/Name/Text", nicknames[i]);
}

void OverlayCanasCtrl::ShowRatings(const std::optional<std::string>& rating1,
                                   const std::optional<std::string>& rating2) {
    ShowRatings(std::vector<std::string>{rating1.value_or("-"), rating2.value_or("-")});
}

void OverlayCanasCtrl::ShowRatings(const std::vector<std::string>& ratings) {
    for (size_t i = 0; i < ratings.size(); ++i)
        SetText("BattleInfo/Player" + std::to_string(i + 1) + "/Info/NameAndRating/Rating/Text", ratings[i]);
}

void OverlayCanasCtrl::ShowTime(rules::Player::TEAM team, std::optional<float> time,
                                std::optional<float> limitTime) {
    // Any team other than PLAYER is written to the second panel.
    const std::string bar =
        team == rules::Player::TEAM::PLAYER ? "BattleInfo/Player1/Time" : "BattleInfo/Player2/Time";
    auto* element = FindElement(bar);
    auto* slider = element ? element->GetBehaviour<engine::Slider>() : nullptr;
    if (time && limitTime) {
        // Example: 12.7 s left of 30 s sets the bar to about 0.42 and the text to "12 s", as the
        // cast drops the fraction. A negative time counts as 0, and a limit of 0 gives an empty
        // bar instead of a division by zero.
        const float left = std::max(*time, 0.0f);
        if (slider != nullptr)
            slider->SetValueWithoutNotify(*limitTime > 0.0f ? left / *limitTime : 0.0f);
        SetText(Join(bar, "Text"),
                Localization::CurrentNumberFormat().Format("{0} s", static_cast<std::int64_t>(left)));
    } else {
        if (slider != nullptr)
            slider->SetValueWithoutNotify(0.0f);
        // Reached when either value is absent, so a time without a limit is not shown either.
        SetText(Join(bar, "Text"), "No time limit");
    }
}

void OverlayCanasCtrl::ShowOpponentAway(std::optional<int> secondsLeft) {
    constexpr const char* ROW = "BattleInfo/Player2/Info/NameAndRating";
    auto* name = FindElement(Join(ROW, "Name"));
    auto* away = FindElement(Join(ROW, "Away"));
    // Both elements are needed because one replaces the other. If either is missing the row stays
    // as it is, and the name is not hidden with nothing in its place.
    if (name == nullptr || away == nullptr) {
        return;
    }
    if (secondsLeft) {
        // A count below zero is shown as 0. Zero still means "away": only an empty optional brings
        // the name back.
        const std::vector<engine::FormatArg> seconds{static_cast<int64_t>(std::max(*secondsLeft, 0))};
        SetText(
            Join(ROW, "Away"),
            Localization::GetLocalizedString("GameText", "CONNECTION_LOST_WAITING", seconds).value_or(""));
    }
    // The message is written before it becomes visible, and the two flags are opposites, so
    // exactly one of the two elements is shown afterwards.
    away->SetActive(secondsLeft.has_value());
    name->SetActive(!secondsLeft.has_value());
}

void OverlayCanasCtrl::ShowGameEnd(const std::optional<std::string>& result,
                                   const std::optional<std::string>& detail, const std::string& lvName,
                                   const records::HistorySet::History& history) {
    SetText("GameEnd/Result", result.value_or(""));
    GetEngine().GetSystem<engine::AudioSystem>().Vibrate(RESULT_VIBRATION_MS);  // a phone feels the end
    // Gold for a win, a cool grey-blue for a loss, white for a draw: the word is the table's own.
    if (auto* element = FindElement("GameEnd/Result")) {
        if (auto* text = element->GetBehaviour<engine::Text>()) {
            // Only the colour changes; the text keeps the alpha it has at this moment.
            const float alpha = text->color.a;
            // The test of `result` comes first because two empty optionals compare equal: without
            // it, no result and no table entry would together count as a loss. Text that matches
            // neither word, and a missing result, take the last branch and become gold.
            if (result && result == Localization::GetLocalizedString("GameText", "LOSE"))
                text->color = glm::vec4(0.62f, 0.70f, 0.92f, alpha);
            else if (result && result == Localization::GetLocalizedString("GameText", "DRAW"))
                text->color = glm::vec4(1.0f, 1.0f, 1.0f, alpha);
            else
                text->color = glm::vec4(1.0f, 0.80f, 0.28f, alpha);
        }
    }
    SetText("GameEnd/Detail", detail.value_or(""));
    SetText("GameEnd/Table/Row/Name/Text", HistoryTitle(lvName));
    // The row is filled by the same code as the history table, so both show one record in the same
    // way.
    WriteHistoryRow("GameEnd/Table/Row", history);
}

// --- Lookups ---

engine::SceneObject* OverlayCanasCtrl::FindGroup(std::string_view name) const {
    // Looks among the root's direct children only, which is where groups are; anything deeper
    // needs FindElement and a full path.
    return Object().FindChild(name);
}

engine::SceneObject* OverlayCanasCtrl::FindElement(std::string_view path) const {
    return Object().Find(path);
}

// The text writes of this class go through here. A path that leads nowhere, or to an element
// without a Text, is logged and skipped, so a changed scene loses one value and does not stop the
// caller.
void OverlayCanasCtrl::SetText(std::string_view path, const std::string& text) const {
    auto* element = FindElement(path);
    auto* target = element ? element->GetBehaviour<engine::Text>() : nullptr;
    if (target == nullptr) {
        spdlog::warn("overlay: no text {}", path);
        return;
    }
    target->SetText(text);
}

}  // namespace game
