// The screen's size in pixels and its safe area (the part not covered by a notch or status bar).
#pragma once

#include "engine/Rect.h"

namespace engine {

class Screen {
  public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixels, bottom-left origin; the whole screen minus the insets.
    Rect SafeArea() const;
    // Backends set the size on creation and on resize.
    void SetSize(int width, int height);
    // Pixels cut off each edge; a setting can use this to simulate a notch (e.g. top = 80).
    void SetSafeAreaInsets(float left, float right, float top, float bottom);

  private:
    int width_ = 540;
    int height_ = 960;
    float insetLeft_ = 0.0f, insetRight_ = 0.0f, insetTop_ = 0.0f, insetBottom_ = 0.0f;
};

}  // namespace engine
