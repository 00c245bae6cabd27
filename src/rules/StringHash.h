// The deterministic 32-bit string hash behind the unit hash and the position hash (FNV-1a).
#pragma once

#include <cstdint>
#include <string_view>

namespace rules {

// Same text, same hash, on every run and every machine.
constexpr int32_t StringHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
}

}  // namespace rules
