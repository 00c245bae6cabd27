// Interface elements: layout, opacity, and the controls driven through injected pointer input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/ClearOnFocus.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/Slider.h"
#include "engine/StateTint.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "engine/headless/HeadlessBackend.h"

namespace engine {
namespace {

// Each test gets a fresh engine, a backend that steps it and injects input, and one root canvas.
// The members initialise in the order they stand, and each later one is built from an earlier one,
// so the engine has to stay first and the canvas object before its behaviour. The expected numbers
// rest on a 540 x 960 screen where one canvas unit is one pixel, until a test sets a reference
// resolution.
struct InterfaceTest : ::testing::Test {
    Engine engine;
    HeadlessBackend backend{engine};
    SceneObject& canvas = engine.CreateObject("Canvas");
    Canvas* canvasBehaviour = canvas.AddBehaviour<Canvas>();

    // A child element with an image (so it takes hits), centred at `at` with `size`, anchored bottom-left.
    SceneObject& Element(SceneObject& parent, std::string name, glm::vec2 at, glm::vec2 size) {
        SceneObject& o = parent.CreateChild(std::move(name));
        auto* r = o.AddBehaviour<RectTransform>();
        // With both anchors on the parent's bottom-left corner the anchor span is zero, so the
        // size delta is the whole size. An element at (100, 100) of 80 x 40 covers 60..140 by
        // 80..120, which is what the click positions below are chosen from.
        r->anchorMin = r->anchorMax = glm::vec2(0.0f);
        r->anchoredPosition = at;
        r->sizeDelta = size;
        o.AddBehaviour<Image>();
        return o;
    }
    // A text stretched over its parent. The tests hand no label to its control: they go by child
    // names such as "Text" or "Counter" and make the children before they add the control, so keep
    // both the names and that order.
    SceneObject& Label(SceneObject& parent, std::string name) {
        SceneObject& o = parent.CreateChild(std::move(name));
        o.AddBehaviour<RectTransform>()->Stretch();
        o.AddBehaviour<Text>();
        return o;
    }
    // The path is looked up from `o` and has to lead to an object with a Text, as neither lookup
    // is checked here.
    std::string TextOf(SceneObject& o, const char* path) { return o.Find(path)->GetBehaviour<Text>()->text; }
};

TEST_F(InterfaceTest, RectanglesFollowAnchorsPivotAndSize) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    // The size is the anchor span plus the size delta, and the position places the pivot relative
    // to the anchors. For the top-left case the pivot lands at (0 + 10, 960 - 20) = (10, 940), so
    // the lower edge is 940 - 50 = 890. For the stretched one the size is 540 - 40 by 960 - 60,
    // centred, which leaves margins of 20 and 30.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {220, 455, 100, 50}},
        {"top-left pivot", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {10, 890, 100, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -60}, {20, 30, 500, 900}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 80}, {0, 10, 540, 80}},
    };
    for (const Case& c : cases) {
        SceneObject& o = canvas.CreateChild(c.name);
        auto* r = o.AddBehaviour<RectTransform>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->anchoredPosition = c.position;
        r->sizeDelta = c.size;
        EXPECT_EQ(r->CanvasRect(), c.expected) << c.name;
    }
    // Nested: a child stretched over a 100 x 50 parent at (220, 455).
    SceneObject& child = canvas.Find("centred")->CreateChild("inner");
    auto* inner = child.AddBehaviour<RectTransform>();
    inner->Stretch();
    EXPECT_EQ(inner->CanvasRect(), (Rect{220, 455, 100, 50}));
    // SetSize takes the final size, whatever the anchors. They already span the parent's 100 x 50
    // here, so putting the same numbers into sizeDelta would give 640 x 1010 instead.
    inner->SetSize({540, 960});
    EXPECT_EQ(inner->Size(), glm::vec2(540, 960));
}

TEST_F(InterfaceTest, CanvasScalesToAReferenceResolution) {
    // Both axes ask for the same scale, 540 / 1080 and 960 / 1920, so the result does not depend
    // on how the two are matched.
    canvasBehaviour->referenceResolution = glm::vec2(1080, 1920);
    EXPECT_FLOAT_EQ(canvasBehaviour->ScaleFactor(), 0.5f);
    // Centred at (100, 100), the element spans 0..200 in canvas units and so 0..100 in pixels at
    // half scale.
    SceneObject& e = Element(canvas, "e", {100, 100}, {200, 200});
    EXPECT_EQ(e.GetBehaviour<RectTransform>()->ScreenRect(), (Rect{0, 0, 100, 100}));
}

