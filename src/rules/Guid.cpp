// GUIDs from a per-thread generator seeded by the random device, so threads never share state.
#include "rules/Guid.h"

#include <cstdint>
#include <random>

namespace rules {

// The hyphens are not part of the random bits: the 128 bits give 32 hexadecimal digits, and the
// four hyphens bring the text to 36 characters.
std::string NewGuid() {
    thread_local std::mt19937_64 engine{[] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }()};
    uint64_t high = engine();
    uint64_t low = engine();
    // Bits 12..15 of high become digit 12, the first of the third group, so it reads 4; the top
    // two bits of low become 10, so digit 16 is 8, 9, a or b.
    high = (high & ~0xf000ull) | 0x4000ull;                // version 4
    low = (low & ~(0xc000ull << 48)) | (0x8000ull << 48);  // RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 32; ++i) {
        // Counts digits, not characters: hyphens before digits 8, 12, 16 and 20 land at text
        // positions 8, 13, 18 and 23, the ones IsGuid checks.
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            text.push_back('-');
        }
        const uint64_t word = i < 16 ? high : low;
        const int shift = 60 - 4 * (i % 16);
        text.push_back(digits[(word >> shift) & 0xf]);
    }
    return text;
}

// Checks the form only; version and variant digits may have any hexadecimal value.
bool IsGuid(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace rules
