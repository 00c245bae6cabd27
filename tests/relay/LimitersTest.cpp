// The relay's small limiters at their edges, with the time given to them: the message budget of a client
// and the budget of log lines.
#include <gtest/gtest.h>

#include "relay/CreditBucket.h"
#include "relay/LogLimiter.h"
#include "support/Boundary.h"

namespace relay {
namespace {

using namespace std::chrono_literals;
using testing_support::AroundThreshold;
using Clock = CreditBucket::Clock;

const Clock::time_point T0{};

// How many of `count` messages sent at one instant the bucket lets through.
uint32_t Passed(CreditBucket& bucket, int64_t count, Clock::time_point at, Clock::duration stall = {}) {
    uint32_t passed = 0;
    for (int64_t i = 0; i < count; ++i) {
        passed += bucket.Take(at, stall) ? 1 : 0;
    }
    return passed;
}

TEST(CreditBucketTest, AFullBucketPassesExactlyItsCapacity) {
    for (const auto& probe : AroundThreshold(101)) {  // the 101st message of a burst is the first refused
        CreditBucket bucket(100, 50, T0);
        EXPECT_EQ(Passed(bucket, probe.value, T0), probe.allowed ? probe.value : 100) << probe.Name("101");
    }
}

TEST(CreditBucketTest, ACreditComesBackAfterOneOverTheRate) {
    CreditBucket bucket(10, 50, T0);
    ASSERT_EQ(Passed(bucket, 10, T0), 10u);
    EXPECT_FALSE(bucket.Take(T0 + 19ms));  // 0.95 of a credit
    EXPECT_TRUE(bucket.Take(T0 + 20ms));   // the refusal spent nothing: 1.0 now
    EXPECT_FALSE(bucket.Take(T0 + 20ms));
    // A long quiet time fills it to its capacity, not past it.
    EXPECT_EQ(Passed(bucket, 11, T0 + 1h), 10u);
}

TEST(CreditBucketTest, AStallOfTheServerAllowsItsRefillOnTop) {
    CreditBucket bucket(10, 50, T0);
    // 200 ms that the server did not read: the 10 messages a client sent at the allowed rate meanwhile
    // arrive together with the bucket's own 10.
    EXPECT_EQ(Passed(bucket, 21, T0 + 1s, 200ms), 20u);
    // Without the stall the extra refill is gone again.
    EXPECT_EQ(Passed(bucket, 11, T0 + 2s), 10u);
}

TEST(LogLimiterTest, ItsLinesPerMinuteThenSuppressedOnesAreCountedOnce) {
    for (const auto& probe : AroundThreshold(4)) {  // the 4th line of a minute is the first suppressed
        LogLimiter limiter(3);
        uint32_t written = 0;
        for (int64_t i = 0; i < probe.value; ++i) {
            written += limiter.Allow(T0 + std::chrono::minutes(1)) ? 1 : 0;
        }
        EXPECT_EQ(written, probe.allowed ? probe.value : 3) << probe.Name("4");
        const uint64_t suppressed = static_cast<uint64_t>(probe.value) - written;
        EXPECT_EQ(limiter.Note(),
                  suppressed == 0 ? "" : fmt::format(" ({} similar lines suppressed)", suppressed));
        EXPECT_EQ(limiter.Note(), "");
    }
}

TEST(LogLimiterTest, AWindowIsOneMinuteToTheTick) {
    const Clock::time_point start = T0 + 1h;
    LogLimiter limiter(1);
    ASSERT_TRUE(limiter.Allow(start));
    EXPECT_FALSE(limiter.Allow(start + 1min - 1ns));
    EXPECT_TRUE(limiter.Allow(start + 1min));
    EXPECT_FALSE(limiter.Allow(start + 1min));
}

}  // namespace
}  // namespace relay
