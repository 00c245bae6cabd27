// The overlay's layout: every group, panel, text and control, placed on a 540 × 960 portrait canvas.
//
// Look: dark navy cards with rounded corners over the board, white text, the local player in blue and
// the opponent in red, gold for the rating and the result word. Positions are canvas units from the
// anchor named at each element (y up, so "top" elements use negative y).
#include "game/scene/OverlayScene.h"

#include <array>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Slider.h"
#include "engine/StateTint.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "engine/Typewriter.h"
#include "game/AppRecord.h"
#include "game/LocalizedText.h"
#include "game/OverlayCanasCtrl.h"
#include "net/Protocol.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::TextAlignment;
using glm::vec2;
using glm::vec4;

constexpr const char* TABLE = "GameText";
constexpr std::array<const char*, 4> LEVEL_NAMES{"Normal", "Very Hard", "Nightmare", "Master"};
constexpr std::array<const char*, 5> HISTORY_ROWS{"Normal", "Very Hard", "Nightmare", "Master", "Multi Play"};
// Five rows fit the record card above its button.
constexpr float TABLE_ROW_HEIGHT = 56.0f;
constexpr float TABLE_ROW_PITCH = 62.0f;

// Palette.
constexpr vec4 BACKDROP{0.03f, 0.05f, 0.11f, 0.72f};
constexpr vec4 SHADE{0.0f, 0.0f, 0.0f, 0.55f};
constexpr vec4 CARD{0.10f, 0.13f, 0.24f, 1.0f};  // opaque: nothing of the board shows through
constexpr vec4 CARD_LIGHT{0.16f, 0.20f, 0.34f, 1.0f};
constexpr vec4 FIELD{0.06f, 0.08f, 0.16f, 1.0f};
constexpr vec4 BORDER{0.29f, 0.35f, 0.55f, 1.0f};
constexpr vec4 BLUE{0.22f, 0.52f, 0.98f, 1.0f};
constexpr vec4 BLUE_DARK{0.12f, 0.30f, 0.62f, 1.0f};
constexpr vec4 RED{0.93f, 0.29f, 0.35f, 1.0f};
constexpr vec4 RED_DARK{0.55f, 0.15f, 0.20f, 1.0f};
constexpr vec4 VIOLET{0.50f, 0.37f, 0.90f, 1.0f};
constexpr vec4 ORANGE{1.0f, 0.58f, 0.18f, 1.0f};
constexpr vec4 GOLD{1.0f, 0.80f, 0.28f, 1.0f};
constexpr vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr vec4 MUTED{0.68f, 0.74f, 0.88f, 1.0f};
constexpr vec4 GREY_BUTTON{0.24f, 0.28f, 0.42f, 1.0f};

// Anchor points.
constexpr vec2 TOP{0.5f, 1.0f};
constexpr vec2 TOP_LEFT{0.0f, 1.0f};
constexpr vec2 TOP_RIGHT{1.0f, 1.0f};
constexpr vec2 CENTER{0.5f, 0.5f};
constexpr vec2 BOTTOM{0.5f, 0.0f};
constexpr vec2 LEFT{0.0f, 0.5f};
constexpr vec2 RIGHT{1.0f, 0.5f};

// A child with a rectangle of `size` whose pivot (same as the anchor) sits `pos` from `anchor`.
SceneObject& Element(SceneObject& parent, std::string name, vec2 anchor, vec2 pos, vec2 size) {
    auto& object = parent.CreateChild(std::move(name));
    auto* rect = object.AddBehaviour<engine::RectTransform>();
    // Anchor and pivot coincide, so the offset moves the element's own matching corner or edge:
    // TOP_RIGHT with (-18, -18) puts its top right corner 18 units in from both sides. Equal
    // minimum and maximum anchors also make sizeDelta the plain size, whatever the parent
    // measures.
    rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
    rect->anchoredPosition = pos;
    rect->sizeDelta = size;
    return object;
}

// A child covering its parent, less `inset` on every side.
SceneObject& Stretched(SceneObject& parent, std::string name, float inset = 0.0f) {
    auto& object = parent.CreateChild(std::move(name));
    auto* rect = object.AddBehaviour<engine::RectTransform>();
    rect->Stretch();
    // Between stretched anchors sizeDelta is a difference from the parent's size, and the inset
    // counts on both sides: an inset of 2 in a 64-unit parent gives -4, so the child is 60 wide.
    rect->sizeDelta = vec2(-2.0f * inset);
    return object;
}

// A fill ignores the pointer unless `hits` is set. Faces and decorations leave it off, so that the
// tap goes to the button, field or card they are drawn on; backdrops set it to stop taps from
// reaching what lies behind.
engine::Image& Fill(SceneObject& object, vec4 color, float radius = 0.0f, bool hits = false) {
    auto* image = object.AddBehaviour<engine::Image>();
    image->color = color;
    image->cornerRadius = radius;
    image->raycastTarget = hits;
    return *image;
}

// The text is returned so that a caller can change what has no parameter here, such as switching
// off wrapping for single-line texts.
engine::Text& Write(SceneObject& object, std::string text, float size, vec4 color,
                    TextAlignment alignment = TextAlignment::MiddleCenter, bool bold = false) {
    auto* t = object.AddBehaviour<engine::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->alignment = alignment;
    t->bold = bold;
    return *t;
}

// `key` of the string table, shown in English until the tables are ready.
void Localize(SceneObject& object, const char* key) {
    // The callers put the Text on the object first, so both behaviours share it. Texts that change
    // during play, such as figures and nicknames, are left without a key.
    object.AddBehaviour<LocalizedText>(TABLE, key);
}

// A text element of its own.
SceneObject& Label(SceneObject& parent, std::string name, vec2 anchor, vec2 pos, vec2 size, std::string text,
                   float fontSize, vec4 color, TextAlignment alignment = TextAlignment::MiddleCenter,
                   bool bold = false) {
    auto& object = Element(parent, std::move(name), anchor, pos, size);
    Write(object, std::move(text), fontSize, color, alignment, bold);
    return object;
}

