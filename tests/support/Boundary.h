// The values around a limit, for tests that hold a bound at its edge rather than far past it: one below,
// at and one above, each with whether the limit allows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

struct Probe {
    int64_t value;
    bool allowed;
    std::string_view where;  // "one below", "at" or "one above"

    std::string Name(std::string_view limit) const { return std::string(where) + " " + std::string(limit); }
};

// Around the largest allowed value.
constexpr std::array<Probe, 3> AroundMax(int64_t max) {
    return {{{max - 1, true, "one below"}, {max, true, "at"}, {max + 1, false, "one above"}}};
}

// Around the smallest allowed value.
constexpr std::array<Probe, 3> AroundMin(int64_t min) {
    return {{{min - 1, false, "one below"}, {min, true, "at"}, {min + 1, true, "one above"}}};
}

// Around a count the limit reaches on the allowed side (a threshold: below it nothing happens, at it
// and past it the limit acts). `allowed` is then "the limit has not acted".
constexpr std::array<Probe, 3> AroundThreshold(int64_t threshold) {
    return {
        {{threshold - 1, true, "one below"}, {threshold, false, "at"}, {threshold + 1, false, "one above"}}};
}

}  // namespace testing_support
