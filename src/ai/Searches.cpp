// The one place that makes a fixed-depth search of either kind.
#include "ai/AlphaBetaPlayerAI.h"
#include "ai/FastAlphaBetaPlayerAI.h"
#include "ai/SearchPlayerAI.h"

namespace ai {

// Picks the class behind a search kind and gives the kind's name; in both functions whatever is
// not LITERAL counts as fast.
std::unique_ptr<SearchPlayerAI> MakeSearch(SearchKind kind, int32_t depth, std::optional<uint64_t> seed) {
    if (kind == SearchKind::LITERAL) {
        // Only a missing seed selects the seedless constructor; a seed of 0 is passed on like
        // another.
        return seed ? std::make_unique<AlphaBetaPlayerAI>(depth, *seed)
                    : std::make_unique<AlphaBetaPlayerAI>(depth);
    }
    return seed ? std::make_unique<FastAlphaBetaPlayerAI>(depth, *seed)
                : std::make_unique<FastAlphaBetaPlayerAI>(depth);
}

std::string_view SearchKindName(SearchKind kind) {
    return kind == SearchKind::LITERAL ? "literal" : "fast";
}

}  // namespace ai
