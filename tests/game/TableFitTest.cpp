// The win/loss tables measured with the game's own fonts: the widest figure of each column stays on
// one line inside its cell.
#include <gtest/gtest.h>

#include <string>

#include "OverlayFixture.h"
#include "engine/RectTransform.h"
#include "engine/sdl/Fonts.h"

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

}  // namespace
}  // namespace game::test