// A rounded card with a thin border: the border is the element, the face its first child.
SceneObject& Card(SceneObject& parent, std::string name, vec2 anchor, vec2 pos, vec2 size, vec4 face = CARD,
                  vec4 border = BORDER, float radius = 22.0f) {
    auto& object = Element(parent, std::move(name), anchor, pos, size);
    // The border takes the pointer for the whole card, so a tap between the controls stops here.
    Fill(object, border, radius, true);
    // The face is 2 units smaller on each side and its radius is 2 less, so both curves share a
    // centre and the border keeps its thickness round the corners: 22 outside, 20 inside.
    Fill(Stretched(object, "Face", 2.0f), face, radius - 2.0f);
    return object;
}

// Alpha is kept, so a lip is as opaque as its face. BLUE (0.22, 0.52, 0.98) becomes about (0.14,
// 0.32, 0.61).
vec4 Darker(vec4 color) {
    return vec4(color.r * 0.62f, color.g * 0.62f, color.b * 0.62f, color.a);
}

// A rounded push button with its label in the child "Text": a face over a darker lip, so it reads
// as raised.
SceneObject& MakeButton(SceneObject& parent, std::string name, vec2 anchor, vec2 pos, vec2 size, vec4 color,
                        std::string label, float fontSize, const char* key = nullptr, bool round = false) {
    // The condition reads as (round or half the height below 22). An 86-unit button would have 43,
    // so it is held at 22 unless `round` asks for full half-circles; one 40 units high would get
    // 20, as a larger radius would not fit.
    const float radius = round || size.y * 0.5f < 22.0f ? size.y * 0.5f : 22.0f;
    auto& object = Element(parent, std::move(name), anchor, pos, size);
    Fill(object, Darker(color), radius, true);
    object.AddBehaviour<engine::Button>();
    auto& face = Stretched(object, "Face");
    auto* rect = face.GetBehaviour<engine::RectTransform>();
    // The face is 5 units shorter than the button and raised by half of that, so the top edges
    // meet and all 5 units of the lip show below. The two numbers must change together.
    rect->sizeDelta = vec2(0.0f, -5.0f);
    rect->anchoredPosition = vec2(0.0f, 2.5f);
    Fill(face, color, radius);
    // Made after the face in order to draw over it, and given the same lift of 2.5, which centres
    // the label on the face and not on the whole button.
    auto& text = Stretched(object, "Text", 6.0f);
    text.GetBehaviour<engine::RectTransform>()->anchoredPosition = vec2(0.0f, 2.5f);
    Write(text, std::move(label), fontSize, WHITE, TextAlignment::MiddleCenter, true);
    if (key)
        Localize(text, key);
    return object;
}

// A hidden group is both transparent and inactive, so showing it takes two changes: its alpha
// raised and its object activated. The names passed in are the controller's own constants, the
// same ones TransitCanvasGroup is called with.
SceneObject& Group(SceneObject& root, std::string_view name, bool shown) {
    auto& group = Stretched(root, std::string(name));
    auto* opacity = group.AddBehaviour<engine::OpacityGroup>();
    opacity->alpha = shown ? 1.0f : 0.0f;
    group.SetActive(shown);
    return group;
}

// --- Title menu ---

void BuildEmblem(SceneObject& menu) {
    // A small board of three by three tiles with a blue and a red line of play: the game at a glance.
    auto& emblem = Element(menu, "Emblem", TOP, vec2(0.0f, -62.0f), vec2(114.0f, 114.0f));
    // Read row by row from the top left: blue holds tiles 0, 4 and 8, the falling diagonal, and
    // red holds 2 and 5 in the right column.
    const std::array<vec4, 9> tiles{BLUE, CARD_LIGHT, RED,        CARD_LIGHT, BLUE,
                                    RED,  CARD_LIGHT, CARD_LIGHT, BLUE};
    for (int i = 0; i < 9; ++i) {
        // Tiles of 34 at a step of 40 leave gaps of 6, and 2 × 40 + 34 fills the emblem's 114
        // exactly. Tile 5 is column 2, row 1, so it sits at (80, -40); y is negative because the
        // rows run down.
        const float x = static_cast<float>(i % 3) * 40.0f;
        const float y = -static_cast<float>(i / 3) * 40.0f;
        Fill(Element(emblem, "Tile" + std::to_string(i), TOP_LEFT, vec2(x, y), vec2(34.0f, 34.0f)), tiles[i],
             8.0f);
    }
}

void BuildProfile(SceneObject& menu) {
    // One card under the nickname, the rating and the level, so no unit of the last match shows
    // between their rows.
    Card(menu, "ProfileCard", TOP, vec2(0.0f, -312.0f), vec2(470.0f, 226.0f));

    auto& nickname = Element(menu, "Nickname", TOP, vec2(0.0f, -326.0f), vec2(430.0f, 52.0f));
    Localize(Label(nickname, "Label", LEFT, vec2(0.0f, 0.0f), vec2(150.0f, 52.0f), "Nickname", 22.0f, MUTED,
                   TextAlignment::MiddleLeft),
             "NICKNAME");
    auto& field = Element(nickname, "InputField", RIGHT, vec2(0.0f, 0.0f), vec2(262.0f, 52.0f));
    Fill(field, BORDER, 14.0f, true);
    Fill(Stretched(field, "Face", 2.0f), FIELD, 12.0f);
    auto* input = field.AddBehaviour<engine::InputField>();
    input->characterLimit = AppRecord::NICKNAME_CHARACTER_LIMIT;
    auto* focus = field.AddBehaviour<engine::StateTint>();
    focus->normalColor = BORDER;
    focus->activeColor = BLUE;
    // A nickname of 16 wide characters still shows whole, smaller.
    for (engine::Text* text :
         {&Write(Stretched(field, "Text", 14.0f), "", 24.0f, WHITE, TextAlignment::MiddleLeft),
          &Write(Stretched(field, "Placeholder", 14.0f), "Nickname", 24.0f,
                 vec4(MUTED.r, MUTED.g, MUTED.b, 0.6f), TextAlignment::MiddleLeft)}) {
        text->wrap = false;
        text->fitWidth = true;
        text->minFontSize = 14.0f;
    }
    // "used/16" above the field's right end while typing, red once it is full: the visible stop.
    input->counterColor = MUTED;
    input->counterFullColor = vec4(1.0f, 0.45f, 0.45f, 1.0f);
    Label(field, "Counter", TOP_RIGHT, vec2(-10.0f, 15.0f), vec2(90.0f, 14.0f), "", 13.0f, MUTED,
          TextAlignment::MiddleRight, true)
        .SetActive(false);

    auto& rating = Element(menu, "Rating", TOP, vec2(0.0f, -388.0f), vec2(430.0f, 48.0f));
    Localize(Label(rating, "Label", LEFT, vec2(0.0f, 0.0f), vec2(200.0f, 48.0f), "Rating", 22.0f, MUTED,
                   TextAlignment::MiddleLeft),
             "RATING");
    Label(rating, "Text", RIGHT, vec2(-12.0f, 0.0f), vec2(220.0f, 48.0f), "1,500", 36.0f, GOLD,
          TextAlignment::MiddleRight, true);
}

