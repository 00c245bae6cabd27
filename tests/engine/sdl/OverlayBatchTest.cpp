// The overlay's quads share draws only where painting them out of order cannot show.
#include "engine/sdl/OverlayBatch.h"

#include <gtest/gtest.h>

namespace {

using engine::sdl::BatchQuad;
using engine::sdl::OverlayBatch;

// The quads of each run, in drawing order.
std::vector<std::vector<uint32_t>> Runs(const std::vector<BatchQuad>& quads) {
    // Order holds indexes into the input quads, and a run is the slice of it that starts at first
    // and is count long. Expanding the slices lets a test state both the grouping and the painting
    // order as plain index lists.
    OverlayBatch batch;
    batch.Build(quads);
    std::vector<std::vector<uint32_t>> runs;
    for (const auto& run : batch.Runs()) {
        runs.emplace_back(batch.Order().begin() + run.first, batch.Order().begin() + run.first + run.count);
    }
    return runs;
}

// Makes a square from its lower corner: Quad(1, 55, 5) covers 55 to 65 by 5 to 15.
BatchQuad Quad(uint64_t kind, float x, float y, float size = 10.0f, int group = 0) {
    return {kind, group, x, y, x + size, y + size};
}

TEST(OverlayBatchTest, QuadsJoinAnEarlierRunOnlyWhenNothingPaintedBetweenCoversThem) {
    struct Case {
        const char* what;
        std::vector<BatchQuad> quads;
        std::vector<std::vector<uint32_t>> runs;
    };
    // In the second case quad 2 overlaps quad 1 (50 to 60 by 0 to 10), so it cannot move back to
    // the run of quad 0. In the third, quad 3 passes the far-off quad 2 and joins quad 1, which it
    // still covers because it comes later in the same run.
    const std::vector<Case> cases{
        {"a panel's corner bands, middle and text, two panels side by side",
         {Quad(1, 0, 0), Quad(2, 0, 10), Quad(3, 0, 20), Quad(1, 50, 0), Quad(2, 50, 10), Quad(3, 50, 20)},
         {{0, 3}, {1, 4}, {2, 5}}},
        {"a quad over one of another kind stays after it",
         {Quad(1, 0, 0), Quad(2, 50, 0), Quad(1, 55, 5)},
         {{0}, {1}, {2}}},
        {"it joins its kind's run past runs that do not cover it, even over a quad of that run",
         {Quad(1, 0, 0), Quad(2, 50, 0), Quad(3, 100, 0), Quad(2, 55, 5)},
         {{0}, {1, 3}, {2}}},
        {"edges that only touch do not overlap",
         {Quad(1, 0, 0), Quad(2, 10, 0), Quad(1, 20, 0)},
         {{0, 2}, {1}}},
        {"quads of another group never move before it",
         {Quad(1, 0, 0, 10, 1), Quad(1, 50, 0, 10, 2), Quad(1, 100, 0, 10, 2)},
         {{0}, {1, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Runs(c.quads), c.runs) << c.what;
    }
}

TEST(OverlayBatchTest, ABatchIsBuiltAfreshEachTime) {
    OverlayBatch batch;
    // Three quads on one spot with kinds 1, 2, 1 cannot share a draw, so they make three runs that
    // the second build must leave no trace of.
    batch.Build({Quad(1, 0, 0), Quad(2, 0, 0), Quad(1, 0, 0)});
    EXPECT_EQ(batch.Runs().size(), 3u);
    batch.Build({Quad(4, 0, 0)});
    ASSERT_EQ(batch.Runs().size(), 1u);
    EXPECT_EQ(batch.Runs()[0].kind, 4u);
    EXPECT_EQ(batch.Order(), std::vector<uint32_t>{0});
}

}  // namespace
