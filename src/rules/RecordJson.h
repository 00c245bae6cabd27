// The JSON records of units, actions and game states, as peers and files exchange them.
// Written with members in declaration order, enumerations as integers; read in any member
// order and strictly: any fault gives a ParseError and builds nothing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "rules/GameState.h"
#include "rules/Parsed.h"
#include "rules/Player.h"

namespace rules {

// An action read from a record: it owns a copy of its unit, which names the acting unit by Id.
struct ActionRecord {
    Player::Action::TYPE Type = Player::Action::TYPE::MOVE;
    Player Unit;
    int32_t X = 0;
    int32_t Y = 0;

    // The action, observing Unit: valid while this record lives; DoAction finds the unit by Id.
    Player::Action ToAction() const { return Player::Action(Type, Unit, Point{X, Y}); }
};

void to_json(nlohmann::ordered_json& json, const Player& player);
void to_json(nlohmann::ordered_json& json, const Player::Action& action);
void to_json(nlohmann::ordered_json& json, const ActionRecord& action);
void to_json(nlohmann::ordered_json& json, const GameState& state);

// Compact one-line texts of the records.
std::string ToText(const Player::Action& action);
std::string ToText(const GameState& state);

Parsed<Player> ReadPlayer(const nlohmann::json& json);
// The target cell must lie on the grid.
Parsed<ActionRecord> ReadAction(const nlohmann::json& json);
Parsed<ActionRecord> ReadActionText(std::string_view text);
// Also refused: two units on one cell, duplicate Ids, more than six units of a team.
Parsed<GameState> ReadGameState(const nlohmann::json& json);
Parsed<GameState> ReadGameStateText(std::string_view text);

}  // namespace rules
