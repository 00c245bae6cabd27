// Sizing an element like its root rectangle.
#include "game/RectTransformScaler.h"

#include "engine/RectTransform.h"
#include "engine/SceneObject.h"

namespace game {

void RectTransformScaler::Start() {
    auto* rect = Object().GetBehaviour<engine::RectTransform>();
    auto* root = Object().Root()->GetBehaviour<engine::RectTransform>();
    if (rect == nullptr || root == nullptr || rect == root) {
        return;
    }
    rect->SetSize(root->Size());
}

}  // namespace game
