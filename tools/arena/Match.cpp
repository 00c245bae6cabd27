// The match loop: ask the side to move, apply its action on the live state, end the turn.
#include "Match.h"

#include <chrono>

#include "ai/Levels.h"
#include "ai/SearchPlayerAI.h"

namespace arena {

using rules::GameResult;
using rules::Player;

uint64_t MixSeed(uint64_t seed, uint64_t stream) {
    // Adding 1 to the stream makes stream 0 change the seed here too. The arithmetic is unsigned,
    // so overflow wraps around and is well defined.
    uint64_t z = seed + 0x9e3779b97f4a7c15ull * (stream + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

namespace {

std::unique_ptr<ai::SearchPlayerAI> MakeSide(int32_t depth, uint64_t seed) {
    return depth == MASTER ? ai::MakeLevelPlayerAI(ai::MASTER_LEVEL, seed)
                           : ai::MakeSearch(ai::SearchKind::FAST, depth, seed);
}

}  // namespace

MatchOutcome PlayMatch(const MatchSetup& setup, MatchListener& listener) {
    // Streams 0, 1 and 2 give the set-up and the two sides separate seeds, all derived from the
    // one seed in setup.
    rules::Random random(MixSeed(setup.seed, 0));
    rules::GameState state(random);
    const auto playerAI = MakeSide(setup.playerDepth, MixSeed(setup.seed, 1));
    const auto enemyAI = MakeSide(setup.enemyDepth, MixSeed(setup.seed, 2));
    listener.OnStart(state);

    MatchOutcome outcome{GameResult(std::nullopt, GameResult::TYPE::UNDEFINED, std::nullopt), 0, true};
    while (!state.Result) {
        // This is checked before a move is asked for, so with maxTurns 1000 the 1000th turn is
        // still played, and a match decided by it has already left the loop as finished.
        if (outcome.turns >= setup.maxTurns) {
            outcome.finished = false;
            listener.OnEnd(state, outcome.result, false);
            return outcome;
        }
        ai::SearchPlayerAI& mover = state.Turn == Player::TEAM::PLAYER ? *playerAI : *enemyAI;
        const auto start = std::chrono::steady_clock::now();
        const auto action = mover.Proc(state);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!action) {
            // The side to move loses. The break skips the turn count and OnTurnEnd, but OnEnd
            // still reports the match as finished.
            state.Result =
                GameResult(Player::OppositeTeam(state.Turn), GameResult::TYPE::UNDEFINED, std::nullopt);
            break;
        }
        // The listener is called before DoAction because it is promised the position the action is
        // played on.
        listener.OnAction(state, *action, seconds);
        state.DoAction(*action);
        state.EndTurn();
        ++outcome.turns;
        listener.OnTurnEnd(state);
    }
    outcome.result = *state.Result;
    listener.OnEnd(state, outcome.result, true);
    return outcome;
}

}  // namespace arena
