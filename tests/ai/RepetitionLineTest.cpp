// The repetition bookkeeping of the searches: counts over the history and the line above a ply, and the
// line's bound.
#include "ai/RepetitionLine.h"

#include <gtest/gtest.h>

#include "support/Boundary.h"

namespace ai {
namespace {

TEST(RepetitionLineTest, CountsTheHistoryAndTheLineAboveThePly) {
    RepetitionLine line;
    line.Reset({7, 3, 7, 256 + 7}, 4);  // 263 shares 7's low byte: counted by value
    EXPECT_EQ(line.HistoryTwice(), std::vector<int32_t>{7});
    line.Set(0, 7);
    line.Set(1, 5);
    line.Set(2, 7);
    EXPECT_EQ(line.Occurrences(7, 0), 2);  // the history alone
    EXPECT_EQ(line.Occurrences(7, 1), 3);
    EXPECT_EQ(line.Occurrences(7, 2), 3);  // ply 1 holds 5
    EXPECT_EQ(line.Occurrences(7, 3), 4);
    EXPECT_EQ(line.Occurrences(263, 3), 1);
    EXPECT_EQ(line.Occurrences(4, 3), 0);
}

#if TICTACTICS_CHECKS
TEST(RepetitionLineDeathTest, TheLineHoldsMaxPlyPlusOnePlies) {
    constexpr int32_t maxPly = 4;
    for (const auto& probe : testing_support::AroundMax(maxPly)) {
        RepetitionLine line;
        line.Reset({}, maxPly);
        const auto ply = static_cast<int32_t>(probe.value);
        if (probe.allowed) {
            line.Set(ply, 9);
            EXPECT_EQ(line.At(ply), 9);
        } else {
            EXPECT_DEATH(line.Set(ply, 9), "a ply within the line's depth");
        }
    }
}
#endif

}  // namespace
}  // namespace ai
