// MatchLog: online match starts and ends as JSON lines, read from the scene controller and the save.
#include "game/MatchLog.h"

#include <chrono>
#include <fstream>

#include <spdlog/spdlog.h>

#include "engine/SaveStore.h"
#include "game/MainSceneCtrl.h"

namespace game {

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The three steps run in this order so that one frame can close the old match and open the next:
// finish, then start, then look for a result. A start writes its line at once, while a result is
// only remembered until Finish writes it.
void MatchLog::Update() {
    using SCENE = MainSceneCtrl::SCENE;
    const MainSceneCtrl& ctrl = *mainSceneCtrl;
    const bool inMatch = ctrl.scene == SCENE::PLAYER_TURN || ctrl.scene == SCENE::OPPOSITE_TURN;
    // The pointer is compared and not dereferenced, because the state it names may already be
    // gone. Going from PLAYER_TURN to GAME_END with the same state keeps the match open; leaving
    // GAME_END for a scene that is not a turn closes it, and so does a different state in any
    // scene.
    if (match != nullptr && (ctrl.gameState.get() != match || (ctrl.scene != SCENE::GAME_END && !inMatch))) {
        Finish();  // the result panel was left, or another match began
    }
    if (match == nullptr && inMatch && ctrl.mode == MainSceneCtrl::MODE::Multi && ctrl.gameState) {
        match = ctrl.gameState.get();
        // Numbers count from 1 for this object, and the same number goes into the start and the
        // end line, which pairs them.
        ++matches;
        nlohmann::json line{{"event", "start"}, {"t", NowMs()}, {"match", matches}, {"self", ctrl.nickname}};
        // Room and opponent are set to null first so that the keys are present even without a
        // relay or a room.
        line["room"] = nullptr;
        line["opponent"] = nullptr;
        if (ctrl.relay != nullptr) {
            if (const auto room = ctrl.relay->CurrentRoom()) {
                line["room"] = room->name;
            }
            // A room of two: the other player in it is the opponent.
            const auto& others = ctrl.relay->OtherPlayers();
            // With no other player, or more than one, the opponent cannot be told and stays null.
            if (others.size() == 1) {
                line["opponent"] = others.front().nickname;
            }
        }
        line.update(Records());
        Write(std::move(line));
    }
    // resultSeenAt is both the time and the flag that the result was taken, so later frames
    // neither move the time nor overwrite the result. A loss on marks, for example, is kept as
    // "lost" and "three marks".
    if (match != nullptr && !resultSeenAt && ctrl.gameState && ctrl.gameState->Result) {
        resultSeenAt = NowMs();
        const auto& team = ctrl.gameState->Result->Team;
        result = !team ? "none" : *team == rules::Player::TEAM::PLAYER ? "won" : "lost";
        using TYPE = rules::GameResult::TYPE;
        const TYPE type = ctrl.gameState->Result->Type;
        // "other": a time-out, a departure, a lost connection or a broken-off match.
        how = type == TYPE::THREE_MARKS    ? "three marks"
              : type == TYPE::NUM_OF_UNITS ? "units"
              : type == TYPE::DRAW         ? "draw"
                                           : "other";
    }
}

void MatchLog::OnDestroy() {
    // A match still open at this point gets its end line too, with null for time, result and how
    // if no result had been seen.
    Finish();
}

void MatchLog::Finish() {
    if (match == nullptr) {
        return;
    }
    nlohmann::json line{{"event", "end"}, {"match", matches}};
    // The strings result and how keep their values from the previous match; testing resultSeenAt
    // keeps those out of the line of a match that ended without a result.
    line["t"] = resultSeenAt ? nlohmann::json(*resultSeenAt) : nlohmann::json(nullptr);
    line["result"] = resultSeenAt ? nlohmann::json(result) : nlohmann::json(nullptr);
    line["how"] = resultSeenAt ? nlohmann::json(how) : nlohmann::json(nullptr);
    line.update(Records());
    Write(std::move(line));
    // Clearing both makes Update ready for another match and turns a further Finish into a no-op.
    match = nullptr;
    resultSeenAt.reset();
}

nlohmann::json MatchLog::Records() {
    // Nulls are the starting values, so a missing save or a missing entry shows as null and not as
    // a zero. The save is loaded anew on each call, which is how the start and end lines can show
    // different records.
    nlohmann::json records{{"win", nullptr}, {"lose", nullptr}, {"rating", nullptr}};
    const std::optional<nlohmann::ordered_json> saved =
        store != nullptr ? store->Load(MainSceneCtrl::SAVE_KEY_APP) : std::nullopt;
    if (!saved || !saved->is_object()) {
        return records;
    }
    if (saved->contains("rating")) {
        records["rating"] = saved->at("rating");
    }
    const auto histories = saved->find("histories");
    // The key occurs twice on purpose of the lookup: an object "histories" holds another
    // "histories", and the online record sits in the inner one under MULTI_NAME.
    if (histories != saved->end() && histories->is_object() && histories->contains("histories")) {
        const auto& all = histories->at("histories");
        if (all.is_object() && all.contains(MainSceneCtrl::MULTI_NAME)) {
            const auto& online = all.at(MainSceneCtrl::MULTI_NAME);
            records["win"] = online.value("win", nlohmann::json());
            records["lose"] = online.value("lose", nlohmann::json());
        }
    }
    return records;
}

void MatchLog::Write(nlohmann::json line) {
    // Opened for each line: a few per match, read while the game runs and kept when it is killed.
    std::ofstream out(path, std::ios::app);
    // dump() without an indent escapes line breaks inside strings, so a nickname cannot split the
    // entry over two lines.
    out << line.dump() << '\n';
    if (!out) {
        spdlog::error("match log: cannot write {}", path.string());
    }
}

}  // namespace game
