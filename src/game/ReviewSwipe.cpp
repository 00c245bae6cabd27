// ReviewSwipe: a sweep across the board steps the review.
#include "game/ReviewSwipe.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "game/ReviewCtrl.h"

namespace game {

// Judges a finished drag by its press and release points alone, so the path between them does not
// matter and one drag steps at most once.
void ReviewSwipe::OnEndDrag(engine::PointerEventData& eventData) {
    if (review == nullptr) {
        return;
    }
    const glm::vec2 sweep = eventData.position - eventData.pressPosition;
    const auto width = static_cast<float>(GetEngine().GetScreen().Width());
    // On a screen 1000 wide, 70 across is ignored and 90 counts; an exact diagonal is ignored.
    if (std::abs(sweep.x) < MIN_SHARE_OF_WIDTH * width || std::abs(sweep.x) <= std::abs(sweep.y)) {
        return;
    }
    if (sweep.x < 0.0f) {
        review->OnNext();
    } else {
        review->OnPrevious();
    }
}

}  // namespace game
