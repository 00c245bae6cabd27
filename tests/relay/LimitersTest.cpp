// The relay's small limiters at their edges, with the time given to them: the message budget of a client,
// the budget of log lines and a WebSocket connection's frame budget.
#include <gtest/gtest.h>

#include <string>

#include "relay/CreditBucket.h"
#include "relay/FrameBudget.h"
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

// A client's frame as it comes off the wire: masked, with the length in 7, 16 or 64 bits.
std::string ClientFrame(uint8_t first, size_t size) {
    std::string frame(1, static_cast<char>(first));
    if (size < 126) {
        frame += static_cast<char>(0x80 | size);
    } else if (size <= 0xffff) {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(size >> 8);
        frame += static_cast<char>(size & 0xff);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((static_cast<uint64_t>(size) >> shift) & 0xff);
        }
    }
    frame += std::string("\x12\x34\x56\x78", 4) + std::string(size, '\x81');  // payload bytes like headers
    return frame;
}
constexpr uint8_t BINARY = 0x82, BINARY_PART = 0x02, CONTINUATION = 0x00, FINAL_PART = 0x80, PING = 0x89;

std::optional<FrameBudget::Breach> Feed(FrameBudget& budget, const std::string& bytes, Clock::time_point at) {
    return budget.Feed({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, at);
}

TEST(FrameBudgetTest, FramesAreReadWhereverTheReadsSplitThem) {
    // Messages of each length encoding, one fragmented, a ping between: a data message's end is life,
    // and no split of the stream into reads changes what is read.
    const std::string stream = ClientFrame(BINARY, 0) + ClientFrame(BINARY, 125) + ClientFrame(BINARY, 126) +
                               ClientFrame(BINARY_PART, 200) + ClientFrame(PING, 4) +
                               ClientFrame(FINAL_PART | CONTINUATION, 70000) + ClientFrame(BINARY, 3);
    for (size_t split = 0; split <= stream.size(); split += split < 400 ? 1 : 997) {
        FrameBudget budget({}, T0);
        EXPECT_EQ(Feed(budget, stream.substr(0, split), T0 + 1s), std::nullopt) << split;
        EXPECT_EQ(Feed(budget, stream.substr(split), T0 + 2s), std::nullopt) << split;
        EXPECT_EQ(budget.LastLife(), T0 + 2s) << split;  // the last message ended in the second read
    }
    FrameBudget budget({}, T0);
    Feed(budget, ClientFrame(PING, 0) + ClientFrame(BINARY_PART, 1) + ClientFrame(CONTINUATION, 0), T0 + 1s);
    EXPECT_EQ(budget.LastLife(), T0) << "pings and unfinished messages are no sign of life";
}

TEST(FrameBudgetTest, EachLimitActsAtItsEdge) {
    const FrameLimits limits{};  // 5 control frames a second after a burst of 10; 64 frames; 5 s a message
    for (const auto& probe : AroundThreshold(limits.controlBurst + 1)) {
        FrameBudget budget(limits, T0);
        std::string pings;
        for (int64_t i = 0; i < probe.value; ++i) {
            pings += ClientFrame(PING, 0);
        }
        EXPECT_EQ(Feed(budget, pings, T0) == std::nullopt, probe.allowed)
            << probe.Name("a burst of 11 pings");
    }
    for (const auto& probe : AroundThreshold(limits.framesPerMessage + 1)) {
        FrameBudget budget(limits, T0);
        std::string parts;
        for (int64_t i = 0; i < probe.value; ++i) {
            parts += ClientFrame(i == 0 ? BINARY_PART : CONTINUATION, 0);
        }
        EXPECT_EQ(Feed(budget, parts, T0) == std::nullopt, probe.allowed) << probe.Name("65 frames");
    }
    {
        // Pings at the refill rate go on for ever; a message's frames count anew after it ends.
        FrameBudget budget(limits, T0);
        for (int i = 1; i <= 100; ++i) {
            const std::string message =
                ClientFrame(BINARY_PART, 1) + ClientFrame(FINAL_PART | CONTINUATION, 1);
            ASSERT_EQ(Feed(budget, ClientFrame(PING, 0) + message, T0 + i * 200ms), std::nullopt) << i;
        }
    }
    FrameBudget unfinished(limits, T0);
    ASSERT_EQ(Feed(unfinished, ClientFrame(BINARY_PART, 1), T0), std::nullopt);
    EXPECT_EQ(unfinished.Check(T0 + limits.messageTime), std::nullopt);
    EXPECT_EQ(unfinished.Check(T0 + limits.messageTime + 1ns), FrameBudget::Breach::MessageTime);
}

}  // namespace
}  // namespace relay
