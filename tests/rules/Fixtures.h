// Small builders of positions for the rules, opponent and tool tests.
#pragma once

#include <list>

#include "rules/GameState.h"
#include "rules/Player.h"

namespace fixtures {

using rules::Player;
using TEAM = Player::TEAM;
using TYPE = Player::TYPE;
using STATUS = Player::STATUS;
constexpr TEAM P = TEAM::PLAYER;
constexpr TEAM E = TEAM::ENEMY;

// A unit on a cell, ACTIVE by default.
inline Player Unit(TEAM team, TYPE type, rules::Point pos, STATUS status = STATUS::ACTIVE, int hp = 3) {
    Player p(team, type, pos, status);
    p.Hp = hp;
    if (status == STATUS::DIZZY) {
        p.DizzyCount = 2;
    }
    return p;
}

// A unit in hand.
inline Player Hand(TEAM team, TYPE type) {
    return Player(team, type);
}

}  // namespace fixtures
