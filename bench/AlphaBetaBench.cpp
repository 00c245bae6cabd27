// Decision times of the literal and the fast search, side by side on one fixed corpus of generated
// positions (ten of each kind: openings, middle games, crowded boards, dizzy units, one move from
// an ending, repetition history), one thread. Each position is timed several times and its fastest
// run kept; the table after Google Benchmark's report gives the median and the worst position of
// the corpus for each search and depth, and the ratio literal / fast.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Positions.h"
#include "ai/SearchPlayerAI.h"

namespace {

using rules::GameState;

const std::vector<GameState>& Corpus() {
    static const std::vector<GameState> corpus = [] {
        std::vector<GameState> positions;
        for (arena::PositionKind kind : arena::ALL_POSITION_KINDS) {
            for (uint64_t seed = 1; seed <= 10; ++seed) {
                positions.push_back(arena::GeneratePosition(7000 + seed, kind));
            }
        }
        return positions;
    }();
    return corpus;
}

// The fastest time seen for each position, per (search, depth).
std::map<std::pair<int, int>, std::vector<double>>& Fastest() {
    static std::map<std::pair<int, int>, std::vector<double>> fastest;
    return fastest;
}

void BM_Decision(benchmark::State& state, ai::SearchKind kind, int32_t depth) {
    const std::vector<GameState>& corpus = Corpus();
    auto search = ai::MakeSearch(kind, depth, 1);
    std::vector<double>& fastest = Fastest()[{static_cast<int>(kind), depth}];
    fastest.assign(corpus.size(), 1e30);
    size_t i = 0;
    int64_t nodes = 0;
    for (auto _ : state) {
        const size_t at = i++ % corpus.size();
        const auto start = std::chrono::steady_clock::now();
        auto action = search->Proc(corpus[at]);
        benchmark::DoNotOptimize(action);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fastest[at] = std::min(fastest[at], seconds);
        nodes += search->LastSearch().nodes;
    }
    state.counters["nodes"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
}

// Every position several times (the fastest run counts); the literal search at depth 4 and the fast
// one at 8 are slow, so they run fewer times. The two searches alternate depth by depth, so both
// columns of a depth see much the same load on a shared machine. Each is registered on its own:
// a count of iterations belongs to a whole registered benchmark, not to one of its arguments.
void Register() {
    const auto n = static_cast<benchmark::IterationCount>(Corpus().size());
    const auto add = [](ai::SearchKind kind, int32_t depth, benchmark::IterationCount iterations) {
        const std::string name =
            "Decision/" + std::string(ai::SearchKindName(kind)) + "/depth:" + std::to_string(depth);
        benchmark::RegisterBenchmark(name.c_str(), BM_Decision, kind, depth)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
    };
    for (int32_t depth = 1; depth <= 4; ++depth) {
        add(ai::SearchKind::LITERAL, depth, n * (depth <= 3 ? 5 : 3));
        add(ai::SearchKind::FAST, depth, n * 20);
    }
    for (int32_t depth = 5; depth <= 8; ++depth) {
        add(ai::SearchKind::FAST, depth, n * (depth <= 6 ? 10 : 3));
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrintTable() {
    std::printf("\nper decision over %zu positions (fastest of its runs), one thread\n", Corpus().size());
    std::printf("depth   literal median   worst |   fast median     worst |  ratio median  worst\n");
    for (int depth = 1; depth <= 8; ++depth) {
        const auto fast = Fastest().find({static_cast<int>(ai::SearchKind::FAST), depth});
        if (fast == Fastest().end()) {
            continue;
        }
        const double fm = Median(fast->second) * 1e3;
        const double fw = *std::max_element(fast->second.begin(), fast->second.end()) * 1e3;
        const auto literal = Fastest().find({static_cast<int>(ai::SearchKind::LITERAL), depth});
        if (literal == Fastest().end()) {
            std::printf("%5d %16s %7s | %10.3f ms %7.3f ms |\n", depth, "-", "-", fm, fw);
            continue;
        }
        const double lm = Median(literal->second) * 1e3;
        const double lw = *std::max_element(literal->second.begin(), literal->second.end()) * 1e3;
        std::printf("%5d %13.3f ms %7.3f ms | %10.3f ms %7.3f ms | %12.0fx %5.0fx\n", depth, lm, lw, fm, fw,
                    lm / fm, lw / fw);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
