// OverlayCanasCtrl on the real overlay: transitions, the fade-out restore, title texts, dialog
// filling, the panels' number and time formats, and the safe-area shift.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "OverlayFixture.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Dropdown.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/Typewriter.h"
#include "game/MainSceneCtrl.h"
#include "records/HistorySet.h"

namespace game::test {
namespace {

using C = OverlayCanasCtrl;
using TEAM = rules::Player::TEAM;

// Makes exactly `shown` visible at full opacity, at once.
void ShowOnly(OverlayFixture& f, const std::set<std::string_view>& shown) {
    // Groups missing from the set are switched off and put at alpha 0 too, so nothing carries over
    // from an earlier state. It writes to the objects directly instead of going through the
    // controller, so no fade is started by the setup itself.
    for (auto name : C::CANVAS_GROUP_NAMES) {
        f.Element(std::string(name)).SetActive(shown.count(name) > 0);
        f.Opacity(name).alpha = shown.count(name) ? 1.0f : 0.0f;
    }
}

// Gathers the names into a set, so the comparisons in the tests depend neither on the order in
// which the groups are declared nor on the order in which they were shown.
std::set<std::string_view> ShownGroups(OverlayFixture& f) {
    std::set<std::string_view> out;
    for (auto name : C::CANVAS_GROUP_NAMES)
        if (f.Shown(name))
            out.insert(name);
    return out;
}

// Adds nothing to the fixture but a suite name, and so runs with its default settings;
// NotchedOverlayTest further down passes its own.
class OverlayCanasCtrlTest : public OverlayFixture {};

// Other tests build on this starting state: the history back button test leaves the title menu
// without calling ShowOnly first.
TEST_F(OverlayCanasCtrlTest, StartsWithOnlyTheTitleMenuShown) {
    EXPECT_EQ(ShownGroups(*this), (std::set<std::string_view>{C::CANVAS_GROUP_TITLE_MENU}));
    EXPECT_EQ(Opacity(C::CANVAS_GROUP_TITLE_MENU).alpha, 1.0f);
}

// One transition: the groups visible beforehand, the two arguments of the call, and the groups
// expected once the fades are over. In `from` and `to`, std::nullopt means no group on that side,
// while CANVAS_GROUP_ALL as `from` clears whatever is up except the target.
struct TransitionCase {
    const char* name;
    std::set<std::string_view> before;
    C::GroupName from;
    C::GroupName to;
    std::set<std::string_view> after;
};

// The rows share one overlay, so each starts with ShowOnly and waits for its fades to end before
// the next row sets up its own state.
TEST_F(OverlayCanasCtrlTest, TransitionTable) {
    const std::vector<TransitionCase> cases{
        {"all to title",
         {C::CANVAS_GROUP_BATTLE_INFO, C::CANVAS_GROUP_GAME_END},
         C::CANVAS_GROUP_ALL,
         C::CANVAS_GROUP_TITLE_MENU,
         {C::CANVAS_GROUP_TITLE_MENU}},
        {"all to a shown group",
         {C::CANVAS_GROUP_BATTLE_INFO, C::CANVAS_GROUP_2BUTTON_DIALOG},
         C::CANVAS_GROUP_ALL,
         C::CANVAS_GROUP_2BUTTON_DIALOG,
         {C::CANVAS_GROUP_2BUTTON_DIALOG}},
        {"none to result keeps what is below",
         {C::CANVAS_GROUP_BATTLE_INFO},
         std::nullopt,
         C::CANVAS_GROUP_GAME_END,
         {C::CANVAS_GROUP_BATTLE_INFO, C::CANVAS_GROUP_GAME_END}},
        {"dialog to none",
         {C::CANVAS_GROUP_BATTLE_INFO, C::CANVAS_GROUP_2BUTTON_DIALOG},
         C::CANVAS_GROUP_2BUTTON_DIALOG,
         std::nullopt,
         {C::CANVAS_GROUP_BATTLE_INFO}},
        {"title to history",
         {C::CANVAS_GROUP_TITLE_MENU},
         C::CANVAS_GROUP_TITLE_MENU,
         C::CANVAS_GROUP_HISTORY,
         {C::CANVAS_GROUP_HISTORY}},
        {"same group changes nothing",
         {C::CANVAS_GROUP_HISTORY},
         C::CANVAS_GROUP_HISTORY,
         C::CANVAS_GROUP_HISTORY,
         {C::CANVAS_GROUP_HISTORY}},
        {"hiding a hidden group does nothing",
         {C::CANVAS_GROUP_TITLE_MENU},
         C::CANVAS_GROUP_HISTORY,
         std::nullopt,
         {C::CANVAS_GROUP_TITLE_MENU}},
        {"none to none",
         {C::CANVAS_GROUP_TITLE_MENU},
         std::nullopt,
         std::nullopt,
         {C::CANVAS_GROUP_TITLE_MENU}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowOnly(*this, c.before);
        ctrl->TransitCanvasGroup(c.from, c.to);
        // Long enough for the default fade: the next test expects a transition to be complete
        // after 0.55 s.
        backend.StepSeconds(0.6);
        EXPECT_EQ(ShownGroups(*this), c.after);
        // Being shown is not enough, since a group in the middle of a fade is shown as well; full
        // alpha proves that the fade-in reached its end, or that an untouched group kept its
        // opacity.
        for (auto name : c.after)
            EXPECT_FLOAT_EQ(Opacity(name).alpha, 1.0f) << name;
    }
}

// Passes 5 s to the form that takes single names, then samples twice: in the middle, to see both
// fades under way at once, and at 0.55 s, to see that they are over.
TEST_F(OverlayCanasCtrlTest, FadesRunTogetherAndTheSingleNameFormIgnoresItsDuration) {
    ShowOnly(*this, {C::CANVAS_GROUP_TITLE_MENU});
    ctrl->TransitCanvasGroup(C::CANVAS_GROUP_TITLE_MENU, C::CANVAS_GROUP_HISTORY, 5.0f);
    // Both alphas strictly between 0 and 1 at the same moment rule out a fade-in that waits for
    // the fade-out. This sample says nothing about the duration, as a 5 s fade would pass it too.
    backend.StepSeconds(0.25);
    const float out = Opacity(C::CANVAS_GROUP_TITLE_MENU).alpha;
    const float in = Opacity(C::CANVAS_GROUP_HISTORY).alpha;
    EXPECT_GT(out, 0.0f);
    EXPECT_LT(out, 1.0f);
    EXPECT_GT(in, 0.0f);
    EXPECT_LT(in, 1.0f);
    EXPECT_FALSE(Opacity(C::CANVAS_GROUP_TITLE_MENU).interactable);  // no clicks while leaving
    // 0.25 + 0.3 = 0.55 s in total. Had the 5 s been used, the title would still be fading here
    // and would appear among the shown groups.
    backend.StepSeconds(0.3);
    EXPECT_EQ(ShownGroups(*this), (std::set<std::string_view>{C::CANVAS_GROUP_HISTORY}));
}

// A group that is already up gets no new fade-in, even when all groups are named as leaving. If
// one were started, 0.6 s would have carried the alpha from 0.3 to 1. A group caught while fading
// out is treated differently, as tested below.
TEST_F(OverlayCanasCtrlTest, AShownGroupIsLeftAloneWhateverItsOpacity) {
    ShowOnly(*this, {C::CANVAS_GROUP_BATTLE_INFO});
    Opacity(C::CANVAS_GROUP_BATTLE_INFO).alpha = 0.3f;
    ctrl->TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_BATTLE_INFO);
    backend.StepSeconds(0.6);
    EXPECT_FLOAT_EQ(Opacity(C::CANVAS_GROUP_BATTLE_INFO).alpha, 0.3f);
}

// The history group stands in both lists and must stay up, the title is only in the first and
// goes, and the result is only in the second and comes. The std::nullopt entries on both sides
// must have no effect.
TEST_F(OverlayCanasCtrlTest, ArrayFormNeverFadesOutANameAlsoShownAndSkipsNulls) {
    ShowOnly(*this, {C::CANVAS_GROUP_TITLE_MENU, C::CANVAS_GROUP_HISTORY});
    ctrl->TransitCanvasGroup({C::CANVAS_GROUP_TITLE_MENU, std::nullopt, C::CANVAS_GROUP_HISTORY},
                             {std::nullopt, C::CANVAS_GROUP_HISTORY, C::CANVAS_GROUP_GAME_END}, 1.0f);
    backend.StepSeconds(0.6);
    EXPECT_TRUE(Shown(C::CANVAS_GROUP_TITLE_MENU));  // the given 1 s is honoured here
    // Now 1.1 s have passed, just beyond the 1 s given, so the title must be gone.
    backend.StepSeconds(0.5);
    EXPECT_EQ(ShownGroups(*this),
              (std::set<std::string_view>{C::CANVAS_GROUP_HISTORY, C::CANVAS_GROUP_GAME_END}));
    // The vector types are spelled out because a bare {} could just as well initialise an empty
    // GroupName and so fit the single-name form.
    ctrl->TransitCanvasGroup(std::vector<C::GroupName>{}, std::vector<C::GroupName>{},
                             0.5f);  // empty lists stand for none
    backend.StepSeconds(0.6);
    EXPECT_EQ(ShownGroups(*this),
              (std::set<std::string_view>{C::CANVAS_GROUP_HISTORY, C::CANVAS_GROUP_GAME_END}));
}

TEST_F(OverlayCanasCtrlTest, AGroupShownAgainWhileFadingOutIsRestored) {
    // Two quick transitions back and forth: the title is still fading out when it is asked back.
    ShowOnly(*this, {C::CANVAS_GROUP_TITLE_MENU});
    ctrl->TransitCanvasGroup(C::CANVAS_GROUP_TITLE_MENU, C::CANVAS_GROUP_HISTORY);
    // Must be shorter than the fade, or the title would already be hidden and the second call
    // would be an ordinary fade-in. The title is known to be partly visible still at 0.25 s.
    backend.StepSeconds(0.2);
    ctrl->TransitCanvasGroup(C::CANVAS_GROUP_HISTORY, C::CANVAS_GROUP_TITLE_MENU);
    // Leaves time for the first fade-out to finish as well. If the second call did not cancel it,
    // it would hide the title at its end, and a shorter wait could miss that.
    backend.StepSeconds(1.0);
    EXPECT_EQ(ShownGroups(*this), (std::set<std::string_view>{C::CANVAS_GROUP_TITLE_MENU}));
    EXPECT_FLOAT_EQ(Opacity(C::CANVAS_GROUP_TITLE_MENU).alpha, 1.0f);
    // Leaving switches interactable off, so coming back has to switch it on again; otherwise the
    // menu would look right but ignore clicks.
    EXPECT_TRUE(Opacity(C::CANVAS_GROUP_TITLE_MENU).interactable);

    // And the same through the all-groups form used by the match flow.
    ctrl->TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_BATTLE_INFO);
    // At this point the title is on its way out and the battle panel on its way in, so the next
    // call has to turn both around.
    backend.StepSeconds(0.1);
    ctrl->TransitCanvasGroup(C::CANVAS_GROUP_ALL, C::CANVAS_GROUP_TITLE_MENU);
    backend.StepSeconds(1.0);
    EXPECT_EQ(ShownGroups(*this), (std::set<std::string_view>{C::CANVAS_GROUP_TITLE_MENU}));
    EXPECT_FLOAT_EQ(Opacity(C::CANVAS_GROUP_TITLE_MENU).alpha, 1.0f);
}

// Fades the texts to 0 and back to 1, where 1 stands for the alpha a text started with and not for
// full opacity. The texts with a starting alpha below 1 are the ones that show the difference.
TEST_F(OverlayCanasCtrlTest, FadeTitleMenuTextsReachesHiddenTextsAndGivesEachItsOwnAlphaBack) {
    const auto alpha = [&](const std::string& path) {
        return Element(path).GetBehaviour<engine::Text>()->color.a;
    };
    // Read before the first fade, since these are the values that must come back at the end.
    const float placeholder = alpha("TitleMenu/Nickname/InputField/Placeholder");
    const float shadow = alpha("TitleMenu/LogoShadow");
    // If these two were opaque to begin with, setting all texts to 1 would pass the checks below,
    // and the test would prove nothing.
    ASSERT_LT(placeholder, 1.0f);
    ASSERT_LT(shadow, 1.0f);
    // Makes the cross inside the mute button inactive through its parent, to check that the search
    // for texts also enters hidden branches.
    Element("TitleMenu/Sound/Mute").SetActive(false);
    ctrl->FadeTitleMenuTexts(0.0f, 0.0f);
    backend.Step();
    EXPECT_EQ(alpha("TitleMenu/Logo"), 0.0f);
    EXPECT_EQ(alpha("TitleMenu/Menu/SinglePlay/Text"), 0.0f);
    EXPECT_EQ(alpha("TitleMenu/Sound/Mute/Cross"), 0.0f);  // hidden, faded all the same
    EXPECT_EQ(alpha("GameEnd/Result"), 1.0f);              // another group
    // The placeholder hides while the fade-in runs (a nickname is set) and shows again later.
    ctrl->SetNickname("Aki");
    ctrl->FadeTitleMenuTexts(1.0f, 0.5f);
    backend.StepSeconds(0.25);
    // Half of the 0.5 s has run, so the logo must be partly visible; a jump straight to the target
    // would fail here.
    const float half = alpha("TitleMenu/Logo");
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 1.0f);
    backend.StepSeconds(0.3);
    EXPECT_EQ(alpha("TitleMenu/Rating/Text"), 1.0f);
    EXPECT_EQ(alpha("TitleMenu/Sound/Mute/Cross"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("TitleMenu/LogoShadow"), shadow);
    // An empty nickname brings the placeholder back, which is the moment its colour can be judged:
    // it was hidden during the fade-in and must still have regained its own alpha.
    ctrl->SetNickname("");
    EXPECT_TRUE(Element("TitleMenu/Nickname/InputField/Placeholder").ActiveInHierarchy());
    EXPECT_FLOAT_EQ(alpha("TitleMenu/Nickname/InputField/Placeholder"), placeholder);
}

// --- Dialogs ---

TEST_F(OverlayCanasCtrlTest, FillingADialogTwiceLeavesOneActionAndOneClickSoundPerButton) {
    // Both actions of the first filling count into `first`, so a leftover on either button would
    // show up there.
    int first = 0, second = 0, cancel = 0;
    ctrl->SetTextOn2ButtonDialog(
        "old", "A", [&] { ++first; }, "B", [&] { ++first; });
    ctrl->SetTextOn2ButtonDialog(
        "Quit?", "Cancel", [&] { ++cancel; }, "Quit", [&] { ++second; });
    EXPECT_EQ(TextOf("2BtnDialog/Text"), "Quit?");
    EXPECT_EQ(TextOf("2BtnDialog/Panel/Button1/Text"), "Cancel");
    EXPECT_EQ(TextOf("2BtnDialog/Panel/Button2/Text"), "Quit");

    // Filling a dialog does not show it, so the test makes it active before pressing the button.
    Element("2BtnDialog").SetActive(true);
    Element("2BtnDialog/Panel/Button2").GetBehaviour<engine::Button>()->Click();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(cancel, 0);
    // Exactly one sound: a click sound added anew at each filling would give two here. The size is
    // asserted because the next line reads the first entry.
    ASSERT_EQ(Audio().History().size(), 1u);
    EXPECT_EQ(Audio().History()[0].clip, "click");
}

// Runs through the ways of leaving something out: an empty action inside a list, no list of
// actions, no labels and no text. Labels and actions then stay as they are, while a missing text
// clears the old one.
TEST_F(OverlayCanasCtrlTest, NullActionsAndLabelsLeaveTheButtonsAsTheyWere) {
    int kept = 0;
    ctrl->SetTextOn1ButtonDialog("Waiting", "Cancel", [&] { ++kept; });
    auto* button = Element("1BtnDialog/Panel/Button1").GetBehaviour<engine::Button>();
    // Disabled by hand, so that the following call would be noticed if an empty action enabled the
    // button again.
    button->interactable = false;
    ctrl->SetTextOnMultiButtonDialog(C::CANVAS_GROUP_1BUTTON_DIALOG, "Still waiting", std::nullopt,
                                     std::vector<C::Action>{C::Action{}});
    EXPECT_FALSE(button->interactable);
    ctrl->SetTextOnMultiButtonDialog(C::CANVAS_GROUP_1BUTTON_DIALOG, std::nullopt, std::nullopt,
                                     std::nullopt);
    EXPECT_EQ(TextOf("1BtnDialog/Text"), "");  // a missing text shows as empty
    EXPECT_EQ(TextOf("1BtnDialog/Panel/Button1/Text"), "Cancel");
    // Replaces the message alone; the label and the action set at the start survive, as the click
    // at the end shows.
    ctrl->SetMessageOnMultiButtonDialog(C::CANVAS_GROUP_1BUTTON_DIALOG, "Found one");
    EXPECT_EQ(TextOf("1BtnDialog/Text"), "Found one");
    button->interactable = true;
    Element("1BtnDialog").SetActive(true);
    button->Click();
    // The action from the first call is still attached, and attached once, after three further
    // updates of the dialog.
    EXPECT_EQ(kept, 1);
}

// --- Panels ---

TEST_F(OverlayCanasCtrlTest, TimeBar) {
    // The bar is time divided by limit, held at 0 for negative times, and the text is whole
    // seconds rounded down: 19.95 of 20 gives 19.95 / 20 = 0.9975 and "19 s", not "20 s". Without
    // a limit the bar is empty and the text says so, even if a time is passed.
    struct Case {
        TEAM team;
        std::optional<float> time, limit;
        float bar;
        const char* text;
    };
    const std::vector<Case> cases{
        {TEAM::PLAYER, 20.0f, 20.0f, 1.0f, "20 s"},
        {TEAM::ENEMY, 19.95f, 20.0f, 0.9975f, "19 s"},
        {TEAM::PLAYER, 0.5f, 20.0f, 0.025f, "0 s"},
        {TEAM::ENEMY, -1.0f, 20.0f, 0.0f, "0 s"},
        {TEAM::PLAYER, std::nullopt, std::nullopt, 0.0f, "No time limit"},
        {TEAM::ENEMY, 12.0f, std::nullopt, 0.0f, "No time limit"},
    };
    for (const auto& c : cases) {
        // PLAYER is shown in the Player1 panel and ENEMY in the Player2 panel; the rows alternate
        // between them so that both are covered.
        const std::string bar =
            c.team == TEAM::PLAYER ? "BattleInfo/Player1/Time" : "BattleInfo/Player2/Time";
        SCOPED_TRACE(bar + " " + c.text);
        ctrl->ShowTime(c.team, c.time, c.limit);
        EXPECT_NEAR(Element(bar).GetBehaviour<engine::Slider>()->Value(), c.bar, 1e-5f);
        EXPECT_EQ(TextOf(bar + "/Text"), c.text);
    }
}

TEST_F(OverlayCanasCtrlTest, LowTimeAndTheFocusedFieldAreTinted) {
    Element("BattleInfo").SetActive(true);
    // Looks the colour up afresh at each call, so the readings before and after a change can be
    // compared.
    auto fill = [&] {
        return Element("BattleInfo/Player1/Time/Fill Area/Fill").GetBehaviour<engine::Image>()->color;
    };
    ctrl->ShowTime(TEAM::PLAYER, 20.0f, 20.0f);
    backend.Step();
    const glm::vec4 normal = fill();
    // 4 / 20 = 0.2 of the bar is low enough for the tint, while the full bar above is not.
    ctrl->ShowTime(TEAM::PLAYER, 4.0f, 20.0f);
    backend.Step();
    EXPECT_NE(fill(), normal);
    ctrl->ShowTime(TEAM::PLAYER, -1.0f, 20.0f);  // an empty bar is not "low"
    backend.Step();
    EXPECT_EQ(fill(), normal);

    auto& field = Element(std::string(OverlayPaths::NICKNAME));
    // Taken before the click, as the colour of the field without focus.
    const glm::vec4 border = field.GetBehaviour<engine::Image>()->color;
    backend.Click(field.GetBehaviour<engine::RectTransform>()->ScreenRect().Center());
    backend.Step();
    // Asserted first, so that a click that missed the field is not mistaken for a missing tint.
    ASSERT_TRUE(field.GetBehaviour<engine::InputField>()->IsFocused());
    EXPECT_NE(field.GetBehaviour<engine::Image>()->color, border);
}

// Counts get a comma between thousands, and the winning rate is wins / (wins + losses) with one
// decimal: 2 / (2 + 1) gives 66.7%. The title, the history table and the result panel are checked
// against the same rules.
TEST_F(OverlayCanasCtrlTest, NumberFormatsOfTitleHistoryAndResult) {
    ctrl->SetRating(1500);
    EXPECT_EQ(TextOf("TitleMenu/Rating/Text"), "1,500");
    ctrl->SetRating(987);
    EXPECT_EQ(TextOf("TitleMenu/Rating/Text"), "987");

    // "Normal" gets no record at all and "Nightmare" only losses, which keeps apart the two cases
    // with zero wins: 0 / 0 has no rate and shows a dash, 0 / 3 is a real 0.0%.
    records::HistorySet histories({"Normal", "Very Hard", "Nightmare", "Multi Play"});
    histories["Very Hard"].SetWin(2);
    histories["Very Hard"].SetLose(1);
    histories["Multi Play"].SetWin(12345);
    histories["Multi Play"].SetLose(0);
    histories["Nightmare"].SetLose(3);
    ctrl->ShowHistory(histories);
    struct Row {
        const char *name, *win, *lose, *wpct;
    };
    // A level never played shows a dash; one played and always lost 0.0%.
    for (const Row& r : {Row{"Normal", "0", "0", "-"}, Row{"Very Hard", "2", "1", "66.7%"},
                         Row{"Nightmare", "0", "3", "0.0%"}, Row{"Multi Play", "12,345", "0", "100.0%"}}) {
        SCOPED_TRACE(r.name);
        const std::string row = std::string("History/Table/") + r.name;
        EXPECT_EQ(TextOf(row + "/Win/Text"), r.win);
        EXPECT_EQ(TextOf(row + "/Lose/Text"), r.lose);
        EXPECT_EQ(TextOf(row + "/WPCT/Text"), r.wpct);
    }

    records::HistorySet::History record;
    record.SetWin(4);
    record.SetLose(2);
    // The missing detail has to come out as an empty text. The record of 4 wins and 2 losses gives
    // 4 / 6, again 66.7%.
    ctrl->ShowGameEnd("WIN", std::nullopt, "Very Hard", record);
    EXPECT_EQ(TextOf("GameEnd/Result"), "WIN");
    EXPECT_EQ(TextOf("GameEnd/Detail"), "");
    EXPECT_EQ(TextOf("GameEnd/Table/Row/Name/Text"), "Very Hard");
    EXPECT_EQ(TextOf("GameEnd/Table/Row/Win/Text"), "4");
    EXPECT_EQ(TextOf("GameEnd/Table/Row/Lose/Text"), "2");
    EXPECT_EQ(TextOf("GameEnd/Table/Row/WPCT/Text"), "66.7%");
}

TEST_F(OverlayCanasCtrlTest, NamesRatingsAndTitleControls) {
    ctrl->ShowNicknames("Alice", "AI (VH)");
    ctrl->ShowRatings(std::nullopt, std::nullopt);
    EXPECT_EQ(TextOf("BattleInfo/Player1/Info/NameAndRating/Name/Text"), "Alice");
    EXPECT_EQ(TextOf("BattleInfo/Player2/Info/NameAndRating/Name/Text"), "AI (VH)");
    EXPECT_EQ(TextOf("BattleInfo/Player1/Info/NameAndRating/Rating/Text"), "-");
    EXPECT_EQ(TextOf("BattleInfo/Player2/Info/NameAndRating/Rating/Text"), "-");
    ctrl->ShowRatings("1500", "1623");  // shown exactly as passed, not as a number
    EXPECT_EQ(TextOf("BattleInfo/Player1/Info/NameAndRating/Rating/Text"), "1500");
    EXPECT_EQ(TextOf("BattleInfo/Player2/Info/NameAndRating/Rating/Text"), "1623");

    // The two sound buttons swap places: one is active exactly when the other is not, in both
    // directions.
    ctrl->SetUnmute(false);
    EXPECT_FALSE(Element("TitleMenu/Sound/Unmute").ActiveSelf());
    EXPECT_TRUE(Element("TitleMenu/Sound/Mute").ActiveSelf());
    ctrl->SetUnmute(true);
    EXPECT_TRUE(Element("TitleMenu/Sound/Unmute").ActiveSelf());
    EXPECT_FALSE(Element("TitleMenu/Sound/Mute").ActiveSelf());

    // Showing the saved settings does not feed back into the controls' handlers.
    int changes = 0;
    auto* dropdown = Element("TitleMenu/Difficulty/Dropdown").GetBehaviour<engine::Dropdown>();
    auto* toggle = Element("TitleMenu/MultiPlayNotice").GetBehaviour<engine::Toggle>();
    auto* input = Element("TitleMenu/Nickname/InputField").GetBehaviour<engine::InputField>();
    // The listeners are added before the setters run, so a single change event from any of the
    // three would be counted.
    dropdown->onValueChanged.AddListener([&](int) { ++changes; });
    toggle->onValueChanged.AddListener([&](bool) { ++changes; });
    input->onValueChanged.AddListener([&](const std::string&) { ++changes; });
    ctrl->SetLv(2);
    ctrl->SetMultiPlayNotice(false);
    ctrl->SetNickname("Alice");
    EXPECT_EQ(dropdown->Value(), 2);
    // Ties the level number to its name: SetLv takes the index into the option list, and index 2
    // is "Nightmare".
    EXPECT_EQ(dropdown->Options()[2], "Nightmare");
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(input->GetText(), "Alice");
    EXPECT_EQ(changes, 0);
    // The name nobody chose shows as the grey placeholder, not as a name.
    ctrl->SetNickname(MainSceneCtrl::DEFAULT_NICKNAME);
    EXPECT_EQ(input->GetText(), "");
    backend.Step();
    EXPECT_TRUE(Element("TitleMenu/Nickname/InputField/Placeholder").ActiveInHierarchy());
}

// --- Layout ---

TEST_F(OverlayCanasCtrlTest, EveryControlTheMatchBindsIsInPlace) {
    // A renamed object or a missing component shows up here with its path, instead of as a control
    // that silently has no effect in the match.
    for (auto path :
         {OverlayPaths::SINGLE_PLAY, OverlayPaths::MULTI_PLAY, OverlayPaths::TUTORIAL, OverlayPaths::HISTORY,
          OverlayPaths::LICENSE, OverlayPaths::SOUND, OverlayPaths::NOTICE_INFO, OverlayPaths::HISTORY_BACK,
          OverlayPaths::EXIT, OverlayPaths::NEXT_GAME, OverlayPaths::HOME})
        EXPECT_NE(Element(std::string(path)).GetBehaviour<engine::Button>(), nullptr) << path;
    EXPECT_NE(Element(std::string(OverlayPaths::LEVEL)).GetBehaviour<engine::Dropdown>(), nullptr);
    EXPECT_NE(Element(std::string(OverlayPaths::NICKNAME)).GetBehaviour<engine::InputField>(), nullptr);
    EXPECT_NE(Element(std::string(OverlayPaths::NOTICE)).GetBehaviour<engine::Toggle>(), nullptr);
    // Compares addresses: the scene must hold the very object found under this path, not another
    // one like it.
    EXPECT_EQ(scene.tutorialPanel, &Element(std::string(OverlayPaths::TUTORIAL_PANEL)));
    EXPECT_NE(Element(std::string(OverlayPaths::TUTORIAL_TEXT)).GetBehaviour<engine::Typewriter>(), nullptr);
}

TEST_F(OverlayCanasCtrlTest, HistoryBackButtonReturnsToTheTitleByPointer) {
    ctrl->TransitCanvasGroup(C::CANVAS_GROUP_TITLE_MENU, C::CANVAS_GROUP_HISTORY);
    // Lets the fade-in finish, so that the click reaches a history group that accepts input.
    backend.StepSeconds(0.6);
    const auto rect = Element("History/Back").GetBehaviour<engine::RectTransform>()->ScreenRect();
    backend.Click(rect.Center());
    backend.StepSeconds(0.6);
    EXPECT_EQ(ShownGroups(*this), (std::set<std::string_view>{C::CANVAS_GROUP_TITLE_MENU}));
}

// Goes through real pointer clicks, from opening the list to picking an entry, so that a restyled
// part that blocks or misplaces the click is noticed.
TEST_F(OverlayCanasCtrlTest, TheRestyledLevelListStillSelectsByPointer) {
    auto* dropdown = Element(std::string(OverlayPaths::LEVEL)).GetBehaviour<engine::Dropdown>();
    int chosen = -1;
    dropdown->onValueChanged.AddListener([&](int value) { chosen = value; });
    backend.Click(Element(std::string(OverlayPaths::LEVEL))
                      .GetBehaviour<engine::RectTransform>()
                      ->ScreenRect()
                      .Center());
    backend.Step();
    ASSERT_TRUE(dropdown->IsExpanded());
    // The open list hangs directly under the root, not under the dropdown, and is looked up by
    // name once the click has been processed.
    auto* list = scene.root->FindChild("Dropdown List");
    ASSERT_NE(list, nullptr);
    EXPECT_LT(list->GetBehaviour<engine::Image>()->color.r, 0.5f);  // dark, like the rest of the overlay
    // The entries follow the order of the options, so child 2 is the one that must report the
    // value 2. Its being transparent must not keep it from taking the click.
    auto* last = list->GetChild(2);  // "Nightmare": not selected, so drawn transparent
    backend.Click(last->GetBehaviour<engine::RectTransform>()->ScreenRect().Center());
    backend.Step();
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(OverlayCanasCtrlTest, TheWholeReferenceLayoutFitsEveryWindowShape) {
    // The canvas scales evenly so that 540 x 960 units fit: one side matches exactly and the other
    // may have room to spare. At 1080 x 2400 the scale is 2 and the canvas 540 x 1200; at 1920 x
    // 1080 it is 1080 / 960 = 1.125 and the canvas about 1707 x 960.
    for (auto [width, height] : {std::pair{540, 960}, {1080, 2400}, {720, 960}, {1080, 1920}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        engine.GetScreen().SetSize(width, height);
        backend.Step();
        const auto rect = scene.root->GetBehaviour<engine::Canvas>()->CanvasRect();
        EXPECT_GE(rect.width, 540.0f - 0.01f);
        EXPECT_GE(rect.height, 960.0f - 0.01f);
        EXPECT_TRUE(std::abs(rect.width - 540.0f) < 0.01f || std::abs(rect.height - 960.0f) < 0.01f);
    }
}

// Hands the inset to the fixture's constructor, so that it is in place from the start and not
// changed afterwards as in the safe-area test below.
class NotchedOverlayTest : public OverlayFixture {
  protected:
    NotchedOverlayTest() : OverlayFixture(Notched()) {}
    // Static because it is called to build the argument of the base constructor, before the
    // fixture object exists.
    static engine::HeadlessBackend::Settings Notched() {
        engine::HeadlessBackend::Settings s;
        s.safeTop = 80.0f;
        return s;
    }
};

TEST_F(NotchedOverlayTest, BattleInfoAndTutorialClearTheNotch) {
    // Screen y grows upwards, so the upper edge of an element is its Max().y and the lower edge
    // its Min().y.
    auto top = [&](const char* path) {
        return Element(path).GetBehaviour<engine::RectTransform>()->ScreenRect().Max().y;
    };
    auto bottom = [&](const char* path) {
        return Element(path).GetBehaviour<engine::RectTransform>()->ScreenRect().Min().y;
    };
    // The screen is 960 high, so with 80 taken by the notch the panels have to end at 880.
    EXPECT_FLOAT_EQ(top("BattleInfo"), 960.0f - 80.0f);
    EXPECT_FLOAT_EQ(top("Tutorial"), 960.0f - 80.0f);
    EXPECT_LE(top("BattleInfo/Player2"), 880.0f);
    EXPECT_FLOAT_EQ(bottom("BattleInfo"), 0.0f);         // the local player's panel stays on the screen
    EXPECT_FLOAT_EQ(top("TitleMenu/Backdrop"), 960.0f);  // the shade still covers the notch
}

// Every element of every group (shown or not) lies inside the safe area, whatever edges a phone's
// notch, rounded corners or home bar take, and follows a rotation; the backdrops cover the screen.
TEST_F(OverlayCanasCtrlTest, EveryGroupKeepsInsideTheSafeAreaOfAnyShape) {
    // The insets are in screen pixels, measured inwards from each edge. For "notch and home bar"
    // the safe area runs from y = 102 up to 2532 - 141 = 2391.
    struct Case {
        const char* name;
        int width, height;
        float left, right, top, bottom;
    };
    for (const Case& c :
         {Case{"reference", 540, 960, 0, 0, 0, 0}, Case{"notch and home bar", 1170, 2532, 0, 0, 141, 102},
          Case{"landscape", 2532, 1170, 141, 141, 0, 63}, Case{"tablet", 1536, 2048, 0, 0, 48, 40},
          Case{"narrow", 1080, 2340, 0, 0, 90, 0}}) {
        SCOPED_TRACE(c.name);
        // Size and insets are both set before the step, so the layout settles for the new shape as
        // a whole. The overlay is kept from case to case, which is what tests that it follows a
        // rotation.
        engine.GetScreen().SetSize(c.width, c.height);
        engine.GetScreen().SetSafeAreaInsets(c.left, c.right, c.top, c.bottom);
        backend.Step();
        const engine::Rect safe = engine.GetScreen().SafeArea();
        for (auto name : C::CANVAS_GROUP_NAMES) {
            engine::SceneObject& group = Element(std::string(name));
            // The argument true includes inactive objects, so the hidden groups are measured
            // without being shown first.
            for (auto* rect : group.GetBehavioursInChildren<engine::RectTransform>(true)) {
                std::string path;
                // Climbs to the root to build the full path, which names the element in a failure
                // and also tells whether it belongs to a backdrop.
                for (const engine::SceneObject* o = &rect->Object(); o != nullptr; o = o->Parent())
                    path = "/" + o->Name() + path;
                const engine::Rect r = rect->ScreenRect();
                // Backdrops are the exception: they must be as large as the whole screen, so they
                // skip the safe-area checks below, which they would fail wherever there is an
                // inset.
                if (path.find("/Backdrop") != std::string::npos) {
                    EXPECT_NEAR(r.width, static_cast<float>(c.width), 0.5f) << path;
                    EXPECT_NEAR(r.height, static_cast<float>(c.height), 0.5f) << path;
                    continue;
                }
                // Half a pixel of slack on all four sides absorbs rounding from the canvas scale.
                EXPECT_GE(r.x, safe.x - 0.5f) << path;
                EXPECT_GE(r.y, safe.y - 0.5f) << path;
                EXPECT_LE(r.x + r.width, safe.x + safe.width + 0.5f) << path;
                EXPECT_LE(r.y + r.height, safe.y + safe.height + 0.5f) << path;
            }
        }
    }
}

}  // namespace
}  // namespace game::test
