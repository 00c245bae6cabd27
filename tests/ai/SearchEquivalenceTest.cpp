// The fast search against the literal one on generated positions of every kind: the same action,
// root value and count of child positions at depths 1 to 5. Each worker keeps its two searches
// for all its positions, so the opening shuffles must also draw from the random source alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Match.h"
#include "Positions.h"
#include "ai/AlphaBetaPlayerAI.h"
#include "ai/FastAlphaBetaPlayerAI.h"

namespace {

using rules::GameState;
using rules::Player;

struct Batch {
    int32_t depth;
    int32_t positions;
};

std::string Describe(const std::optional<Player::Action>& a) {
    if (!a) {
        return "none";
    }
    return a->Player->Id + (a->Type == Player::Action::TYPE::MOVE ? " MOVE " : " ATTACK ") +
           std::to_string(a->X) + "," + std::to_string(a->Y);
}

class SearchEquivalenceTest : public testing::TestWithParam<Batch> {};

TEST_P(SearchEquivalenceTest, FastMatchesLiteral) {
    const Batch run = GetParam();
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one
    // worker, and turns 16 into 8.
    const int32_t workers = static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> compared{0};
    std::mutex mutex;
    std::vector<std::string> mismatches;
    const auto work = [&](int32_t worker) {
        // Both searches of a worker start from the same seed, so their random sources stay in step
        // only while both draw alike. Which positions a worker gets depends on timing, so a
        // mismatch in an opening shuffle may move between runs.
        const uint64_t seed = arena::MixSeed(static_cast<uint64_t>(run.depth), static_cast<uint64_t>(worker));
        ai::AlphaBetaPlayerAI literal(run.depth, seed);
        ai::FastAlphaBetaPlayerAI fast(run.depth, seed);
        for (int32_t i = next++; i < run.positions; i = next++) {
            const auto kind =
                arena::ALL_POSITION_KINDS[static_cast<size_t>(i) % arena::ALL_POSITION_KINDS.size()];
            // Seed and kind depend on i alone, so the 300 positions of depth 5 are also the first
            // 300 of the other depths.
            const GameState s = arena::GeneratePosition(static_cast<uint64_t>(100000 + i), kind);
            const auto expected = literal.Proc(s);
            const auto actual = fast.Proc(s);
            const std::string want = Describe(expected) + " value " +
                                     std::to_string(literal.LastSearch().value) + " nodes " +
                                     std::to_string(literal.LastSearch().nodes);
            const std::string got = Describe(actual) + " value " + std::to_string(fast.LastSearch().value) +
                                    " nodes " + std::to_string(fast.LastSearch().nodes);
            // The texts are compared first: once they agree, an action in actual means one in
            // expected too, so both may be dereferenced. Both must also point at the same unit
            // object, not just carry its Id.
            if (want != got || (actual && actual->Player != expected->Player)) {
                std::lock_guard lock(mutex);
                mismatches.push_back(std::string(arena::PositionKindName(kind)) + " " + std::to_string(i) +
                                     ": literal " + want + ", fast " + got);
            }
            ++compared;
        }
    };
    {
        // The threads join as the vector leaves this block, so the count and the mismatches below
        // are read after the last write.
        std::vector<std::jthread> threads;
        for (int32_t w = 0; w < workers; ++w) {
            threads.emplace_back(work, w);
        }
    }
    EXPECT_EQ(compared.load(), run.positions);
    // front() runs only when the check fails, and the list then has an entry.
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " differ, first: " << mismatches.front();
}

// Names within the suite have to be unique, so each depth can appear once.
INSTANTIATE_TEST_SUITE_P(Depths, SearchEquivalenceTest,
                         testing::Values(Batch{1, 10000}, Batch{2, 10000}, Batch{3, 10000}, Batch{4, 10000},
                                         Batch{5, 300}),
                         [](const auto& info) { return "Depth" + std::to_string(info.param.depth); });

}  // namespace
