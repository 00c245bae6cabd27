// A value between a minimum and a maximum shown as a filled bar; draggable when interactable.
//
// The fill is the child at `fillPath`: its RectTransform is stretched from the left (0) to the value's
// fraction of the width. A bar that only shows a value sets interactable = false.
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/PointerHandlers.h"
#include "engine/Selectable.h"

namespace engine {

class Slider : public BehaviourOf<Slider, Selectable>,
               public IPointerDownHandler,
               public IBeginDragHandler,
               public IDragHandler {
  public:
    std::string fillPath = "Fill Area/Fill";
    bool wholeNumbers = false;
    Event<float> onValueChanged;

    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }
    float Value() const { return value_; }
    // The value as 0..1 of the range (0 when the range is empty).
    float NormalizedValue() const;
    // Setters keep the value inside [min, max] (rounded with wholeNumbers); listeners run on change.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    void Awake() override { RefreshFill(); }
    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override { OnDrag(eventData); }
    void OnDrag(PointerEventData& eventData) override;

  private:
    void Set(float v, bool notify);
    void RefreshFill();
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
};

}  // namespace engine
