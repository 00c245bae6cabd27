// The browser's search worker answers through twins of the page's opponents: a twin asked each turn
// of a match, through the texts alone, makes the opponent's own choices (values and counts too), also
// where the repetition rule and the opening shuffle decide; a bad request is refused and changes nothing.
#include "ai/SearchMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Positions.h"
#include "ai/Levels.h"
#include "rules/Random.h"

namespace {

using rules::GameState;
using rules::Player;

// Folds the choice and the search's figures into one string, so a single comparison covers unit,
// action type, target, value, nodes and depth, and a failure prints both sides in full. With no
// action the text starts with "none", but the figures are still compared.
std::string Describe(const std::optional<Player::Action>& a, const ai::SearchStats& s) {
    std::string text = a ? a->Player->Id + (a->Type == Player::Action::TYPE::MOVE ? " MOVE " : " ATTACK ") +
                               std::to_string(a->X) + "," + std::to_string(a->Y)
                         : "none";
    return text + " value " + std::to_string(s.value) + " nodes " + std::to_string(s.nodes) + " depth " +
           std::to_string(s.depth);
}

TEST(SearchMessagesTest, ATwinMakesTheOpponentsChoicesTurnByTurn) {
    for (int32_t level = 0; level < ai::MASTER_LEVEL; ++level) {
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            rules::Random random(seed);
            GameState state(random);
            // The two sides get different seeds, 14 and 22 for seed 2, so they do not share one
            // shuffle.
            const auto enemy = ai::MakeLevelPlayerAI(level, seed * 7);
            const auto player = ai::MakeLevelPlayerAI(level, seed * 11);
            // One set of twins serves the whole match, so anything an earlier request left behind
            // in the twin would show as a difference on a later turn.
            ai::SearchTwins twins;
            int32_t turns = 0;
            // The limit of 80 turns ends a match that reaches no result.
            for (; !state.Result && turns < 80; ++turns) {
                if (state.Turn == Player::TEAM::PLAYER) {
                    // This side never goes through the twins: they learn of its moves only from
                    // the state text of the next request.
                    state.DoAction(*player->Proc(state));
                    state.EndTurn();
                    continue;
                }
                // Opponent and twin must both search the state as it stands now, so the action is
                // applied only after both have answered.
                const auto expected = enemy->Proc(state);
                const auto answer =
                    ai::ReadSearchAnswer(twins.Answer(ai::SearchRequestText(4, *enemy->recipe, state)));
                ASSERT_TRUE(answer) << answer.Error();
                const std::optional<Player::Action> got =
                    answer.Value().action ? std::optional(answer.Value().action->ToAction()) : std::nullopt;
                // Stops at the first difference and names the turn where twin and opponent part.
                ASSERT_EQ(Describe(got, answer.Value().stats), Describe(expected, enemy->LastSearch()))
                    << "level " << level << " seed " << seed << " turn " << turns;
                // The match goes on with the opponent's own action; the twin's answer is only
                // compared.
                state.DoAction(*expected);
                state.EndTurn();
            }
            // Without this, a match that ended almost at once would pass with hardly a comparison
            // made. Turns of both sides count.
            EXPECT_GT(turns, 6) << "a match was played";
        }
    }
}

TEST(SearchMessagesTest, ATwinSeesTheRepetitionsOfTheTurnsBefore) {
    struct Position {
        arena::PositionKind kind;
        uint64_t seed;
    };
    std::vector<Position> positions;
    // Four seeds of each kind give broad cover; the hand-picked repetition seeds are added after
    // them.
    for (const auto kind : arena::ALL_POSITION_KINDS) {
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            positions.push_back({kind, seed});
        }
    }
    // Positions whose choice (or value, or count) changes when the earlier turns are not known.
    for (uint64_t seed : {64u, 76u, 119u}) {
        positions.push_back({arena::PositionKind::REPETITION, seed});
    }
    for (const Position& p : positions) {
        const GameState state = arena::GeneratePosition(p.seed, p.kind);
        for (int32_t level = 0; level < ai::MASTER_LEVEL; ++level) {
            const auto search = ai::MakeLevelPlayerAI(level, p.seed);
            const auto expected = search->Proc(state);
            // New twins for each level and position: there was no earlier request to remember, so
            // what the twin knows of past turns must come from this one request text.
            ai::SearchTwins twins;
            const auto answer =
                ai::ReadSearchAnswer(twins.Answer(ai::SearchRequestText(1, *search->recipe, state)));
            ASSERT_TRUE(answer) << answer.Error();
            const auto got =
                answer.Value().action ? std::optional(answer.Value().action->ToAction()) : std::nullopt;
            // The positions do not depend on each other, so a mismatch is recorded and the rest
            // still run.
            EXPECT_EQ(Describe(got, answer.Value().stats), Describe(expected, search->LastSearch()))
                << arena::PositionKindName(p.kind) << " seed " << p.seed << " level " << level;
        }
    }
}

