// GridCtrl: one cell of the board: its grid point, its place in the world and the highlight it shows.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "rules/Point.h"

namespace game {

class GridCtrl : public engine::BehaviourOf<GridCtrl> {
  public:
    // The highlight instance shown, a child of the cell; none when plain.
    engine::Ref<engine::SceneObject> effectObj;

    rules::Point Pos() const { return pos_; }

    // Makes this object the cell at `pos` of the board `parent`: attached to it, at world
    // (pos.X - 1, 0, pos.Y - 1), active.
    void Init(engine::SceneObject& parent, rules::Point pos);
    // Shows a copy of `effectTemplate`, keeping a running copy of the same template; none clears.
    void SetSelection(const engine::SceneObject* effectTemplate = nullptr);

    void OnCloned(const engine::CloneMap& map) override;

  private:
    rules::Point pos_{};
};

}  // namespace game