void BuildDifficulty(SceneObject& menu) {
    auto& difficulty = Element(menu, "Difficulty", TOP, vec2(0.0f, -464.0f), vec2(470.0f, 58.0f));
    Localize(Label(difficulty, "Title", LEFT, vec2(20.0f, 0.0f), vec2(150.0f, 58.0f), "Level", 22.0f, MUTED,
                   TextAlignment::MiddleLeft),
             "LEVEL");
    auto& box = Element(difficulty, "Dropdown", RIGHT, vec2(-20.0f, 0.0f), vec2(262.0f, 56.0f));
    Fill(box, BORDER, 14.0f, true);
    Fill(Stretched(box, "Face", 2.0f), CARD_LIGHT, 12.0f);
    auto* dropdown = box.AddBehaviour<engine::Dropdown>();
    dropdown->itemHeight = 56.0f;
    // The option list in the overlay's dark look.
    dropdown->listStyle = {.listColor = {0.16f, 0.20f, 0.34f, 1.0f},
                           .itemColor = vec4(0.0f),
                           .selectedColor = {0.22f, 0.52f, 0.98f, 1.0f},
                           .textColor = WHITE,
                           .cornerRadius = 12.0f,
                           .bold = true};
    dropdown->SetOptions({LEVEL_NAMES.begin(), LEVEL_NAMES.end()});
    Write(Stretched(box, "Label", 16.0f), LEVEL_NAMES[0], 24.0f, WHITE, TextAlignment::MiddleLeft, true);
    Label(box, "Arrow", RIGHT, vec2(-14.0f, 0.0f), vec2(30.0f, 40.0f), "▼", 18.0f, MUTED);
}

// A loudspeaker drawn from rectangles (the fonts have no note sign): a magnet and a cone, then
// sound waves when on, a red cross when off.
void DrawSpeaker(SceneObject& face, bool on, vec4 color) {
    // The magnet spans x -17.5 to -8.5 and the cone -9 to -1; the half unit of overlap joins them
    // without a seam.
    Fill(Element(face, "Magnet", CENTER, vec2(-13.0f, 0.0f), vec2(9.0f, 14.0f)), color, 2.0f);
    Fill(Element(face, "Cone", CENTER, vec2(-5.0f, 0.0f), vec2(8.0f, 26.0f)), color, 2.0f);
    if (on) {
        // The bars stand at x 6, 12 and 18 and grow from 8 to 15 to 22 units high. Their radius is
        // half their width of 3.5, which rounds the ends.
        for (int i = 0; i < 3; ++i)
            Fill(Element(face, "Wave" + std::to_string(i), CENTER,
                         vec2(6.0f + 6.0f * static_cast<float>(i), 0.0f),
                         vec2(3.5f, 8.0f + 7.0f * static_cast<float>(i))),
                 color, 1.75f);
    } else {
        // Red in any case; `color` applies to the loudspeaker alone.
        Label(face, "Cross", CENTER, vec2(12.0f, 1.0f), vec2(26.0f, 30.0f), "×", 30.0f, RED,
              TextAlignment::MiddleCenter, true);
    }
}

// One button holds two stacked faces, of which one should be active at a time. "Unmute" is the
// face with the sound waves, shown while sound is on, and "Mute" the one with the cross. The start
// state is sound on, so "Mute" is switched off at the end.
void BuildSound(SceneObject& menu) {
    auto& sound = Element(menu, "Sound", TOP_RIGHT, vec2(-18.0f, -18.0f), vec2(64.0f, 64.0f));
    Fill(sound, BORDER, 32.0f, true);
    sound.AddBehaviour<engine::Button>();
    auto& unmute = Stretched(sound, "Unmute", 2.0f);
    Fill(unmute, BLUE, 30.0f);
    DrawSpeaker(unmute, true, WHITE);
    auto& mute = Stretched(sound, "Mute", 2.0f);
    Fill(mute, CARD_LIGHT, 30.0f);
    DrawSpeaker(mute, false, MUTED);
    mute.SetActive(false);
}

