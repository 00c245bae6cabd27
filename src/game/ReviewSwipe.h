// ReviewSwipe: the review's board area as a swipe surface: a finger swept to the left plays the next
// move, to the right goes back one, as on a phone's gallery.
#pragma once

#include "engine/Behaviour.h"
#include "engine/PointerHandlers.h"

namespace game {

class ReviewCtrl;

class ReviewSwipe : public engine::BehaviourOf<ReviewSwipe>,
                    public engine::IBeginDragHandler,
                    public engine::IDragHandler,
                    public engine::IEndDragHandler {
  public:
    // A sweep counts when it runs this share of the screen's width, more across than up or down.
    static constexpr float MIN_SHARE_OF_WIDTH = 0.08f;

    ReviewCtrl* review = nullptr;  // set in the scene

    void OnBeginDrag(engine::PointerEventData&) override {}
    void OnDrag(engine::PointerEventData&) override {}
    void OnEndDrag(engine::PointerEventData& eventData) override;
};

}  // namespace game
