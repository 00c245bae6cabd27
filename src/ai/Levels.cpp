// The opponent for each level.
#include "ai/Levels.h"

#include "ai/MasterPlayerAI.h"

namespace ai {

std::unique_ptr<SearchPlayerAI> MakeLevelPlayerAI(int32_t level, std::optional<uint64_t> seed) {
    if (level >= MASTER_LEVEL) {
        return seed ? std::make_unique<MasterPlayerAI>(*seed) : std::make_unique<MasterPlayerAI>();
    }
    return MakeSearch(SearchKind::FAST, level + 1, seed);
}

}  // namespace ai
