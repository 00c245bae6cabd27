// The pseudo-random generator of the rules and the opponents: seedable for tests and --seed,
// and the same sequence for the same seed on every machine (no std distributions).
#pragma once

#include <cstdint>
#include <random>

namespace rules {

class Random {
  public:
    explicit Random(uint64_t seed);

    // A generator seeded from std::random_device: differs from run to run.
    static Random FromRandomDevice();

    // A uniform integer in 0 .. bound - 1; bound must be at least 1.
    int32_t Next(int32_t bound);

    // A uniform 64-bit value.
    uint64_t NextBits() { return engine(); }

  private:
    std::mt19937_64 engine;
};

}  // namespace rules