TEST_F(InterfaceTest, AFittedCanvasKeepsTheWholeReferenceOnScreenOfAnyShape) {
    canvasBehaviour->referenceResolution = glm::vec2(540, 960);
    canvasBehaviour->screenMatch = Canvas::ScreenMatch::Fit;
    struct Case {
        int width, height;
        float scale;
    };
    // The scale is the smaller of width / 540 and height / 960. For 1080 x 1440 that is min(2,
    // 1.5) = 1.5, leaving a canvas of 720 x 960: the spare room goes to the wider axis and the
    // reference is not cut. For 270 x 960 it is min(0.5, 1) = 0.5, a canvas of 540 x 1920.
    for (const Case& c : {Case{540, 960, 1.0f}, Case{1080, 960, 1.0f}, Case{540, 1920, 1.0f},
                          Case{270, 960, 0.5f}, Case{1080, 1440, 1.5f}}) {
        // No frame runs between the resize and the checks, so the scale and the rectangle have to
        // follow the current screen size at once.
        engine.GetScreen().SetSize(c.width, c.height);
        EXPECT_FLOAT_EQ(canvasBehaviour->ScaleFactor(), c.scale) << c.width << " x " << c.height;
        const Rect all = canvasBehaviour->CanvasRect();
        EXPECT_GE(all.width, 540.0f - 1e-3f);
        EXPECT_GE(all.height, 960.0f - 1e-3f);
    }
}

