// Durations counted into fixed buckets, as the metrics' histograms show them: the relay's hop for an
// event and a call to Redis.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace relay {

class LatencyHistogram {
  public:
    // Upper bounds of the buckets in seconds, from 10 µs (a hop on an idle relay) to 1 s (a stall).
    static constexpr std::array<double, 12> BOUNDS{0.00001, 0.000025, 0.00005, 0.0001, 0.00025, 0.0005,
                                                   0.001,   0.0025,   0.005,   0.01,   0.1,     1.0};

    void Observe(std::chrono::steady_clock::duration duration) {
        const double seconds = std::chrono::duration<double>(duration).count();
        size_t bucket = 0;
        while (bucket < BOUNDS.size() && seconds > BOUNDS[bucket]) {
            ++bucket;
        }
        ++counts_[bucket];
        ++count_;
        sum_ += seconds;
    }

    // Observations of at most BOUNDS[i] seconds (cumulative, as the text format wants them).
    uint64_t AtMost(size_t i) const {
        uint64_t total = 0;
        for (size_t b = 0; b <= i; ++b) {
            total += counts_[b];
        }
        return total;
    }
    uint64_t Count() const { return count_; }
    double SumSeconds() const { return sum_; }

  private:
    std::array<uint64_t, BOUNDS.size() + 1> counts_{};  // the last: over the largest bound
    uint64_t count_ = 0;
    double sum_ = 0;
};

}  // namespace relay
