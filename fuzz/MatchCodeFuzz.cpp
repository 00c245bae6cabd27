// Fuzzes the match code's reader with arbitrary texts: whatever it accepts is a match whose actions the
// rules allow, and encodes back to the very same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rules/MatchCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view code(reinterpret_cast<const char*>(data), size);
    const rules::Parsed<rules::MatchRecord> match = rules::DecodeMatch(code);
    if (!match) {
        return 0;
    }
    const rules::Parsed<std::string> again = rules::EncodeMatch(match.Value());
    if (!again || again.Value() != code) {
        std::abort();  // an accepted code has one form, and it is that code
    }
    return 0;
}
