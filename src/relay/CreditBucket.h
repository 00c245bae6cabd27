// A per-client message budget: spent one credit per message, refilled at a steady rate.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace relay {

class CreditBucket {
  public:
    using Clock = std::chrono::steady_clock;

    CreditBucket(uint32_t capacity, double perSecond, Clock::time_point now)
        : capacity_(capacity), perSecond_(perSecond), credits_(capacity), last_(now) {}

    // Spends one credit if there is one; false means the message must be refused. `serverStall` is how
    // long the server itself lately did not read: messages sent at the allowed rate meanwhile arrive
    // together, so the bucket may hold that much more refill than its capacity.
    bool Take(Clock::time_point now, Clock::duration serverStall = {}) {
        double elapsed = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        double stall = std::chrono::duration<double>(serverStall).count();
        credits_ = std::min<double>(capacity_ + stall * perSecond_, credits_ + elapsed * perSecond_);
        if (credits_ < 1.0) {
            return false;
        }
        credits_ -= 1.0;
        return true;
    }

    // Gives back the credit of a message that turned out to cost nothing (up to the capacity).
    void Refund() { credits_ = std::min(capacity_, credits_ + 1.0); }

  private:
    double capacity_;
    double perSecond_;
    double credits_;
    Clock::time_point last_;
};

}  // namespace relay
