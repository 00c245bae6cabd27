// A budget of log lines for one kind of message, so a hostile client cannot fill the log.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace relay {

class LogLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LogLimiter(uint32_t linesPerMinute) : linesPerMinute_(linesPerMinute) {}

    // True when a line may be written now; otherwise the line is counted as suppressed.
    bool Allow(Clock::time_point now) {
        if (now - windowStart_ >= std::chrono::minutes(1)) {
            windowStart_ = now;
            written_ = 0;
        }
        if (written_ < linesPerMinute_) {
            ++written_;
            return true;
        }
        ++suppressed_;
        return false;
    }
    // " (N similar lines suppressed)" for the lines suppressed since the last call, else empty: the
    // caller appends it to its next line.
    std::string Note() {
        const uint64_t suppressed = std::exchange(suppressed_, 0);
        return suppressed == 0 ? std::string() : fmt::format(" ({} similar lines suppressed)", suppressed);
    }

  private:
    uint32_t linesPerMinute_;
    uint32_t written_ = 0;
    uint64_t suppressed_ = 0;
    Clock::time_point windowStart_{};
};

}  // namespace relay