void BuildMenu(SceneObject& menu) {
    auto& buttons = Element(menu, "Menu", TOP, vec2(0.0f, -548.0f), vec2(470.0f, 232.0f));
    MakeButton(buttons, "SinglePlay", TOP, vec2(0.0f, 0.0f), vec2(470.0f, 80.0f), BLUE, "Play vs computer",
               32.0f, "SINGLE_PLAY");
    // Opaque plates under the online buttons, which are dimmed while they cannot be used.
    Fill(Element(buttons, "MultiPlayPlate", TOP, vec2(0.0f, -90.0f), vec2(470.0f, 72.0f)), CARD, 22.0f);
    MakeButton(buttons, "MultiPlay", TOP, vec2(0.0f, -90.0f), vec2(470.0f, 72.0f), VIOLET, "Online play",
               30.0f, "MULTI_PLAY");
    Fill(Element(buttons, "FriendPlayPlate", TOP, vec2(0.0f, -170.0f), vec2(470.0f, 62.0f)), CARD, 22.0f);
    MakeButton(buttons, "FriendPlay", TOP, vec2(0.0f, -170.0f), vec2(470.0f, 62.0f), VIOLET, "Play a friend",
               26.0f, "FRIEND_PLAY");

    // The online-notice switch, a whole row to tap, and a round button that explains it.
    Fill(Element(menu, "NoticeBar", TOP, vec2(0.0f, -790.0f), vec2(470.0f, 60.0f)), CARD, 30.0f);
    auto& notice = Element(menu, "MultiPlayNotice", TOP, vec2(-20.0f, -796.0f), vec2(400.0f, 48.0f));
    Fill(notice, vec4(0.0f), 0.0f, true);
    auto* toggle = notice.AddBehaviour<engine::Toggle>();
    toggle->graphicPath = "Box/Checkmark";
    auto& box = Element(notice, "Box", LEFT, vec2(4.0f, 0.0f), vec2(34.0f, 34.0f));
    Fill(box, BORDER, 9.0f);
    Fill(Stretched(box, "Face", 2.0f), FIELD, 7.0f);
    Fill(Stretched(box, "Checkmark", 7.0f), BLUE, 4.0f);
    Localize(Label(notice, "Label", LEFT, vec2(50.0f, 0.0f), vec2(360.0f, 48.0f),
                   "Tell me when players are online", 20.0f, MUTED, TextAlignment::MiddleLeft),
             "MULTI_PLAY_NOTIFICATION");
    MakeButton(menu, "MultiPlayNoticeInfo", TOP, vec2(206.0f, -798.0f), vec2(44.0f, 44.0f), GREY_BUTTON, "?",
               24.0f, nullptr, true);

    auto& sub = Element(menu, "SubMenu", TOP, vec2(0.0f, -866.0f), vec2(470.0f, 68.0f));
    const float width = 150.0f;
    MakeButton(sub, "Tutorial", LEFT, vec2(0.0f, 0.0f), vec2(width, 68.0f), GREY_BUTTON, "How to play", 22.0f,
               "TUTORIAL");
    MakeButton(sub, "History", CENTER, vec2(0.0f, 0.0f), vec2(width, 68.0f), GREY_BUTTON, "Record", 22.0f,
               "HISTORY");
    MakeButton(sub, "License", RIGHT, vec2(0.0f, 0.0f), vec2(width, 68.0f), GREY_BUTTON, "Licence", 22.0f,
               "LICENSE");
    // A word on the last match left with the ✕ (the loss it was booked as); empty otherwise.
    Label(menu, "Notice", TOP, vec2(0.0f, -937.0f), vec2(510.0f, 22.0f), "", 16.0f, ORANGE);
}

// The title menu is laid out from the top of the 960-unit reference screen; on a taller screen the
// whole column stays centred, so its elements hang from the middle instead of from the top.
void CentreColumn(SceneObject& menu) {
    // Only direct children need to move, since everything deeper follows its parent.
    for (auto* child : menu.Children()) {
        auto* rect = child->GetBehaviour<engine::RectTransform>();
        // Leaves out the stretched backdrop, which must go on covering the screen, and the sound
        // button, which belongs in the top right corner. The exact comparison works because
        // Element copies the anchor from the same constant.
        if (rect == nullptr || rect->anchorMin != TOP || rect->anchorMax != TOP)
            continue;
        rect->anchorMin = rect->anchorMax = CENTER;
        // Half of the 960-unit reference height makes up for the lower anchor: the emblem's -62
        // becomes 418, the same place on the reference screen. The pivot is still at the top, so y
        // goes on measuring the top edge.
        rect->anchoredPosition.y += 480.0f;
    }
}

void BuildTitleMenu(SceneObject& root) {
    auto& menu = Group(root, OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU, true);
    Fill(Stretched(menu, "Backdrop"), BACKDROP, 0.0f, true);
    BuildEmblem(menu);
    // Made before the logo so that it lies beneath it, 3 units to the right and 5 lower. Text,
    // size and font size must match the logo's or the shadow comes apart from it.
    Label(menu, "LogoShadow", TOP, vec2(3.0f, -189.0f), vec2(520.0f, 100.0f), "tictactics", 84.0f,
          vec4(0.0f, 0.0f, 0.0f, 0.5f), TextAlignment::MiddleCenter, true);
    Label(menu, "Logo", TOP, vec2(0.0f, -184.0f), vec2(520.0f, 100.0f), "tictactics", 84.0f, WHITE,
          TextAlignment::MiddleCenter, true);
    // Underline in the two teams' colours.
    Fill(Element(menu, "UnderlineBlue", TOP, vec2(-62.0f, -286.0f), vec2(120.0f, 6.0f)), BLUE, 3.0f);
    // Each bar is 120 wide and centred 62 from the middle, so the inner ends are at -2 and 2 with
    // a gap of 4 between the colours.
    Fill(Element(menu, "UnderlineRed", TOP, vec2(62.0f, -286.0f), vec2(120.0f, 6.0f)), RED, 3.0f);
    BuildSound(menu);
    BuildProfile(menu);
    BuildDifficulty(menu);
    BuildMenu(menu);
    // Must come last: it moves only the children that exist when it runs.
    CentreColumn(menu);
}

// --- Win/loss tables ---

// The figure columns of a win/loss table, after the name (14 to 14 + TABLE_NAME_WIDTH): wide
// enough for "99,999" and "100.0%" in bold at the row's size.
constexpr float TABLE_NAME_WIDTH = 130.0f;
struct TableColumn {
    const char* name;
    float x, width;
    const char* heading;
    const char* headingKey;
    const char* initial;
    vec4 color;
};
constexpr std::array<TableColumn, 3> TABLE_COLUMNS{
    {{"Win", 146.0f, 90.0f, "Wins", "WIN_COUNT", "0", WHITE},
     {"Lose", 238.0f, 90.0f, "Losses", "LOSE_COUNT", "0", WHITE},
     {"WPCT", 330.0f, 106.0f, "Win %", "WINNING_PERCENTAGE", "-", GOLD}}};

