// Fuzzes the lobby filter: any text must parse or give an error, and a parsed filter must evaluate
// consistently (its negation matches exactly the rooms it does not).
#include "relay/Filter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMaxLength = 4096;

// Fixed rooms plus, for each filter, rooms that give every name it mentions a number or a text, so
// comparisons run on present properties as well as missing ones.
relay::Properties RoomWithEvery(const relay::Filter& filter, const relay::PropertyValue& value) {
    relay::Properties room;
    for (const auto& name : filter.Names()) {
        room.emplace(name, value);
    }
    return room;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = relay::Filter::Parse(text, kMaxLength);
    const auto* filter = std::get_if<relay::Filter>(&parsed);
    if (filter == nullptr) {
        Check(!std::get<relay::Filter::Error>(parsed).message.empty());
        return 0;
    }
    const std::string negatedText = "NOT (" + std::string(text) + ")";
    const auto negated = relay::Filter::Parse(negatedText, kMaxLength + 6);
    const auto* negation = std::get_if<relay::Filter>(&negated);
    // Wrapping a valid filter can only fail by nesting too deep.
    Check(negation != nullptr ||
          std::get<relay::Filter::Error>(negated).message.find("nesting deeper") != std::string::npos);

    const relay::Properties rooms[] = {
        {},
        {{"C0", int64_t{1500}}},
        RoomWithEvery(*filter, int64_t{0}),
        RoomWithEvery(*filter, int64_t{INT64_MIN}),
        RoomWithEvery(*filter, int64_t{INT64_MAX}),
        RoomWithEvery(*filter, std::string()),
        RoomWithEvery(*filter, std::string("m")),
    };
    for (const auto& room : rooms) {
        const bool matches = filter->Matches(room);
        if (negation != nullptr) {
            Check(negation->Matches(room) == !matches);
        }
    }
    return 0;
}
