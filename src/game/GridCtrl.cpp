// GridCtrl: placing a cell on the board and swapping its highlight instance.
#include "game/GridCtrl.h"

#include "engine/Engine.h"

namespace game {

// Places one board cell in the world and keeps at most one highlight copy attached to it, tracked
// by effectObj.
void GridCtrl::Init(engine::SceneObject& parent, rules::Point pos) {
    pos_ = pos;
    Object().SetParent(&parent, true);
    Object().SetPosition({static_cast<float>(pos.X - 1), 0.0f, static_cast<float>(pos.Y - 1)});
    Object().SetActive(true);
}

void GridCtrl::SetSelection(const engine::SceneObject* effectTemplate) {
    engine::SceneObject* shown = effectObj.Get();
    if (!effectTemplate) {
        if (shown) {
            shown->Destroy();
        }
        effectObj = nullptr;
        return;
    }
    // The running copy is recognised by its name beginning with the template's name, so no
    // template's name may be the beginning of another's, or the old highlight would stay.
    if (shown && !shown->Name().starts_with(effectTemplate->Name())) {
        shown->Destroy();
        shown = nullptr;
        effectObj = nullptr;
    }
    if (shown) {
        return;  // the running instance of this template stays
    }
    engine::SceneObject& copy = GetEngine().Instantiate(*effectTemplate);
    copy.SetParent(&Object(), true);
    copy.SetLocalPosition(glm::vec3{0.0f});
    copy.SetActive(true);
    effectObj = &copy;
}

void GridCtrl::OnCloned(const engine::CloneMap& map) {
    // A cloned cell must track its own highlight; otherwise clearing one cell would destroy the
    // other's.
    effectObj = map.Remap(effectObj.Get());
}

}  // namespace game