// Column header row of a win/loss table.
void TableHeader(SceneObject& table, vec2 pos, const char* firstKey, const char* firstText) {
    auto& header = Element(table, "Header", TOP, pos, vec2(440.0f, 36.0f));
    // In the header the text is on the named object itself, while a row's cell keeps it in a child
    // "Text"; the two need different paths.
    Localize(Label(header, "Name", LEFT, vec2(14.0f, 0.0f), vec2(TABLE_NAME_WIDTH, 36.0f), firstText, 18.0f,
                   MUTED, TextAlignment::MiddleLeft),
             firstKey);
    for (const TableColumn& column : TABLE_COLUMNS) {
        Localize(Label(header, column.name, LEFT, vec2(column.x, 0.0f), vec2(column.width, 36.0f),
                       column.heading, 18.0f, MUTED),
                 column.headingKey);
    }
}

// One row: "Name/Text", "Win/Text", "Lose/Text", "WPCT/Text".
void TableRow(SceneObject& table, std::string name, vec2 pos, const std::string& title, vec4 face) {
    auto& row = Element(table, std::move(name), TOP, pos, vec2(440.0f, TABLE_ROW_HEIGHT));
    Fill(row, face, 14.0f);
    // One line, smaller if need be: "オンライン対戦" is wider than a level's name.
    auto* nameText =
        Label(Element(row, "Name", LEFT, vec2(14.0f, 0.0f), vec2(TABLE_NAME_WIDTH, TABLE_ROW_HEIGHT)), "Text",
              CENTER, vec2(0.0f), vec2(TABLE_NAME_WIDTH, TABLE_ROW_HEIGHT), title, 22.0f, WHITE,
              TextAlignment::MiddleLeft, true)
            .GetBehaviour<engine::Text>();
    nameText->wrap = false;
    nameText->fitWidth = true;
    nameText->minFontSize = 14.0f;
    for (const TableColumn& column : TABLE_COLUMNS) {
        auto& cell =
            Element(row, column.name, LEFT, vec2(column.x, 0.0f), vec2(column.width, TABLE_ROW_HEIGHT));
        // A figure is one line: "100.0%" must never break before its sign.
        Label(cell, "Text", CENTER, vec2(0.0f), vec2(column.width, TABLE_ROW_HEIGHT), column.initial, 24.0f,
              column.color, TextAlignment::MiddleCenter, true)
            .GetBehaviour<engine::Text>()
            ->wrap = false;
    }
}

void BuildHistory(SceneObject& root, OverlayCanasCtrl& ctrl) {
    auto& history = Group(root, OverlayCanasCtrl::CANVAS_GROUP_HISTORY, false);
    Fill(Stretched(history, "Backdrop"), vec4(BACKDROP.r, BACKDROP.g, BACKDROP.b, 0.85f), 0.0f, true);
    Card(history, "Card", CENTER, vec2(0.0f, 0.0f), vec2(490.0f, 620.0f));
    Localize(Label(history, "Title", CENTER, vec2(0.0f, 252.0f), vec2(440.0f, 60.0f), "Record", 40.0f, WHITE,
                   TextAlignment::MiddleCenter, true),
             "HISTORY");
    auto& table = Element(history, "Table", CENTER, vec2(0.0f, 30.0f), vec2(440.0f, 330.0f));
    TableHeader(table, vec2(0.0f, 0.0f), "LEVEL", "Level");
    for (size_t i = 0; i < HISTORY_ROWS.size(); ++i)
        TableRow(table, HISTORY_ROWS[i], vec2(0.0f, -44.0f - TABLE_ROW_PITCH * static_cast<float>(i)),
                 HISTORY_ROWS[i],
                 i % 2 == 0 ? CARD_LIGHT : vec4(CARD_LIGHT.r, CARD_LIGHT.g, CARD_LIGHT.b, 0.55f));
    // The online row keeps its stored name but reads as the title menu's button does.
    if (SceneObject* online = table.Find(std::string(HISTORY_ROWS.back()) + "/Name/Text"))
        Localize(*online, "MULTI_PLAY");
    auto& back = MakeButton(history, "Back", CENTER, vec2(0.0f, -232.0f), vec2(300.0f, 76.0f), BLUE, "Back",
                            30.0f, "BACK");
    // The way out of the history screen is the overlay's own: back to the title menu.
    back.GetBehaviour<engine::Button>()->onClick.AddPersistentListener([&ctrl] {
        ctrl.TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_HISTORY,
                                OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
    });
}

// --- Tutorial ---

void BuildTutorial(SceneObject& root) {
    auto& tutorial = Group(root, OverlayCanasCtrl::CANVAS_GROUP_TUTORIAL, false);
    // Over the top of the screen only, clear of the enemy's hand row (which starts where the match's
    // top panel leaves room): four lines of text, the longest pages, beside the badge and the hint.
    auto& panel = Card(tutorial, "Panel", TOP, vec2(0.0f, -6.0f), vec2(514.0f, 150.0f), CARD, BLUE, 18.0f);
    auto& badge = Element(panel, "Badge", TOP_LEFT, vec2(14.0f, -8.0f), vec2(140.0f, 24.0f));
    Fill(badge, BLUE, 12.0f);
    Localize(Label(badge, "Text", CENTER, vec2(0.0f), vec2(140.0f, 24.0f), "How to play", 15.0f, WHITE,
                   TextAlignment::MiddleCenter, true),
             "TUTORIAL");
    auto& text = Element(panel, "Text", TOP, vec2(0.0f, -36.0f), vec2(490.0f, 94.0f));
    Write(text, "", 17.0f, WHITE, TextAlignment::UpperLeft);
    text.AddBehaviour<engine::Typewriter>()->charactersPerSecond = 40.0f;
    Localize(Label(panel, "Hint", TOP_RIGHT, vec2(-14.0f, -8.0f), vec2(320.0f, 24.0f), "Tap to continue ▼",
                   15.0f, MUTED, TextAlignment::MiddleRight),
             "TAP_TO_CONTINUE");
}

