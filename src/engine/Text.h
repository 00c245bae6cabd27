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
    // A one-line text (wrap false) wider than its rectangle is drawn smaller, down to minFontSize,
    // and then cut short with "…" (the text itself stays whole). Off: it runs past the rectangle.
    bool fitWidth = false;
    float minFontSize = 12.0f;  // canvas units
    // A text cursor drawn after the last character (a text field sets it while it has the focus).
    bool caret = false;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace engine
