// Analysis line by line, in batches spread over worker threads; output keeps input order.
#include "Analysis.h"

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Match.h"
#include "rules/RecordJson.h"

namespace arena {

namespace {

struct Job {
    int64_t lineNumber = 0;
    std::string text;
    std::string answer;
    bool failed = false;
};

void AnalyzeOne(Job& job, int32_t depth, uint64_t seed, ai::SearchKind kind) {
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception.
    const nlohmann::json json = nlohmann::json::parse(job.text, nullptr, false);
    auto state = json.is_discarded()
                     ? rules::Parsed<rules::GameState>(rules::ParseError{"game state: not valid JSON"})
                     : rules::ReadGameState(json);
    if (!state) {
        job.failed = true;
        job.answer = nlohmann::ordered_json{{"error", state.Error()}, {"line", job.lineNumber}}.dump();
        return;
    }
    // Each job gets a search of its own, so the worker threads share none, and the seed depends on
    // the line number rather than on which thread takes the job.
    const auto search = ai::MakeSearch(kind, depth, MixSeed(seed, static_cast<uint64_t>(job.lineNumber)));
    const auto action = search->Proc(state.Value());
    nlohmann::ordered_json answer;
    answer["action"] = action ? nlohmann::ordered_json(*action) : nlohmann::ordered_json(nullptr);
    answer["value"] = search->LastSearch().value;
    answer["nodes"] = search->LastSearch().nodes;
    job.answer = answer.dump();
}

}  // namespace

bool Analyze(std::istream& in, std::ostream& out, int32_t depth, uint64_t seed, int32_t threads,
             ai::SearchKind search) {
    constexpr size_t batchSize = 256;
    bool allGood = true;
    int64_t lineNumber = 0;
    std::vector<Job> batch;
    const auto flush = [&] {
        std::atomic<size_t> next{0};
        const auto work = [&] {
            // next++ hands out each index once, so no two workers touch the same job.
            for (size_t i = next++; i < batch.size(); i = next++) {
                AnalyzeOne(batch[i], depth, seed, search);
            }
        };
        {
            // Leaving this block joins the workers, so the answers are complete before the loop
            // below reads them.
            std::vector<std::jthread> workers;
            // Counting from 1 leaves a place for the calling thread, which works too: with 4
            // threads and 3 jobs, two workers start.
            for (int32_t t = 1; t < threads && static_cast<size_t>(t) < batch.size(); ++t) {
                workers.emplace_back(work);
            }
            work();
        }
        for (const Job& job : batch) {
            out << job.answer << "\n";
            allGood = allGood && !job.failed;
        }
        out.flush();
        batch.clear();
    };
    std::string text;
    while (std::getline(in, text)) {
        // Blank lines are counted before they are skipped, so the number in an error matches the
        // input.
        ++lineNumber;
        if (text.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        batch.push_back(Job{lineNumber, std::move(text), {}, false});
        if (batch.size() == batchSize) {
            flush();
        }
    }
    // Writes the last batch, which has fewer than 256 jobs and may be empty.
    flush();
    return allGood;
}

}  // namespace arena
