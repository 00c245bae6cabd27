// The messages between a page and the search worker of the browser, which runs the level opponents
// away from the page's frames: a request names a twin of the page's opponent (made from its recipe at
// the first request), the position with the hashes of its earlier turns, and gets the twin's action.
// Twins keep their state from one request to the next, as the page's opponent would, so a twin makes
// the choices the opponent itself would have made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai/SearchPlayerAI.h"
#include "rules/GameState.h"
#include "rules/Parsed.h"
#include "rules/RecordJson.h"

namespace ai {

// {"twin", "level", "seed", "state" (the game-state record), "hashes" (StateHashStack)}.
std::string SearchRequestText(int32_t twin, const LevelRecipe& recipe, const rules::GameState& position);
// The deepest analysis a request may ask for: the worker answers within a fraction of a second.
inline constexpr int32_t MAX_ANALYSIS_DEPTH = 8;
// An analysis, answered by a fresh fixed-depth search that nothing keeps:
// {"depth" (1 to MAX_ANALYSIS_DEPTH), "seed", "state", "hashes"}.
std::string AnalysisRequestText(int32_t depth, uint64_t seed, const rules::GameState& position);

struct SearchAnswer {
    std::optional<rules::ActionRecord> action;  // none: no legal action
    SearchStats stats;
};
// {"action" (a record or null), "value", "nodes", "depth"}, or {"error"} for a refused request.
rules::Parsed<SearchAnswer> ReadSearchAnswer(std::string_view text);

// The worker's side: the twins by number.
class SearchTwins {
  public:
    // The answer to one request (a twin's search or an analysis); a request that cannot be read, names
    // no level or a depth out of range gets {"error"} and changes nothing.
    std::string Answer(std::string_view request);
    // The page's opponent is gone.
    void Forget(int32_t twin) { twins.erase(twin); }
    size_t Count() const { return twins.size(); }

  private:
    struct Twin {
        LevelRecipe recipe;
        std::unique_ptr<SearchPlayerAI> search;
    };
    std::map<int32_t, Twin> twins;
};

}  // namespace ai
