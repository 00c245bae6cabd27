// Writing and strict reading of the unit, action and game-state records.
#include "rules/RecordJson.h"

#include <map>
#include <optional>
#include <set>

#include "rules/Const.h"
#include "rules/Guid.h"

namespace rules {

namespace {

// Reads the integer member name of object into out; the reason when it is absent, not an integer
// (1.0 and true are not) or outside low..high.
std::optional<std::string> ReadInt(const nlohmann::json& object, const char* name, int32_t low, int32_t high,
                                   int32_t& out) {
    const auto it = object.find(name);
    if (it == object.end()) {
        return std::string("missing member \"") + name + "\"";
    }
    if (!it->is_number_integer()) {
        return std::string("member \"") + name + "\" is not an integer";
    }
    // Tested while still unsigned: a number above the signed 64-bit range, such as
    // 18446744073709551615, would become -1 in the read below and pass wherever low is -1. The
    // cast needs a high that is not negative.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(high)) {
        return std::string("member \"") + name + "\" is out of range";
    }
    // Read in 64 bits so that the range test sees the real number: -4294967296 cut to 32 bits
    // would be 0 and pass.
    const auto wide = it->get<int64_t>();
    if (wide < low || wide > high) {
        return std::string("member \"") + name + "\" is " + std::to_string(wide) + ", outside " +
               std::to_string(low) + ".." + std::to_string(high);
    }
    // The one place out is written, so after a fault the caller's variable keeps what it held.
    out = static_cast<int32_t>(wide);
    return std::nullopt;
}

// Each reader puts its own place in front of the reason it got from the one below, so a message
// reads from the outside in: "game state: Players[3]: unit ID: missing member "Hp"".
ParseError Fail(const std::string& where, const std::string& why) {
    return ParseError{where + ": " + why};
}

}  // namespace

// The JSON library finds these overloads by argument type whenever a Player is turned into
// ordered_json, as in push_back(p) below. ordered_json keeps the order of insertion, so the order
// of these assignments is the order in the text.
void to_json(nlohmann::ordered_json& json, const Player& player) {
    json = nlohmann::ordered_json::object();
    json["Id"] = player.Id;
    json["Team"] = static_cast<int32_t>(player.Team);
    json["Type"] = static_cast<int32_t>(player.Type);
    json["MaxHp"] = player.MaxHp;
    json["Hp"] = player.Hp;
    json["X"] = player.X;
    json["Y"] = player.Y;
    json["Status"] = static_cast<int32_t>(player.Status);
    json["DizzyCount"] = player.DizzyCount;
}

void to_json(nlohmann::ordered_json& json, const Player::Action& action) {
    json = nlohmann::ordered_json::object();
    json["Type"] = static_cast<int32_t>(action.Type);
    // An action without a unit is written with a JSON null, which ReadPlayer refuses as not an
    // object; such a text cannot be read back.
    json["Player"] =
        action.Player != nullptr ? nlohmann::ordered_json(*action.Player) : nlohmann::ordered_json();
    json["X"] = action.X;
    json["Y"] = action.Y;
}

void to_json(nlohmann::ordered_json& json, const ActionRecord& action) {
    // The temporary action points into the record's Unit, which outlives this call.
    to_json(json, action.ToAction());
}

void to_json(nlohmann::ordered_json& json, const GameState& state) {
    json = nlohmann::ordered_json::object();
    // Set before the loop so that a state without units gives [] and not null, which ReadGameState
    // would refuse.
    json["Players"] = nlohmann::ordered_json::array();
    for (const Player& p : state.Players) {
        json["Players"].push_back(p);
    }
    json["Turn"] = static_cast<int32_t>(state.Turn);
}

std::string ToText(const Player::Action& action) {
    return nlohmann::ordered_json(action).dump();
}

std::string ToText(const GameState& state) {
    return nlohmann::ordered_json(state).dump();
}

