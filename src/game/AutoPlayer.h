// AutoPlayer: plays the person's side with the computer through the very same input the person
// uses (pointer presses on the title and result controls, drags of unit views onto cells), for demos
// and soak runs. It stops after a given number of results and reports that it is done.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/Behaviour.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "rules/Point.h"

namespace engine {
class SceneObject;
}

namespace game {

class MainSceneCtrl;
class PlayerCtrl;

class AutoPlayer : public engine::BehaviourOf<AutoPlayer> {
  public:
    MainSceneCtrl* mainSceneCtrl = nullptr;
    engine::SceneObject* overlayRoot = nullptr;
    int32_t level = 0;     // chosen on the title menu; the person's side plays at this level too
    int32_t matches = 1;   // results to reach before onFinished
    bool online = false;   // plays online matches (through the online button) instead of the computer
    bool rematch = false;  // online: asks for a rematch after each result while one can be had
    std::optional<uint64_t> seed;
    std::function<void()> onFinished;  // called once

    int32_t MatchesPlayed() const { return played; }

    void Update() override;

    // Where to press to grab the view: a screen point whose pointer hit lands on it, or none.
    static std::optional<glm::vec2> UnitScreenPoint(const PlayerCtrl& view);
    // Where to release the view so that its drag position comes to rest over the cell at `to`.
    static glm::vec2 DropScreenPoint(const PlayerCtrl& view, rules::Point to);
    // The centre of the interface element at `path` below `root`, or none when it is not shown.
    static std::optional<glm::vec2> ElementScreenPoint(const engine::SceneObject& root,
                                                       std::string_view path);
    // True when the overlay group `name` below `root` is shown and fully faded in.
    static bool GroupShown(const engine::SceneObject& root, std::string_view name);

  private:
    void Click(glm::vec2 position);
    bool ClickElement(std::string_view path);
    engine::Task<> PlayTurn();
    engine::Routine DragRoutine(glm::vec2 from, glm::vec2 to);

    int32_t played = 0;
    bool finished = false;
    bool busy = false;
    int32_t cooldownFrames = 0;  // frames to let a click take effect before looking again
    const void* countedMatch = nullptr;
};

}  // namespace game
