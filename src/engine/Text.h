// A text element: UTF-8 text with font size, colour (with alpha), alignment and wrapping.
#pragma once

#include <string>

#include "engine/Graphic.h"

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public BehaviourOf<Text, Graphic> {
  public:
    Text() { raycastTarget = false; }

    std::string text;        // UTF-8
    float fontSize = 24.0f;  // canvas units
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool wrap = true;  // wrap at the rectangle's width; false: one line per '\n'
    bool bold = false;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace engine
