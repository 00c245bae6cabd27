// The fallback font: characters the M+ fonts lack are drawn from DejaVu Sans instead of as the empty
// box, in a line that keeps the main font's height and baseline.
#include "engine/sdl/Fonts.h"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using engine::sdl::Fonts;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
    bool operator==(const Picture&) const = default;
};

Picture Draw(Fonts& fonts, const std::string& text, bool bold) {
    SDL_Surface* s = fonts.RenderLine(text, 24, bold);
    Picture p;
    if (s == nullptr) {
        return p;
    }
    p.width = s->w;
    p.height = s->h;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            p.alpha.push_back(row[x * 4 + 3]);
        }
    }
    SDL_FreeSurface(s);
    return p;
}

// A private-use code point that no font here has: what a missing glyph looks like.
const std::string NO_GLYPH = "\uE000";

TEST(FontsTest, AMixedNameDrawsNoEmptyBox) {
    Fonts fonts;
    ASSERT_TRUE(fonts.HasFallback()) << "fonts-dejavu-core is installed by scripts/install-deps";
    Fonts mainOnly(false);
    // The check itself sees a box: without the fallback, Omega is M+'s box.
    ASSERT_EQ(Draw(mainOnly, "Ω", false), Draw(mainOnly, NO_GLYPH, false));

    const std::string name = "Aki あΩλ😀";
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const Picture box = Draw(fonts, NO_GLYPH, bold);
        for (const std::string c : {"A", "k", "i", "あ", "Ω", "λ", "😀"}) {
            SCOPED_TRACE(c);
            const Picture drawn = Draw(fonts, c, bold);
            EXPECT_GT(drawn.width, 0);
            EXPECT_NE(drawn, box);
        }
        // The whole name is one line of the main font's height, as wide as it is measured.
        const Picture line = Draw(fonts, name, bold);
        EXPECT_EQ(line.width, fonts.LineWidth(name, 24, bold));
        EXPECT_EQ(line.height, Draw(fonts, "A", bold).height);
    }
}

TEST(FontsTest, RunsKeepTheMainFontWhereItHasTheGlyph) {
    Fonts fonts;
    ASSERT_TRUE(fonts.HasFallback());
    const std::vector<Fonts::Run> runs = fonts.Runs("Kai Ω and あ", 20, false);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "Kai ");
    EXPECT_EQ(runs[1].text, "Ω");
    EXPECT_EQ(runs[2].text, " and あ");
    EXPECT_EQ(runs[0].font, fonts.Get(20, false));
    EXPECT_NE(runs[1].font, runs[0].font);
    EXPECT_EQ(runs[2].font, runs[0].font);
    // A broken UTF-8 byte is one character of the main font, not a crash or a lost rest of the line.
    const std::vector<Fonts::Run> broken = fonts.Runs(
        "a\xC3"
        "b",
        20, false);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].text.size(), 3u);
}

}  // namespace
