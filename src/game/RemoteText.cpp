// Fitting a text from the other device for display.
#include "game/RemoteText.h"

#include <cstdint>

namespace game {

namespace {

// One code point decoded at `i`, or none (a byte that starts no valid sequence); `length` is set to
// the bytes to skip either way.
bool Decode(std::string_view text, size_t i, uint32_t& codePoint, size_t& length) {
    const auto c = static_cast<unsigned char>(text[i]);
    length = 1;
    if (c < 0x80) {
        codePoint = c;
        return true;
    }
    size_t need = 0;
    if ((c & 0xe0) == 0xc0) {
        need = 2;
        codePoint = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        need = 3;
        codePoint = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        need = 4;
        codePoint = c & 0x07;
    } else {
        return false;
    }
    if (i + need > text.size()) {
        return false;
    }
    for (size_t k = 1; k < need; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) {
            return false;
        }
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[need] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
        return false;
    }
    length = need;
    return true;
}

bool IsControl(uint32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0x200e || c == 0x200f ||
           c == 0xfeff;
}

}  // namespace

std::string FitRemoteText(std::string_view text, size_t maxCharacters, size_t maxBytes) {
    std::string fitted;
    size_t characters = 0;
    for (size_t i = 0; i < text.size() && characters < maxCharacters;) {
        uint32_t codePoint = 0;
        size_t length = 1;
        if (Decode(text, i, codePoint, length) && !IsControl(codePoint)) {
            if (fitted.size() + length > maxBytes) {
                break;
            }
            fitted.append(text.substr(i, length));
            ++characters;
        }
        i += length;
    }
    return fitted;
}

}  // namespace game
