// Uniform integers by rejection, so a seed gives one sequence everywhere.
#include "rules/Random.h"

namespace rules {

Random::Random(uint64_t seed) : engine(seed) {}

Random Random::FromRandomDevice() {
    std::random_device device;
    const uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    return Random(seed);
}

int32_t Random::Next(int32_t bound) {
    if (bound <= 1) {
        return 0;
    }
    const uint64_t range = static_cast<uint64_t>(bound);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t bits = engine();
    while (bits >= limit) {
        bits = engine();
    }
    return static_cast<int32_t>(bits % range);
}

}  // namespace rules