TEST_F(InterfaceTest, WorldSpaceCanvasSitsOnItsObjectAndTakesNoHits) {
    SceneObject& bar = engine.CreateObject("HPBarCanvas");
    bar.SetPosition({2, 1, 0});
    auto* world = bar.AddBehaviour<Canvas>();
    world->renderMode = Canvas::RenderMode::WorldSpace;
    world->worldSize = {200, 40};
    world->worldUnitsPerUnit = 0.01f;
    // At 0.01 world units each, 200 x 40 canvas units make 2 x 0.4 in the world. The canvas's
    // middle (100, 20) sits on the object, and its top-right corner is 100 and 20 units further,
    // so +1 and +0.2 from (2, 1, 0).
    glm::vec3 centre = glm::vec3(world->CanvasToWorld() * glm::vec4(100, 20, 0, 1));
    glm::vec3 corner = glm::vec3(world->CanvasToWorld() * glm::vec4(200, 40, 0, 1));
    EXPECT_NEAR(glm::distance(centre, glm::vec3(2, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(corner, glm::vec3(3, 1.2f, 0)), 0.0f, 1e-5f);
    SceneObject& fill = Element(bar, "Fill", {100, 20}, {200, 40});
    EXPECT_EQ(fill.GetBehaviour<RectTransform>()->ScreenRect(), (Rect{0, 0, 200, 40})) << "in canvas units";
    // The button and its image cover the whole canvas, so the point below lies within them. The
    // fixture's own canvas is empty, so it can't supply a hit either.
    fill.AddBehaviour<Button>();
    EXPECT_EQ(engine.GetEventSystem().RaycastUi({100, 20}), nullptr);
}

TEST_F(InterfaceTest, OpacityGroupsMultiplyAndGateInteraction) {
    SceneObject& group = Element(canvas, "group", {270, 480}, {540, 960});
    auto* g = group.AddBehaviour<OpacityGroup>();
    g->alpha = 0.5f;
    SceneObject& inner = Element(group, "inner", {270, 480}, {100, 100});
    auto* ig = inner.AddBehaviour<OpacityGroup>();
    ig->alpha = 0.5f;
    inner.GetBehaviour<Image>()->color.a = 0.8f;
    // The image's own alpha times both groups: 0.8 x 0.5 x 0.5 = 0.2.
    EXPECT_FLOAT_EQ(inner.GetBehaviour<Image>()->EffectiveAlpha(), 0.2f);
    auto* button = inner.AddBehaviour<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Only the outer group is switched off; the button and its own group stay interactable, so the
    // block has to come down from an ancestor.
    g->interactable = false;
    backend.Click({270, 480});
    EXPECT_EQ(clicks, 0);
    g->interactable = true;
    backend.Click({270, 480});
    EXPECT_EQ(clicks, 1);
    g->alpha = 0.0f;
    // The outer group carries an image as well, so both it and the inner one have to drop out of
    // the list.
    EXPECT_EQ(canvasBehaviour->DrawList().size(), 0u) << "a transparent group draws nothing";
}

TEST_F(InterfaceTest, ButtonKeepsSceneListenersWhenRunTimeOnesAreRemoved) {
    SceneObject& b = Element(canvas, "Button1", {100, 100}, {80, 40});
    auto* button = b.AddBehaviour<Button>();
    std::vector<std::string> log;
    button->onClick.AddPersistentListener([&] { log.push_back("scene"); });
    button->onClick.AddListener([&] { log.push_back("first"); });
    // This drops "first" but keeps the persistent listener, which then runs ahead of the listeners
    // added later; those run in the order they were added.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { log.push_back("action"); });
    button->onClick.AddListener([&] { log.push_back("sound"); });
    backend.Click({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"scene", "action", "sound"}));

    log.clear();
    button->interactable = false;
    backend.Click({100, 100});
    backend.Click({300, 300});  // elsewhere
    EXPECT_TRUE(log.empty());
}

TEST_F(InterfaceTest, ToggleFlipsOnClickAndShowsItsMark) {
    SceneObject& t = Element(canvas, "MultiPlayNotice", {100, 100}, {40, 40});
    // (0, 0) is the toggle's bottom-left corner, so the mark covers 75..85 on both axes and the
    // click at (100, 100) lands on the toggle itself.
    SceneObject& mark = Element(t, "Checkmark", {0, 0}, {10, 10});
    auto* toggle = t.AddBehaviour<Toggle>();
    std::vector<bool> values;
    toggle->onValueChanged.AddListener([&](bool v) { values.push_back(v); });
    // A new toggle starts on, so the first click turns it off.
    backend.Click({100, 100});
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(mark.ActiveSelf());
    toggle->SetIsOn(false);  // unchanged: no event
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(mark.ActiveSelf());
    // One entry for the click alone: neither setting the same value nor the silent setter reports,
    // though the silent one still updates the mark.
    EXPECT_EQ(values, (std::vector<bool>{false}));
}

TEST_F(InterfaceTest, DropdownSelectsThroughItsList) {
    SceneObject& d = Element(canvas, "Dropdown", {270, 600}, {200, 40});
    Label(d, "Label");
    auto* dropdown = d.AddBehaviour<Dropdown>();
    dropdown->SetOptions({"Normal", "Very Hard", "Nightmare"});
    std::vector<int> chosen;
    // Added after SetOptions, so the log holds only what is chosen from here on.
    dropdown->onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
    EXPECT_EQ(TextOf(d, "Label"), "Normal");

    backend.Click({270, 600});
    ASSERT_TRUE(dropdown->IsExpanded());
    // The list hangs below the drop-down (bottom at 580), 40 units per item: item 2 spans 460..500.
    backend.Click({270, 480});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->Value(), 2);
    EXPECT_EQ(TextOf(d, "Label"), "Nightmare");
    EXPECT_EQ(chosen, (std::vector<int>{2}));

    backend.Click({270, 600});
    backend.Click({20, 20});  // outside the list: closes without a change
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(chosen.size(), 1u);
    // Destruction takes effect at the end of a frame, so one more runs before the list is looked
    // up. The list is looked for under the canvas, not under the drop-down.
    backend.Step();
    EXPECT_EQ(canvas.FindChild("Dropdown List"), nullptr);

    dropdown->SetValueWithoutNotify(7);  // clamped to the options
    EXPECT_EQ(dropdown->Value(), 2);

    // Near the bottom of the screen the list opens upwards: item 0 just above the drop-down.
    d.GetBehaviour<RectTransform>()->anchoredPosition = {270, 40};
    backend.Click({270, 40});
    ASSERT_TRUE(dropdown->IsExpanded());
    backend.Click({270, 150});  // list spans 60..180 above the drop-down (20..60): item 0 is 140..180
    // Items run from the top down in this direction too, so item 0 is the one farthest from the
    // drop-down. The value was 2 before, so a click that missed would show.
    EXPECT_EQ(dropdown->Value(), 0);
}

