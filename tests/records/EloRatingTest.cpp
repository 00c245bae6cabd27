// Elo updates: known values, truncation toward zero, and the kept sum.
#include "records/EloRating.h"

#include <gtest/gtest.h>

namespace {

using records::EloRating;
using R = EloRating::GAME_RESULT;

TEST(EloRatingTest, KnownUpdates) {
    struct Case {
        int32_t r1, r2;
        R result;
        int32_t new1, new2;
    };
    const Case cases[] = {
        {1500, 1500, R::WIN, 1516, 1484},  {1500, 1500, R::LOSE, 1484, 1516},
        {1500, 1500, R::DRAW, 1500, 1500}, {1600, 1500, R::WIN, 1611, 1489},  // 11.52 truncated
        {1600, 1500, R::LOSE, 1580, 1520},                                    // -20.48 truncated toward zero
        {1600, 1500, R::DRAW, 1596, 1504}, {1500, 1900, R::WIN, 1529, 1871},
        {1500, 1900, R::LOSE, 1498, 1902},
    };
    for (const Case& c : cases) {
        const auto [a, b] = EloRating::GetRating(c.r1, c.r2, c.result);
        EXPECT_EQ(a, c.new1) << c.r1 << " vs " << c.r2 << " result " << static_cast<int>(c.result);
        EXPECT_EQ(b, c.new2) << c.r1 << " vs " << c.r2 << " result " << static_cast<int>(c.result);
        EXPECT_EQ(a + b, c.r1 + c.r2);
    }
    // An out-of-range outcome scores as a win.
    EXPECT_EQ(EloRating::GetRating(1500, 1500, static_cast<R>(7)).first, 1516);
}

}  // namespace