TEST(SearchMessagesTest, TheRecipeIsWhatTheLevelWasMadeFrom) {
    const auto seeded = ai::MakeLevelPlayerAI(ai::MASTER_LEVEL, 42);
    ASSERT_TRUE(seeded->recipe);
    EXPECT_EQ(seeded->recipe->level, ai::MASTER_LEVEL);
    EXPECT_EQ(seeded->recipe->seed, 42u);
    // Without a seed one is drawn, and kept: the twin still shuffles as the opponent does.
    const auto drawn = ai::MakeLevelPlayerAI(1, std::nullopt);
    ASSERT_TRUE(drawn->recipe);
    // Built from the level and the kept seed alone, which is all that a recipe carries over.
    const auto twin = ai::MakeLevelPlayerAI(1, drawn->recipe->seed);
    rules::Random random(5);
    const GameState state(random);
    EXPECT_EQ(Describe(drawn->Proc(state), drawn->LastSearch()),
              Describe(twin->Proc(state), twin->LastSearch()));
}

TEST(SearchMessagesTest, ABadRequestIsRefusedAndChangesNothing) {
    rules::Random random(9);
    const GameState state(random);
    // Doubles as the raw material of the "bad hashes" case and as the request that must succeed at
    // the end.
    const std::string good = ai::SearchRequestText(1, ai::LevelRecipe{0, 3}, state);
    ai::SearchTwins twins;
    struct Case {
        const char* name;
        std::string request;
    };
    // Most cases spoil one thing in an otherwise plausible request. "bad hashes" cuts the good
    // text just before its last "hashes" key and appends a list holding "x", so the state in front
    // of it is still a valid one.
    const Case cases[] = {
        {"not JSON", "{"},
        {"not an object", "[1]"},
        {"no state", R"({"twin":1,"level":0,"seed":3,"hashes":[]})"},
        {"level out of range", R"({"twin":1,"level":4,"seed":3,"state":{},"hashes":[]})"},
        {"negative level", R"({"twin":1,"level":-1,"seed":3,"state":{},"hashes":[]})"},
        {"a bad state", R"({"twin":1,"level":0,"seed":3,"state":{"Players":[1],"Turn":0},"hashes":[]})"},
        {"bad hashes", good.substr(0, good.rfind("\"hashes\"")) + R"("hashes":["x"]})"},
        {"analysis depth 0", R"({"depth":0,"seed":3,"state":{"Players":[],"Turn":0},"hashes":[]})"},
        {"analysis depth 9", R"({"depth":9,"seed":3,"state":{"Players":[],"Turn":0},"hashes":[]})"},
        {"analysis depth not a number",
         R"({"depth":"6","seed":3,"state":{"Players":[],"Turn":0},"hashes":[]})"},
        {"analysis with a twin",
         R"({"depth":2,"twin":1,"seed":3,"state":{"Players":[],"Turn":0},"hashes":[]})"},
    };
    // The same twins take every bad request in turn, and the count is checked after each, so a
    // twin created before the refusal would be caught at the case that made it.
    for (const Case& c : cases) {
        const auto answer = ai::ReadSearchAnswer(twins.Answer(c.request));
        EXPECT_FALSE(answer) << c.name;
        EXPECT_EQ(twins.Count(), 0u) << c.name;
    }
    // The refusals have not spoiled the object: it still answers, and now holds the twin numbered
    // 1, the number that Forget takes below.
    EXPECT_TRUE(ai::ReadSearchAnswer(twins.Answer(good)));
    EXPECT_EQ(twins.Count(), 1u);
    twins.Forget(1);
    EXPECT_EQ(twins.Count(), 0u);
    // An analysis is a fresh search of its depth, every time, and keeps no twin.
    const auto fresh = ai::MakeSearch(ai::SearchKind::FAST, 4, 3);
    const auto expected = Describe(fresh->Proc(state), fresh->LastSearch());
    // Asked twice, because a search kept from the first round could answer the second one
    // differently.
    for (int i = 0; i < 2; ++i) {
        const auto answer = ai::ReadSearchAnswer(twins.Answer(ai::AnalysisRequestText(4, 3, state)));
        ASSERT_TRUE(answer) << answer.Error();
        const rules::Player::Action action = answer.Value().action->ToAction();
        EXPECT_EQ(Describe(action, answer.Value().stats), expected);
    }
    EXPECT_EQ(twins.Count(), 0u);
    // The reading side refuses too: an action with nothing but its type is no answer.
    EXPECT_FALSE(ai::ReadSearchAnswer(R"({"action":{"Type":0},"value":0,"nodes":1,"depth":1})"));
}

}  // namespace
