// Every number and table the rules, the opponents and the views share; fixed for the program's life.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "rules/Player.h"
#include "rules/Point.h"

namespace rules {

struct Const {
    using Line = std::array<Point, 3>;
    using Symmetry = std::array<std::array<Point, 3>, 3>;  // [x][y] -> image of (x, y)

    static constexpr int32_t NUM_OF_MAX_TEAMS = 2;
    static constexpr int32_t NUM_OF_MAX_PLAYERS = 6;
    static constexpr int32_t NUM_OF_GRID_COLUMNS = 3;
    static constexpr int32_t NUM_OF_GRID_ROWS = 3;
    static constexpr std::array<Player::TYPE, 6> DEFAULT_TYPES{Player::TYPE::SLIME,   Player::TYPE::SLIME,
                                                               Player::TYPE::SKELTON, Player::TYPE::SKELTON,
                                                               Player::TYPE::MAGE,    Player::TYPE::MAGE};
    // For each attacking type, the types its attack is critical against (a set, kept as an array).
    static constexpr std::array<std::pair<Player::TYPE, std::array<Player::TYPE, 1>>, 3> THREE_WAY_DEADLOCK{{
        {Player::TYPE::SLIME, {Player::TYPE::MAGE}},
        {Player::TYPE::MAGE, {Player::TYPE::SKELTON}},
        {Player::TYPE::SKELTON, {Player::TYPE::SLIME}},
    }};
    static constexpr int32_t MAX_HP = 3;
    static constexpr int32_t ATTACK_POWER = 1;
    static constexpr int32_t CRITICAL_ATTACK_POWER = 2;
    static constexpr float PLAYER_GRID_COLLIDE_THRESHOLD = 0.75f;
    static constexpr int32_t MIN_NUM_OF_UNITS = 3;
    // The winning lines; when one move completes several, the first in this order counts.
    static constexpr std::array<Line, 8> THREE_MARKS_MATRIX{{
        {{{0, 0}, {1, 0}, {2, 0}}},
        {{{0, 1}, {1, 1}, {2, 1}}},
        {{{0, 2}, {1, 2}, {2, 2}}},
        {{{0, 2}, {0, 1}, {0, 0}}},
        {{{1, 2}, {1, 1}, {1, 0}}},
        {{{2, 2}, {2, 1}, {2, 0}}},
        {{{0, 2}, {1, 1}, {2, 0}}},
        {{{2, 2}, {1, 1}, {0, 0}}},
    }};
    // The eight symmetries of the grid; 0 must stay the identity and 4 the half turn.
    static constexpr std::array<Symmetry, 8> SYMMETRY_MATRIX = [] {
        constexpr int32_t n = 2;
        std::array<Symmetry, 8> m{};
        for (int32_t x = 0; x <= n; ++x) {
            for (int32_t y = 0; y <= n; ++y) {
                m[0][x][y] = {x, y};
                m[1][x][y] = {n - x, y};
                m[2][x][y] = {x, n - y};
                m[3][x][y] = {y, x};
                m[4][x][y] = {n - x, n - y};
                m[5][x][y] = {n - y, x};
                m[6][x][y] = {y, n - x};
                m[7][x][y] = {n - y, n - x};
            }
        }
        return m;
    }();
    static constexpr int32_t SYMMETRY_MATRIX_REVERSE_INDEX = 4;

    // True when THREE_WAY_DEADLOCK's entry for attacker holds defender.
    static constexpr bool Beats(Player::TYPE attacker, Player::TYPE defender) {
        for (const auto& [type, beaten] : THREE_WAY_DEADLOCK) {
            if (type == attacker) {
                for (Player::TYPE t : beaten) {
                    if (t == defender) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // True for a cell of the grid.
    static constexpr bool OnGrid(Point p) {
        return p.X >= 0 && p.X < NUM_OF_GRID_COLUMNS && p.Y >= 0 && p.Y < NUM_OF_GRID_ROWS;
    }

    Const() = delete;
};

}  // namespace rules
