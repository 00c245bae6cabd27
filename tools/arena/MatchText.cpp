// Text forms of boards, actions and results.
#include "MatchText.h"

#include <fmt/core.h>

namespace arena {

using rules::Player;

std::string TeamName(Player::TEAM team) {
    return team == Player::TEAM::PLAYER ? "PLAYER" : "ENEMY";
}

std::string TypeName(Player::TYPE type) {
    switch (type) {
        case Player::TYPE::SLIME:
            return "SLIME";
        case Player::TYPE::SKELTON:
            return "SKELTON";
        case Player::TYPE::MAGE:
            return "MAGE";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new enumerator is not handled.
    return "?";
}

std::string ResultTypeName(rules::GameResult::TYPE type) {
    switch (type) {
        case rules::GameResult::TYPE::UNDEFINED:
            return "UNDEFINED";
        case rules::GameResult::TYPE::THREE_MARKS:
            return "THREE_MARKS";
        case rules::GameResult::TYPE::NUM_OF_UNITS:
            return "NUM_OF_UNITS";
        case rules::GameResult::TYPE::DRAW:
            return "DRAW";
    }
    return "?";
}

namespace {

// Takes the first three letters of the type and marks a dizzy unit with a star: an enemy mage with
// 1 hit point that is dizzy becomes "E:MAG:1*".
std::string Short(const Player& p) {
    return fmt::format("{}:{}:{}{}", p.Team == Player::TEAM::PLAYER ? 'P' : 'E',
                       TypeName(p.Type).substr(0, 3), p.Hp, p.Status == Player::STATUS::DIZZY ? "*" : "");
}

}  // namespace

std::string BoardText(const rules::GameState& state) {
    std::string text;
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const Player* p = state.GetPlayer({x, y});
            // Pads to 8 characters, the length of a dizzy unit with one-digit hit points such as
            // "E:MAG:1*", so the columns line up.
            text += fmt::format(" {:<8}", p != nullptr ? Short(*p) : ".");
        }
        text += "\n";
    }
    for (Player::TEAM team : {Player::TEAM::PLAYER, Player::TEAM::ENEMY}) {
        text += fmt::format(" hand {}:", TeamName(team));
        for (const Player& p : state.Players) {
            // Units in hand have no cell, so the grid above does not show them. They are listed in
            // the order of state.Players.
            if (p.Team == team && p.Status == Player::STATUS::HAND) {
                text += ' ';
                text += Short(p);
            }
        }
        text += "\n";
    }
    return text;
}

std::string ActionText(const rules::GameState& state, const Player::Action& action) {
    // The unit is looked up by Id in the given state, so its team, cell and status come from that
    // position and not from the object the action points to.
    const Player* unit = action.Player != nullptr ? state.FindPlayer(action.Player->Id) : nullptr;
    if (unit == nullptr) {
        return "an action of an unknown unit";
    }
    const std::string who = TeamName(unit->Team) + " " + TypeName(unit->Type);
    if (action.Type == Player::Action::TYPE::ATTACK) {
        // The target is read from the same position, and an empty cell gives "nobody".
        const Player* target = state.GetPlayer(action.To());
        return fmt::format("{} ({},{}) attacks {} at ({},{})", who, unit->X, unit->Y,
                           target != nullptr ? TypeName(target->Type) : "nobody", action.X, action.Y);
    }
    // A unit in hand has no starting cell to print, so its move is worded as a placement.
    if (unit->Status == Player::STATUS::HAND) {
        return fmt::format("{} places on ({},{})", who, action.X, action.Y);
    }
    return fmt::format("{} moves ({},{}) -> ({},{})", who, unit->X, unit->Y, action.X, action.Y);
}

std::string ResultText(const rules::GameResult& result) {
    // Without a winner, only DRAW has its own wording. A result of UNDEFINED gives "no winner
    // (UNDEFINED)".
    if (!result.Team) {
        return result.Type == rules::GameResult::TYPE::DRAW
                   ? "draw by repetition"
                   : "no winner (" + ResultTypeName(result.Type) + ")";
    }
    // A side that loses because it found no action gives, for example, "ENEMY wins by UNDEFINED".
    std::string text = TeamName(*result.Team) + " wins by " + ResultTypeName(result.Type);
    if (result.ThreeMarks) {
        for (rules::Point p : *result.ThreeMarks) {
            text += fmt::format(" ({},{})", p.X, p.Y);
        }
    }
    return text;
}

}  // namespace arena