// --- Battle information ---

// One player's panel: "Info/NameAndRating/Name/Text", ".../Rating/Text", and the bar "Time" with "Text".
void BuildPlayerPanel(SceneObject& battle, std::string name, vec2 anchor, vec2 pos, vec4 color, vec4 dark) {
    auto& player = Card(battle, std::move(name), anchor, pos, vec2(440.0f, 86.0f), CARD, color, 20.0f);
    Fill(Element(player, "Accent", LEFT, vec2(8.0f, 0.0f), vec2(10.0f, 64.0f)), color, 5.0f);

    auto& info = Element(player, "Info", TOP, vec2(10.0f, -6.0f), vec2(400.0f, 38.0f));
    auto& nameAndRating = Stretched(info, "NameAndRating");
    auto& nameBox = Element(nameAndRating, "Name", LEFT, vec2(0.0f, 0.0f), vec2(270.0f, 40.0f));
    auto& nameText = Label(nameBox, "Text", CENTER, vec2(0.0f), vec2(270.0f, 40.0f), "Nickname", 26.0f, WHITE,
                           TextAlignment::MiddleLeft, true);
    // Shrunk to fit a long nickname; a longer one from an online opponent ends in "…".
    auto* nickname = nameText.GetBehaviour<engine::Text>();
    nickname->wrap = false;
    nickname->fitWidth = true;
    nickname->minFontSize = 16.0f;
    // In the name's place while the player's connection is lost and its seat kept ("connection lost —
    // waiting"); hidden otherwise.
    auto& away = Label(nameAndRating, "Away", LEFT, vec2(0.0f, 0.0f), vec2(270.0f, 40.0f), "", 20.0f, ORANGE,
                       TextAlignment::MiddleLeft, true);
    auto* awayText = away.GetBehaviour<engine::Text>();
    awayText->wrap = false;
    awayText->fitWidth = true;
    awayText->minFontSize = 12.0f;
    away.SetActive(false);
    auto& ratingBox = Element(nameAndRating, "Rating", RIGHT, vec2(0.0f, 0.0f), vec2(120.0f, 32.0f));
    Fill(ratingBox, dark, 16.0f);
    Label(ratingBox, "Text", CENTER, vec2(0.0f), vec2(120.0f, 32.0f), "-", 22.0f, GOLD,
          TextAlignment::MiddleCenter, true);

    // The bar runs along the bottom; its text sits to its right.
    auto& time = Element(player, "Time", vec2(0.0f, 0.0f), vec2(28.0f, 13.0f), vec2(262.0f, 20.0f));
    Fill(time, FIELD, 11.0f);
    auto* slider = time.AddBehaviour<engine::Slider>();
    slider->interactable = false;
    auto& area = Stretched(time, "Fill Area", 3.0f);
    auto& fill = Stretched(area, "Fill");
    Fill(fill, color, 8.0f);
    // The last quarter of the turn's time shows in orange, whoever's bar it is.
    auto* low = time.AddBehaviour<engine::StateTint>();
    low->when = engine::StateTint::When::Low;
    low->imagePath = "Fill Area/Fill";
    low->normalColor = color;
    low->activeColor = ORANGE;
    Label(time, "Text", RIGHT, vec2(140.0f, 0.0f), vec2(130.0f, 30.0f), "No time limit", 17.0f, MUTED,
          TextAlignment::MiddleRight, false);
    slider->SetValueWithoutNotify(0.0f);
}

void BuildBattleInfo(SceneObject& root) {
    auto& battle = Group(root, OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO, false);
    // The opponent at the top, the local player at the bottom, as the board is seen.
    BuildPlayerPanel(battle, "Player2", TOP, vec2(36.0f, -10.0f), RED, RED_DARK);
    BuildPlayerPanel(battle, "Player1", BOTTOM, vec2(0.0f, 10.0f), BLUE, BLUE_DARK);
    auto& exit = MakeButton(battle, "Exit", TOP_LEFT, vec2(14.0f, -21.0f), vec2(64.0f, 64.0f), GREY_BUTTON,
                            "×", 40.0f);
    exit.GetBehaviour<engine::Image>()->cornerRadius = 32.0f;
    // Under the ✕, clear of the opponent's hand: the Very Hard search's move, shown, not played.
    auto& hint = MakeButton(battle, "Hint", TOP_LEFT, vec2(14.0f, -98.0f), vec2(110.0f, 50.0f), ORANGE,
                            "Hint", 22.0f, "HINT");
    hint.AddBehaviour<engine::OpacityGroup>();
    hint.SetActive(false);
}

// --- Result panel ---

