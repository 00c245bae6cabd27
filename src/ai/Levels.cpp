// The opponent for each level.
#include "ai/Levels.h"

#include "ai/MasterPlayerAI.h"
#include "rules/Random.h"

namespace ai {

std::unique_ptr<SearchPlayerAI> MakeLevelPlayerAI(int32_t level, std::optional<uint64_t> seed) {
    // A drawn seed rather than a generator seeded by the device, so the recipe is complete.
    const uint64_t shuffle = seed ? *seed : rules::Random::FromRandomDevice().NextBits();
    std::unique_ptr<SearchPlayerAI> made;
    if (level >= MASTER_LEVEL) {
        made = std::make_unique<MasterPlayerAI>(shuffle);
    } else {
        made = MakeSearch(SearchKind::FAST, level + 1, shuffle);
    }
    made->recipe = LevelRecipe{level, shuffle};
    return made;
}

}  // namespace ai
