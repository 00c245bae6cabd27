// Screen size and safe area.
#include "engine/Screen.h"

#include <algorithm>

namespace engine {

Rect Screen::SafeArea() const {
    // Insets wider than the screen give an empty area, not a negative size. With height 960 and
    // top 80 the area is 880 high and still starts at y = 0, because only the bottom inset moves
    // the origin.
    float w = std::max(0.0f, static_cast<float>(width_) - insetLeft_ - insetRight_);
    float h = std::max(0.0f, static_cast<float>(height_) - insetTop_ - insetBottom_);
    return Rect{insetLeft_, insetBottom_, w, h};
}

void Screen::SetSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void Screen::SetSafeAreaInsets(float left, float right, float top, float bottom) {
    insetLeft_ = std::max(0.0f, left);
    insetRight_ = std::max(0.0f, right);
    insetTop_ = std::max(0.0f, top);
    insetBottom_ = std::max(0.0f, bottom);
}

}  // namespace engine