void BuildGameEnd(SceneObject& root) {
    auto& end = Group(root, OverlayCanasCtrl::CANVAS_GROUP_GAME_END, false);
    Fill(Stretched(end, "Backdrop"), vec4(0.0f, 0.0f, 0.0f, 0.42f), 0.0f, true);
    Card(end, "Card", CENTER, vec2(0.0f, -15.0f), vec2(480.0f, 730.0f), CARD, GOLD, 26.0f);
    Label(end, "Result", CENTER, vec2(0.0f, 250.0f), vec2(440.0f, 130.0f), "WIN", 112.0f, GOLD,
          TextAlignment::MiddleCenter, true);
    Label(end, "Detail", CENTER, vec2(0.0f, 126.0f), vec2(444.0f, 80.0f), "", 22.0f, WHITE);
    auto& table = Element(end, "Table", CENTER, vec2(0.0f, 10.0f), vec2(440.0f, 110.0f));
    TableHeader(table, vec2(0.0f, 0.0f), "RECORD", "Record");
    TableRow(table, "Row", vec2(0.0f, -42.0f), "Normal", CARD_LIGHT);
    // Under the record: online, the rating's change; against the computer, the hints used.
    Label(end, "RatingChange", CENTER, vec2(0.0f, -58.0f), vec2(440.0f, 36.0f), "", 22.0f, GOLD,
          TextAlignment::MiddleCenter, true);
    Label(end, "Hints", CENTER, vec2(0.0f, -58.0f), vec2(440.0f, 36.0f), "", 20.0f, MUTED);
    // Online, "NextGame" takes the left half of its row and "Rematch" the right (MatchPanels.cpp), with
    // a line under them on how the rematch stands.
    MakeButton(end, "NextGame", CENTER, vec2(0.0f, -130.0f), vec2(420.0f, 82.0f), BLUE, "Next game", 32.0f,
               "NEXT_GAME");
    MakeButton(end, "Rematch", CENTER, vec2(108.0f, -130.0f), vec2(204.0f, 82.0f), VIOLET, "Rematch", 28.0f,
               "REMATCH")
        .SetActive(false);
    Label(end, "RematchNote", CENTER, vec2(0.0f, -190.0f), vec2(440.0f, 28.0f), "", 18.0f, GOLD)
        .SetActive(false);
    MakeButton(end, "Home", CENTER, vec2(0.0f, -246.0f), vec2(420.0f, 66.0f), GREY_BUTTON, "Back to title",
               26.0f, "BACK_HOME");
    // A row of two small buttons under "Home": "View board" and the review.
    MakeButton(end, "ViewBoard", CENTER, vec2(-107.0f, -320.0f), vec2(206.0f, 54.0f), GREY_BUTTON,
               "View board", 22.0f, "VIEW_BOARD");
    MakeButton(end, "Review", CENTER, vec2(107.0f, -320.0f), vec2(206.0f, 54.0f), GREY_BUTTON, "Review",
               22.0f, "REVIEW");
}

// Over the board while the result panel is put aside: transparent, the whole screen, and a tap on it
// brings the panel back. Outside the groups, so that no transition of theirs shows it.
void BuildBoardView(SceneObject& root) {
    auto& view = Stretched(root, std::string(OverlayPaths::BOARD_VIEW));
    Fill(view, vec4(0.0f), 0.0f, true);
    view.AddBehaviour<engine::Button>();
    view.SetActive(false);
}

// --- Review ---

// The match's step bar and its buttons at the bottom, the move's number, the verdict and the note at
// the top; the board stays in sight between them. The paths are ReviewCtrl's.
void BuildReview(SceneObject& root) {
    auto& review = Group(root, OverlayCanasCtrl::CANVAS_GROUP_REVIEW, false);
    // Behind the cards, over the board: a sweep across it steps (ReviewSwipe goes on it).
    Fill(Stretched(review, "Swipe"), vec4(0.0f), 0.0f, true);
    auto& top = Card(review, "Top", TOP, vec2(0.0f, -8.0f), vec2(524.0f, 132.0f), CARD, GOLD, 20.0f);
    Localize(Label(top, "Title", TOP_LEFT, vec2(18.0f, -10.0f), vec2(230.0f, 28.0f), "Review", 18.0f, GOLD,
                   TextAlignment::MiddleLeft, true),
             "REVIEW");
    Label(top, "Step", TOP_RIGHT, vec2(-18.0f, -10.0f), vec2(260.0f, 28.0f), "", 18.0f, MUTED,
          TextAlignment::MiddleRight, true);
    auto* verdict = Label(top, "Verdict", TOP, vec2(0.0f, -40.0f), vec2(496.0f, 46.0f), "", 30.0f, WHITE,
                          TextAlignment::MiddleCenter, true)
                        .GetBehaviour<engine::Text>();
    verdict->wrap = false;
    verdict->fitWidth = true;
    verdict->minFontSize = 18.0f;
    auto* note = Label(top, "Note", TOP, vec2(0.0f, -88.0f), vec2(496.0f, 34.0f), "", 20.0f, ORANGE,
                       TextAlignment::MiddleCenter, true)
                     .GetBehaviour<engine::Text>();
    note->wrap = false;
    note->fitWidth = true;
    note->minFontSize = 14.0f;

    // Low enough that the person's hand row stays in sight above it.
    auto& bottom =
        Card(review, "Bottom", BOTTOM, vec2(0.0f, 8.0f), vec2(524.0f, 140.0f), CARD, BORDER, 20.0f);
    MakeButton(bottom, "Previous", TOP_LEFT, vec2(12.0f, -14.0f), vec2(84.0f, 56.0f), GREY_BUTTON, "◀",
               26.0f);
    MakeButton(bottom, "Next", TOP_RIGHT, vec2(-12.0f, -14.0f), vec2(84.0f, 56.0f), BLUE, "▶", 26.0f);
    // The step bar between them: tap or drag along it to jump, marks above it at the turning moves.
    auto& bar = Element(bottom, "Bar", TOP, vec2(0.0f, -28.0f), vec2(316.0f, 28.0f));
    Fill(bar, FIELD, 14.0f, true);
    bar.AddBehaviour<engine::Slider>()->wholeNumbers = true;
    Fill(Stretched(Stretched(bar, "Fill Area", 4.0f), "Fill"), BLUE, 10.0f);
    Stretched(bar, "Marks");
    MakeButton(bottom, "ShowBest", TOP_LEFT, vec2(12.0f, -80.0f), vec2(200.0f, 48.0f), ORANGE, "Show best",
               20.0f, "REVIEW_SHOW_BEST");
    MakeButton(bottom, "Copy", TOP_RIGHT, vec2(-164.0f, -80.0f), vec2(140.0f, 48.0f), GREY_BUTTON, "Copy",
               20.0f, "COPY");
    MakeButton(bottom, "Close", TOP_RIGHT, vec2(-12.0f, -80.0f), vec2(140.0f, 48.0f), GREY_BUTTON, "Back",
               20.0f, "BACK");
}

// --- Dialogs ---

