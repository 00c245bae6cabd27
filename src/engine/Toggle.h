// An on/off switch; a click flips it. The child at `graphicPath` (a check mark) is shown while on.
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/PointerHandlers.h"
#include "engine/Selectable.h"

namespace engine {

class Toggle : public BehaviourOf<Toggle, Selectable>, public IPointerClickHandler {
  public:
    std::string graphicPath = "Checkmark";  // below this object; missing: nothing shown
    Event<bool> onValueChanged;

    bool IsOn() const { return isOn_; }
    // Sets the value; listeners run only when it changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(PointerEventData& eventData) override;
    void Awake() override { RefreshGraphic(); }

  private:
    void RefreshGraphic();
    bool isOn_ = true;
};

}  // namespace engine
