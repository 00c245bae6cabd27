// Shrinking and then cutting a line of text to a width, measured with the real fonts.
#include "engine/sdl/TextFit.h"

#include <algorithm>
#include <vector>

namespace engine::sdl {

namespace {

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";  // U+2026

// Byte offsets where a code point begins, and the text's end.
std::vector<size_t> CodePointStarts(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

std::string Cut(std::string_view text, size_t end) {
    std::string cut(text.substr(0, end));
    while (!cut.empty() && cut.back() == ' ') {
        cut.pop_back();  // "Long name…", not "Long name …"
    }
    return cut + std::string(ELLIPSIS);
}

}  // namespace

FittedLine FitLine(Fonts& fonts, std::string_view text, int size, int minSize, bool bold, int maxWidth) {
    FittedLine fitted{std::string(text), size};
    minSize = std::clamp(minSize, 1, std::max(1, size));
    if (text.empty() || maxWidth <= 0) {
        return fitted;
    }
    const int width = fonts.LineWidth(text, size, bold);
    if (width <= maxWidth) {
        return fitted;
    }
    const auto fits = [&](int s) { return fonts.LineWidth(text, s, bold) <= maxWidth; };
    int s = minSize;
    if (minSize < size) {
        // The width grows about in proportion to the size: start from that guess, settle by steps.
        s = std::clamp(static_cast<int>(static_cast<long long>(size) * maxWidth / width), minSize, size - 1);
        while (s > minSize && !fits(s)) {
            --s;
        }
        while (s + 1 < size && fits(s + 1)) {
            ++s;
        }
    }
    fitted.size = s;
    if (fits(s)) {
        return fitted;
    }
    // Too wide even at the least size: the longest start that fits with the ellipsis.
    const std::vector<size_t> starts = CodePointStarts(text);
    size_t lo = 0;                  // a start of this many code points fits (none: "…" alone)
    size_t hi = starts.size() - 1;  // the whole text does not
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (fonts.LineWidth(Cut(text, starts[mid]), s, bold) <= maxWidth) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    fitted.text = Cut(text, starts[lo]);
    return fitted;
}

}  // namespace engine::sdl
