// Writing match records and replaying them strictly: a record is outside input.
#include "MatchRecord.h"

#include <fmt/core.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "MatchText.h"
#include "rules/RecordJson.h"

namespace arena {

using nlohmann::ordered_json;
using rules::GameResult;
using rules::GameState;
using rules::Player;

namespace {

// The same form serves for writing a record and for checking it in Replayer::End, so a change here
// changes both sides of that comparison. A draw gives a null winner, and a result without three
// marks gives a null line rather than an empty array.
ordered_json ResultJson(const GameResult& result) {
    ordered_json line = nullptr;
    if (result.ThreeMarks) {
        line = ordered_json::array();
        for (rules::Point p : *result.ThreeMarks) {
            line.push_back({{"X", p.X}, {"Y", p.Y}});
        }
    }
    return {
        {"winner", result.Team ? ordered_json(static_cast<int32_t>(*result.Team)) : ordered_json(nullptr)},
        {"kind", static_cast<int32_t>(result.Type)},
        {"line", line}};
}

}  // namespace

void MatchRecorder::OnStart(const GameState& state) {
    ordered_json line = {{"match", matchNumber},
                         {"depths", {{"PLAYER", playerDepth}, {"ENEMY", enemyDepth}}},
                         {"state", state}};
    out << line.dump() << "\n";
}

// before is the position in which the choice was made, so before.Turn is the side that acted.
// Replayer::Action relies on this when it compares side with its own Turn.
void MatchRecorder::OnAction(const GameState& before, const Player::Action& action, double) {
    ordered_json line = {{"side", static_cast<int32_t>(before.Turn)}, {"action", action}};
    out << line.dump() << "\n";
}

void MatchRecorder::OnEnd(const GameState&, const GameResult& result, bool) {
    out << ordered_json{{"result", ResultJson(result)}}.dump() << "\n";
    // Flushing once per match puts each finished match in the file even if a later one is
    // interrupted, and lets a write error show in the stream's state by the end of the match.
    out.flush();
}

namespace {

// Replays one file; each method returns an error text or none.
class Replayer {
  public:
    Replayer(std::ostream& out) : out(out) {}

    // Sorts a line by the key it holds. The state test comes first because only Start may run
    // without a current match; Action and End dereference state, which the check after it
    // guarantees. The contains tests also matter because reading a missing key of a const JSON
    // object is not allowed.
    std::optional<std::string> Line(const nlohmann::json& line) {
        if (!line.is_object()) {
            return "a line that is not a JSON object";
        }
        if (line.contains("state")) {
            return Start(line);
        }
        if (!state) {
            return "a line before the first match's state";
        }
        if (line.contains("action")) {
            return Action(line);
        }
        if (line.contains("result")) {
            return End(line["result"]);
        }
        return "a line that is neither a state, an action nor a result";
    }

    // Called once the input is used up, to catch what no single line can show: a last match cut
    // off before its result, or an input of nothing but blank lines.
    std::optional<std::string> Finish() {
        if (state && !ended) {
            return "the record ends without a result";
        }
        if (matches == 0) {
            return "no match in the record";
        }
        return std::nullopt;
    }

    std::string Where() const { return fmt::format("match {} turn {}", matchNumber, turn); }

  private:
    std::ostream& out;
    // Empty until a state line has been read. After a result it keeps the final position, so
    // ended, not this, tells whether the match is still open.
    std::optional<GameState> state;
    bool ended = false;
    int matches = 0;
    int64_t matchNumber = 0;
    // Counts the actions of both sides in the current match; 0 means that no action has been read
    // yet.
    int turn = 0;

    std::optional<std::string> Start(const nlohmann::json& line) {
        if (state && !ended) {
            return "a new match starts before the previous one's result";
        }
        ++matches;
        // The number in the record is preferred, so messages name the match as the file does;
        // without an integer there, the count of matches so far stands in, for example 2 for the
        // second match.
        matchNumber = line.contains("match") && line["match"].is_number_integer()
                          ? line["match"].get<int64_t>()
                          : matches;
        turn = 0;
        ended = false;
        auto parsed = rules::ReadGameState(line["state"]);
        if (!parsed) {
            state.reset();
            return "bad initial state: " + parsed.Error();
        }
        state = std::move(parsed).Value();
        out << fmt::format("match {}: {} moves first\n", matchNumber, TeamName(state->Turn))
            << BoardText(*state);
        return std::nullopt;
    }

