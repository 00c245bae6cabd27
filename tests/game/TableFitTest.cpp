// The overlay measured with the game's own fonts: the widest figure of each win/loss column stays on
// one line inside its cell, and a nickname stays inside every box that shows one.
#include <gtest/gtest.h>

#include <string>

#include "OverlayFixture.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/TextFit.h"

namespace game::test {
namespace {

using TableFit = OverlayFixture;

// The check runs every row against every figure, 4 rows by 5 figures. A name cell therefore has to
// hold both long names, whichever one its own row shows.
TEST_F(TableFit, TheWidestFiguresFitTheirCells) {
    engine::sdl::Fonts fonts;
    const std::string history(OverlayCanasCtrl::CANVAS_GROUP_HISTORY);
    const std::string rows[] = {history + "/Table/Normal", history + "/Table/Nightmare",
                                history + "/Table/Multi Play",
                                std::string(OverlayCanasCtrl::CANVAS_GROUP_GAME_END) + "/Table/Row"};
    // The counts are written as the cap of 99999 looks with its thousands separator, and 100.0% is
    // one digit longer than any lower percentage.
    const struct {
        const char* cell;
        const char* widest;
    } cases[] = {{"Name", "Nightmare"},
                 {"Name", "Multi Play"},
                 {"Win", "99,999"},
                 {"Lose", "99,999"},
                 {"WPCT", "100.0%"}};
    for (const std::string& row : rows) {
        for (const auto& c : cases) {
            engine::SceneObject& cell = Element(row + "/" + c.cell + "/Text");
            const auto* text = cell.GetBehaviour<engine::Text>();
            const float width = cell.GetBehaviour<engine::RectTransform>()->Size().x;
            // The cast drops a fraction of the font size, so 24.5 would be measured as 24. A text
            // exactly as wide as its cell still passes.
            EXPECT_LE(fonts.LineWidth(c.widest, static_cast<int>(text->fontSize), text->bold), width)
                << row << " " << c.widest;
        }
    }
}

// The longest nickname the field takes (16 wide characters) shows whole, shrunk, in the field and in
// the battle information; a longer one (an online opponent's, up to the relay's 32 bytes) is cut.
TEST_F(TableFit, NicknamesStayInsideEveryBoxThatShowsThem) {
    engine::sdl::Fonts fonts;
    std::string wide, kanji;
    for (int i = 0; i < 16; ++i) {
        wide += "W";
        kanji += "漢";
    }
    const std::string longest(32, 'W');
    const char* boxes[] = {"TitleMenu/Nickname/InputField/Text", "TitleMenu/Nickname/InputField/Placeholder",
                           "BattleInfo/Player1/Info/NameAndRating/Name/Text",
                           "BattleInfo/Player2/Info/NameAndRating/Name/Text"};
    for (const char* box : boxes) {
        engine::SceneObject& element = Element(box);
        const auto* text = element.GetBehaviour<engine::Text>();
        ASSERT_NE(text, nullptr) << box;
        EXPECT_TRUE(text->fitWidth && !text->wrap) << box;
        const int width = static_cast<int>(element.GetBehaviour<engine::RectTransform>()->Size().x);
        for (const std::string& name : {wide, kanji, longest}) {
            const engine::sdl::FittedLine fitted =
                engine::sdl::FitLine(fonts, name, static_cast<int>(text->fontSize),
                                     static_cast<int>(text->minFontSize), text->bold, width);
            EXPECT_LE(fonts.LineWidth(fitted.text, fitted.size, text->bold), width) << box << " " << name;
            if (name != longest) {
                EXPECT_EQ(fitted.text, name) << box << ": a name the field takes is shown whole";
            }
        }
    }
    EXPECT_EQ(Element("TitleMenu/Nickname/InputField").GetBehaviour<engine::InputField>()->characterLimit,
              16u);
}

}  // namespace
}  // namespace game::test
