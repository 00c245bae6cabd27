// Fitting a text from the other device for display.
#include "game/RemoteText.h"

#include <algorithm>
#include <cstdint>

#include "net/Protocol.h"

namespace game {

namespace {

// Bytes of the UTF-8 sequence a lead byte starts (1 for a stray byte, which is then dropped).
size_t SequenceLength(unsigned char lead) {
    return lead < 0x80             ? 1
           : (lead & 0xe0) == 0xc0 ? 2
           : (lead & 0xf0) == 0xe0 ? 3
           : (lead & 0xf8) == 0xf0 ? 4
                                   : 1;
}

// The code point of a sequence already known to be valid UTF-8.
uint32_t CodePoint(std::string_view sequence) {
    static constexpr unsigned char LEAD_BITS[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    uint32_t value = static_cast<unsigned char>(sequence[0]) & LEAD_BITS[sequence.size()];
    for (size_t k = 1; k < sequence.size(); ++k) {
        value = (value << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3f);
    }
    return value;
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
        size_t length = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view sequence = text.substr(i, length);
        if (!net::IsValidUtf8(sequence)) {
            length = 1;  // a broken sequence: skip its first byte and look again
        } else if (!IsControl(CodePoint(sequence))) {
            if (fitted.size() + length > maxBytes) {
                break;
            }
            fitted.append(sequence);
            ++characters;
        }
        i += length;
    }
    return fitted;
}

}  // namespace game
