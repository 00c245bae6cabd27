// Greedy line breaking over tokens: words, single spaces, single ideographic characters.
#include "engine/sdl/TextLayout.h"

#include <algorithm>
#include <string_view>

namespace engine::sdl {

namespace {

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray continuation byte).
size_t SequenceLength(unsigned char lead) {
    // The tests run from the highest lead byte down, so each range needs only its lower bound:
    // 0xE3 fails the first test, passes the second and gives 3.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// Takes exactly one sequence, already cut to length, and does not validate it. For E3 81 82 the
// payload bits are 3, 1 and 2, giving 0x3000 + 0x40 + 2 = U+3042.
char32_t Decode(std::string_view s) {
    const auto b = [&](size_t i) { return char32_t(static_cast<unsigned char>(s[i])); };
    switch (s.size()) {
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        case 4:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        default:
            return b(0);
    }
}

// Characters after which a line may break without a space: kana, ideographs, full-width forms.
bool BreaksFreely(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Closing punctuation, small kana and the long-vowel mark stay attached to the character before
// them.
bool NoLineStart(char32_t c) {
    static constexpr std::u32string_view chars =
        U"、。，．！？）」』】〉》〕ー〜…・ぁぃぅぇぉっゃゅょァィゥェォッャュョ!),.:;?]}";
    return chars.find(c) != std::u32string_view::npos;
}

// Opening brackets hold on to the character that follows them.
bool NoLineEnd(char32_t c) {
    static constexpr std::u32string_view chars = U"（「『【〈《〔([{";
    return chars.find(c) != std::u32string_view::npos;
}

// The text is a view into the paragraph given to Tokenize, so a token must not outlive that
// buffer.
struct Token {
    std::string_view text;
    bool space = false;
};

// Splits a paragraph into tokens that are never broken apart except when one alone is too wide.
std::vector<Token> Tokenize(std::string_view paragraph) {
    std::vector<Token> tokens;
    char32_t previous = 0;
    for (size_t i = 0; i < paragraph.size();) {
        // A sequence cut off by the end of the paragraph is shortened to the bytes that are there.
        const size_t n =
            std::min(SequenceLength(static_cast<unsigned char>(paragraph[i])), paragraph.size() - i);
        const std::string_view ch = paragraph.substr(i, n);
        const char32_t c = Decode(ch);
        const bool space = c == U' ' || c == U'\t' || c == 0x3000;
        // For "A「あ」" the bracket starts a new token, あ may not leave the bracket before it, and 」
        // may not start a line, so the tokens are "A" and "「あ」".
        const bool breakAllowed =
            tokens.empty() || space || tokens.back().space ||
            ((BreaksFreely(c) || BreaksFreely(previous)) && !NoLineStart(c) && !NoLineEnd(previous));
        if (breakAllowed) {
            tokens.push_back({ch, space});
        } else {
            Token& last = tokens.back();
            // The new character directly follows the token in the same buffer, so lengthening the
            // view is enough to include it.
            last.text = std::string_view(last.text.data(), last.text.size() + n);
        }
        previous = c;
        i += n;
    }
    return tokens;
}

std::string TrimEnd(std::string s) {
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

}  // namespace

// Each paragraph is filled token by token until the next one no longer fits. There is at least one
// line in the result: empty text gives one empty line, and a final line break adds another.
std::vector<std::string> BreakLines(std::string_view text, int maxWidth,
                                    const std::function<int(std::string_view)>& measure) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        if (maxWidth <= 0) {
            lines.emplace_back(paragraph);
        } else {
            std::string line;
            bool wrapped = false;  // the current line follows a break made here
            for (const Token& token : Tokenize(paragraph)) {
                // Spaces that open a paragraph are kept as indentation, because wrapped is still
                // false there.
                if (token.space && line.empty() && wrapped) {
                    continue;  // no leading space on a wrapped line
                }
                std::string candidate = line + std::string(token.text);
                // Trailing spaces are left out of the measurement. At 10 per character and
                // maxWidth 50, "one two" measures 70, so "one" is finished and "two" starts the
                // next line. An empty line takes any token, and the loop below cuts it if it is
                // too wide.
                if (line.empty() || measure(TrimEnd(candidate)) <= maxWidth) {
                    line = std::move(candidate);
                } else {
                    lines.push_back(TrimEnd(std::move(line)));
                    line = token.space ? std::string() : std::string(token.text);
                    wrapped = true;
                }
                // One token alone too wide: cut it between characters.
                while (line.size() > 1 && measure(TrimEnd(line)) > maxWidth) {
                    size_t cut = 0;
                    for (size_t i = 0; i < line.size();) {
                        const size_t n = SequenceLength(static_cast<unsigned char>(line[i]));
                        // The first character is accepted whatever its width, so every pass makes
                        // progress. At 10 per character and maxWidth 35, "abcdefgh" is cut after 3
                        // characters, then again, leaving "gh" as the current line.
                        if (i > 0 && measure(std::string_view(line).substr(0, i + n)) > maxWidth) {
                            break;
                        }
                        i += n;
                        cut = i;
                    }
                    // No cut was found, as when a single multi-byte character is wider than the
                    // line; it stays whole, since another pass would change nothing.
                    if (cut >= line.size()) {
                        break;
                    }
                    lines.push_back(line.substr(0, cut));
                    line.erase(0, cut);
                    wrapped = true;
                }
            }
            // The line is added even when empty, so blank paragraphs keep their place.
            lines.push_back(TrimEnd(std::move(line)));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace engine::sdl
