// Random play until a position of the wanted kind appears; a play that ends the match first is
// thrown away and another one drawn.
#include "Positions.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "Match.h"
#include "ai/BasePlayerAI.h"

namespace arena {

using rules::GameState;
using rules::Player;

namespace {

// Counts both teams, and dizzy units too, since anything not in the hand is on the board.
int32_t OnBoard(const GameState& s) {
    return static_cast<int32_t>(std::count_if(s.Players.begin(), s.Players.end(), [](const Player& p) {
        return p.Status != Player::STATUS::HAND;
    }));
}

// Without a team, a dizzy unit of either side is enough.
bool HasDizzy(const GameState& s, std::optional<Player::TEAM> team = std::nullopt) {
    return std::any_of(s.Players.begin(), s.Players.end(), [&](const Player& p) {
        return p.Status == Player::STATUS::DIZZY && (!team || p.Team == *team);
    });
}

std::vector<Player::Action> Candidates(const GameState& s) {
    std::vector<Player::Action> all;
    for (const Player* u : ai::BasePlayerAI::GetAvailablePlayerList(s)) {
        for (const Player::Action& a : ai::BasePlayerAI::GetAvailableActionList(s, *u)) {
            all.push_back(a);
        }
    }
    return all;
}

// Tries the action on a deep copy, so s and its history stay as they were. The result is read only
// after EndTurn, in the same order as a real turn in Play.
bool EndsIn(const GameState& s, const Player::Action& a) {
    GameState child = s.DeepCopy();
    child.DoAction(a);
    child.EndTurn();
    return child.Result.has_value();
}

bool CanEnd(const GameState& s) {
    const auto all = Candidates(s);
    return std::any_of(all.begin(), all.end(), [&](const Player::Action& a) { return EndsIn(s, a); });
}

// The cheap conditions of a kind; every kind but NEAR_END is also quiet (no action ends the match
// at once), so that the searches below it have a tree to walk.
bool Shaped(const GameState& s, PositionKind kind) {
    switch (kind) {
        case PositionKind::OPENING:
            return OnBoard(s) <= 2;
        case PositionKind::MIDDLE:
            return OnBoard(s) >= 4 && OnBoard(s) <= 6;
        case PositionKind::CROWDED:
            return OnBoard(s) >= 7 && HasDizzy(s);
        case PositionKind::DIZZY:
            return (HasDizzy(s, Player::TEAM::PLAYER) && HasDizzy(s, Player::TEAM::ENEMY)) ||
                   HasDizzy(s, s.Turn);
        case PositionKind::NEAR_END:
            return OnBoard(s) >= 4;
        case PositionKind::REPETITION: {
            const auto& stack = s.StateHashStack();
            // Two equal hashes in the history are enough. The count is quadratic in the length of
            // the history, which stays short because Play makes at most 120 actions.
            return std::any_of(stack.begin(), stack.end(),
                               [&](int32_t h) { return std::count(stack.begin(), stack.end(), h) >= 2; });
        }
    }
    return false;
}

bool Fits(const GameState& s, PositionKind kind) {
    // The cheap tests come first because CanEnd may copy and play the state once for each
    // candidate action.
    if (Candidates(s).empty() || !Shaped(s, kind)) {
        return false;
    }
    // One comparison serves both needs: NEAR_END wants an ending action to exist, and the other
    // kinds want none.
    return CanEnd(s) == (kind == PositionKind::NEAR_END);
}

// The play: random actions, preferring moves on the board when repetitions are wanted.
std::optional<GameState> Play(rules::Random& random, PositionKind kind, int32_t plies) {
    // The set-up and every later choice draw from the same generator, so adding, removing or
    // reordering a draw changes the positions that a given seed yields.
    GameState s(random);
    int32_t serial = 0;
    for (Player& p : s.Players) {
        char id[40];
        // Replaces each Id by one made from the unit's index, so the output repeats from run to
        // run. The text has 36 characters and a terminator, which fits the 40 bytes.
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012x", static_cast<unsigned>(serial++));
        p.Id = id;
    }
    for (int32_t n = 0; n < plies; ++n) {
        // An opening is taken by ply count alone: plies is 1 to 3, so it is returned after 0 to 2
        // actions. The other kinds are returned at the first position that fits.
        if (kind == PositionKind::OPENING ? n == plies - 1 : Fits(s, kind)) {
            return s;
        }
        std::vector<Player::Action> all = Candidates(s);
        // About three times in four the choice is narrowed to moves by units already on the board,
        // which can lead back to an earlier position. The random draw stands last, so the other
        // kinds do not use up a number here.
        if (kind == PositionKind::REPETITION && OnBoard(s) >= 4 && random.Next(4) != 0) {
            std::vector<Player::Action> moves;
            for (const Player::Action& a : all) {
                if (a.Type == Player::Action::TYPE::MOVE && a.Player->Status == Player::STATUS::ACTIVE) {
                    moves.push_back(a);
                }
            }
            if (!moves.empty()) {
                all = std::move(moves);
            }
        }
        if (all.empty()) {
            return std::nullopt;
        }
        const Player::Action a = all[static_cast<size_t>(random.Next(static_cast<int32_t>(all.size())))];
        s.DoAction(a);
        s.EndTurn();
        if (s.Result) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view PositionKindName(PositionKind kind) {
    static constexpr std::array<std::string_view, 6> names{"opening", "middle",   "crowded",
                                                           "dizzy",   "near-end", "repetition"};
    // The names are indexed by the enum value, so they must keep the order of PositionKind.
    return names[static_cast<size_t>(kind)];
}

GameState GeneratePosition(uint64_t seed, PositionKind kind) {
    // There is no limit on attempts: the loop runs until a play succeeds. The attempt number is
    // mixed into the seed, so each retry plays differently yet repeats exactly on another run.
    for (uint64_t attempt = 0;; ++attempt) {
        // The factor 8 leaves room for the six kinds, so neighbouring seeds do not share a stream:
        // seed 5 with NEAR_END (4) gives 44, while seed 6 starts at 48.
        rules::Random random(MixSeed(seed * 8 + static_cast<uint64_t>(kind), attempt));
        const int32_t plies = kind == PositionKind::OPENING ? 1 + random.Next(3) : 120;
        if (auto s = Play(random, kind, plies)) {
            return std::move(*s);
        }
    }
}

}  // namespace arena
