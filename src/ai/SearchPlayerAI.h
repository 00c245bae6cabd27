// The opponents that search a tree: the contract of BasePlayerAI plus what the last search found,
// and the one place that makes a search of either kind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "ai/BasePlayerAI.h"

namespace ai {

// What the last Proc found; read-only statistics that play no part in any choice.
struct SearchStats {
    int32_t value = 0;  // the root's value, from the mover's point of view
    int64_t nodes = 0;  // child positions built, one per candidate tried (symmetric ones included)
    int32_t depth = 0;  // the depth of the search that gave the action
};

// What a level's opponent was made from (MakeLevelPlayerAI): a twin made from it elsewhere (the
// browser's search worker) and asked the same positions makes the same choices, call for call.
struct LevelRecipe {
    int32_t level = 0;
    uint64_t seed = 0;
};

class SearchPlayerAI : public BasePlayerAI {
  public:
    virtual const SearchStats& LastSearch() const = 0;

    // Set by MakeLevelPlayerAI; none for a search made otherwise.
    std::optional<LevelRecipe> recipe;
};

// FAST and LITERAL make the same choices with the same counts; LITERAL is the reference, written
// step by step as designed, FAST is what the game plays.
enum class SearchKind { FAST, LITERAL };

// A fixed-depth search; with no seed the opening shuffle is seeded by the random device.
std::unique_ptr<SearchPlayerAI> MakeSearch(SearchKind kind, int32_t depth, std::optional<uint64_t> seed);

// "fast" or "literal".
std::string_view SearchKindName(SearchKind kind);

}  // namespace ai
