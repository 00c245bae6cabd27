// The searches' bench signature: for a fixed set of generated positions and depths 1 to 4, the
// action chosen, the root value and the count of child positions built. Any change to a search
// that alters a choice, a value or the shape of its tree (a cut-off made weaker, a pruning lost)
// changes an entry. When a change is meant, TICTACTICS_PRINT_SIGNATURE=1 prints the new table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "Positions.h"
#include "ai/SearchPlayerAI.h"

namespace {

using arena::PositionKind;
using rules::GameState;
using rules::Player;

struct Entry {
    PositionKind kind;
    uint64_t seed;
    int32_t depth;
    const char* action;  // "u<index in Players> MOVE|ATTACK x,y", or "none"
    int32_t value;
    int64_t nodes;
};

constexpr uint64_t SHUFFLE_SEED = 7;

using K = PositionKind;
// clang-format off
constexpr Entry SIGNATURE[] = {
#include "SearchSignature.inc"
};
// clang-format on

std::string Describe(const GameState& s, const std::optional<Player::Action>& action) {
    if (!action) {
        return "none";
    }
    int32_t index = 0;
    for (const Player& p : s.Players) {
        if (p.Id == action->Player->Id) {
            break;
        }
        ++index;
    }
    return "u" + std::to_string(index) +
           (action->Type == Player::Action::TYPE::MOVE ? " MOVE " : " ATTACK ") + std::to_string(action->X) +
           "," + std::to_string(action->Y);
}

const char* KindName(PositionKind kind) {
    static constexpr const char* names[] = {"OPENING", "MIDDLE",   "CROWDED",
                                            "DIZZY",   "NEAR_END", "REPETITION"};
    return names[static_cast<size_t>(kind)];
}

class SearchSignatureTest : public testing::TestWithParam<ai::SearchKind> {};

TEST_P(SearchSignatureTest, EveryEntryIsReproduced) {
    const bool print = std::getenv("TICTACTICS_PRINT_SIGNATURE") != nullptr;
    for (const Entry& e : SIGNATURE) {
        const GameState s = arena::GeneratePosition(e.seed, e.kind);
        auto search = ai::MakeSearch(GetParam(), e.depth, SHUFFLE_SEED);
        const auto action = search->Proc(s);
        const std::string text = Describe(s, action);
        const ai::SearchStats stats = search->LastSearch();
        if (print) {
            std::printf("    {K::%s, %llu, %d, \"%s\", %d, %lld},\n", KindName(e.kind),
                        static_cast<unsigned long long>(e.seed), e.depth, text.c_str(), stats.value,
                        static_cast<long long>(stats.nodes));
            continue;
        }
        SCOPED_TRACE(std::string(arena::PositionKindName(e.kind)) + " seed " + std::to_string(e.seed) +
                     " depth " + std::to_string(e.depth));
        EXPECT_EQ(text, e.action);
        EXPECT_EQ(stats.value, e.value);
        EXPECT_EQ(stats.nodes, e.nodes);
    }
}

INSTANTIATE_TEST_SUITE_P(Searches, SearchSignatureTest,
                         testing::Values(ai::SearchKind::FAST, ai::SearchKind::LITERAL),
                         [](const auto& info) { return std::string(ai::SearchKindName(info.param)); });

}  // namespace