// Play a friend: the choice of making or entering a code, the code field and Join, the code shown large
// while waiting; FriendDialog.cpp shows the elements of each step.
void BuildFriendDialog(SceneObject& root) {
    auto& dialog = Group(root, OverlayCanasCtrl::CANVAS_GROUP_FRIEND_DIALOG, false);
    Fill(Stretched(dialog, "Backdrop"), SHADE, 0.0f, true);
    Card(dialog, "Card", CENTER, vec2(0.0f, 0.0f), vec2(470.0f, 640.0f));
    Localize(Label(dialog, "Title", CENTER, vec2(0.0f, 268.0f), vec2(420.0f, 52.0f), "Play a friend", 34.0f,
                   WHITE, TextAlignment::MiddleCenter, true),
             "FRIEND_PLAY");
    Label(dialog, "Text", CENTER, vec2(0.0f, 188.0f), vec2(420.0f, 100.0f), "", 21.0f, WHITE);
    Label(dialog, "Code", CENTER, vec2(0.0f, 96.0f), vec2(420.0f, 90.0f), "", 72.0f, GOLD,
          TextAlignment::MiddleCenter, true);
    MakeButton(dialog, "Create", CENTER, vec2(0.0f, 60.0f), vec2(380.0f, 76.0f), BLUE, "Create a code", 28.0f,
               "CREATE_CODE");
    MakeButton(dialog, "Enter", CENTER, vec2(0.0f, -32.0f), vec2(380.0f, 76.0f), VIOLET, "Enter a code",
               28.0f, "ENTER_CODE");
    auto& field = Element(dialog, "CodeField", CENTER, vec2(0.0f, 60.0f), vec2(300.0f, 76.0f));
    Fill(field, BORDER, 14.0f, true);
    Fill(Stretched(field, "Face", 2.0f), FIELD, 12.0f);
    field.AddBehaviour<engine::InputField>()->characterLimit = net::MAX_CODE_BYTES;
    auto* focus = field.AddBehaviour<engine::StateTint>();
    focus->normalColor = BORDER;
    focus->activeColor = BLUE;
    Write(Stretched(field, "Text", 14.0f), "", 44.0f, WHITE, TextAlignment::MiddleCenter, true);
    Write(Stretched(field, "Placeholder", 14.0f), "ABC234", 44.0f, vec4(MUTED.r, MUTED.g, MUTED.b, 0.4f),
          TextAlignment::MiddleCenter, true);
    MakeButton(dialog, "Join", CENTER, vec2(0.0f, -32.0f), vec2(300.0f, 76.0f), BLUE, "Join", 28.0f, "JOIN");
    // In a browser, the friend's link: a QR code of it for a camera, the link itself, and Share.
    Element(dialog, "QR", CENTER, vec2(0.0f, -46.0f), vec2(172.0f, 172.0f)).SetActive(false);
    Label(dialog, "Link", CENTER, vec2(0.0f, -148.0f), vec2(440.0f, 26.0f), "", 15.0f, MUTED)
        .SetActive(false);
    MakeButton(dialog, "Share", CENTER, vec2(0.0f, -200.0f), vec2(240.0f, 56.0f), BLUE, "Share", 24.0f,
               "SHARE")
        .SetActive(false);
    MakeButton(dialog, "Cancel", CENTER, vec2(0.0f, -270.0f), vec2(280.0f, 62.0f), GREY_BUTTON, "Cancel",
               26.0f, "CANCEL");
}

void BuildDialog(SceneObject& root, std::string_view name, int buttons) {
    auto& dialog = Group(root, name, false);
    Fill(Stretched(dialog, "Backdrop"), SHADE, 0.0f, true);
    Card(dialog, "Card", CENTER, vec2(0.0f, 0.0f), vec2(470.0f, 330.0f));
    Label(dialog, "Text", CENTER, vec2(0.0f, 46.0f), vec2(410.0f, 200.0f), "",
          OverlayCanasCtrl::DIALOG_FONT_SIZE, WHITE);
    auto& panel = Element(dialog, "Panel", CENTER, vec2(0.0f, -104.0f), vec2(430.0f, 72.0f));
    if (buttons == 1) {
        MakeButton(panel, "Button1", CENTER, vec2(0.0f), vec2(280.0f, 70.0f), BLUE, "OK", 28.0f);
    } else {
        // Labels such as "オンライン対戦" must stay on one line in half the dialog's width.
        MakeButton(panel, "Button1", LEFT, vec2(0.0f), vec2(208.0f, 70.0f), GREY_BUTTON, "Cancel", 25.0f);
        MakeButton(panel, "Button2", RIGHT, vec2(0.0f), vec2(208.0f, 70.0f), BLUE, "OK", 25.0f);
    }
}

}  // namespace

OverlayScene BuildOverlay(engine::Engine& engine, std::shared_ptr<const engine::AudioClip> clickAudioClip) {
    auto& root = engine.CreateObject(std::string(OverlayPaths::ROOT_NAME));
    auto* canvas = root.AddBehaviour<engine::Canvas>();
    canvas->referenceResolution = vec2(540.0f, 960.0f);
    canvas->screenMatch = engine::Canvas::ScreenMatch::Fit;
    canvas->sortOrder = 10;
    root.AddBehaviour<engine::RectTransform>()->Stretch();
    auto* ctrl = root.AddBehaviour<OverlayCanasCtrl>();
    ctrl->clickAudioClip = std::move(clickAudioClip);

    // Tree order is drawing order: the dialogs come last, over everything.
    BuildTitleMenu(root);
    BuildHistory(root, *ctrl);
    BuildTutorial(root);
    BuildBattleInfo(root);
    BuildGameEnd(root);
    BuildFriendDialog(root);
    BuildReview(root);
    BuildBoardView(root);
    BuildDialog(root, OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG, 1);
    BuildDialog(root, OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG, 2);

    return OverlayScene{&root, ctrl, root.Find(OverlayPaths::TUTORIAL_PANEL)};
}

}  // namespace game
