// Fitting a line to a width with the real M+ fonts: kept, shrunk to the largest size that fits, or
// cut at a whole code point with "…" at the least size.
#include "engine/sdl/TextFit.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using engine::sdl::FitLine;
using engine::sdl::FittedLine;
using engine::sdl::Fonts;

// Runs FitLine over a table of lines with a known outcome, then over inputs that leave little or
// nothing to fit. The table measures each result again with Fonts::LineWidth at the returned size,
// so no glyph's width is written down here. The constant is U+2026 in UTF-8, three bytes, and cut
// lines are taken apart by that byte length.
const std::string ELLIPSIS = "\xE2\x80\xA6";

// Takes a string rather than a char because one kanji is three bytes in UTF-8; a count of zero or
// less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

TEST(TextFitTest, KeepsShrinksOrCutsALine) {
    Fonts fonts;
    ASSERT_TRUE(TTF_GlyphIsProvided32(fonts.Get(20, false), 0x2026)) << "the ellipsis has a glyph";
    enum class Outcome { Kept, Shrunk, Cut };
    const struct {
        const char* name;
        std::string text;
        int size, minSize;
        bool bold;
        int width;
        Outcome outcome;
    } cases[] = {
        {"fits as it is", "Aki", 26, 16, true, 270, Outcome::Kept},
        {"16 of the widest Latin letter, smaller", Repeat("W", 16), 26, 16, true, 270, Outcome::Shrunk},
        {"16 kanji in the title's field", Repeat("漢", 16), 24, 14, false, 234, Outcome::Shrunk},
        {"too long even at the least size", Repeat("W", 16), 26, 20, true, 270, Outcome::Cut},
        {"Japanese cut between characters", "とても長いニックネームです", 26, 26, true, 150, Outcome::Cut},
        {"spaces before the cut go", "Wide          WWWWWWWWWW", 20, 20, false, 100, Outcome::Cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FittedLine fitted = FitLine(fonts, c.text, c.size, c.minSize, c.bold, c.width);
        EXPECT_LE(fonts.LineWidth(fitted.text, fitted.size, c.bold), c.width);
        switch (c.outcome) {
            case Outcome::Kept:
                EXPECT_EQ(fitted.text, c.text);
                EXPECT_EQ(fitted.size, c.size);
                break;
            case Outcome::Shrunk:
                EXPECT_EQ(fitted.text, c.text);
                EXPECT_LT(fitted.size, c.size);
                EXPECT_GE(fitted.size, c.minSize);
                // The size is below c.size by now, so one size up was still open to FitLine and
                // must overflow.
                EXPECT_GT(fonts.LineWidth(c.text, fitted.size + 1, c.bold), c.width) << "not the largest";
                break;
            case Outcome::Cut: {
                EXPECT_EQ(fitted.size, c.minSize);
                // Strictly longer than the ellipsis, so the subtraction below cannot wrap and
                // start.back() has a character to read.
                ASSERT_GT(fitted.text.size(), ELLIPSIS.size());
                const std::string start = fitted.text.substr(0, fitted.text.size() - ELLIPSIS.size());
                EXPECT_EQ(fitted.text.substr(start.size()), ELLIPSIS);
                EXPECT_EQ(c.text.rfind(start, 0), 0u) << "a start of the text";
                EXPECT_NE(start.back(), ' ');
                // A UTF-8 continuation byte has the top bits 10: "と" is E3 81 A8, so a cut before
                // E3 passes (E3 & C0 = C0) and one before 81 fails (80).
                const unsigned char next = static_cast<unsigned char>(c.text[start.size()]);
                EXPECT_NE(next & 0xC0, 0x80) << "cut inside a code point";
                break;
            }
        }
    }
}

TEST(TextFitTest, NothingToFitInto) {
    Fonts fonts;
    EXPECT_EQ(FitLine(fonts, "", 20, 10, false, 100).text, "");
    // Width 0 returns the line whole at its full size, unlike width 1 below, which cuts everything
    // but the ellipsis.
    const FittedLine none = FitLine(fonts, "Aki", 20, 10, false, 0);
    EXPECT_EQ(none.text, "Aki");
    EXPECT_EQ(none.size, 20);
    EXPECT_EQ(FitLine(fonts, "WWWW", 20, 10, false, 1).text, ELLIPSIS) << "only the ellipsis is left";
}

}  // namespace
