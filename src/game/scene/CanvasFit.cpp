// CanvasFit: picks the canvas's width-or-height match from the screen's aspect ratio.
#include "game/scene/CanvasFit.h"

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace game {

// Matches width (0) on a screen narrower than the reference and height (1) otherwise: against a
// 900 by 1600 reference, aspect 0.5625, a 1000 by 2000 screen gives 0.5 and so 0. A zero height
// returns before the division.
void CanvasFit::Fit() {
    auto* canvas = Object().GetBehaviour<engine::Canvas>();
    const auto& screen = GetEngine().GetScreen();
    if (canvas == nullptr || !canvas->referenceResolution || screen.Height() <= 0)
        return;
    const float screenAspect = static_cast<float>(screen.Width()) / static_cast<float>(screen.Height());
    const float referenceAspect = canvas->referenceResolution->x / canvas->referenceResolution->y;
    canvas->matchWidthOrHeight = screenAspect < referenceAspect ? 0.0f : 1.0f;
}

}  // namespace game
