// Sliders and bars: a clamped value and its fill.
#include "engine/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/RectTransform.h"
#include "engine/SceneObject.h"

namespace engine {

float Slider::NormalizedValue() const {
    // An equal or inverted range would divide by zero or flip the sign, so the bar shows empty.
    if (maxValue_ <= minValue_)
        return 0.0f;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    // The old value goes through Set again so that it is pulled into the new range; listeners run
    // only if that moved it.
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    // std::clamp needs its bounds in order, and they can cross while the two setters run one after
    // the other: with min 10 and max still 1, the value is held in 1..10.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers)
        v = std::round(v);
    const bool changed = v != value_;
    value_ = v;
    // Runs even for an unchanged value, since a new minimum or maximum alone moves the fraction.
    RefreshFill();
    if (changed && notify)
        onValueChanged.Invoke(value_);
}

void Slider::RefreshFill() {
    SceneObject* fill = Object().Find(fillPath);
    // A path leading back to the slider itself must not stretch the slider's own rectangle.
    if (!fill || fill == &Object())
        return;
    if (auto* rect = fill->GetBehaviour<RectTransform>()) {
        rect->anchorMin.x = 0.0f;
        rect->anchorMax.x = NormalizedValue();
    }
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    OnDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
    auto* rect = Object().GetBehaviour<RectTransform>();
    if (!IsInteractable() || !rect)
        return;
    Rect r = rect->ScreenRect();
    if (r.width <= 0.0f)
        return;
    float f = std::clamp((eventData.position.x - r.x) / r.width, 0.0f, 1.0f);
    SetValue(minValue_ + f * (maxValue_ - minValue_));
}

}  // namespace engine