    // Checks the recorded action against the live position and then plays it. The order of the
    // checks matters: the unit must be found before its team and its legality can be asked.
    std::optional<std::string> Action(const nlohmann::json& line) {
        // Counted before the checks, so that Where names the turn of the faulty action and not the
        // one before it.
        ++turn;
        if (ended || state->Result) {
            return "an action after the end of the match";
        }
        if (!line.contains("side") || !line["side"].is_number_integer() ||
            line["side"].get<int64_t>() != static_cast<int64_t>(state->Turn)) {
            return "the action's side is not the side to move (" + TeamName(state->Turn) + ")";
        }
        auto record = rules::ReadAction(line["action"]);
        if (!record) {
            return "bad action: " + record.Error();
        }
        const rules::ActionRecord& a = record.Value();
        // Only the Id of the recorded unit is used. Its team, place and status come from the
        // replayed state, so the record cannot bring in a unit that differs from the one in play.
        const Player* unit = state->FindPlayer(a.Unit.Id);
        if (unit == nullptr) {
            return "no unit with Id " + a.Unit.Id;
        }
        if (unit->Team != state->Turn) {
            return "the unit " + a.Unit.Id + " is not of the side to move";
        }
        const rules::Point to{a.X, a.Y};
        const bool legal =
            a.Type == Player::Action::TYPE::MOVE ? state->CanMove(*unit, to) : state->CanAttack(*unit, to);
        // Built before the legality test because the error text needs it too. ActionText describes
        // the position before the action, so both uses come ahead of DoAction.
        const Player::Action action(a.Type, *unit, to);
        if (!legal) {
            return "illegal action: " + ActionText(*state, action);
        }
        out << fmt::format("turn {}: {}\n", turn, ActionText(*state, action));
        state->DoAction(action);
        state->EndTurn();
        out << BoardText(*state);
        return std::nullopt;
    }

    std::optional<std::string> End(const nlohmann::json& recorded) {
        if (ended) {
            return "a second result for one match";
        }
        ended = true;
        // The rules end a match by themselves except when a side had no action or time ran out:
        // those are recorded as UNDEFINED and the rules must not have ended it.
        GameResult actual = state->Result
                                ? *state->Result
                                : GameResult(std::nullopt, GameResult::TYPE::UNDEFINED, std::nullopt);
        const ordered_json expected = ResultJson(actual);
        const bool undefinedRecorded = recorded.is_object() && recorded.contains("kind") &&
                                       recorded["kind"] == static_cast<int32_t>(GameResult::TYPE::UNDEFINED);
        if (!state->Result && undefinedRecorded) {
            out << "result (decided outside the rules): " << recorded.dump() << "\n";
            return std::nullopt;
        }
        // Dumping and parsing turns the ordered JSON into the plain type of recorded, whose
        // objects compare without regard to key order. The points inside the line array must still
        // come in the same order.
        if (nlohmann::json::parse(expected.dump()) != recorded) {
            return "the recorded result " + recorded.dump() + " differs from the rules' " + expected.dump();
        }
        out << "result: " << ResultText(actual) << "\n";
        return std::nullopt;
    }
};

}  // namespace

// Output is written while reading, so on a fault out already holds the turns that passed. Reading
// stops at the first fault, since later lines would be judged against a wrong position.
bool Replay(std::istream& in, std::ostream& out, std::ostream& err) {
    Replayer replayer(out);
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        // Blank lines are skipped but still counted, so the number in the message matches the line
        // in an editor. The carriage return is in the set for files with Windows line ends.
        if (text.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        // The last argument turns exceptions off: malformed text gives a discarded value, tested
        // below, instead of a throw.
        const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
        const auto fault =
            line.is_discarded()
                ? std::optional<std::string>("line " + std::to_string(lineNumber) + " is not JSON")
                : replayer.Line(line);
        if (fault) {
            err << replayer.Where() << ": " << *fault << "\n";
            return false;
        }
    }
    if (const auto fault = replayer.Finish()) {
        err << replayer.Where() << ": " << *fault << "\n";
        return false;
    }
    return true;
}

}  // namespace arena
