// The whole position of a match: every unit in a fixed order, the side to move, the result,
// and the position hashes of the repetition rule. Set-up, rule queries, actions, end of turn.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "rules/DeepCloneable.h"
#include "rules/GameResult.h"
#include "rules/Player.h"
#include "rules/Point.h"
#include "rules/Random.h"

namespace rules {

class GameState : public DeepCloneable<GameState> {
  public:
    // PLAYER's units first, then ENEMY's, each in its shuffled roster order; only ever shrinks.
    // A list, so a unit object (and an action observing it) stays put when others are removed.
    std::list<Player> Players;
    Player::TEAM Turn = Player::TEAM::PLAYER;  // after the end: the team that made the last move
    std::optional<GameResult> Result;

    // A new match: both hands shuffled, a random first mover whose last unit has 2 hit points.
    // Seeded from the random device.
    GameState();
    // A new match drawn from random (tests and --seed pass a seeded generator).
    explicit GameState(Random& random);
    // A given position (a record, a test): the units in this order, no result, no recorded hashes.
    GameState(std::list<Player> players, Player::TEAM turn);

    // The first unit in list order standing on pos; asked for UNDEFINED_POINT, the first unit in hand.
    Player* GetPlayer(Point pos);
    const Player* GetPlayer(Point pos) const;
    // The unit with this Id, or none.
    Player* FindPlayer(const std::string& id);
    const Player* FindPlayer(const std::string& id) const;

    // The team's units, in hand and on the board.
    int32_t GetNumOfPlayers(Player::TEAM team) const;
    // True when player is the first unit of its team, in list order, still in hand.
    bool IsFirstInHand(const Player& player) const;
    // True for the four orthogonal neighbours only.
    static bool Adjacent(Point from, Point to);
    // Not DIZZY, first in hand if in hand, and to is empty (to is assumed on the grid).
    bool CanMove(const Player& from, Point to) const;
    // ACTIVE, to is an orthogonal neighbour holding a unit of the other team.
    bool CanAttack(const Player& from, Point to) const;

    // Applies a checked action (CanMove / CanAttack first, to a grid cell, no result yet) to the unit
    // with the action unit's Id. True when an attack removed the attacked unit from Players. An
    // unknown Id changes nothing. The unit need not be of Turn (the tutorial moves both sides).
    bool DoAction(const Player::Action& action);

    // Settles the turn just played by Turn: dizziness, the position record, the three endings,
    // then passes the turn when none applies. Once after each action, never after a result.
    void EndTurn();

    // The repetition rule's hash of the position (every unit's hash, in list order; not Turn).
    int32_t GetPositionHash() const;
    // One position hash per completed turn, oldest first.
    const std::vector<int32_t>& StateHashStack() const { return stateHashStack; }
    // The hashes of the turns before a position read from a record (which holds none), so that a
    // search elsewhere sees the same repetitions.
    void SetStateHashStack(std::vector<int32_t> hashes) { stateHashStack = std::move(hashes); }

    GameState DeepCopy() const override { return *this; }

  private:
    static constexpr int32_t THRESHOLD_THREEFOLD_REPETITION = 3;

    std::vector<int32_t> stateHashStack;
    bool actionPending = false;  // an action applied and its turn not yet ended (EndTurn's contract)

    void SetUp(Random& random);
    void Move(Player& from, Point to);
    bool AttackStep(Player& from, Point to);
};

}  // namespace rules
