// The cost of one save of a settings-sized record, as the frame that saves pays it.
#include <string>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "engine/SaveStore.h"

namespace {

void SaveOfTheSettings(benchmark::State& state) {
    char folder[] = "/tmp/tictactics-save-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        engine::SaveStore store(folder);
        nlohmann::ordered_json record{
            {"appLaunchCnt", 3}, {"nickname", "Nickname"}, {"histories", std::string(600, 'h')}};
        int n = 0;
        for (auto _ : state) {
            record["appLaunchCnt"] = ++n;
            benchmark::DoNotOptimize(store.Save("App", record));
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(SaveOfTheSettings)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
