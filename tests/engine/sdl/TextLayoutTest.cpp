// Line breaking with a fixed-width measure: every code point is 10 pixels wide.
#include "engine/sdl/TextLayout.h"

#include <gtest/gtest.h>

namespace {

using engine::sdl::BreakLines;

// Checks BreakLines with a measure that makes widths countable by hand. Measure counts the bytes
// that are not UTF-8 continuation bytes (10xxxxxx), so the nine bytes of three kana give 30, as
// three Latin letters do.
int Measure(std::string_view s) {
    int codePoints = 0;
    for (unsigned char c : s) {
        codePoints += (c & 0xC0) != 0x80;
    }
    return codePoints * 10;
}

// A width of 0 turns wrapping off, and a line exactly as wide as the limit still fits. For closing
// punctuation at width 30, three kana would fit, but the full stop would then open the next line,
// so the third kana moves down with it.
TEST(TextLayoutTest, BreaksLines) {
    const struct {
        const char* name;
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"no wrapping keeps the text's own breaks", "one two\nthree", 0, {"one two", "three"}},
        {"fits", "one two", 70, {"one two"}},
        {"breaks at the space, drops it", "one two three", 70, {"one two", "three"}},
        {"no leading space after a break", "aaaa  bbbb", 50, {"aaaa", "bbbb"}},
        {"a long word is cut between characters", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
        {"Japanese breaks between characters", "あいうえおかき", 30, {"あいう", "えおか", "き"}},
        {"closing punctuation stays on its line", "あいう。えお", 30, {"あい", "う。え", "お"}},
        {"opening bracket stays with what follows", "あいう「えお」", 40, {"あいう", "「えお」"}},
        {"Latin word inside Japanese is kept whole", "あいHello", 50, {"あい", "Hello"}},
        {"empty lines survive", "a\n\nb", 100, {"a", "", "b"}},
        {"empty text is one empty line", "", 100, {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BreakLines(c.text, c.width, Measure), c.lines) << c.name;
    }
}

// Whatever the width, no text is lost and nothing is invented: the lines, joined, are the text
// without the spaces the breaks replaced.
TEST(TextLayoutTest, KeepsEveryCharacter) {
    const std::string text = "Drag a unit onto an empty cell. 空いているマスにユニットをドラッグ。";
    // The text is 50 code points, 500 pixels, so each width up to 400 forces a break. At width 10
    // a full stop cannot share a line with the character before it, so there the limit wins over
    // the punctuation rule.
    for (int width = 10; width <= 400; width += 10) {
        std::string joined;
        for (const std::string& line : BreakLines(text, width, Measure)) {
            EXPECT_LE(Measure(line), std::max(width, 10)) << width;
            joined += line;
        }
        // Which spaces a break drops depends on the width, so both sides are compared without
        // spaces.
        std::string expected;
        for (char ch : text) {
            if (ch != ' ') {
                expected += ch;
            }
        }
        std::string got;
        for (char ch : joined) {
            if (ch != ' ') {
                got += ch;
            }
        }
        EXPECT_EQ(got, expected) << width;
    }
}

}  // namespace