TEST_F(InterfaceTest, DropdownListTakesItsStyle) {
    SceneObject& d = Element(canvas, "Dropdown", {270, 600}, {200, 40});
    auto* dropdown = d.AddBehaviour<Dropdown>();
    dropdown->SetOptions({"A", "B"});
    dropdown->SetValue(1);
    const glm::vec4 dark{0.1f, 0.1f, 0.3f, 1.0f}, picked{0.2f, 0.5f, 1.0f, 1.0f};
    // The style is set before Show, which builds the list from it. Designated initialisers have to
    // follow the order in which the fields are declared.
    dropdown->listStyle = {.listColor = dark,
                           .itemColor = glm::vec4(0.0f),
                           .selectedColor = picked,
                           .textColor = glm::vec4(1.0f),
                           .cornerRadius = 12.0f,
                           .bold = true};
    dropdown->Show();
    SceneObject* list = canvas.FindChild("Dropdown List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetBehaviour<Image>()->color, dark);
    EXPECT_EQ(list->GetBehaviour<Image>()->cornerRadius, 12.0f);
    // One child per option. Item 1 is the current value and takes the selected colour, item 0 the
    // plain one.
    ASSERT_EQ(list->ChildCount(), 2u);
    EXPECT_EQ(list->GetChild(0)->GetBehaviour<Image>()->color, glm::vec4(0.0f));
    EXPECT_EQ(list->GetChild(1)->GetBehaviour<Image>()->color, picked);
    const Text* label = list->GetChild(0)->GetBehaviourInChildren<Text>();
    EXPECT_EQ(label->color, glm::vec4(1.0f));
    EXPECT_TRUE(label->bold);
}

TEST_F(InterfaceTest, InputFieldEditsAndReportsTheEndOfEdit) {
    SceneObject& f = Element(canvas, "InputField", {270, 300}, {300, 40});
    Label(f, "Text");
    SceneObject& placeholder = Label(f, "Placeholder");
    auto* field = f.AddBehaviour<InputField>();
    field->characterLimit = 5;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    field->SetText("Nick");
    EXPECT_FALSE(placeholder.ActiveSelf());

    backend.Click({270, 300});
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(engine.GetInput().WantsTextInput());
    // "Nick" leaves room for one of the four characters. The limit counts code points, not bytes:
    // the one that fits takes three bytes in UTF-8, which would make seven.
    backend.TypeText("名前です");  // cut to 5 code points
    backend.Step();
    EXPECT_EQ(field->GetText(), "Nick名");
    // Backspace removes a whole code point, so the first press takes the multi-byte character and
    // the second the "k".
    backend.PressKey(Key::Backspace);
    backend.Step();
    backend.PressKey(Key::Backspace);
    backend.Step();
    EXPECT_EQ(field->GetText(), "Nic");
    EXPECT_EQ(TextOf(f, "Text"), "Nic");
    backend.PressKey(Key::Return);
    backend.Step();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Nic"}));

    backend.Click({270, 300});
    backend.TypeText("k");
    backend.Step();
    // The field covers 120..420 by 280..320, so this press falls outside it. The text from the
    // previous edit was kept on refocus, hence "Nic" plus "k".
    backend.Click({20, 900});  // a press elsewhere ends the edit too
    EXPECT_EQ(ended, (std::vector<std::string>{"Nic", "Nick"}));
    EXPECT_FALSE(engine.GetInput().WantsTextInput());
}

TEST_F(InterfaceTest, AFocusedFieldShowingItsDefaultIsEmptiedAndTinted) {
    SceneObject& f = Element(canvas, "InputField", {270, 300}, {300, 40});
    Label(f, "Text");
    Label(f, "Placeholder");
    auto* field = f.AddBehaviour<InputField>();
    f.AddBehaviour<ClearOnFocus>()->defaultText = "Nickname";
    // `when` keeps its default here, under which the active colour shows while the field is
    // focused.
    auto* tint = f.AddBehaviour<StateTint>();
    tint->normalColor = glm::vec4(0.5f);
    tint->activeColor = {0.0f, 0.0f, 1.0f, 1.0f};
    field->SetText("Nickname");
    backend.Step();
    EXPECT_EQ(f.GetBehaviour<Image>()->color, glm::vec4(0.5f));

    backend.Click({270, 300});
    backend.Step();
    EXPECT_EQ(field->GetText(), "");
    EXPECT_EQ(f.GetBehaviour<Image>()->color, tint->activeColor);
    backend.TypeText("Ann");
    // The text and the Return arrive in the same frame: the letters have to be taken in before the
    // edit ends, or "Ann" would be missing below.
    backend.PressKey(Key::Return);
    backend.Step();
    EXPECT_EQ(f.GetBehaviour<Image>()->color, glm::vec4(0.5f));

    backend.Click({270, 300});  // a name of one's own is kept when focused again
    backend.Step();
    EXPECT_EQ(field->GetText(), "Ann");
}

TEST_F(InterfaceTest, ASliderFillIsTintedWhileItsValueIsLowButNotEmpty) {
    SceneObject& s = Element(canvas, "Time", {270, 100}, {200, 20});
    SceneObject& fill = Element(s.CreateChild("Fill Area"), "Fill", {0, 0}, {0, 0});
    auto* slider = s.AddBehaviour<Slider>();
    // The maximum comes first because SetValue clamps to the range, and the cases go up to 20.
    slider->SetMaxValue(20);
    auto* tint = s.AddBehaviour<StateTint>();
    tint->when = StateTint::When::Low;
    // The slider's object has an image of its own; the path, taken from that object, picks the
    // fill instead.
    tint->imagePath = "Fill Area/Fill";
    tint->normalColor = glm::vec4(1.0f);
    tint->activeColor = {1.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        float value;
        bool low;
    };
    // A quarter of the maximum (5 of 20) already counts as low while 6 does not, and 0 is left out
    // although it is lower still.
    for (const Case& c : {Case{20, false}, Case{6, false}, Case{5, true}, Case{1, true}, Case{0, false}}) {
        slider->SetValue(c.value);
        backend.Step();
        EXPECT_EQ(fill.GetBehaviour<Image>()->color, c.low ? tint->activeColor : tint->normalColor)
            << c.value;
    }
}

TEST_F(InterfaceTest, InputFieldTakesEveryKeyOfAFrameInOrder) {
    SceneObject& f = Element(canvas, "InputField", {270, 300}, {300, 40});
    Label(f, "Text");
    auto* field = f.AddBehaviour<InputField>();
    backend.Click({270, 300});
    ASSERT_TRUE(field->IsFocused());
    struct Step {
        const char* name;
        std::vector<std::string> keys;  // "<" is a Backspace press, "^" one held Backspace repeating
        std::string expected;
    };
    // Each step goes on from the text the one before left. The third runs "ab", "abx", "ab",
    // "abyz", "aby", "abyw"; handling all the text before the keys, or the other way round, would
    // end differently.
    const Step steps[] = {
        {"typed", {"abcdefgh"}, "abcdefgh"},
        {"a burst of six presses removes six", {"<", "<", "<", "<", "<", "<"}, "ab"},
        {"text and keys keep their order", {"x", "<", "yz", "<", "w"}, "abyw"},
        {"a held key's repeats each remove one", {"^", "^", "^"}, "a"},
    };
    for (const Step& step : steps) {
        for (const std::string& key : step.keys) {
            if (key == "<") {
                backend.PressKey(Key::Backspace);
            } else if (key == "^") {
                // Pressed again without a release, so the further downs count as repeats of a held
                // key. The key stays down until the KeyUp after the loop.
                backend.KeyDown(Key::Backspace);
            } else {
                backend.TypeText(key);
            }
        }
        // All the keys of a step are queued before this single frame, so none may be merged or
        // left for the next one.
        backend.Step();
        EXPECT_EQ(field->GetText(), step.expected) << step.name;
    }
    backend.KeyUp(Key::Backspace);
    backend.Step();
}

TEST_F(InterfaceTest, InputFieldShowsACaretAndStopsVisiblyAtItsLimit) {
    SceneObject& f = Element(canvas, "InputField", {270, 300}, {300, 40});
    Text* text = Label(f, "Text").GetBehaviour<Text>();
    SceneObject& counter = Label(f, "Counter");
    auto* field = f.AddBehaviour<InputField>();
    field->characterLimit = 4;
    backend.Step();
    EXPECT_FALSE(text->caret);
    EXPECT_FALSE(counter.ActiveSelf()) << "the counter shows only while typing";

    backend.Click({270, 300});
    EXPECT_TRUE(text->caret);
    EXPECT_EQ(TextOf(f, "Counter"), "0/4");
    // The caret is sampled at about 0.6, 1.1 and 1.7 seconds after the focus and found off, on and
    // off, which fits a change about every half second.
    backend.StepSeconds(0.6);
    EXPECT_FALSE(text->caret) << "it blinks";
    backend.StepSeconds(0.5);
    EXPECT_TRUE(text->caret);
    backend.StepSeconds(0.6);
    // An assertion, because the check after typing means something only if the caret is hidden at
    // this point.
    ASSERT_FALSE(text->caret);
    backend.TypeText("ab");
    backend.Step();
    EXPECT_TRUE(text->caret) << "typing shows it at once";
    EXPECT_EQ(TextOf(f, "Counter"), "2/4");
    EXPECT_EQ(counter.GetBehaviour<Text>()->color, field->counterColor);

    // "ab" has two places left, so "cd" goes in and "ef" is dropped; the counter and its colour
    // show that the field is full.
    backend.TypeText("cdef");  // two past the limit
    backend.Step();
    EXPECT_EQ(field->GetText(), "abcd");
    EXPECT_TRUE(field->IsFull());
    EXPECT_EQ(TextOf(f, "Counter"), "4/4");
    EXPECT_EQ(counter.GetBehaviour<Text>()->color, field->counterFullColor);
    backend.PressKey(Key::Backspace);
    backend.Step();
    EXPECT_FALSE(field->IsFull());
    EXPECT_EQ(counter.GetBehaviour<Text>()->color, field->counterColor);

    backend.PressKey(Key::Return);
    backend.Step();
    EXPECT_FALSE(text->caret);
    EXPECT_FALSE(counter.ActiveSelf());
}

TEST_F(InterfaceTest, SliderClampsAndFillsItsBar) {
    SceneObject& s = Element(canvas, "Time", {270, 100}, {200, 20});
    SceneObject& area = s.CreateChild("Fill Area");
    // The area needs a rectangle as wide as the slider, since the fill's width is a share of its
    // parent's.
    area.AddBehaviour<RectTransform>()->Stretch();
    SceneObject& fill = area.CreateChild("Fill");
    auto* fillRect = fill.AddBehaviour<RectTransform>();
    fillRect->Stretch();
    auto* slider = s.AddBehaviour<Slider>();
    slider->SetMaxValue(3);
    struct Case {
        float set, value, fraction;
    };
    // The fill's right anchor is the value over the maximum: 1.5 of 3 gives 0.5, so 100 of the
    // bar's 200 units. Values outside 0..3 are clamped first, so the fill stays within the bar.
    for (const Case& c : {Case{1.5f, 1.5f, 0.5f}, Case{-2.0f, 0.0f, 0.0f}, Case{9.0f, 3.0f, 1.0f}}) {
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->Value(), c.value);
        EXPECT_FLOAT_EQ(fillRect->anchorMax.x, c.fraction);
        EXPECT_FLOAT_EQ(fillRect->CanvasRect().width, 200.0f * c.fraction);
    }
    // The last case left the value at 3, above the new maximum.
    slider->SetMaxValue(2);  // the value follows a smaller maximum
    EXPECT_FLOAT_EQ(slider->Value(), 2.0f);

    // The bar spans 170..370, so x = 220 is 50 of 200 units along, and a quarter of the maximum of
    // 2 is 0.5.
    backend.Click({220, 100});  // a quarter of the way along
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
    slider->interactable = false;
    // The right end of the bar stands for 2, so the unchanged 0.5 shows that the click was
    // ignored.
    backend.Click({370, 100});
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
}

}  // namespace
}  // namespace engine