Parsed<Player> ReadPlayer(const nlohmann::json& json) {
    if (!json.is_object()) {
        return ParseError{"unit: not an object"};
    }
    // Id is read before the other members because every later fault names the unit by it.
    const auto id = json.find("Id");
    if (id == json.end()) {
        return ParseError{"unit: missing member \"Id\""};
    }
    // The type test must come first: get_ref throws when the value is not a string.
    if (!id->is_string() || !IsGuid(id->get_ref<const std::string&>())) {
        return ParseError{"unit: \"Id\" is not a 36-character GUID text"};
    }
    const std::string where = "unit " + id->get<std::string>();
    int32_t team = 0, type = 0, maxHp = 0, hp = 0, x = 0, y = 0, status = 0, dizzy = 0;
    // Called on the spot; it stops at the first fault, so a later read may rely on the values
    // before it.
    const std::optional<std::string> fault = [&]() -> std::optional<std::string> {
        if (auto f = ReadInt(json, "Team", 0, 1, team))
            return f;
        if (auto f = ReadInt(json, "Type", 0, 2, type))
            return f;
        // Low and high are the same, so MAX_HP is the one value accepted.
        if (auto f = ReadInt(json, "MaxHp", Const::MAX_HP, Const::MAX_HP, maxHp))
            return f;
        // Must follow MaxHp: maxHp is the upper limit here and is still 0 until that read. Hp 0 is
        // accepted.
        if (auto f = ReadInt(json, "Hp", 0, maxHp, hp))
            return f;
        // X and Y each allow -1 for a unit in hand, so a mixed cell such as (-1, 2) gets through
        // here and is left to the OnGrid test below.
        if (auto f = ReadInt(json, "X", -1, Const::NUM_OF_GRID_COLUMNS - 1, x))
            return f;
        if (auto f = ReadInt(json, "Y", -1, Const::NUM_OF_GRID_ROWS - 1, y))
            return f;
        if (auto f = ReadInt(json, "Status", 0, 2, status))
            return f;
        if (auto f = ReadInt(json, "DizzyCount", 0, 2, dizzy))
            return f;
        return std::nullopt;
    }();
    if (fault) {
        return Fail(where, *fault);
    }
    const Point pos{x, y};
    const bool inHand = pos == Player::UNDEFINED_POINT;
    if (!inHand && !Const::OnGrid(pos)) {
        return Fail(where, "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") is off the grid");
    }
    const auto st = static_cast<Player::STATUS>(status);
    // Refuses both mismatches: (-1, -1) with ACTIVE, and (1, 1) with HAND.
    if (inHand != (st == Player::STATUS::HAND)) {
        return Fail(where, inHand ? "a unit at (-1, -1) must have status HAND"
                                  : "a unit in hand must be at (-1, -1)");
    }
    // DizzyCount is already within 0..2, so this refuses DIZZY with 0 as well as ACTIVE or HAND
    // with 1 or 2.
    if ((st == Player::STATUS::DIZZY) != (dizzy > 0)) {
        return Fail(where, "\"DizzyCount\" must be 1..2 exactly when the status is DIZZY");
    }
    // The constructor gives a fresh Id and full hit points; the record's values then replace them.
    // Losing the record's Id would break DoAction, which finds the unit by it.
    Player player(static_cast<Player::TEAM>(team), static_cast<Player::TYPE>(type), pos, st);
    player.Id = id->get<std::string>();
    player.MaxHp = maxHp;
    player.Hp = hp;
    player.DizzyCount = dizzy;
    return player;
}

// Checks the record alone. Whether the unit exists in a state, or may act so, is not decided here.
Parsed<ActionRecord> ReadAction(const nlohmann::json& json) {
    if (!json.is_object()) {
        return ParseError{"action: not an object"};
    }
    int32_t type = 0, x = 0, y = 0;
    if (auto f = ReadInt(json, "Type", 0, 1, type))
        return Fail("action", *f);
    // From 0, not -1 as for a unit's cell: a target is never in hand.
    if (auto f = ReadInt(json, "X", 0, Const::NUM_OF_GRID_COLUMNS - 1, x))
        return Fail("action", *f);
    if (auto f = ReadInt(json, "Y", 0, Const::NUM_OF_GRID_ROWS - 1, y))
        return Fail("action", *f);
    const auto unit = json.find("Player");
    if (unit == json.end()) {
        return ParseError{"action: missing member \"Player\""};
    }
    Parsed<Player> player = ReadPlayer(*unit);
    if (!player) {
        return Fail("action", player.Error());
    }
    // Moves the unit out of the result, which is allowed only after the error test above.
    return ActionRecord{static_cast<Player::Action::TYPE>(type), std::move(player).Value(), x, y};
}

Parsed<ActionRecord> ReadActionText(std::string_view text) {
    // With exceptions switched off, bad text comes back as a discarded value instead of a throw.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return ParseError{"action: not valid JSON"};
    }
    return ReadAction(json);
}

Parsed<GameState> ReadGameState(const nlohmann::json& json) {
    if (!json.is_object()) {
        return ParseError{"game state: not an object"};
    }
    int32_t turn = 0;
    if (auto f = ReadInt(json, "Turn", 0, 1, turn))
        return Fail("game state", *f);
    const auto units = json.find("Players");
    if (units == json.end()) {
        return ParseError{"game state: missing member \"Players\""};
    }
    if (!units->is_array()) {
        return ParseError{"game state: member \"Players\" is not an array"};
    }
    // Each unit is valid by itself once ReadPlayer accepts it; the three containers below hold
    // what must agree between units: Ids, occupied cells and the count per team.
    std::list<Player> players;
    std::set<std::string> ids;
    std::set<std::pair<int32_t, int32_t>> cells;
    std::map<Player::TEAM, int32_t> perTeam;
    for (size_t i = 0; i < units->size(); ++i) {
        Parsed<Player> player = ReadPlayer((*units)[i]);
        const std::string where = "game state: Players[" + std::to_string(i) + "]";
        if (!player) {
            return Fail(where, player.Error());
        }
        const Player& p = player.Value();
        if (!ids.insert(p.Id).second) {
            return Fail(where, "duplicate Id " + p.Id);
        }
        // Units in hand all share (-1, -1), so they are left out; otherwise the second one in hand
        // would be refused.
        if (p.Status != Player::STATUS::HAND && !cells.insert({p.X, p.Y}).second) {
            return Fail(where,
                        "two units on cell (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")");
        }
        // The map starts a team at 0 and this unit is counted before the comparison, so exactly
        // the maximum passes. There is no lower limit: an empty array is accepted.
        if (++perTeam[p.Team] > Const::NUM_OF_MAX_PLAYERS) {
            return Fail(where, "more than " + std::to_string(Const::NUM_OF_MAX_PLAYERS) + " units of team " +
                                   std::to_string(static_cast<int32_t>(p.Team)));
        }
        // Last in the loop, because p refers into player and must not be read after the move.
        players.push_back(std::move(player).Value());
    }
    return GameState(std::move(players), static_cast<Player::TEAM>(turn));
}

Parsed<GameState> ReadGameStateText(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return ParseError{"game state: not valid JSON"};
    }
    return ReadGameState(json);
}

}  // namespace rules
