// The fast search allocates nothing per position: after a first decision has sized its buffers,
// whole decisions at depth 4 allocate nothing at all. Global operator new is counted in this binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "Positions.h"
#include "ai/AlphaBetaPlayerAI.h"
#include "ai/FastAlphaBetaPlayerAI.h"

namespace {
std::atomic<int64_t> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(SearchAllocationTest, FastDecisionsAllocateNothingOnceWarm) {
    std::vector<rules::GameState> positions;
    for (uint64_t i = 0; i < 24; ++i) {
        positions.push_back(arena::GeneratePosition(500 + i, arena::ALL_POSITION_KINDS[i % 6]));
    }
    ai::FastAlphaBetaPlayerAI fast(4, 1);
    ai::AlphaBetaPlayerAI literal(4, 1);
    // The longest history first, so the buffers never grow afterwards.
    std::sort(positions.begin(), positions.end(), [](const auto& a, const auto& b) {
        return a.StateHashStack().size() > b.StateHashStack().size();
    });
    fast.Proc(positions.front());

    int64_t nodes = 0;
    const int64_t before = allocations.load();
    for (const rules::GameState& s : positions) {
        fast.Proc(s);
        nodes += fast.LastSearch().nodes;
    }
    EXPECT_EQ(allocations.load() - before, 0) << "over " << nodes << " positions built";

    // The reference, for scale: it allocates for every position it builds.
    const int64_t literalBefore = allocations.load();
    for (const rules::GameState& s : positions) {
        literal.Proc(s);
    }
    EXPECT_GT(allocations.load() - literalBefore, nodes);
}

}  // namespace
