// MatchLog: one JSON line per online match start and end, appended to a file, for fault tests that
// check from outside that the two devices of every match agree and that each match is booked once.
// It only watches the scene controller and reads the save; it changes nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Behaviour.h"

namespace engine {
class SaveStore;
}

namespace rules {
class GameState;
}

namespace game {

class MainSceneCtrl;

// Lines (times in milliseconds of the system clock):
//   {"event":"start","t":..,"match":n,"room":..,"self":..,"opponent":..,"win":..,"lose":..,"rating":..}
//   {"event":"end","t":..,"match":n,"result":"won"|"lost"|"none",
//    "how":"three marks"|"units"|"draw"|"other","win":..,"lose":..,"rating":..}
// "start" is written on the first frame of a match with the save's online record as booked at its
// start; "end" carries the time the result was first seen and the record as saved once the match's
// result panel is left (or the program ends), so that every booking of the match is in it.
class MatchLog : public engine::BehaviourOf<MatchLog> {
  public:
    MainSceneCtrl* mainSceneCtrl = nullptr;
    engine::SaveStore* store = nullptr;
    std::filesystem::path path;

    void Update() override;
    void OnDestroy() override;

  private:
    void Write(nlohmann::json line);
    nlohmann::json Records();  // the online record and rating as saved
    void Finish();

    const rules::GameState* match = nullptr;  // the match being watched, by identity
    int32_t matches = 0;
    std::optional<int64_t> resultSeenAt;
    std::string result;
    std::string how;
};

}  // namespace game
