// Decision time of the alpha-beta opponent at depths 1 to 3 on a fixed corpus of positions made
// by seeded random play, with the positions searched per decision and the corpus's worst case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ai/AlphaBetaPlayerAI.h"
#include "rules/GameState.h"

namespace {

using rules::GameState;
using rules::Player;

// The values are also indices: they pick the label in kKindNames and the vector in Corpus, they
// are the second benchmark argument, and they are added to the seed. Renumbering them therefore
// changes both the lookups and the positions.
enum Kind { OPENING = 0, MIDDLE = 1, CROWDED = 2 };
constexpr const char* kKindNames[] = {"opening", "middle", "crowded"};

// Counts units of both teams; dizzy units count as on the board, since only HAND is left out.
int OnBoard(const GameState& s) {
    return static_cast<int>(std::count_if(s.Players.begin(), s.Players.end(),
                                          [](const Player& p) { return p.Status != Player::STATUS::HAND; }));
}

bool HasDizzy(const GameState& s) {
    return std::any_of(s.Players.begin(), s.Players.end(),
                       [](const Player& p) { return p.Status == Player::STATUS::DIZZY; });
}

// Whether random play has reached a position of this kind.
bool Fits(const GameState& s, Kind kind) {
    switch (kind) {
        case OPENING:
            return OnBoard(s) <= 2;
        case MIDDLE:
            return OnBoard(s) >= 4 && OnBoard(s) <= 6;
        case CROWDED:
            return OnBoard(s) >= 7 && HasDizzy(s);
    }
    return false;
}

// 16 positions of each kind, from seeded random play; the same on every run.
const std::vector<GameState>& Corpus(Kind kind) {
    // Static, so a corpus is filled on the first call for its kind. Later calls find 16 positions,
    // skip the loop and return the same vector.
    static std::vector<GameState> corpora[3];
    std::vector<GameState>& corpus = corpora[kind];
    for (uint64_t seed = 1; corpus.size() < 16; ++seed) {
        // One generator deals the set-up and then picks the moves, so the seed alone fixes the
        // whole game. Seed 1 of MIDDLE gives 1 * 7919 + 1 = 7920.
        rules::Random random(seed * 7919 + static_cast<uint64_t>(kind));
        GameState s(random);
        // Openings play exactly seed % 3 plies: seeds 1, 2 and 3 give 1, 2 and 0. The other kinds
        // play until the position first fits, for at most 60 plies.
        const int plies = kind == OPENING ? static_cast<int>(seed % 3) : 60;
        for (int n = 0; n < plies && !s.Result && !(kind != OPENING && Fits(s, kind)); ++n) {
            std::vector<Player::Action> all;
            for (const Player* u : ai::BasePlayerAI::GetAvailablePlayerList(s)) {
                for (const auto& a : ai::BasePlayerAI::GetAvailableActionList(s, *u)) {
                    all.push_back(a);
                }
            }
            if (all.empty()) {
                break;
            }
            s.DoAction(all[random.Next(static_cast<int32_t>(all.size()))]);
            s.EndTurn();
        }
        // Tested again because the loop also ends on a result, on a side with no action, or after
        // 60 plies. Such games are dropped and the next seed is tried.
        if (!s.Result && Fits(s, kind)) {
            corpus.push_back(std::move(s));
        }
    }
    return corpus;
}

void BM_Proc(benchmark::State& state) {
    const auto depth = static_cast<int32_t>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    // Fetched before the timed loop, so building the corpus is not measured.
    const std::vector<GameState>& corpus = Corpus(kind);
    ai::AlphaBetaPlayerAI search(depth, 1);
    size_t i = 0;
    int64_t nodes = 0;
    int64_t worstNodes = 0;
    double worstSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The index wraps, so iteration 17 searches the first position again. The clock is read
        // before the node counts are collected, which keeps that bookkeeping out of worst_ms.
        auto action = search.Proc(corpus[i++ % corpus.size()]);
        benchmark::DoNotOptimize(action);
        worstSeconds = std::max(
            worstSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        nodes += search.LastSearch().nodes;
        worstNodes = std::max(worstNodes, search.LastSearch().nodes);
    }
    state.SetLabel(kKindNames[kind]);
    // kAvgIterations divides the total by the iterations, giving nodes per decision; the two worst
    // counters are reported as they are.
    state.counters["nodes"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
    state.counters["worst_nodes"] = static_cast<double>(worstNodes);
    state.counters["worst_ms"] = worstSeconds * 1000;
}

// Three depths times three kinds make nine runs. The order of the lists must match BM_Proc, which
// reads depth from range(0) and the kind from range(1).
BENCHMARK(BM_Proc)
    ->ArgsProduct({{1, 2, 3}, {OPENING, MIDDLE, CROWDED}})
    ->ArgNames({"depth", "kind"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
