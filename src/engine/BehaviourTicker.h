// A frame system that ticks, in its slot of the frame, every registered behaviour of one kind:
// animators in the animation slot, particle systems in the particles slot. Behaviours register
// while active-and-enabled (OnEnable / OnDisable) and are ticked in registration order.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/FrameSystem.h"

namespace engine {

// `T` needs `void Tick(float dt)`; `dt` is the frame's scaled delta time.
template <class T, SystemSlot S>
class BehaviourTicker : public FrameSystem {
  public:
    explicit BehaviourTicker(Engine&) {}

    SystemSlot Slot() const override { return S; }
    void Tick(float dt) override {
        // By index, re-reading the size: a tick may enable another behaviour (appended, ticked
        // this frame) or disable one (removed; those after it shift down and are still ticked).
        for (std::size_t i = 0; i < items_.size(); ++i) {
            T* item = items_[i];
            item->Tick(dt);
            if (i < items_.size() && items_[i] != item) {
                --i;
            }
        }
    }

    void Register(T* item) {
        if (std::find(items_.begin(), items_.end(), item) == items_.end()) {
            items_.push_back(item);
        }
    }
    void Unregister(T* item) { std::erase(items_, item); }
    // The active-and-enabled ones, in registration order (backends draw particles from here).
    const std::vector<T*>& Items() const { return items_; }

  private:
    std::vector<T*> items_;
};

}  // namespace engine
