// Search requests and answers as JSON texts, and the twins that answer them.
#include "ai/SearchMessages.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "ai/Levels.h"
#include "ai/ReviewVerdict.h"

namespace ai {

namespace {

// Turns search requests and answers into JSON text and back, and answers requests with the
// searches kept in `twins`. The two request writers feed `SearchTwins::Answer`, whose text
// `ReadSearchAnswer` reads on the asking side. A request is checked in full before a search is
// made or run, and each refusal goes through this helper as an object with the single member
// "error". `ReadSearchAnswer` looks for that member first, so a refusal is reported with its own
// text and not as missing members.
std::string Error(std::string message) {
    return nlohmann::ordered_json{{"error", std::move(message)}}.dump();
}

// Absent and wrongly typed members both give nullopt, so callers need one test for either; a
// number written as 3.0 is a float in the JSON library and is turned down too.
template <class T>
std::optional<T> Member(const nlohmann::json& json, const char* name) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    return it->get<T>();
}

}  // namespace

std::string SearchRequestText(int32_t twin, const LevelRecipe& recipe, const rules::GameState& position) {
    return nlohmann::ordered_json{{"twin", twin},
                                  {"level", recipe.level},
                                  {"seed", recipe.seed},
                                  {"state", position},
                                  {"hashes", position.StateHashStack()}}
        .dump();
}

std::string AnalysisRequestText(int32_t depth, uint64_t seed, const rules::GameState& position) {
    return nlohmann::ordered_json{
        {"depth", depth}, {"seed", seed}, {"state", position}, {"hashes", position.StateHashStack()}}
        .dump();
}

rules::Parsed<SearchAnswer> ReadSearchAnswer(std::string_view text) {
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object, so broken JSON and a bare array end in the same error.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        return rules::ParseError{"search answer: not a JSON object"};
    }
    if (const auto error = json.find("error"); error != json.end()) {
        return rules::ParseError{"search refused: " + error->dump()};
    }
    const auto value = Member<int32_t>(json, "value");
    const auto nodes = Member<int64_t>(json, "nodes");
    const auto depth = Member<int32_t>(json, "depth");
    const auto action = json.find("action");
    // A null action is a valid answer, but a missing one is not, hence the search for the member
    // itself.
    if (!value || !nodes || !depth || action == json.end()) {
        return rules::ParseError{"search answer: missing members"};
    }
    SearchAnswer answer;
    answer.stats = SearchStats{*value, *nodes, *depth};
    if (!action->is_null()) {
        rules::Parsed<rules::ActionRecord> record = rules::ReadAction(*action);
        if (!record) {
            return rules::ParseError{"search answer: " + record.Error()};
        }
        answer.action = std::move(record).Value();
    }
    return answer;
}

std::string SearchTwins::Answer(std::string_view request) {
    const nlohmann::json json = nlohmann::json::parse(request, nullptr, false);
    if (!json.is_object()) {
        return Error("not a JSON object");
    }
    const auto twin = Member<int32_t>(json, "twin");
    const auto level = Member<int32_t>(json, "level");
    const auto depth = Member<int32_t>(json, "depth");
    const auto seed = Member<uint64_t>(json, "seed");
    const auto state = json.find("state");
    const auto hashes = json.find("hashes");
    // The mere presence of "depth" picks the analysis form, so {"depth": "3"} is refused for its
    // type and not tried as a twin's request.
    const bool analysis = json.contains("depth");
    if (!seed || state == json.end() || hashes == json.end() || !hashes->is_array() ||
        (analysis ? (!depth || json.contains("twin") || json.contains("level")) : (!twin || !level))) {
        return Error("missing members");
    }
    // The dereferences rely on the check above, which made sure of `depth` for an analysis and of
    // `level` for a twin.
    if (analysis ? (*depth < 1 || *depth > MAX_ANALYSIS_DEPTH) : (*level < 0 || *level >= NUM_OF_LEVELS)) {
        return Error(analysis ? "no such depth" : "no such level");
    }
    rules::Parsed<rules::GameState> position = rules::ReadGameState(*state);
    if (!position) {
        return Error(position.Error());
    }
    std::vector<int32_t> stack;
    for (const nlohmann::json& h : *hashes) {
        if (!h.is_number_integer()) {
            return Error("hashes: not integers");
        }
        stack.push_back(h.get<int32_t>());
    }
    position.Value().SetStateHashStack(std::move(stack));

    PositionAnalysis found;
    if (analysis) {
        found = AnalyzePosition(position.Value(), *depth, *seed);
    } else {
        // A new number gets an empty entry here, whose null `search` forces the build below. This
        // comes after the last refusal, so a refused request adds no twin.
        Twin& made = twins[*twin];
        // A known number with another recipe starts afresh: level 2 with seed 7 followed by level
        // 2 with seed 8 replaces the search and the state it had gathered.
        if (!made.search || made.recipe.level != *level || made.recipe.seed != *seed) {
            made = Twin{LevelRecipe{*level, *seed}, MakeLevelPlayerAI(*level, *seed)};
        }
        // `Proc` has to run first, as `LastSearch` reports on the latest run.
        found.action = made.search->Proc(position.Value());
        found.stats = made.search->LastSearch();
    }
    const std::optional<rules::Player::Action>& action = found.action;
    const SearchStats& stats = found.stats;
    return nlohmann::ordered_json{
        {"action", action ? nlohmann::ordered_json(*action) : nlohmann::ordered_json(nullptr)},
        {"value", stats.value},
        {"nodes", stats.nodes},
        {"depth", stats.depth}}
        .dump();
}

}  // namespace ai
